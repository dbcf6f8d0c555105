// Where the recorder's slice files go: a small file-writer interface, so the handling of a
// full disk or a folder that turns unwritable can be driven by tests with a write hook. The
// disk implementation names and creates its files as the stream core's raw capture file does
// (exclusive, time-ordered names) and writes every block straight through to the system, so a
// full disk shows at the block that meets it and a crash loses no more than that block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ICaptureFile {
public:
    virtual ~ICaptureFile() = default;
    // Bytes of data that reached the file: len, or fewer when it failed (what was written
    // before the failure stays).
    virtual size_t Write(const uint8_t* data, size_t len) = 0;
    // False when the file could not be completed.
    virtual bool Close() = 0;
    virtual const std::string& Path() const = 0;
};

class ICaptureFileSystem {
public:
    virtual ~ICaptureFileSystem() = default;
    // Creates folder and every missing parent; true when it exists afterwards.
    virtual bool CreateFolder(const std::string& folder) = 0;
    // A new capture file in folder named RadarData_ + date and time + ".dat" that sorts after
    // the earlier ones; never an existing file. Null when none can be created.
    virtual std::unique_ptr<ICaptureFile> CreateInFolder(const std::string& folder) = 0;
};

// The machine's file system (UTF-8 paths).
ICaptureFileSystem& DiskCaptureFileSystem();
