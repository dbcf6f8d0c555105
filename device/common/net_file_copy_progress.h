// Progress of a file copied over the network (the firmware catalogue's package download).
#pragma once

#include <cstdint>

class INetFileCopyProgressListener {
public:
    virtual ~INetFileCopyProgressListener() = default;
    // Called on the downloading thread as bytes arrive. context is the value the caller of the
    // download passed along; total is 0 while the size is unknown; speed in KB per second.
    // Return 1 to go on, 0 to cancel the download.
    virtual int OnNetFileCopyProgress(intptr_t context, uint64_t received, uint64_t total, double speedKBps) = 0;
};
