// Arbitrary acknowledgements of the firmware commands: the value checker, the running-mode
// name, the partition list, the packet plan for an announced packet size; and, for inputs
// one input in 64, ReadFirmwareInfo against a module that answers the three queries
// with these bodies (well framed, so no answer waits for its time-out). Such a run takes
// about 60 ms, most of it the 50 ms the downloader gives a module after entering command
// mode: the end-to-end runs set the pace (about 15 a second however rare they are), so they
// are kept rare enough for the quick checks to run a thousand inputs a second.
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "firmware/core/firmware_downloader.h"
#include "firmware/core/firmware_image.h"
#include "recording_reporter.h"
#include "resources/ui_language.h"
#include "tests/device/scripted_peer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frames body with a matching length field and end bytes. Ack(0x0070, {0, 0}) has length 2 + 2 = 4
// and becomes FD FC FB FA 04 00 70 01 00 00 04 03 02 01.
hxtest::Bytes Ack(uint16_t code, const hxtest::Bytes& body)
{
    hxtest::Bytes f = {0xFD, 0xFC, 0xFB, 0xFA};
    const uint16_t len = static_cast<uint16_t>(2 + body.size());
    f.push_back(static_cast<uint8_t>(len));
    f.push_back(static_cast<uint8_t>(len >> 8));
    f.push_back(static_cast<uint8_t>(code));
    f.push_back(static_cast<uint8_t>((code >> 8) | 0x01));
    f.insert(f.end(), body.begin(), body.end());
    for (uint8_t b : {0x04, 0x03, 0x02, 0x01}) f.push_back(b);
    return f;
}

// Takes the next body: a length byte (0..15), then that many bytes (as far as they go).
hxtest::Bytes NextBody(const uint8_t*& p, const uint8_t* end)
{
    if (p >= end) return {};
    const size_t wanted = *p++ % 16;
    const size_t n = std::min<size_t>(wanted, static_cast<size_t>(end - p));
    hxtest::Bytes b(p, p + n);
    p += n;
    return b;
}

// Decodes body as the library's checker does and checks what it may claim.
bool Decode(const hxtest::Bytes& body, uint32_t* value)
{
    // The sentinel shows whether the checker stored anything. A six-byte body holds a status and
    // then a value, both low byte first; the value must be stored even when the status is not
    // zero.
    uint32_t v = 0xDEADBEEF;
    const uint16_t status = CheckCmdAckData_Value32(RADAR_PROTOCOL_VERSION_2, body.data(), static_cast<int>(body.size()),
                                                    reinterpret_cast<uint64_t>(&v));
    if (body.size() != 6) {
        if (status != 0xA005 || v != 0xDEADBEEF) std::abort();  // refused, nothing stored
        return false;
    }
    if (status != static_cast<uint16_t>(body[0] | body[1] << 8)) std::abort();
    if (v != (uint32_t(body[2]) | uint32_t(body[3]) << 8 | uint32_t(body[4]) << 16 | uint32_t(body[5]) << 24)) std::abort();
    *value = v;
    return status == 0;
}

// Checks the capacity, then walks the plan for a patterned image of size bytes. Only the low 16
// bits of announced count, less 20 bytes: 64 leaves 44, while 20 or less leaves 0 and no plan to
// walk.
void CheckPlan(uint32_t announced, uint32_t size)
{
    const size_t capacity = ChunkCapacityFor(announced);
    if ((announced & 0xFFFF) <= 20 ? capacity != 0 : capacity != (announced & 0xFFFF) - 20u) std::abort();
    if (capacity == 0 || size == 0) return;
    std::vector<uint8_t> image(size);
    for (uint32_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 7 + announced);
    const FirmwareImageSum sum = ComputeImageChecksum(image.data(), size);
    // Padding brings the size to a multiple of 4: size 10 needs 2, and for size 8 the outer % 4
    // turns 4 into 0.
    if (sum.padCount != (4 - size % 4) % 4) std::abort();
    const std::vector<FirmwarePacket> plan = PlanFirmwarePackets(size, capacity, sum.padCount);
    size_t position = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
        const FirmwarePacket& p = plan[i];
        const bool last = i + 1 == plan.size();
        // Packets must join without gap or overlap: with capacity 44, an image of 100 bytes can go
        // as 44, 44 and 12 at offsets 0, 44 and 88.
        if (p.serial != i || p.offset != position || p.length == 0 || p.length > capacity) std::abort();
        if (p.padCount != 0 && !(last && p.length < capacity)) std::abort();  // pad bytes only on a short last packet
        const std::vector<uint8_t> payload = BuildDataPacketPayload(p, image.data());
        if (payload.size() != 8 + p.length + p.padCount) std::abort();
        position += p.length;
    }
    if (position != size) std::abort();
}

void ReadInfoAgainst(const hxtest::Bytes& mode, const hxtest::Bytes& id, const hxtest::Bytes& mask)
{
    static auto port = std::make_unique<hxtest::ScriptedPort>("fw-info-fuzz");
    port->peer->ClearWritten();  // the peer keeps every frame written: a log of one input only
    port->peer->SetResponder([mode, id, mask](const hxtest::Bytes& w) -> std::vector<hxtest::Bytes> {
        const uint16_t code = static_cast<uint16_t>(w[6] | w[7] << 8);
        switch (code) {
        case 0x00FF: return {Ack(code, {0, 0, 2, 0, 64, 0})};
        case 0x00FE: return {Ack(code, {0, 0})};
        case 0x0070: return {Ack(code, mode)};
        case 0x0075: return {Ack(code, id)};
        case 0x0071: return {Ack(code, mask)};
        default: return {Ack(code, {1, 0})};
        }
    });
    CRecordingReporter rec;
    CFirmwareDownloader fw(rec);
    fw.SetSerialSetting(SerialSetting{port->number, 115200, 8, 0, 0});
    fw.SetSelectedPartition(7);
    uint32_t m = 0, d = 0, k = 0;
    const bool expected = Decode(mode, &m) && Decode(id, &d) && Decode(mask, &k);
    if (fw.ReadFirmwareInfo() != expected) std::abort();
    if (fw.LastInfo().haveMode && rec.texts["RunningMode"] != std::string("Current Firmware: ") + RunningModeName(m)) std::abort();
    if (expected) {
        if (rec.partitions != PartitionItems(k)) std::abort();
        if (fw.SelectedPartition() != (k ? __builtin_ctz(k) : -1)) std::abort();
        if (fw.InBootLoader() != (m == kRunningModeBootLoader)) std::abort();
    } else if (rec.partitionUpdates != 0 || fw.SelectedPartition() != 7) {
        std::abort();  // the list and the choice change only on a complete answer
    }
}

}  // namespace

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    // The first byte only feeds the hash. Then come mode 2, an id, mask 3 and announced size 64,
    // each behind a length byte of 6, and the last two bytes give an image of 1 byte.
    seeds->push_back({1, 6, 0, 0, 2, 0, 0, 0, 6, 0, 0, 0x41, 0x38, 0x58, 0x48, 6, 0, 0, 3, 0, 0, 0, 6, 0, 0, 64, 0, 0, 0, 0, 1});
    seeds->push_back({1, 6, 0, 0, 1, 0, 0, 0, 6, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0x80});
    // Refused in different ways: a mode body of four bytes, an id with status 1 and an empty mask.
    seeds->push_back({0, 4, 0, 0, 2, 0, 6, 1, 0, 0, 0, 0, 0, 0});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool language = (SetProcessPreferredUILanguages({"en-US"}), true);
    (void)language;
    if (size == 0) return 0;
    // One input in 64 (by a hash, so mutations of one input do not all go the slow way).
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    const bool endToEnd = hash % 64 == 0;
    const uint8_t* p = data + 1;
    const uint8_t* end = data + size;
    const hxtest::Bytes mode = NextBody(p, end), id = NextBody(p, end), mask = NextBody(p, end), info = NextBody(p, end);
    uint32_t value = 0;
    for (const hxtest::Bytes* b : {&mode, &id, &mask}) {
        if (Decode(*b, &value) && b == &mode) {
            const std::string name = RunningModeName(value);
            if (name.empty()) std::abort();
        }
        if (b == &mask && Decode(*b, &value)) {
            const auto items = PartitionItems(value);
            if (items.size() != static_cast<size_t>(__builtin_popcount(value))) std::abort();
        }
    }
    uint32_t announced = 0;
    Decode(info, &announced);
    uint32_t imageSize = 0;
    for (int i = 0; i < 2 && p < end; ++i) imageSize = imageSize << 8 | *p++;
    CheckPlan(announced, imageSize % 5000);
    if (endToEnd) ReadInfoAgainst(mode, id, mask);
    return 0;
}
