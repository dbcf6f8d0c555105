// Saturation check: the result-frame scan over fetched blocks and the start step around it.
#include "realtime/core/saturation_check.h"
#include "scripted_link.h"

#include <gtest/gtest.h>

namespace {

// Runs the start and prepare steps against a ScriptedLink, which answers commands, hands out
// blocks fetch by fetch and logs the calls. StartLink builds a link whose start command is
// accepted, and each test then changes the one thing it is about. Outcomes are judged by the
// result code, its text id, the number of fetches and the logged order of claim, capture and
// command mode. The scanner, the stream claim and the button states are also tested directly,
// without a link.
const Bytes kPass = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01};
const Bytes kFail = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
// Only a result word of 1 passes: 2 and 0xFFFF are failures like 0.
const Bytes kResultTwo = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x02, 0x00, 0x04, 0x03, 0x02, 0x01};
const Bytes kResultAllOnes = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01};
// Differs from kPass in the seventh byte only, so a rejection can come from nothing but the report
// word.
const Bytes kWrongWord = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF1, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01};
// Only the last byte differs from kPass.
const Bytes kWrongTail = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x00};
// A data-transfer frame and stray bytes, as a module sends before it is in command mode.
const Bytes kGarbage = {0x00, 0xFD, 0xFC, 0xF4, 0xF3, 0xF2, 0xF1, 0x0D, 0x00, 0x01, 0x02, 0xF8, 0xF7, 0xF6, 0xF5};

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Head and Tail with the same n cut a frame into two parts that join up again: n = 5 splits the 14
// bytes of kPass into 5 and 9. n must not exceed the size of b.
Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }
Bytes Tail(const Bytes& b, size_t n) { return Bytes(b.begin() + static_cast<long>(n), b.end()); }

ScriptedLink StartLink(std::deque<Bytes> blocks)
{
    ScriptedLink link;
    // Status 0 without a value accepts the start. Once the blocks are used up, each further fetch
    // times out.
    link.answers[RADAR_CMD_SATURATION_START] = {{0, std::nullopt}};
    link.blocks = std::move(blocks);
    return link;
}

// Every frame case, through the whole start step; an empty block is a fetch that times out.
TEST(SaturationStart, ResultFrameCases)
{
    const Bytes frameWithGarbage = Cat({kGarbage, kPass});
    struct Case {
        const char* name;
        std::deque<Bytes> blocks;
        int code;
        int textId;
        int fetches;  // fetches made before the loop ended
    } cases[] = {
        {"passed", {kPass}, kSaturationPassed, 10373, 1},
        {"failed", {kFail}, kSaturationFailed, 10374, 1},
        {"result word 2 is a failure", {kResultTwo}, kSaturationFailed, 10374, 1},
        {"result word 0xFFFF is a failure", {kResultAllOnes}, kSaturationFailed, 10374, 1},
        {"wrong report word decides at once", {kWrongWord, kPass}, kSaturationInteractionFailed, 10375, 1},
        {"wrong tail decides at once", {kWrongTail, kPass}, kSaturationInteractionFailed, 10375, 1},
        {"garbage before the frame", {frameWithGarbage}, kSaturationPassed, 10373, 1},
        {"frame split over two blocks", {Head(kPass, 5), Tail(kPass, 5)}, kSaturationPassed, 10373, 2},
        {"header split, quiet fetch between", {Cat({kGarbage, Head(kFail, 2)}), {}, Tail(kFail, 2)}, kSaturationFailed, 10374, 3},
        {"two frames in one block: the second decides", {Cat({kPass, kFail})}, kSaturationFailed, 10374, 1},
        {"two frames the other way round", {Cat({kFail, kGarbage, kPass})}, kSaturationPassed, 10373, 1},
        {"bytes but never a whole frame", {kGarbage, Head(kPass, 13)}, kSaturationNoFrame, 10375, kSaturationFetchAttempts},
        {"silent module", {}, kSaturationSilent, 10375, kSaturationFetchAttempts},
    };
    for (Case& c : cases) {
        ScriptedLink link = StartLink(c.blocks);
        const int code = RunSaturationStart(link);
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(SaturationResultTextId(code), c.textId) << c.name;
        EXPECT_EQ(link.fetches, c.fetches) << c.name;
        EXPECT_EQ(link.outstanding, 0) << c.name << ": every block handed back";
        EXPECT_EQ(link.log.front(), "Claim") << c.name;
        EXPECT_EQ(link.log[1], "BeginRawCapture") << c.name;
        EXPECT_EQ(link.log[link.log.size() - 3], "StopCmdMode") << c.name;
        EXPECT_EQ(link.log[link.log.size() - 2], "EndRawCapture") << c.name;
        EXPECT_EQ(link.log.back(), "Release") << c.name;
    }
}

TEST(SaturationStart, RefusedOrUnansweredStartFetchesNothing)
{
    ScriptedLink noCmdMode = StartLink({kPass});
    noCmdMode.cmdModeOk = false;
    ScriptedLink refused = StartLink({kPass});
    refused.answers[RADAR_CMD_SATURATION_START] = {{1, std::nullopt}};
    ScriptedLink unanswered = StartLink({kPass});
    // With no entry for the command the link answers with a time-out.
    unanswered.answers.clear();
    // Pointers, so that the counters and logs read below are those of the links that were run.
    for (ScriptedLink* link : {&noCmdMode, &refused, &unanswered}) {
        EXPECT_EQ(RunSaturationStart(*link), kSaturationInteractionFailed);
        EXPECT_EQ(link->fetches, 0);
        // The capture begins before command mode is entered, so it has to be ended on these early
        // exits too.
        EXPECT_EQ(link->log[link->log.size() - 2], "EndRawCapture");
    }
}

TEST(SaturationStart, StopRequestEndsTheFetchLoop)
{
    ScriptedLink link = StartLink({});
    // The link counts a fetch as it is made, so the request turns true after the fifth and there
    // is no sixth. Nothing had arrived by then, so the code is that of a silent module.
    const int code = RunSaturationStart(link, {[&] { return link.fetches >= 5; }});
    EXPECT_EQ(code, kSaturationSilent);
    EXPECT_EQ(link.fetches, 5);
}

// A link that goes down ends the check at that fetch, not after the remaining attempts; a link
// already down when the start command is sent is reported the same way.
TEST(SaturationStart, LostLinkEndsTheCheckAtOnce)
{
    ScriptedLink during = StartLink({{}, {}, {}});
    // Fetches 1 and 2 are plain time-outs on a live link. The third takes the link down, so the
    // step must look at the connection after an empty fetch to tell the two apart.
    during.dropLinkAtFetch = 3;
    EXPECT_EQ(RunSaturationStart(during), kSaturationLinkLost);
    EXPECT_EQ(during.fetches, 3);
    EXPECT_EQ(SaturationResultTextId(kSaturationLinkLost), 10550);
    EXPECT_EQ(during.outstanding, 0);

    ScriptedLink before = StartLink({kPass});
    // This status is told apart from a refusal by the module, which gives
    // kSaturationInteractionFailed above.
    before.answers[RADAR_CMD_SATURATION_START] = {{RADAR_STATUS_NOT_CONNECTED, std::nullopt}};
    EXPECT_EQ(RunSaturationStart(before), kSaturationLinkLost);
    EXPECT_EQ(before.fetches, 0);
}

// While the realtime stream holds the device neither step touches the module.
TEST(SaturationStart, RefusedWhileTheStreamHoldsTheDevice)
{
    ScriptedLink start = StartLink({kPass});
    start.streamFree = false;
    uint16_t status = 7;
    EXPECT_EQ(RunSaturationStart(start, {}, &status), kSaturationBusy);
    EXPECT_EQ(SaturationResultTextId(kSaturationBusy), 10551);
    // The link logs a claim only when it is granted but logs every release, so an empty log also
    // shows that the other user's claim was not released.
    EXPECT_TRUE(start.log.empty());
    EXPECT_EQ(start.fetches, 0);

    ScriptedLink prepare;
    prepare.streamFree = false;
    // An answer is ready, so the busy code cannot come from a command that timed out.
    prepare.answers[RADAR_CMD_SATURATION_PREPARE] = {{0, std::nullopt}};
    EXPECT_EQ(RunSaturationPrepare(prepare), kSaturationPrepareBusy);
    EXPECT_TRUE(prepare.log.empty());
}

TEST(ReceiveStreamClaim, OneUserAtATimePerDevice)
{
    // Made-up addresses with no device behind them: claims are told apart by the pointer value
    // alone.
    const auto* a = reinterpret_cast<const IRadarDevice*>(0x1000);
    const auto* b = reinterpret_cast<const IRadarDevice*>(0x2000);
    EXPECT_TRUE(ClaimReceiveStream(a, ReceiveStreamUser::RealtimeStream));
    EXPECT_TRUE(ClaimReceiveStream(a, ReceiveStreamUser::RealtimeStream)) << "the holder again";
    EXPECT_FALSE(ClaimReceiveStream(a, ReceiveStreamUser::SaturationCheck));
    EXPECT_TRUE(ClaimReceiveStream(b, ReceiveStreamUser::SaturationCheck)) << "another device";
    // A release by a user who does not hold the stream is ignored.
    ReleaseReceiveStream(a, ReceiveStreamUser::SaturationCheck);
    EXPECT_EQ(ReceiveStreamHolder(a), ReceiveStreamUser::RealtimeStream) << "only the holder releases";
    ReleaseReceiveStream(a, ReceiveStreamUser::RealtimeStream);
    EXPECT_TRUE(ClaimReceiveStream(a, ReceiveStreamUser::SaturationCheck));
    // Claims are kept outside this test's objects, so both are given back before it ends.
    ReleaseReceiveStream(a, ReceiveStreamUser::SaturationCheck);
    ReleaseReceiveStream(b, ReceiveStreamUser::SaturationCheck);
    EXPECT_EQ(ReceiveStreamHolder(a), ReceiveStreamUser::None);
}

TEST(SaturationScanner, KeepsOnlyTheUnscannedTail)
{
    SaturationFrameScanner s;
    EXPECT_EQ(s.Append(kGarbage.data(), kGarbage.size()), kSaturationNoFrame);
    // A 14-byte frame could still begin in the last 13 of the 15 garbage bytes, so those stay. The
    // 14 bytes of kPass then make 27, the frame ends at the last of them and nothing is held.
    EXPECT_EQ(s.Held(), kSaturationFrameSize - 1) << "fewer than a frame's bytes stay";
    EXPECT_EQ(s.Append(kPass.data(), kPass.size()), kSaturationPassed);
    EXPECT_EQ(s.Held(), 0u);
    // A null pointer with length 0 is accepted and leaves the result at no frame.
    EXPECT_EQ(s.Append(nullptr, 0), kSaturationNoFrame);
}

TEST(SaturationPrepare, OwnCommandModeBracket)
{
    ScriptedLink ok;
    ok.answers[RADAR_CMD_SATURATION_PREPARE] = {{0, std::nullopt}};
    EXPECT_EQ(RunSaturationPrepare(ok), 0);
    // The whole log is compared: prepare opens no raw capture, and "0x00EF" is how the link logs
    // the prepare command.
    EXPECT_EQ(ok.log, (std::vector<std::string>{"Claim", "StartCmdMode", "0x00EF", "StopCmdMode", "Release"}));
    ScriptedLink silent;
    // Prepare returns the command's status as it is, where the start step turns a time-out into
    // its own code.
    EXPECT_EQ(RunSaturationPrepare(silent), RADAR_STATUS_TIMEOUT);
}

TEST(SaturationButtons, FollowTheState)
{
    // States 0 and 1 enable one button each, 2 and 3 none, and 7, which lies beyond them, enables
    // both.
    struct Case {
        int state;
        bool prepare, start;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {3, false, false}, {7, true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(SaturationButtonsFor(c.state).prepare, c.prepare) << c.state;
        EXPECT_EQ(SaturationButtonsFor(c.state).start, c.start) << c.state;
    }
}

}  // namespace
