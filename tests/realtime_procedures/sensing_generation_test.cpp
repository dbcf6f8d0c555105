// Threshold generation: payload, limits, the poll loop and its ends, the texts it leads to.
#include "scripted_link.h"
#include "realtime/core/sensing_generation.h"
#include "realtime/core/sensing_result_text.h"
#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each row is six bytes: three 16-bit words, low byte first, holding the moving coefficient in
// tenths, a constant 20 and the motionless coefficient in tenths. A motionless 3.5 becomes 35,
// sent as 35, 0.
TEST(SensingPayload, CoefficientsInTenthsAroundTheFixedTwenty)
{
    // The last row pins rounding to nearest: 2.26 is 22.6 tenths and gives 23, where truncation
    // would give 22, while 1.04 is 10.4 tenths and gives 10.
    struct Case {
        double moving, motionless;
        Bytes want;
    } cases[] = {
        {2.0, 2.0, {20, 0, 20, 0, 20, 0}},
        {2.0, 3.5, {20, 0, 20, 0, 35, 0}},
        {1.0, 20.0, {10, 0, 20, 0, 200, 0}},
        {2.26, 1.04, {23, 0, 20, 0, 10, 0}},
    };
    for (const Case& c : cases) {
        const auto p = SensingGeneratePayload(c.moving, c.motionless);
        EXPECT_EQ(Bytes(p.begin(), p.end()), c.want) << c.moving << " " << c.motionless;
    }
}

TEST(SensingPayload, CoefficientLimits)
{
    struct Case {
        double value;
        // Both limits are inclusive. NAN has its own row because it compares false with
        // everything, so a check written as "below 1 or above 20" would let it through.
        bool ok;
    } cases[] = {{0.99, false}, {1.0, true}, {2.0, true}, {20.0, true}, {20.01, false}, {-3, false}, {NAN, false}};
    for (const Case& c : cases) EXPECT_EQ(SensingCoefficientInRange(c.value), c.ok) << c.value;
}

// Scripts a link whose start is accepted, with the caller's progress answers and one result. An
// answer is a status and an optional value. Progress answers are used in order and the last one
// repeats, so a single entry serves any number of polls.
ScriptedLink GenerationLink(std::initializer_list<ScriptedAnswer> progress, ScriptedAnswer result = {0, 0})
{
    ScriptedLink link;
    link.answers[RADAR_CMD_SENSING_GENERATE] = {{0, std::nullopt}};
    link.answers[RADAR_CMD_SENSING_PROGRESS] = progress;
    link.answers[RADAR_CMD_SENSING_RESULT] = {result};
    return link;
}

TEST(SensingGeneration, PollsUntilHundredThenAsksForTheResult)
{
    ScriptedLink link = GenerationLink({{0, 0}, {0, 37}, {0, 100}}, {0, 0x0005});
    std::vector<int> seen;
    // The two callbacks are progress and stop request; a null stop callback means the run is never
    // asked to stop.
    const SensingGenerationOutcome out =
        RunSensingGeneration(link, 2.0, 3.5, {[&](int p) { seen.push_back(p); }, nullptr});
    EXPECT_TRUE(out.success);
    EXPECT_EQ(out.mask, 0x0005);
    EXPECT_EQ(out.resultStatus, 0);
    EXPECT_EQ(seen, (std::vector<int>{0, 37, 100}));
    // The order is the contract: enter command mode, start, poll, fetch the result, leave command
    // mode.
    EXPECT_EQ(link.log, (std::vector<std::string>{"StartCmdMode", "0x0009", "0x000A", "0x000A", "0x000A", "0x0014",
                                                  "StopCmdMode"}))
        << "no poll after 100";
    EXPECT_EQ(link.sent[0].second, (Bytes{20, 0, 20, 0, 35, 0}));
    // One interval is slept for each of the three polls, the one that returns 100 included.
    EXPECT_EQ(link.sleptMs, 3 * kSensingPollIntervalMs);
}

TEST(SensingGeneration, EveryWayItFails)
{
    // resultStatus stays 0 unless the result request was reached, and polls counts the progress
    // commands sent.
    struct Case {
        const char* name;
        ScriptedLink link;
        SensingStep failedAt;
        uint16_t resultStatus;
        int polls;
        bool resultSent;
    };
    ScriptedLink refused = GenerationLink({{0, 100}});
    // Progress is scripted to reach 100 at once, so a run that ignored the refusal would go on and
    // succeed; the expected zero polls catch that.
    refused.answers[RADAR_CMD_SENSING_GENERATE] = {{1, std::nullopt}};
    ScriptedLink silentStart;  // nothing answers
    ScriptedLink pollFails = GenerationLink({{0, 10}, {0, 37}, {1, 0}});
    ScriptedLink goesQuiet = GenerationLink({{0, 37}});
    // The timeout becomes the second answer, so one silent poll after the 37 ends the run without
    // a retry.
    goesQuiet.answers[RADAR_CMD_SENSING_PROGRESS].push_back({RADAR_STATUS_TIMEOUT, std::nullopt});
    // The status is good but the value is absent, which counts as a failed poll and not as
    // progress 0.
    ScriptedLink shortAck = GenerationLink({{0, std::nullopt}});
    ScriptedLink interference = GenerationLink({{0, 100}}, {4, 0});
    ScriptedLink resultLost = GenerationLink({{0, 100}}, {RADAR_STATUS_TIMEOUT, std::nullopt});
    // The first poll establishes 37 and only the repeats count as stalled, hence the limit plus
    // one in the table.
    ScriptedLink stalls = GenerationLink({{0, 37}});  // answers 37 for ever
    Case cases[] = {
        {"start refused", refused, SensingStep::StartRefused, 0, 0, false},
        {"start unanswered", silentStart, SensingStep::StartRefused, 0, 0, false},
        {"poll refused", pollFails, SensingStep::ProgressFailed, 0, 3, false},
        {"module goes quiet mid-way", goesQuiet, SensingStep::ProgressFailed, 0, 2, false},
        {"progress answer of the wrong length", shortAck, SensingStep::ProgressFailed, 0, 1, false},
        {"supply disturbed", interference, SensingStep::ResultFailed, 4, 1, true},
        {"result unanswered", resultLost, SensingStep::ResultFailed, RADAR_STATUS_TIMEOUT, 1, true},
        {"progress stalls", stalls, SensingStep::ProgressStalled, 0, kSensingMaxStalledPolls + 1, false},
    };
    // The cases are taken by non-const reference because the run writes its log into the link that
    // is checked afterwards.
    for (Case& c : cases) {
        const SensingGenerationOutcome out = RunSensingGeneration(c.link, 2.0, 2.0);
        EXPECT_FALSE(out.success) << c.name;
        EXPECT_EQ(out.failedAt, c.failedAt) << c.name;
        EXPECT_EQ(out.resultStatus, c.resultStatus) << c.name;
        EXPECT_EQ(out.mask, 0) << c.name;
        EXPECT_EQ(c.link.CountSent(RADAR_CMD_SENSING_PROGRESS), c.polls) << c.name;
        EXPECT_EQ(c.link.CountSent(RADAR_CMD_SENSING_RESULT), c.resultSent ? 1 : 0) << c.name;
        EXPECT_EQ(c.link.log.front(), "StartCmdMode") << c.name;
        // Command mode is left on every failing path, even when the start command got no answer.
        EXPECT_EQ(c.link.log.back(), "StopCmdMode") << c.name;
    }
}

TEST(SensingGeneration, StopRequestEndsTheLoopAndLeavesCommandMode)
{
    ScriptedLink link = GenerationLink({{0, 37}});
    // The progress callback raises this counter and the stop callback reads it, so the stop is
    // requested once the third poll has been reported.
    int polls = 0;
    const SensingGenerationOutcome out =
        RunSensingGeneration(link, 2.0, 2.0, {[&](int) { ++polls; }, [&] { return polls >= 3; }});
    EXPECT_EQ(out.failedAt, SensingStep::Stopped);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(link.log.back(), "StopCmdMode");
}

// Bit g of the mask stands for distance g times the gate size, printed with one decimal and joined
// by commas without spaces. 0x0005 has bits 0 and 2, so 0.7 gives 0.0 and 1.4; 0x8000 has bit 15,
// giving 10.5.
TEST(SensingText, DisturbedGatesAsDistances)
{
    EXPECT_EQ(DisturbedGateDistances(0x0005, 0.7), "0.0,1.4");
    EXPECT_EQ(DisturbedGateDistances(0x8000, 0.7), "10.5");
    EXPECT_EQ(DisturbedGateDistances(0x0000, 0.7), "");
    EXPECT_EQ(DisturbedGateDistances(0x0006, 0.75), "0.8,1.5");
}

TEST(SensingText, ProgressLineKeepsItsThreeCharacterField)
{
    EXPECT_EQ(SensingProgressText(0, UiLanguage::English), "Generate progress:   0%");
    EXPECT_EQ(SensingProgressText(37, UiLanguage::English), "Generate progress:  37%");
    EXPECT_EQ(SensingProgressText(100, UiLanguage::Chinese), "生成进度: 100%");
}

// The first line depends on success and status: a timeout or a status of 0 shares one failure
// text, while a refusal by the module has another. A second line appears only for a success with a
// nonzero mask, and the first then shrinks from 16 to 12 points.
TEST(SensingText, ResultLinesByOutcome)
{
    struct Case {
        const char* name;
        bool success;
        uint16_t status, mask;
        std::vector<int> ids;
        int points;
        uint32_t colour;
    } cases[] = {
        {"success, nothing disturbed", true, 0, 0, {10350}, 16, kSensingColourGreen},
        {"success with disturbed gates", true, 0, 0x0005, {10350, 10351}, 12, kSensingColourGreen},
        {"module refused the result", false, 4, 0, {10353}, 16, kSensingColourRed},
        {"result never answered", false, RADAR_STATUS_TIMEOUT, 0, {10352}, 16, kSensingColourFailed},
        {"failed before the result", false, 0, 0, {10352}, 16, kSensingColourFailed},
    };
    for (const Case& c : cases) {
        const auto lines = SensingResultLines(c.success, c.status, c.mask, 0.7, UiLanguage::English);
        // This has to stop the test on a mismatch, since lines[0] is read next.
        ASSERT_EQ(lines.size(), c.ids.size()) << c.name;
        EXPECT_EQ(lines[0].text, LoadStringUtf8(c.ids[0], UiLanguage::English)) << c.name;
        EXPECT_EQ(lines[0].points, c.points) << c.name;
        EXPECT_EQ(lines[0].colour, c.colour) << c.name;
        EXPECT_EQ(lines[0].weight, 700) << c.name;
        EXPECT_EQ(lines[0].alignment, 1) << c.name;
    }
    // The loop only counts the second line; its text, with the distances filled in, and its look
    // are checked here.
    const auto lines = SensingResultLines(true, 0, 0x0005, 0.7, UiLanguage::Chinese);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "门限生成时环境中在距离雷达 0.0,1.4 米处存在干扰，建议排查干扰源后，重新生成门限");
    EXPECT_EQ(lines[1].points, 12);
    EXPECT_EQ(lines[1].colour, kSensingColourBlue);
    EXPECT_EQ(lines[1].weight, 400);
    EXPECT_EQ(lines[1].alignment, 0);
}

}  // namespace
