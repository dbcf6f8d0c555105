// Modes, command mode and the report stream with its scene.
#include "sim_host.h"

#include <gtest/gtest.h>

#include <set>

using namespace simtest;

namespace {

struct Record {
    uint8_t state;
    uint16_t rangeCm;
    int32_t moving[16];
    int32_t still[16];
};

Record Decode(const Bytes& p)
{
    Record r{};
    r.state = p.at(0);
    r.rangeCm = Get16(p, 1);
    for (int g = 0; g < 16; ++g) {
        r.moving[g] = static_cast<int32_t>(Get32(p, 3 + 4 * g));
        r.still[g] = static_cast<int32_t>(Get32(p, 67 + 4 * g));
    }
    return r;
}

// Puts the module into mode and back out of command mode.
Host& Into(Host& h, uint32_t mode)
{
    EXPECT_TRUE(h.EnterCommandMode());
    EXPECT_TRUE(h.SetMode(mode));
    EXPECT_EQ(h.Status(0x00FE), 0);
    h.Drain();
    return h;
}

struct ModeCase {
    uint32_t mode;
    size_t payload;  // 0: silent
};

class SimModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(SimModes, OutputFollowsTheMode)
{
    Host h;
    Into(h, GetParam().mode);
    EXPECT_EQ(h.sim.FunctionMode(), static_cast<int>(GetParam().mode));
    const Bytes out = h.Run(1000);
    const Stream s = ParseStream(out);
    EXPECT_TRUE(s.answers.empty());
    if (GetParam().payload == 0) {
        EXPECT_TRUE(out.empty());
        return;
    }
    EXPECT_EQ(s.reports.size(), static_cast<size_t>(hxsim::SimOptions{}.frameRateHz)) << "one second of frames";
    EXPECT_EQ(out.size(), s.reports.size() * (GetParam().payload + 10)) << "nothing but whole frames";
    for (const auto& r : s.reports) EXPECT_EQ(r.size(), GetParam().payload);
}

INSTANTIATE_TEST_SUITE_P(Modes, SimModes,
                         ::testing::Values(ModeCase{100, 0}, ModeCase{4, 131}, ModeCase{0, 13}),
                         [](const ::testing::TestParamInfo<ModeCase>& i) {
                             return "Mode" + std::to_string(i.param.mode);
                         });

TEST(SimCommandMode, OnlyAcknowledgementsAndOnlyWhenEntered)
{
    Host h;
    // Streaming, the module ignores commands other than entering command mode.
    EXPECT_FALSE(h.Exchange(0x0008, {0x01, 0x00}));
    EXPECT_FALSE(h.sim.InCommandMode());
    ASSERT_TRUE(h.EnterCommandMode());
    EXPECT_TRUE(h.sim.InCommandMode());
    ASSERT_TRUE(h.SetMode(4));
    EXPECT_TRUE(h.Run(2000).empty()) << "no reports in command mode";
    EXPECT_EQ(h.Status(0x00FE), 0);
    EXPECT_FALSE(h.sim.InCommandMode());
    EXPECT_EQ(ParseStream(h.Run(500)).reports.size(), 10u);
    // A wrong protocol payload does not enter command mode.
    EXPECT_NE(h.Status(0x00FF, {}), 0);
    EXPECT_FALSE(h.sim.InCommandMode());
}

// The knob for hosts that must collect from the first byte: the first record comes right
// behind the acknowledgement of leaving command mode, in the same read.
TEST(SimCommandMode, FirstReportCanFollowTheLeaveAcknowledgementAtOnce)
{
    for (bool knob : {false, true}) {
        hxsim::SimOptions o;
        o.frameRateHz = 1;
        o.reportOnLeavingCommandMode = knob;
        Host h(o);
        ASSERT_TRUE(h.EnterCommandMode());
        ASSERT_TRUE(h.SetMode(4));
        h.Send(CmdFrame(0x00FE));
        const Bytes out = h.Drain();
        const Stream s = ParseStream(out);
        ASSERT_EQ(1u, s.answers.size()) << knob;
        EXPECT_EQ(0x01FE, s.answers[0].word);
        EXPECT_EQ(knob ? 1u : 0u, s.reports.size());
        if (knob) {
            EXPECT_EQ(0xFD, out.front()) << "the acknowledgement first";
        }
        EXPECT_EQ(1u, ParseStream(h.Run(1000)).reports.size()) << "then the ordinary rate";
    }
}

TEST(SimCommandMode, FrameRateIsConfigurable)
{
    hxsim::SimOptions o;
    o.frameRateHz = 7;
    Host h(o);
    Into(h, 4);
    EXPECT_EQ(ParseStream(h.Run(3000)).reports.size(), 21u);
}

// Over one scene cycle: an empty room, a person walking in (moving), standing (motionless) and
// leaving; the absence delay holds the last state after the person has gone, and the room is
// reported empty again before the next visit.
TEST(SimScene, PersonWalksInStandsAndLeaves)
{
    Host h;
    Into(h, 4);
    std::vector<Record> frames;
    for (const auto& p : ParseStream(h.Run(60000)).reports) frames.push_back(Decode(p));
    ASSERT_EQ(frames.size(), 1200u);
    auto at = [&](double seconds) { return frames.at(static_cast<size_t>(seconds * 20)); };

    EXPECT_EQ(at(4).state, 0);
    EXPECT_EQ(at(4).rangeCm, 0);
    EXPECT_EQ(at(11).state, 1);
    EXPECT_NEAR(at(11).rangeCm, 500, 60);  // walking in from 8 m towards 2 m
    EXPECT_EQ(at(20).state, 2);
    EXPECT_NEAR(at(20).rangeCm, 200, 40);
    EXPECT_EQ(at(29).state, 1);
    EXPECT_EQ(at(39).state, 1) << "held through the 20 s absence delay";
    EXPECT_EQ(at(50).state, 1);
    EXPECT_EQ(at(55).state, 0) << "gone once the delay has passed";
    EXPECT_EQ(at(55).rangeCm, 0);

    // Energies: the person's gate far above the noise, the empty room below 30 dB everywhere.
    for (int g = 0; g < 16; ++g) {
        EXPECT_GT(at(4).moving[g], 0);
        EXPECT_LT(at(4).moving[g], 1000);
        EXPECT_LT(at(4).still[g], 1000);
    }
    EXPECT_GT(at(11).moving[7], 20000);  // about 5 m: gate 7
    EXPECT_GT(at(20).still[3], 10000);  // about 2 m: gate 3
}

TEST(SimScene, ThresholdsAndRangeDriveTheDetection)
{
    hxsim::SimOptions o;
    Host h(o);
    // Thresholds above anything the scene produces: never a target.
    for (uint16_t id = 0x10; id < 0x40; ++id) h.sim.SetParam(id, 4000000000u);
    Into(h, 4);
    std::set<int> states;
    for (const auto& p : ParseStream(h.Run(40000)).reports) states.insert(Decode(p).state);
    EXPECT_EQ(states, (std::set<int>{0}));

    // A 1 m range limit: the person is never that near.
    Host near;
    near.sim.SetParam(0x0001, 10);
    near.sim.SetParam(0x0004, 1);
    Into(near, 4);
    states.clear();
    for (const auto& p : ParseStream(near.Run(40000)).reports) states.insert(Decode(p).state);
    EXPECT_EQ(states, (std::set<int>{0}));
}

TEST(SimScene, EmptyRoomAndInterference)
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    Host quiet(o);
    Into(quiet, 4);
    int64_t quietSum = 0;
    for (const auto& p : ParseStream(quiet.Run(10000)).reports) {
        const Record r = Decode(p);
        EXPECT_EQ(r.state, 0);
        for (int g = 0; g < 16; ++g) quietSum += r.moving[g];
    }
    o.powerInterferenceState = 2;
    Host noisy(o);
    Into(noisy, 4);
    int64_t noisySum = 0;
    for (const auto& p : ParseStream(noisy.Run(10000)).reports)
        for (int g = 0; g < 16; ++g) noisySum += Decode(p).moving[g];
    EXPECT_GT(noisySum, 2 * quietSum) << "supply interference raises the noise floor";
}

TEST(SimScene, TransferFramesCarryStateAndRange)
{
    Host h;
    Into(h, 0);
    const auto reports = ParseStream(h.Run(12000)).reports;
    ASSERT_EQ(reports.size(), 240u);
    const Bytes& walking = reports.at(220);  // 11 s
    EXPECT_EQ(walking.at(0), 1);
    EXPECT_NEAR(Get16(walking, 1), 500, 60);
    EXPECT_EQ(Get32(walking, 7), Get32(reports.at(219), 7) + 1) << "frame counter";
    EXPECT_EQ(reports.at(40).at(0), 0);
    EXPECT_EQ(reports.at(40).at(5), 0xFF) << "no moving gate";
}

}  // namespace

namespace {

// The state byte's high four bits are a flag beside the state; the low four stay 0, 1 or 2.
TEST(SimScene, StateFlagsRideInTheHighNibble)
{
    hxsim::SimOptions o;
    o.reportStateFlags = 0x1;
    Host h(o);
    Into(h, 4);
    std::set<int> low;
    for (const auto& p : ParseStream(h.Run(20000)).reports) {
        EXPECT_EQ(p.at(0) >> 4, 0x1);
        low.insert(p.at(0) & 0x0F);
    }
    EXPECT_EQ(low, (std::set<int>{0, 1, 2}));
}

}  // namespace
