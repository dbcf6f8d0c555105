// Zip archive extraction that never writes outside its destination folder.
#pragma once

#include <cstdint>
#include <string>

class CUnzipper {
public:
    // Extracts every entry of archive into folder (created with its parents when missing).
    // Entries are checked before anything is written: a name that is absolute, holds a ':'
    // (drive letter, stream), a backslash, a ".." component or one made only of dots and
    // blanks ("...", ". ."), a symbolic-link entry, or a path that would
    // pass through a symbolic link already in the destination fails the whole archive with
    // nothing written. With overwrite false, files that already exist are kept. Each file is
    // written beside its target and renamed into place once complete, so a damaged entry
    // leaves no partial file. A missing, unreadable or corrupt archive fails. maxEntryBytes
    // (0: no limit) bounds what one entry may unpack to, counted as it is written whatever its
    // header says. True on success.
    bool Unzip(const char* archive, const char* folder, bool overwrite, uint64_t maxEntryBytes = 0);

    // Why the last Unzip failed, in English; empty after a success.
    const std::string& GetLastError() const { return m_error; }
    // True when the last Unzip failed writing (a full disk, a folder it may not write), not
    // on the archive itself.
    bool WriteFailed() const { return m_writeFailed; }

private:
    std::string m_error;
    bool m_writeFailed = false;
};
