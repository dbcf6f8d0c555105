// The module's output payloads byte for byte, written out by hand from the frame layouts.
#include "sim_host.h"

#include "sim/sim_framing.h"
#include "sim/sim_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace simtest;

namespace {

Bytes Zeros(size_t n) { return Bytes(n, 0x00); }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Report frame of a 131-byte record: F4 F3 F2 F1, N = 131 (83 00), state at 6, range in cm at
// 7 (uint16), moving energies at 9 and motionless energies at 73 (16 x int32 each), then
// F8 F7 F6 F5: 141 bytes.
TEST(SimReportGolden, RealtimeRecordFrame)
{
    hxsim::Detection d;
    d.state = 0x02;
    d.rangeCm = 400;
    hxsim::SceneEnergies e;
    e.moving[0] = 1;
    e.moving[1] = 10;
    e.moving[2] = 100000;
    e.moving[15] = -5;
    e.still[0] = 1000;
    e.still[7] = 0x7FFFFFFF;
    e.still[15] = 0x11223344;

    const Bytes want = Cat({{0xF4, 0xF3, 0xF2, 0xF1, 0x83, 0x00},
                            {0x02, 0x90, 0x01},
                            {0x01, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0xA0, 0x86, 0x01, 0x00},
                            Zeros(12 * 4),
                            {0xFB, 0xFF, 0xFF, 0xFF},
                            {0xE8, 0x03, 0x00, 0x00},
                            Zeros(6 * 4),
                            {0xFF, 0xFF, 0xFF, 0x7F},
                            Zeros(7 * 4),
                            {0x44, 0x33, 0x22, 0x11},
                            {0xF8, 0xF7, 0xF6, 0xF5}});
    ASSERT_EQ(want.size(), 141u);
    EXPECT_EQ(hxsim::BuildReportFrame(hxsim::EncodeRealtimeRecord(d, e)), want);
}

// Data transfer frame: state, range, moving and motionless energy of the target gates in dB,
// the two gates (FF none), uint32 frame counter, two reserved bytes.
TEST(SimReportGolden, TransferFrame)
{
    hxsim::Detection d;
    d.state = 1;
    d.rangeCm = 0x0123;
    d.movingGate = 2;
    hxsim::SceneEnergies e;
    e.moving[2] = 100000;  // 50 dB
    const Bytes want = {0xF4, 0xF3, 0xF2, 0xF1, 0x0D, 0x00, 0x01, 0x23, 0x01, 0x32, 0x00, 0x02,
                        0xFF, 0x0D, 0x0C, 0x0B, 0x0A, 0x00, 0x00, 0xF8, 0xF7, 0xF6, 0xF5};
    EXPECT_EQ(hxsim::BuildReportFrame(hxsim::EncodeTransferPayload(d, e, 0x0A0B0C0D)), want);
}

// What the module streams decodes sensibly with the reader's own offsets: while the person is
// in the room the range (cm) is the person's distance and the energy at that gate is over the
// default 30 dB threshold in the row of the reported state (moving at 3, motionless at 67).
TEST(SimReportGolden, StreamedRecordsFollowThePerson)
{
    Host h;
    ASSERT_TRUE(h.EnterCommandMode());
    ASSERT_TRUE(h.SetMode(4));
    ASSERT_EQ(h.Status(0x00FE), 0);
    h.Drain();
    const uint64_t start = h.sim.NowMs();
    const hxsim::RadarScene scene(0);
    const uint64_t frameMs = 1000 / static_cast<uint64_t>(hxsim::SimOptions{}.frameRateHz);
    int live[3] = {0, 0, 0};
    uint64_t t = start;
    for (const Bytes& p : ParseStream(h.Run(hxsim::RadarScene::kCycleMs)).reports) {
        t += frameMs;
        ASSERT_EQ(p.size(), 131u);
        const uint8_t state = p[0];
        ASSERT_LE(state, 2);
        const uint16_t range = Get16(p, 1);
        if (state == 0) {
            EXPECT_EQ(range, 0);
            continue;
        }
        if (scene.PhaseAt(t) == hxsim::RadarScene::Phase::Empty) continue;  // held by the absence delay
        ++live[state];
        EXPECT_NEAR(range / 100.0, scene.PersonRangeAt(t), 0.7) << "at " << t << " ms";
        const int gate = static_cast<int>(std::lround(range / 70.0));
        int32_t peak = 0;
        for (int g = std::max(0, gate - 1); g <= std::min(15, gate + 1); ++g)
            peak = std::max(peak, static_cast<int32_t>(Get32(p, (state == 1 ? 3 : 67) + 4 * static_cast<size_t>(g))));
        EXPECT_GT(peak, 1000) << "at " << t << " ms, state " << int(state);
    }
    EXPECT_GT(live[1], 200) << "walking in and out";
    EXPECT_GT(live[2], 200) << "standing";
}

}  // namespace
