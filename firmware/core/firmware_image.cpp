/*
 * Does the arithmetic of a download without any input or output: it sums bytes, cuts the image
 * into numbered chunks and lays out payloads in little-endian order. The pad count found with the
 * image checksum passes through the packet plan into the data payload, where it becomes 0xFF
 * bytes. All sums wrap at 32 bits.
 */
#include "firmware_image.h"

namespace {
void PutU32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
uint32_t ByteSum(const uint8_t* data, size_t n)
{
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i) s += data[i];
    return s;
}
}  // namespace

FirmwareImageSum ComputeImageChecksum(const uint8_t* data, size_t size)
{
    FirmwareImageSum r;
    // For 10 bytes the remainder is 2, so 2 pad bytes are counted and 510 is added to the sum.
    r.padCount = size % 4 ? static_cast<uint32_t>(4 - size % 4) : 0;
    r.checksum = ByteSum(data, size) + 255u * r.padCount;
    return r;
}

std::vector<FirmwarePacket> PlanFirmwarePackets(size_t size, size_t capacity, uint32_t padCount)
{
    std::vector<FirmwarePacket> packets;
    // With a capacity of 0 the remaining size would never shrink and the loop would not end.
    if (capacity == 0) return packets;
    size_t position = 0;
    size_t remaining = size;
    uint32_t serial = 0;
    while (remaining > 0) {
        FirmwarePacket p;
        p.serial = serial++;
        p.offset = position;
        // An exact fit is a full chunk without padding. Size 10 with capacity 4 gives 4, 4 and 2
        // bytes, the last with 2 pad bytes.
        if (remaining >= capacity) {
            p.length = capacity;
            remaining -= capacity;
        } else {
            p.length = remaining;
            p.padCount = padCount;
            remaining = 0;
        }
        position += p.length;
        packets.push_back(p);
    }
    return packets;
}

std::vector<uint8_t> BuildFileInfoPayload(int partition, uint32_t size, uint32_t checksum)
{
    std::vector<uint8_t> v;
    v.reserve(12);
    // A partition outside 0 to 31 yields an empty mask, as shifting by such a number is undefined.
    PutU32(v, partition >= 0 && partition < 32 ? 1u << partition : 0u);
    PutU32(v, size);
    PutU32(v, checksum);
    return v;
}

std::vector<uint8_t> BuildDataPacketPayload(const FirmwarePacket& packet, const uint8_t* image)
{
    std::vector<uint8_t> v;
    v.reserve(8 + packet.length + packet.padCount);
    const uint8_t* chunk = image + packet.offset;
    PutU32(v, packet.serial);
    PutU32(v, ByteSum(chunk, packet.length) + 255u * packet.padCount);
    v.insert(v.end(), chunk, chunk + packet.length);
    v.insert(v.end(), packet.padCount, 0xFF);
    return v;
}

std::vector<std::pair<std::string, int>> PartitionItems(uint32_t mask)
{
    std::vector<std::pair<std::string, int>> items;
    for (int i = 0; i < 32; ++i)
        if (mask & (1u << i)) items.emplace_back("App" + std::to_string(i), i);
    return items;
}

const char* RunningModeName(uint32_t mode)
{
    switch (mode) {
    case 1: return "BootLoader";
    case 2: return "App0";
    case 4: return "App1";
    default: return "Unknown";
    }
}

size_t ChunkCapacityFor(uint32_t announcedValue)
{
    // Comparing first keeps the unsigned subtraction from wrapping: 20 gives 0, 21 gives 1.
    const uint32_t m = announcedValue & 0xFFFF;
    return m > 20 ? m - 20 : 0;
}
