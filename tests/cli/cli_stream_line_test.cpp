// The lines of `halvex8k stream`: the compact line names the gate that stands highest above its
// threshold with that margin, the wide line every gate's energy; both line up under their head.
// Energies are powers of ten, so their dB (10 log10) are known without the code's table.
#include "cli/cli_stream_line.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

RadarOperatorConfig Thresholds()
{
    RadarOperatorConfig c;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        c.TriggerGateThreshold[g] = 30;
        c.MotionlessHoldGateThreshold[g] = 25;
    }
    c.TriggerGateThreshold[9] = 45;
    c.MotionlessHoldGateThreshold[12] = 30;
    return c;
}

TEST(StreamLine, TheCompactLineNamesTheStrongestGateAndItsMargin)
{
    struct Case {
        const char* name;
        std::function<void(RealtimeRecord&)> energies;
        const char* line;
    } cases[] = {
        {"a moving gate over its trigger threshold", [](RealtimeRecord& r) { r.moving[3] = 10000; },  // 40 dB
         "    1.500  moving         2.10  mov3           +10.0\n"},
        {"a motionless gate further over its own", [](RealtimeRecord& r) {
             r.moving[3] = 10000;
             r.motionless[5] = 100000;  // 50 dB over 25
         },
         "    1.500  moving         2.10  mtl5           +25.0\n"},
        {"the margin, not the energy, decides", [](RealtimeRecord& r) {
             r.moving[9] = 1000000;  // 60 dB over 45
             r.moving[2] = 100000;  // 50 dB over 30
         },
         "    1.500  moving         2.10  mov2           +20.0\n"},
        {"equal margins: the lower gate", [](RealtimeRecord& r) { r.moving[7] = r.moving[2] = 10000; }, "    1.500  moving         2.10  mov2           +10.0\n"},
        {"equal margins on one gate: moving", [](RealtimeRecord& r) {
             r.moving[12] = 10000;  // 40 dB over 30
             r.motionless[12] = 10000;  // 40 dB over 30 too
             r.motionless[4] = 1000;  // 30 dB over 25: less
         },
         "    1.500  moving         2.10  mov12          +10.0\n"},
        {"nothing over its threshold: the nearest, negative", [](RealtimeRecord& r) { r.motionless[11] = 100; }, "    1.500  moving         2.10  mtl11           -5.0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RealtimeRecord r;
        r.targetState = 1;
        r.targetRange = 210;
        c.energies(r);
        EXPECT_EQ(StreamRecordLine(StreamLineKind::Compact, 1.5, r, Thresholds()), c.line);
    }
}

TEST(StreamLine, TextLinesEndWhereTheirHeadsEnd)
{
    RealtimeRecord r;
    r.targetState = 2;
    r.targetRange = 123;
    r.moving[0] = 100;
    r.motionless[15] = 1000000;
    const std::string compactHead = StreamHeaderLine(StreamLineKind::Compact);
    EXPECT_EQ(compactHead, "   time_s  state       range_m  strongest  margin_db\n");
    EXPECT_EQ(StreamRecordLine(StreamLineKind::Compact, 12.25, r, Thresholds()).size(), compactHead.size());
    const std::string wideHead = StreamHeaderLine(StreamLineKind::Wide);
    const std::string wide = StreamRecordLine(StreamLineKind::Wide, 12.25, r, Thresholds());
    EXPECT_EQ(wide.size(), wideHead.size());
    EXPECT_EQ(wide.find('|'), wideHead.find('|'));
    EXPECT_NE(wide.find("  motionless     1.23   20.0   0.0"), std::string::npos) << wide;
    EXPECT_EQ(wide.substr(wide.size() - 7), "  60.0\n") << wide;
    EXPECT_EQ(StreamHeaderLine(StreamLineKind::Json), "");
    EXPECT_EQ(StreamRecordLine(StreamLineKind::Json, 12.25, r, Thresholds()).rfind("{\"time_s\":12.25,\"state\":2,\"flag\":0,\"range_m\":1.23,\"moving_db\":[20,0,", 0),
              0u);
}

}  // namespace
