// Firmware side of the module: the programmable partitions and the boot loader's download
// session (file information, numbered packets with checksums, image verification).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hxsim {

// The version text behind the ASCII marker "HX8K-VERSION=" in an image (letters, digits,
// '.', '_' and '-', at most 31 characters); empty when the image has none.
std::string FindVersionMarker(const std::vector<uint8_t>& image);

// Unsigned 32-bit byte sum.
uint32_t ByteSum(const uint8_t* data, size_t len);

struct FirmwareAck {
    uint16_t status = 0;
    uint32_t value = 0;
    bool imageComplete = false;  // the packet completed a verified image
};

class FirmwareStore {
public:
    static constexpr int kPartitions = 2;
    static constexpr uint32_t kMaxImageSize = 4u << 20;

    explicit FirmwareStore(const std::string& version);

    uint32_t PartitionMask() const { return (1u << kPartitions) - 1; }
    int RunningPartition() const { return m_running; }
    std::string RunningVersion() const;
    // Running-mode code of an application partition: 2 for App0, 4 for App1.
    static uint32_t RunningModeOf(int partition) { return 2u << partition; }

    // Boot loader download session. packetMax is what the file information's answer announces.
    FirmwareAck FileInfo(const std::vector<uint8_t>& payload, uint32_t packetMax);
    FirmwareAck DataPacket(const std::vector<uint8_t>& payload, int refusePacket);
    void AbortSession() { m_session = {}; }
    // Share of the announced image received so far in the running session, in percent
    // (-1 when no session runs).
    int SessionPercent() const
    {
        return m_session.active && m_session.size ? static_cast<int>(uint64_t{100} * m_session.data.size() / m_session.size)
                                                  : -1;
    }

    // Where a boot goes: the partition of the last verified image, else any valid one; -1 when
    // none is valid (the module stays in its boot loader).
    int BootPartition() const;
    void Boot(int partition) { m_running = partition; }

private:
    struct Partition {
        bool valid = true;
        std::string version;
    };
    struct Session {
        bool active = false;
        int partition = -1;
        uint32_t size = 0;
        uint32_t checksum = 0;
        uint32_t packetMax = 0;
        uint32_t nextSeq = 0;
        std::vector<uint8_t> data;  // received bytes, pad bytes included
    };
    Partition m_parts[kPartitions];
    int m_running = 0;
    int m_lastWritten = -1;
    Session m_session;
};

}  // namespace hxsim
