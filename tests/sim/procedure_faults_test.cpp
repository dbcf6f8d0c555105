// Faults of threshold generation and the saturation check, byte for byte as the host sees them.
#include "sim_host.h"
#include "sim/sim_options_cli.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Makes the simulator misbehave during the saturation check and threshold generation, and compares
// what reaches the host byte for byte. Faults are set on a fresh Host before the procedure starts;
// StartCheck then runs the whole saturation sequence and returns the bytes in the pieces they
// arrived in. The last test sets the same faults through command line options and tries values
// that must be rejected.
const Bytes kStartAck = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xEE, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
// The report's word is 0x00F0, without the 0x0100 that marks an answer. The 16 bits after it are
// the verdict: 1 passed, 0 failed, as in kFailed.
const Bytes kPassed = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01};
const Bytes kFailed = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Prepare, the module's own power cycle, start; returns the bytes after the start command in
// the pieces the line delivered them (read every 50 ms).
std::vector<Bytes> StartCheck(Host& h)
{
    EXPECT_TRUE(h.EnterCommandMode());
    EXPECT_EQ(h.Status(0x00EF), 0);
    h.Run(3000);
    EXPECT_TRUE(h.EnterCommandMode());
    h.Send(CmdFrame(0x00EE));
    std::vector<Bytes> pieces;
    for (int t = 0; t < 40; ++t) {
        Bytes b = h.Run(50);
        if (!b.empty()) pieces.push_back(b);
    }
    return pieces;
}

TEST(SimSaturationFaults, ResultFrameShapes)
{
    using S = hxsim::SaturationFrameShape;
    struct Case {
        const char* name;
        S shape;
        bool saturated;
        std::vector<Bytes> want;  // after the start acknowledgement, piece by piece
    } cases[] = {
        {"whole", S::Whole, false, {kPassed}},
        {"split", S::Split, false, {{0xFD, 0xFC, 0xFB, 0xFA, 0x04}, {0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01}}},
        {"garbage", S::GarbageBefore, true, {Cat({{0x00, 0x55, 0xFD, 0xFC, 0xFB, 0xFA, 0x09, 0x00, 0xAA}, kFailed})}},
        {"two frames, the second decides", S::TwoFrames, true, {Cat({kPassed, kFailed})}},
        {"wrong report word", S::WrongWord, false, {{0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF1, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01}}},
    };
    for (const Case& c : cases) {
        hxsim::SimOptions o;
        o.saturated = c.saturated;
        Host h(o);
        h.sim.Faults().procedures.saturationShape = c.shape;
        std::vector<Bytes> want = {kStartAck};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(StartCheck(h), want) << c.name;
    }
}

TEST(SimSaturationFaults, RefusalsAndSilence)
{
    Host refusePrepare;
    refusePrepare.sim.Faults().procedures.refuseSaturationPrepare = true;
    ASSERT_TRUE(refusePrepare.EnterCommandMode());
    EXPECT_EQ(refusePrepare.Status(0x00EF), 1);

    Host refuseStart;
    refuseStart.sim.Faults().procedures.refuseSaturationStart = true;
    EXPECT_EQ(StartCheck(refuseStart),
              (std::vector<Bytes>{{0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xEE, 0x01, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01}}));

    Host silent;
    silent.sim.Faults().procedures.saturationSilent = true;
    EXPECT_EQ(StartCheck(silent), (std::vector<Bytes>{kStartAck})) << "accepted, then nothing";
}

TEST(SimGenerationFaults, RefusedStalledAndSilent)
{
    const Bytes payload = {0x14, 0x00, 0x14, 0x00, 0x14, 0x00};
    Host refused;
    refused.sim.Faults().procedures.refuseGeneration = true;
    ASSERT_TRUE(refused.EnterCommandMode());
    EXPECT_EQ(refused.Status(0x0009, payload), 1);

    // Stalls at 37: answered, never more.
    hxsim::SimOptions o;
    o.scenePerson = false;
    Host stalls(o);
    stalls.sim.Faults().procedures.generationStallAtPercent = 37;
    ASSERT_TRUE(stalls.EnterCommandMode());
    ASSERT_EQ(stalls.Status(0x0009, payload), 0);
    stalls.Run(10000);
    stalls.Send(CmdFrame(0x000A));
    EXPECT_EQ(stalls.Run(0),
              (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x06, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x25, 0x00, 0x04, 0x03, 0x02, 0x01}));

    // Goes quiet at 50 %: answers at 12 %, nothing from 2 s on, while other commands still work.
    Host quiet(o);
    quiet.sim.Faults().procedures.generationSilentAtPercent = 50;
    ASSERT_TRUE(quiet.EnterCommandMode());
    ASSERT_EQ(quiet.Status(0x0009, payload), 0);
    quiet.Run(500);
    quiet.Send(CmdFrame(0x000A));
    EXPECT_EQ(quiet.Run(0),
              (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x06, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x0C, 0x00, 0x04, 0x03, 0x02, 0x01}));
    quiet.Run(1500);
    quiet.Send(CmdFrame(0x000A));
    EXPECT_EQ(quiet.Run(100), Bytes{});
    quiet.Run(4000);
    quiet.Send(CmdFrame(0x0014));
    EXPECT_EQ(quiet.Run(100), Bytes{});
    EXPECT_EQ(quiet.Status(0x00FE), 0);
}

TEST(SimProcedureOptions, CommandLineKnobs)
{
    hxsim::SimCommandLine cl;
    std::string error;
    ASSERT_TRUE(hxsim::ParseSimCommandLine(
        {"--generation-ms", "1500", "--generation-mask", "0x0005", "--refuse-generation", "--generation-silent-at",
         "40", "--generation-stall-at", "37", "--power-cycle-ms", "800", "--refuse-saturation-prepare",
         "--refuse-saturation-start", "--saturation-silent", "--saturation-frame", "split"},
        &cl, &error))
        << error;
    EXPECT_EQ(cl.options.generationMs, 1500u);
    EXPECT_EQ(cl.options.generationExtraMask, 0x0005);
    EXPECT_EQ(cl.options.saturationPowerCycleMs, 800);
    const hxsim::ProcedureFaults& p = cl.faults.procedures;
    EXPECT_TRUE(p.refuseGeneration && p.refuseSaturationPrepare && p.refuseSaturationStart && p.saturationSilent);
    EXPECT_EQ(p.generationSilentAtPercent, 40);
    EXPECT_EQ(p.generationStallAtPercent, 37);
    EXPECT_EQ(p.saturationShape, hxsim::SaturationFrameShape::Split);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--saturation-frame", "half"}, {"--generation-stall-at", "100"}, {"--generation-silent-at", "101"}, {"--generation-ms", "0"}, {"--generation-mask", "0x10000"}}) {
        hxsim::SimCommandLine other;
        EXPECT_FALSE(hxsim::ParseSimCommandLine(bad, &other, &error)) << bad[0] << " " << bad[1];
    }
}

}  // namespace
