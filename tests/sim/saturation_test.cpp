// Saturation check: prepare, a power cycle, start, and the result frame.
#include "sim_host.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

const Bytes kPassed = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01};
const Bytes kFailed = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
const Bytes kStartAck = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xEE, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};

// Prepare in command mode, leave it, let the module be power cycled, then start; returns every
// byte after the start command.
Bytes RunCheck(Host& h)
{
    EXPECT_TRUE(h.EnterCommandMode());
    EXPECT_EQ(h.Status(0x00EF), 0);
    EXPECT_EQ(h.Status(0x00FE), 0);
    h.Run(3000);  // the simulated power cycle happens meanwhile
    EXPECT_FALSE(h.sim.InCommandMode());
    EXPECT_TRUE(h.EnterCommandMode());
    h.Send(CmdFrame(0x00EE));
    return h.Run(2000);
}

TEST(SimSaturation, ResultFrameFollowsTheStartAcknowledgement)
{
    for (bool saturated : {false, true}) {
        hxsim::SimOptions o;
        o.saturated = saturated;
        Host h(o);
        Bytes want = kStartAck;
        const Bytes& result = saturated ? kFailed : kPassed;
        want.insert(want.end(), result.begin(), result.end());
        EXPECT_EQ(RunCheck(h), want) << (saturated ? "saturated" : "passing");
    }
}

TEST(SimSaturation, StartIsRefusedUnlessPreparedAndPowerCycled)
{
    Host h;
    ASSERT_TRUE(h.EnterCommandMode());
    EXPECT_NE(h.Status(0x00EE), 0) << "not prepared";
    EXPECT_EQ(h.Status(0x00EF), 0);
    EXPECT_NE(h.Status(0x00EE), 0) << "prepared but not yet power cycled";

    // With the automatic power cycle off, only an explicit one arms the start.
    hxsim::SimOptions o;
    o.saturationPowerCycleMs = -1;
    Host manual(o);
    ASSERT_TRUE(manual.EnterCommandMode());
    EXPECT_EQ(manual.Status(0x00EF), 0);
    manual.Run(5000);
    EXPECT_TRUE(manual.sim.InCommandMode()) << "no power cycle happened";
    EXPECT_NE(manual.Status(0x00EE), 0);
    manual.sim.PowerCycle();
    EXPECT_FALSE(manual.EnterCommandMode()) << "off while booting";
    manual.Run(1000);
    ASSERT_TRUE(manual.EnterCommandMode());
    EXPECT_EQ(manual.Status(0x00EE), 0);
    EXPECT_EQ(ParseStream(manual.Run(1000)).answers.size(), 1u);
    EXPECT_NE(manual.Status(0x00EE), 0) << "the check is used up";
}

TEST(SimSaturation, PowerCycleResetsModeAndCommandMode)
{
    Host h;
    ASSERT_TRUE(h.EnterCommandMode());
    ASSERT_TRUE(h.SetMode(4));
    h.sim.PowerCycle();
    h.Run(1000);
    EXPECT_FALSE(h.sim.InCommandMode());
    EXPECT_EQ(h.sim.FunctionMode(), 0);
    EXPECT_EQ(h.sim.RunningVersion(), "v1.2.0");
}

}  // namespace
