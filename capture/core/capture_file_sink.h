// Where the recorder's slice files go: a small file-writer interface, so the handling of a
// full disk or a folder that turns unwritable can be driven by tests with a write hook. The
// disk implementation is the stream core's raw capture file (exclusive, time-ordered names).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ICaptureFile {
public:
    virtual ~ICaptureFile() = default;
    // All len bytes reach the file, or false (what was written before the failure stays).
    virtual bool Write(const uint8_t* data, size_t len) = 0;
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
