// Threshold generation: command, progress to 100, result with its disturbance mask.
#include "sim_host.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

Bytes GenPayload(uint16_t moving, uint16_t still)
{
    Bytes p;
    Put16(p, moving);
    Put16(p, 20);
    Put16(p, still);
    return p;
}

struct Progress {
    std::vector<int> values;
    uint16_t resultStatus = 0xFFFF;
    uint16_t mask = 0;
};

// The host's loop: generate, poll every 500 ms until 100, then ask for the result.
Progress Generate(Host& h, uint16_t moving = 20, uint16_t still = 20)
{
    Progress r;
    EXPECT_EQ(h.Status(0x0009, GenPayload(moving, still)), 0);
    for (int polls = 0; polls < 100; ++polls) {
        h.Run(500);
        auto a = h.Exchange(0x000A);
        EXPECT_TRUE(a && a->size() == 4);
        if (!a || a->size() != 4 || Get16(*a, 0) != 0) return r;
        r.values.push_back(Get16(*a, 2));
        if (r.values.back() >= 100) break;
    }
    auto res = h.Exchange(0x0014);
    EXPECT_TRUE(res && res->size() == 4);
    if (res && res->size() == 4) {
        r.resultStatus = Get16(*res, 0);
        r.mask = Get16(*res, 2);
    }
    return r;
}

TEST(SimGeneration, ProgressRisesToHundredThenThresholdsFollowTheNoise)
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    Host h(o);
    ASSERT_TRUE(h.EnterCommandMode());
    const Progress p = Generate(h, 20, 35);
    ASSERT_GE(p.values.size(), 8u);  // 4 s measured in 500 ms polls
    for (size_t i = 1; i < p.values.size(); ++i) EXPECT_GE(p.values[i], p.values[i - 1]);
    EXPECT_EQ(p.values.back(), 100);
    EXPECT_LT(p.values.front(), 100);
    EXPECT_EQ(p.resultStatus, 0);
    EXPECT_EQ(p.mask, 0) << "nothing moved in an empty room";
    // Thresholds are now twice (moving) and 3.5 times (motionless) the measured noise: well
    // below the default 1000 on the far gates, and the motionless row above the moving one.
    for (int g = 0; g < 16; ++g) {
        const uint32_t trig = h.sim.GetParam(static_cast<uint16_t>(0x10 + g));
        EXPECT_GT(trig, 1u);
        EXPECT_EQ(h.sim.GetParam(static_cast<uint16_t>(0x20 + g)), trig);
        EXPECT_GT(h.sim.GetParam(static_cast<uint16_t>(0x30 + g)), trig);
    }
    EXPECT_LT(h.sim.GetParam(0x1F), 1000u);
}

TEST(SimGeneration, SomeoneWalkingMarksTheirGates)
{
    hxsim::SimOptions o;
    o.generationMs = 6000;
    Host h(o);
    ASSERT_TRUE(h.EnterCommandMode());
    h.Run(8000);  // the scene's person starts walking in now, from 8 m to 2 m
    const Progress p = Generate(h);
    EXPECT_EQ(p.resultStatus, 0);
    EXPECT_NE(p.mask & 0x0FF8, 0) << "gates 3..11 along the walk";
    EXPECT_EQ(p.mask & 0x0003, 0) << "never near gates 0 and 1";

    // The extra mask is always reported.
    hxsim::SimOptions q;
    q.scenePerson = false;
    q.generationExtraMask = 0x0005;
    Host h2(q);
    ASSERT_TRUE(h2.EnterCommandMode());
    EXPECT_EQ(Generate(h2).mask, 0x0005);
}

TEST(SimGeneration, SupplyInterferenceFailsTheResultAndKeepsThresholds)
{
    hxsim::SimOptions o;
    o.powerInterferenceState = 2;
    o.powerInterferenceKHz = 150;
    Host h(o);
    ASSERT_TRUE(h.EnterCommandMode());
    const Progress p = Generate(h);
    EXPECT_EQ(p.values.back(), 100);
    EXPECT_NE(p.resultStatus, 0);
    EXPECT_EQ(h.sim.GetParam(0x10), 1000u);
}

TEST(SimGeneration, RefusalsOutOfOrder)
{
    Host h;
    ASSERT_TRUE(h.EnterCommandMode());
    auto progress = h.Exchange(0x000A);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->size(), 4u);
    EXPECT_NE(Get16(*progress, 0), 0) << "nothing started";
    EXPECT_NE(h.Status(0x0014), 0);
    EXPECT_NE(h.Status(0x0009, {0x14, 0x00}), 0) << "short payload";
    EXPECT_NE(h.Status(0x0009, GenPayload(0, 20)), 0) << "zero coefficient";
    ASSERT_EQ(h.Status(0x0009, GenPayload(20, 20)), 0);
    h.Run(1000);
    EXPECT_NE(h.Status(0x0014), 0) << "result before the end";
}

}  // namespace

namespace {

// The exchange as it crosses the line, with the disturbance mask 0x0005 (gates 0 and 2):
// progress 500 ms into a 4 s measurement is 12 %, then 100 %, then the result.
TEST(SimGeneration, ExchangeBytes)
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationExtraMask = 0x0005;
    Host h(o);
    ASSERT_TRUE(h.EnterCommandMode());
    h.Send({0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00, 0x09, 0x00, 0x14, 0x00, 0x14, 0x00, 0x14, 0x00, 0x04, 0x03, 0x02, 0x01});
    EXPECT_EQ(h.Run(0), (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0x09, 0x01, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01}));
    const Bytes poll = {0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0x0A, 0x00, 0x04, 0x03, 0x02, 0x01};
    h.Run(500);
    h.Send(poll);
    EXPECT_EQ(h.Run(0),
              (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x06, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x0C, 0x00, 0x04, 0x03, 0x02, 0x01}));
    h.Run(4000);
    h.Send(poll);
    EXPECT_EQ(h.Run(0),
              (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x06, 0x00, 0x0A, 0x01, 0x00, 0x00, 0x64, 0x00, 0x04, 0x03, 0x02, 0x01}));
    h.Send({0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0x14, 0x00, 0x04, 0x03, 0x02, 0x01});
    EXPECT_EQ(h.Run(0),
              (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x06, 0x00, 0x14, 0x01, 0x00, 0x00, 0x05, 0x00, 0x04, 0x03, 0x02, 0x01}));
}

}  // namespace
