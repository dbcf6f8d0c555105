// Boot loader: running mode, partitions, device id, file information, checksummed packets,
// soft reset, and booting the verified image with the version found inside it.
#include "sim_host.h"

#include "sim/sim_firmware.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Drives the simulated module's boot loader from the host's side and checks both its answers and
// its state afterwards. Fw turns one exchange into an Ack32, EnterBootLoader brings a Host into
// the boot loader, and Send downloads an image there and records the packets in a Download. The
// order counts: soft reset, file information, then packets numbered from 0. The last packet
// completes the image checksum, and the module reboots into the image only if that matches. The
// parameterized tests vary image size, packet size and faults.
struct Ack32 {
    bool got = false;
    uint16_t status = 0xFFFF;
    uint32_t value = 0;
};

Ack32 Fw(Host& h, uint16_t code, const Bytes& payload = {})
{
    Ack32 r;
    auto a = h.Exchange(code, payload);
    if (!a) return r;
    r.got = true;
    EXPECT_EQ(a->size(), 6u) << "firmware answers are status + uint32";
    if (a->size() == 6) {
        r.status = Get16(*a, 0);
        r.value = Get32(*a, 2);
    }
    return r;
}

uint32_t Sum(const Bytes& b, size_t from, size_t n)
{
    uint32_t s = 0;
    for (size_t i = from; i < from + n; ++i) s += b[i];
    return s;
}

Bytes Image(size_t size, const std::string& marker = {})
{
    Bytes img(size);
    for (size_t i = 0; i < size; ++i) img[i] = static_cast<uint8_t>(i * 7 + 3);
    if (!marker.empty()) {
        const std::string text = "HX8K-VERSION=" + marker;
        std::copy(text.begin(), text.end(), img.begin() + static_cast<long>(size / 3));
        img[size / 3 + text.size()] = 0;
    }
    return img;
}

// Soft reset into the boot loader, the way the host does it.
void EnterBootLoader(Host& h)
{
    ASSERT_TRUE(h.EnterCommandMode());
    h.Send(CmdFrame(0x0074));
    EXPECT_TRUE(h.Run(2000).empty()) << "the soft reset is not acknowledged";
    ASSERT_TRUE(h.sim.InBootLoader());
    const Ack32 mode = Fw(h, 0x0070);
    EXPECT_EQ(mode.status, 0);
    EXPECT_EQ(mode.value, 1u);
}

struct Download {
    uint32_t packetMax = 0;
    int packets = 0;
    // Data bytes per packet, pad bytes included; a refused packet is listed too.
    std::vector<size_t> dataLens;
    Ack32 failed;  // the first refused packet, if any
    int failedAt = -1;
};

// File information then packets of M - 20 bytes; the last carries the pad bytes.
Download Send(Host& h, const Bytes& img, int partition, int32_t checksumError = 0,
              int corruptPacket = -1)
{
    Download d;
    const uint32_t pad = img.size() % 4 ? 4 - img.size() % 4 : 0;
    Bytes info;
    Put32(info, 1u << partition);
    Put32(info, static_cast<uint32_t>(img.size()));
    Put32(info, Sum(img, 0, img.size()) + 255 * pad + static_cast<uint32_t>(checksumError));
    const Ack32 fi = Fw(h, 0x0072, info);
    EXPECT_EQ(fi.status, 0);
    d.packetMax = fi.value & 0xFFFF;
    const size_t c = d.packetMax - 20;
    size_t pos = 0;
    for (uint32_t seq = 0; pos < img.size(); ++seq) {
        const size_t n = std::min(c, img.size() - pos);
        Bytes chunk(img.begin() + static_cast<long>(pos), img.begin() + static_cast<long>(pos + n));
        if (pos + n == img.size() && n < c) chunk.insert(chunk.end(), pad, 0xFF);
        Bytes pkt;
        Put32(pkt, seq);
        Put32(pkt, Sum(chunk, 0, chunk.size()) + (static_cast<int>(seq) == corruptPacket ? 1 : 0));
        pkt.insert(pkt.end(), chunk.begin(), chunk.end());
        const Ack32 a = Fw(h, 0x0073, pkt);
        ++d.packets;
        d.dataLens.push_back(chunk.size());
        if (a.status != 0) {
            d.failed = a;
            d.failedAt = static_cast<int>(seq);
            return d;
        }
        pos += n;
    }
    return d;
}

TEST(SimFirmware, AppAnswersTheQueries)
{
    Host h;
    ASSERT_TRUE(h.EnterCommandMode());
    EXPECT_EQ(Fw(h, 0x0070).value, 2u) << "App0";
    EXPECT_EQ(Fw(h, 0x0071).value, 0x3u);
    EXPECT_EQ(Fw(h, 0x0075).value, 0x48583841u);
    const Ack32 info = Fw(h, 0x0072, Bytes(12, 0));
    EXPECT_NE(info.status, 0) << "downloads need the boot loader";
}

TEST(SimFirmware, VerifiedImageBootsWithItsVersion)
{
    hxsim::SimOptions o;
    o.fwPacketMax = 276;
    Host h(o);
    EnterBootLoader(h);
    EXPECT_EQ(Fw(h, 0x0075).value, 0x48583841u);
    const Bytes img = Image(1002, "v1.3.7");
    const Download d = Send(h, img, 1);
    EXPECT_EQ(d.failedAt, -1);
    EXPECT_EQ(d.packetMax, 276u);
    EXPECT_EQ(d.dataLens, (std::vector<size_t>{256, 256, 256, 236})) << "234 data and 2 pad bytes";
    EXPECT_TRUE(h.sim.InBootLoader()) << "reboots only after the last acknowledgement";
    h.Run(1000);
    EXPECT_FALSE(h.sim.InBootLoader());
    EXPECT_EQ(h.sim.RunningVersion(), "v1.3.7");
    ASSERT_TRUE(h.EnterCommandMode());
    EXPECT_EQ(Fw(h, 0x0070).value, 4u) << "running App1";
    auto v = h.Exchange(0x0000);
    ASSERT_TRUE(v);
    EXPECT_EQ(std::string(v->begin() + 4, v->end()), "v1.3.7");
}

// Images whose checksum counts pad bytes the module never receives (size a multiple of the
// chunk but not of 4), a 1-byte image, and an image without a marker.
struct SizeCase {
    size_t size;
    int packetMax;
    std::vector<size_t> lens;
    const char* marker;
    // Without a marker the booted image is expected to report v1.2.0.
    const char* version;
};

class SimFirmwareSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SimFirmwareSizes, EveryImageVerifies)
{
    const SizeCase& c = GetParam();
    hxsim::SimOptions o;
    o.fwPacketMax = c.packetMax;
    Host h(o);
    EnterBootLoader(h);
    const Download d = Send(h, Image(c.size, c.marker), 0);
    EXPECT_EQ(d.failedAt, -1) << "refused with error " << d.failed.value;
    EXPECT_EQ(d.dataLens, c.lens);
    h.Run(1000);
    EXPECT_FALSE(h.sim.InBootLoader());
    EXPECT_EQ(h.sim.RunningVersion(), c.version);
}

// A packetMax of 277 leaves 257 data bytes, and 514 is exactly twice that. A packetMax of 0 keeps
// the default; its lengths 44, 44, 12 show a packet of 64 bytes.
INSTANTIATE_TEST_SUITE_P(
    Images, SimFirmwareSizes,
    ::testing::Values(SizeCase{1, 276, {4}, "", "v1.2.0"},
                      SizeCase{514, 277, {257, 257}, "v2.0.0", "v2.0.0"},
                      SizeCase{1000, 276, {256, 256, 256, 232}, "", "v1.2.0"},
                      // The default packet: the largest frame.
                      SizeCase{100, 0, {44, 44, 12}, "v9", "v9"}));

struct RefusalCase {
    const char* name;
    int32_t checksumError;
    int corruptPacket;
    // Refused by the simulator's own fault setting, though the packet itself is well formed; -1
    // for none.
    int refusePacket;
    int failedAt;
    uint32_t error;
};

class SimFirmwareRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SimFirmwareRefusal, BadDownloadStaysInBootLoaderUntilReset)
{
    const RefusalCase& c = GetParam();
    Host h;
    h.sim.Faults().refusePacket = c.refusePacket;
    EnterBootLoader(h);
    const Download d = Send(h, Image(300, "v3.0.0"), 0, c.checksumError, c.corruptPacket);
    EXPECT_EQ(d.failedAt, c.failedAt);
    EXPECT_NE(d.failed.status, 0);
    EXPECT_EQ(d.failed.value, c.error);
    h.Run(2000);
    EXPECT_TRUE(h.sim.InBootLoader()) << "no verified image, no reboot";
    // Partition 0 was overwritten in part: a soft reset boots the intact App1.
    h.Send(CmdFrame(0x0074));
    h.Run(1000);
    EXPECT_FALSE(h.sim.InBootLoader());
    EXPECT_EQ(h.sim.RunningVersion(), "v1.2.0");
    ASSERT_TRUE(h.EnterCommandMode());
    EXPECT_EQ(Fw(h, 0x0070).value, 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimFirmwareRefusal,
    ::testing::Values(RefusalCase{"PacketChecksum", 0, 2, -1, 2, 0x05},
                      RefusalCase{"ImageChecksum", 1, -1, -1, 6, 0x07},
                      RefusalCase{"RefusedByFault", 0, -1, 3, 3, 0x08}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST(SimFirmware, PacketsOutOfOrderOrWithoutFileInfoAreRefused)
{
    Host h;
    EnterBootLoader(h);
    Bytes pkt;
    Put32(pkt, 0);
    Put32(pkt, 1);
    pkt.push_back(1);
    EXPECT_EQ(Fw(h, 0x0073, pkt).value, 0x03u) << "no file information";
    Bytes info;
    Put32(info, 1);
    Put32(info, 8);
    Put32(info, 8 * 5);
    ASSERT_EQ(Fw(h, 0x0072, info).status, 0);
    Bytes late;
    Put32(late, 1);
    Put32(late, 5);
    late.push_back(5);
    EXPECT_EQ(Fw(h, 0x0073, late).value, 0x04u) << "packet 1 before packet 0";
    EXPECT_NE(Fw(h, 0x0072, Bytes(12, 0)).status, 0) << "no partition, no size";
    Bytes both;
    Put32(both, 3);
    Put32(both, 8);
    Put32(both, 0);
    EXPECT_NE(Fw(h, 0x0072, both).status, 0) << "two partitions at once";
}

TEST(SimFirmware, VersionMarker)
{
    auto find = [](const std::string& s) { return hxsim::FindVersionMarker(Bytes(s.begin(), s.end())); };
    EXPECT_EQ(find(std::string("xxHX8K-VERSION=v1.2.3\0yy", 24)), "v1.2.3");  // the NUL ends it
    EXPECT_EQ(find("HX8K-VERSION=v1.2.3-rc_1 tail"), "v1.2.3-rc_1");
    EXPECT_EQ(find("HX8K-VERSION="), "");
    EXPECT_EQ(find("HX8K-VERSION=/etc HX8K-VERSION=v4"), "v4") << "the first usable marker";
    EXPECT_EQ(find("no marker here"), "");
    EXPECT_EQ(find("HX8K-VERSION=" + std::string(40, 'a')).size(), 31u);
}

}  // namespace

namespace {

// A 1-byte image (0xAB) with M = 276, byte for byte: the file information announces the size 1
// and the checksum 0xAB + 3 x 0xFF = 0x3A8; the one packet carries the byte and three pad
// bytes with the same sum.
TEST(SimFirmware, OneByteImageOnTheWire)
{
    hxsim::SimOptions o;
    o.fwPacketMax = 276;
    Host h(o);
    EnterBootLoader(h);
    h.Drain();
    h.Send({0xFD, 0xFC, 0xFB, 0xFA, 0x0E, 0x00, 0x72, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA8,
            0x03, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01});
    EXPECT_EQ(h.Run(0), (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00, 0x72, 0x01, 0x00, 0x00, 0x14, 0x01, 0x00, 0x00,
                               0x04, 0x03, 0x02, 0x01}));
    h.Send({0xFD, 0xFC, 0xFB, 0xFA, 0x0E, 0x00, 0x73, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA8, 0x03, 0x00, 0x00, 0xAB,
            0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01});
    EXPECT_EQ(h.Run(0), (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00, 0x73, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                               0x04, 0x03, 0x02, 0x01}));
    h.Run(1000);
    EXPECT_FALSE(h.sim.InBootLoader()) << "the verified image boots";
}

// What the file information's answer announces: the host takes the low 16 bits as the
// largest packet; 20 or less leaves no room for an image byte.
struct AnnounceCase {
    int packetMax;
    // Upper 16 bits of the answer: 1 with a packetMax of 0x0115 gives 0x00010115, from which the
    // host takes 0x0115 = 277.
    uint16_t high;
    uint32_t value;
    bool packetFits;
};

class SimFirmwareAnnounce : public ::testing::TestWithParam<AnnounceCase> {};

TEST_P(SimFirmwareAnnounce, FileInfoAnswer)
{
    const AnnounceCase& c = GetParam();
    hxsim::SimOptions o;
    o.fwPacketMax = c.packetMax;
    o.fwInfoValueHigh = c.high;
    Host h(o);
    EnterBootLoader(h);
    // A 1-byte image: one packet of the byte and its three pad bytes.
    Bytes info;
    Put32(info, 1);
    Put32(info, 1);
    Put32(info, 0x01 + 3 * 0xFF);
    const Ack32 a = Fw(h, 0x0072, info);
    ASSERT_TRUE(a.got);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.value, c.value);
    Bytes pkt;
    Put32(pkt, 0);
    Put32(pkt, 0x01 + 3 * 0xFF);
    pkt.insert(pkt.end(), {0x01, 0xFF, 0xFF, 0xFF});
    const Ack32 p = Fw(h, 0x0073, pkt);
    ASSERT_TRUE(p.got);
    EXPECT_EQ(p.status == 0, c.packetFits) << "error " << p.value;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SimFirmwareAnnounce,
                         ::testing::Values(AnnounceCase{0x0115, 1, 0x00010115u, true},
                                           AnnounceCase{24, 0, 24u, true},
                                           AnnounceCase{21, 0, 21u, true},  // room for one image byte
                                           AnnounceCase{20, 0, 20u, false},
                                           AnnounceCase{1, 0, 1u, false}));

}  // namespace
