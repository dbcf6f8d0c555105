// Opening a catalogue file named by a file:// address: only a regular file is opened, and
// the open never blocks (a FIFO or a device named as the index or a package would otherwise
// hang the fetch in open() beyond any time-out or signal).
#pragma once

#include <QFile>

#include <string>

// Opens path read-only into file when it is a regular file (a symbolic link to one counts),
// through device/common's reader; false with a reason otherwise.
bool OpenRegularFileForReading(const QString& path, QFile& file, std::string* error);
