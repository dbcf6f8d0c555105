// Packet arithmetic of the firmware download: the image checksum with its pad bytes, the
// file information and the numbered data packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The byte sum of the image extended with 0xFF to a multiple of 4 bytes, and how many pad
// bytes that extension takes (0 to 3).
struct FirmwareImageSum {
    uint32_t checksum = 0;
    uint32_t padCount = 0;
};
FirmwareImageSum ComputeImageChecksum(const uint8_t* data, size_t size);

// One data packet of a download: chunk [offset, offset + length) of the image, followed by
// padCount bytes 0xFF. Only a last chunk shorter than the capacity carries the pad bytes;
// when the size is a multiple of the capacity no packet carries them (while the announced
// checksum still counts them: the module relies on that).
struct FirmwarePacket {
    uint32_t serial = 0;
    size_t offset = 0;
    size_t length = 0;
    uint32_t padCount = 0;
};
// The packets for an image of size bytes with chunk capacity bytes (> 0).
std::vector<FirmwarePacket> PlanFirmwarePackets(size_t size, size_t capacity, uint32_t padCount);

// File information: partition mask (1 << partition), size, checksum; 12 bytes little-endian.
std::vector<uint8_t> BuildFileInfoPayload(int partition, uint32_t size, uint32_t checksum);
// Data packet: serial, packet checksum (sum of data and pad bytes), data, pad bytes.
std::vector<uint8_t> BuildDataPacketPayload(const FirmwarePacket& packet, const uint8_t* image);

// The partition list of a partition mask: "App<i>" with tag i for every bit i set, in order.
std::vector<std::pair<std::string, int>> PartitionItems(uint32_t mask);

// Name of a running-mode code: 1 "BootLoader", 2 "App0", 4 "App1", else "Unknown".
const char* RunningModeName(uint32_t mode);
constexpr uint32_t kRunningModeBootLoader = 1;

// The chunk capacity for the largest packet payload the module announced: the low 16 bits
// less 20 (12 bytes of framing, 8 of serial number and checksum); 0 when that leaves no room.
size_t ChunkCapacityFor(uint32_t announcedValue);
