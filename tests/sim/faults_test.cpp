// Fault knobs and pacing. Times here are the simulator's own clock, advanced by the test.
#include "sim_host.h"

#include <gtest/gtest.h>

#include <bitset>

using namespace simtest;

namespace {

const Bytes kEnter = CmdFrame(0x00FF, {0x02, 0x00});

TEST(SimFaults, NoAcksConsumesCommandsSilently)
{
    Host h;
    h.sim.Faults().noAcks = true;
    h.Send(kEnter);
    EXPECT_TRUE(h.Run(1000).size() % 23 == 0) << "only data transfer frames";
    EXPECT_TRUE(ParseStream(h.Run(0)).answers.empty());
    EXPECT_FALSE(h.sim.InCommandMode());
    ASSERT_EQ(h.sim.ReceivedCommands().size(), 1u) << "still received";
    EXPECT_EQ(h.sim.ReceivedCommands()[0].code, 0x00FF);
}

TEST(SimFaults, AckDelayHoldsTheAnswerBack)
{
    Host h;
    h.sim.Faults().ackDelayMs = 300;
    h.sim.Faults().noAcks = false;
    h.Run(10);
    h.Drain();
    h.Send(kEnter);
    EXPECT_TRUE(ParseStream(h.Run(299)).answers.empty());
    const Stream s = ParseStream(h.Run(1));
    ASSERT_EQ(s.answers.size(), 1u);
    EXPECT_EQ(s.answers[0].word, 0x01FF);
    EXPECT_TRUE(h.sim.InCommandMode()) << "the command took effect at once";
}

TEST(SimFaults, LinkDropsAtTheChosenTime)
{
    Host h;
    h.sim.Faults().dropLinkAtMs = 500;
    h.Run(499);
    EXPECT_TRUE(h.sim.LinkUp());
    h.Run(1);
    EXPECT_FALSE(h.sim.LinkUp());
    h.Send(kEnter);
    h.Run(100);
    EXPECT_TRUE(h.Drain().empty());
    EXPECT_FALSE(h.sim.InCommandMode());
}

TEST(SimFaults, DroppedAndCorruptedBytes)
{
    // Every byte dropped: silence.
    Host dropped;
    dropped.sim.Faults().dropByteRate = 1.0;
    EXPECT_TRUE(dropped.Run(1000).empty());

    // Every byte corrupted: same length as the clean stream, each byte one bit off.
    hxsim::SimOptions o;
    o.seed = 5;
    Host clean(o), bad(o);
    bad.sim.Faults().corruptByteRate = 1.0;
    const Bytes a = clean.Run(1000), b = bad.Run(1000);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(std::bitset<8>(a[i] ^ b[i]).count(), 1u) << i;

    // Some loss: fewer whole frames, never a crash of the stream framing.
    Host lossy(o);
    lossy.sim.Faults().dropByteRate = 0.01;
    const size_t frames = ParseStream(lossy.Run(10000)).reports.size();
    EXPECT_LT(frames, 200u);
    EXPECT_GT(frames, 50u);
}

TEST(SimFaults, SameSeedSameStream)
{
    hxsim::SimOptions o;
    o.seed = 42;
    Host a(o), b(o);
    EXPECT_EQ(a.Run(3000), b.Run(3000));
    o.seed = 43;
    Host c(o);
    EXPECT_NE(a.Run(3000), c.Run(3000));
}

// 10 bits a byte: at 9600 baud an 18-byte acknowledgement takes 18.75 ms on the line.
TEST(SimPacing, BytesLeaveAtTheLineRate)
{
    hxsim::SimOptions o;
    o.pace = true;
    o.baud = 9600;
    Host h(o);
    h.sim.Advance(0);
    h.Send(kEnter);
    size_t got = h.Run(10).size();
    EXPECT_EQ(got, 9u) << "9.6 bytes' time";
    got += h.Run(8).size();
    EXPECT_EQ(got, 17u);
    got += h.Run(1).size();
    EXPECT_EQ(got, 18u);
    EXPECT_EQ(h.sim.PendingOutput(), 0u);

    // The stream in report mode is limited by the line, not the frame rate: 141-byte frames at
    // 20 a second need 28 200 baud; at 9600 only 960 bytes a second get through.
    h.SetMode(4);
    h.Send(CmdFrame(0x00FE));
    h.Run(100);
    h.Drain();
    const size_t second = h.Run(1000).size();
    EXPECT_NEAR(static_cast<double>(second), 960.0, 1.0);
}

// A host that sleeps until NextEventMs misses nothing: it names the next report, a held-back
// answer, the next paced byte and the link drop, and nothing while the module is silent.
TEST(SimNextEvent, NamesTheNextMomentSomethingHappens)
{
    constexpr uint64_t kNone = UINT64_MAX;
    {
        Host h;  // data transfer mode at 20 frames a second
        h.sim.Advance(10);
        EXPECT_EQ(h.sim.NextEventMs(), 50u);
        h.EnterCommandMode();
        EXPECT_EQ(h.sim.NextEventMs(), kNone) << "command mode: only answers";
        h.sim.Faults().ackDelayMs = 30;
        h.Send(CmdFrame(0x0008, {0x01, 0x00}));
        EXPECT_EQ(h.sim.NextEventMs(), h.sim.NowMs() + 30) << "the held-back answer";
        h.Run(30);
        EXPECT_EQ(h.sim.NextEventMs(), kNone);
        h.sim.Faults().dropLinkAtMs = 500;
        EXPECT_EQ(h.sim.NextEventMs(), 500u);
    }
    {
        hxsim::SimOptions o;
        o.pace = true;
        o.baud = 9600;  // 1.04 ms a byte
        Host h(o);
        h.sim.Advance(0);
        h.Send(kEnter);
        EXPECT_EQ(h.sim.NextEventMs(), 2u) << "the first byte is readable after 1.04 ms";
        h.Run(2);
        EXPECT_EQ(h.sim.NextEventMs(), 3u);
    }
    {
        Host h;
        h.EnterCommandMode();
        h.SetMode(100);
        h.Send(CmdFrame(0x00FE));
        h.Drain();
        EXPECT_EQ(h.sim.NextEventMs(), kNone) << "function mode sends nothing";
    }
}

}  // namespace
