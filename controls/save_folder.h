// Where a save dialog starts: the folder the user chose last for that kind of file while it
// still exists, else the user's documents (never the tool's hidden data folder).
#pragma once

#include <QString>

// remembered: the folder kept for the kind of file (null or empty when none).
QString SaveDialogFolder(const char* remembered);
