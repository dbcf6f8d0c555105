// The report's margins, marks and verdict from recordings made here with known energies, through
// halvex8k report --empty/--walk: the values are computed in the test from the energies, and the
// PDF's row of a gate is checked against the JSON.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/shell_output.h"
#include "tests/support/temp_folder.h"

#include "params/core/param_file.h"
#include "realtime/core/realtime_record.h"
#include "device/common/base_string.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <algorithm>

namespace {

using hxtest::Cli;
using hxtest::CliRun;
using hxtest::Shell;

// The energy whose dB is exactly db (10^(db/10)), for whole and tenth dB values used here.
int32_t Energy(double db) { return static_cast<int32_t>(std::lround(std::pow(10.0, db / 10.0))); }

// A capture file of reports: per report the moving and motionless dB of every gate.
struct Report {
    double moving[16], motionless[16];
    uint8_t state = 0;
    uint16_t rangeCm = 0;
};

void WriteCapture(const std::string& path, const std::vector<Report>& reports)
{
    std::string bytes;
    for (const Report& r : reports) {
        RealtimeRecord rec;
        rec.targetState = r.state;
        rec.targetRange = r.rangeCm;
        for (int g = 0; g < 16; ++g) {
            rec.moving[g] = Energy(r.moving[g]);
            rec.motionless[g] = Energy(r.motionless[g]);
        }
        const std::vector<uint8_t> payload = EncodeRealtimeRecord(rec);
        const std::vector<uint8_t> frame = BuildReportFrame(payload.data(), payload.size());
        bytes.append(frame.begin(), frame.end());
    }
    WriteText(path, bytes);
}

Report Flat(double moving, double motionless)
{
    Report r;
    for (int g = 0; g < 16; ++g) r.moving[g] = moving, r.motionless[g] = motionless;
    return r;
}

double Db(int32_t energy) { return energy > 1 ? 10.0 * std::log10(static_cast<double>(energy)) : 0.0; }

// The PDF's words in reading order: page, then top to bottom, then left to right.
struct Word {
    int page;
    double y, x;
    QString text;
    bool operator<(const Word& o) const { return std::tie(page, y, x) < std::tie(o.page, o.y, o.x); }
};
std::vector<Word> Words(const std::string& pdf)
{
    const QString html = QString::fromStdString(Shell("pdftotext -bbox '" + pdf + "' - 2>/dev/null"));
    static const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    std::vector<Word> words;
    int page = 0;
    for (const QString& chunk : html.split("</page>")) {
        for (auto it = word.globalMatch(chunk); it.hasNext();) {
            const auto m = it.next();
            words.push_back({page, std::round(m.captured(2).toDouble()), m.captured(1).toDouble(), m.captured(3)});
        }
        ++page;
    }
    std::sort(words.begin(), words.end());
    return words;
}

// The "!" marks of the two energy charts (those between the heading over the charts and the
// margin table), each chart's marks from its title to the next one.
std::pair<int, int> ChartMarks(const std::string& pdf)
{
    const std::vector<Word> w = Words(pdf);
    size_t i = 0;
    while (i < w.size() && w[i].text != "Thresholds") ++i;
    auto next = [&](size_t from, const char* text) {
        while (from < w.size() && w[from].text != text) ++from;
        return from;
    };
    const size_t moving = next(i, "Moving"), motionless = next(moving, "Motionless"), table = next(motionless, "Moving");
    int a = 0, b = 0;
    for (size_t k = moving; k < table && k < w.size(); ++k)
        if (w[k].text == "!") ++(k < motionless ? a : b);
    return {a, b};
}

}  // namespace

TEST(ReportVerdict, MarksAndVerdictPerGateFollowTheEnergiesAndThePdfRowsSayTheSame)
{
    TempFolder dir;
    // Thresholds 30 dB everywhere; the empty room's maxima are set per case below.
    RadarOperatorConfig params;
    params.DetectRangeMax = 4.9;  // gates 0-6 inside
    params.TriggerGateThreshold[7] = params.MotionlessHoldGateThreshold[7] = 23;  // over 20 dB: 3.00 exactly
    const std::string p = dir / "p.xml";
    ASSERT_EQ(SaveParamFile(Utf8ToWide(p).c_str(), params), ParamFileResult::Ok);

    // The empty room: 20 dB, and a few gates near their thresholds.
    std::vector<Report> empty(10, Flat(20, 20));
    const struct {
        int gate;
        double moving, motionless;  // the room's maximum there
        bool lowMoving, lowMotionless;
    } gates[] = {
        {2, 28, 20, true, false},  // low on the moving energy only
        {5, 20, 27.5, false, true},  // low on the motionless energy only
        {7, 20, 20, false, false},  // exactly 3.00 dB under its 23 dB thresholds: not low
        {9, 27.1, 20, true, false},  // 2.90 dB
    };
    for (const auto& g : gates) {
        empty[3].moving[g.gate] = g.moving;
        empty[4].motionless[g.gate] = g.motionless;
    }
    // The walk reaches gates 0-5 (over 30 dB) but not 6, which is inside the detection range.
    std::vector<Report> walk(6, Flat(20, 20));
    for (int g = 0; g <= 5; ++g) walk[g].moving[g] = 40, walk[g].state = 1, walk[g].rangeCm = static_cast<uint16_t>(g * 70 + 35);
    WriteCapture(dir / "empty.dat", empty);
    WriteCapture(dir / "walk.dat", walk);

    const std::string pdf = dir / "r.pdf", json = dir / "r.json";
    const CliRun r = Cli({"report", "--empty", dir / "empty.dat", "--walk", dir / "walk.dat", "--params", p, "--out", pdf,
                          "--json", json, "--language", "en"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("FAIL"), std::string::npos) << r.out;
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(json))).object();
    const QJsonArray margins = j["margins"].toArray();
    ASSERT_EQ(margins.size(), 16);

    std::map<int, std::pair<bool, bool>> low;
    for (const auto& g : gates) low[g.gate] = {g.lowMoving, g.lowMotionless};
    int lowCount = 0, failed = 0;
    for (int g = 0; g < 16; ++g) {
        const QJsonObject m = margins[g].toObject();
        // The room's maxima as the energies written give them.
        double movingMax = Db(Energy(20)), motionlessMax = Db(Energy(20));
        for (const auto& c : gates)
            if (c.gate == g) movingMax = Db(Energy(c.moving)), motionlessMax = Db(Energy(c.motionless));
        EXPECT_NEAR(m["moving_max"].toDouble(), movingMax, 0.005) << g;
        EXPECT_NEAR(m["motionless_max"].toDouble(), motionlessMax, 0.005) << g;
        const double threshold = g == 7 ? 23 : 30;
        EXPECT_NEAR(m["trigger"].toDouble(), threshold, 1e-9) << g;
        EXPECT_NEAR(m["trigger_margin"].toDouble(), threshold - movingMax, 0.005) << g;
        EXPECT_NEAR(m["motionless_margin"].toDouble(), threshold - motionlessMax, 0.005) << g;
        const auto [lm, ls] = low.count(g) ? low[g] : std::pair<bool, bool>{false, false};
        EXPECT_EQ(m["low_moving"].toBool(), lm) << g;
        EXPECT_EQ(m["low_motionless"].toBool(), ls) << g;
        EXPECT_EQ(m["low"].toBool(), lm || ls) << g;
        lowCount += lm || ls;
        const bool inRange = g * 70 < 490;  // centimetres
        const bool reached = g <= 5;
        EXPECT_EQ(m["in_detection_range"].toBool(), inRange) << g;
        EXPECT_EQ(m["walk_detected"].toBool(), reached) << g;
        const bool pass = !(lm || ls) && (!inRange || reached);
        EXPECT_EQ(m["pass"].toBool(), pass) << g;
        failed += !pass;
    }
    EXPECT_EQ(j["low_margin_gates"].toInt(), lowCount);
    EXPECT_EQ(lowCount, 3);
    EXPECT_EQ(j["verdict"].toObject()["failed_gates"].toInt(), failed);
    EXPECT_FALSE(j["verdict"].toObject()["pass"].toBool());

    // Each gate's row of the margin table: gate, threshold, maximum, mean, margin (moving, then
    // motionless), and "!" exactly on the low gates, as the JSON has them.
    const std::string text = Shell("pdftotext -layout '" + pdf + "' -");
    for (int g : {2, 5, 7, 9, 11}) {
        const QJsonObject m = margins[g].toObject();
        auto n = [&](const char* key) { return QString::number(m[key].toDouble(), 'f', 2); };
        const QString row = QString("\\n\\s*%1\\s+%2\\s+%3\\s+%4\\s+%5\\s+%6\\s+%7\\s+%8\\s+%9%10")
                                .arg(g)
                                .arg(n("trigger"), n("moving_max"), n("moving_mean"), n("trigger_margin"), n("motionless"),
                                     n("motionless_max"), n("motionless_mean"), n("motionless_margin"))
                                .arg(m["low"].toBool() ? "\\s+!\\s*\\n" : "\\s*\\n")
                                .replace(".", "\\.");
        EXPECT_TRUE(QString::fromStdString(text).contains(QRegularExpression(row))) << "gate " << g << ": " << row.toStdString();
    }
    EXPECT_NE(text.find("Verdict: FAIL"), std::string::npos);
    EXPECT_NE(text.find("at least 3.00 dB"), std::string::npos);
    // Each chart marks the gates low on its own energy: gates 2 and 9 moving, gate 5 motionless.
    EXPECT_EQ(ChartMarks(pdf), std::make_pair(2, 1));

    // The margin asked decides: at 2 dB gate 9's 2.90 dB and gate 5's 2.50 dB pass.
    ASSERT_EQ(Cli({"report", "--empty", dir / "empty.dat", "--params", p, "--out", dir / "m.pdf", "--json", dir / "m.json",
                   "--margin", "2", "--language", "en"})
                  .code,
              0);
    const QJsonObject two = QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(dir / "m.json"))).object();
    for (int g = 0; g < 16; ++g) EXPECT_EQ(two["margins"].toArray()[g].toObject()["low"].toBool(), g == 2) << g;
    EXPECT_EQ(two["verdict"].toObject()["margin_db"].toDouble(), 2);
    EXPECT_EQ(ChartMarks(dir / "m.pdf"), std::make_pair(1, 0));

    // With the walk reaching gate 6 too and quiet gates, the same report passes.
    walk.push_back(Flat(20, 20));
    walk.back().moving[6] = 40;
    WriteCapture(dir / "walk.dat", walk);
    const std::vector<Report> quiet(10, Flat(20, 20));  // gate 7 keeps its 3.00 dB exactly
    WriteCapture(dir / "empty.dat", quiet);
    const CliRun ok = Cli({"report", "--empty", dir / "empty.dat", "--walk", dir / "walk.dat", "--params", p, "--out", pdf,
                           "--json", json, "--language", "en"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    const QJsonObject k = QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(json))).object();
    EXPECT_TRUE(k["verdict"].toObject()["pass"].toBool()) << ReadText(json);
    EXPECT_NE(Shell("pdftotext '" + pdf + "' -").find("Verdict: PASS"), std::string::npos);
}

TEST(ReportVerdict, OfflineReportsSayWhatWasNotMeasuredAndMarkGivenValues)
{
    TempFolder dir;
    RadarOperatorConfig params;
    params.PowerInterferenceState = 0;
    const std::string p = dir / "p.xml";
    ASSERT_EQ(SaveParamFile(Utf8ToWide(p).c_str(), params), ParamFileResult::Ok);
    WriteCapture(dir / "e.dat", std::vector<Report>(5, Flat(20, 20)));
    const struct {
        const char* language;
        std::vector<std::string> given;
        std::vector<std::string> shown, absent;
    } cases[] = {
        {"en", {}, {"not measured", "Serial number not known", "Firmware version not known", "Recording started not known"}, {"not initialised", "Unknown"}},
        {"en", {"--serial", "HX8K-42", "--firmware", "v2.0.1"}, {"HX8K-42 (given, not read from the module)", "v2.0.1 (given, not read from the module)"}, {"Unknown"}},
        {"zh", {"--serial", "HX8K-42"}, {"调试报告 HX8K-42", "未测量", "HX8K-42 (手动输入,未从模块读取)", "字节"}, {"Unknown", "bytes", "not measured"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"report", "--empty", dir / "e.dat", "--params", p, "--out", dir / "r.pdf", "--json",
                                         dir / "r.json", "--language", c.language};
        args.insert(args.end(), c.given.begin(), c.given.end());
        const CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        // One line per label and value.
        std::string text = Shell("pdftotext -layout '" + (dir / "r.pdf") + "' -");
        // The CJK face's shared glyphs reach the text layer as compatibility characters (⻔ for 门):
        // compared as a reader's search compares them.
        text = QString::fromStdString(text)
                   .normalized(QString::NormalizationForm_KC)
                   .replace(QRegularExpression(" {2,}"), " ")
                   .toStdString();
        for (const std::string& s : c.shown) EXPECT_NE(text.find(s), std::string::npos) << c.language << ": " << s << "\n"
                                                                                        << text;
        for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << c.language << ": " << s;
    }
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(dir / "r.json"))).object();
    EXPECT_EQ(j["serial"].toString(), "HX8K-42");
    EXPECT_EQ(j["serial_source"].toString(), "given");
    EXPECT_TRUE(j["firmware_version"].isNull());
    EXPECT_TRUE(j["power_interference"].isNull());
    EXPECT_TRUE(j["recording_started"].isNull());
    // Given values are for offline reports only.
    EXPECT_EQ(Cli({"report", "--port", "/dev/null", "--serial", "X", "--out", dir / "x.pdf"}).code, 1);
}

TEST(ReportVerdict, ACompareSectionListsWhatChangedSinceTheEarlierReport)
{
    TempFolder dir;
    RadarOperatorConfig before;
    const std::string p = dir / "p.xml";
    ASSERT_EQ(SaveParamFile(Utf8ToWide(p).c_str(), before), ParamFileResult::Ok);
    WriteCapture(dir / "e.dat", std::vector<Report>(5, Flat(20, 20)));
    auto report = [&](const std::string& json, std::vector<std::string> more) {
        std::vector<std::string> args = {"report", "--empty", dir / "e.dat", "--params", p, "--out", dir / "r.pdf", "--json",
                                         json, "--language", "en", "--serial", "HX8K-1"};
        args.insert(args.end(), more.begin(), more.end());
        return Cli(args);
    };
    ASSERT_EQ(report(dir / "old.json", {"--firmware", "v1.2.0"}).code, 0);
    RadarOperatorConfig after = before;
    after.TriggerGateThreshold[2] = 35.5;
    after.ObjectDisappearDelayTime = 40;
    ASSERT_EQ(SaveParamFile(Utf8ToWide(p).c_str(), after), ParamFileResult::Ok);
    const CliRun r = report(dir / "new.json", {"--firmware", "v1.3.0", "--compare", dir / "old.json"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject c =
        QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(dir / "new.json"))).object()["comparison"].toObject();
    EXPECT_EQ(c["firmware_before"].toString(), "v1.2.0");
    EXPECT_EQ(c["firmware_after"].toString(), "v1.3.0");
    EXPECT_TRUE(c["firmware_changed"].toBool());
    const QJsonArray params = c["parameters"].toArray();
    ASSERT_EQ(params.size(), 2) << ReadText(dir / "new.json");
    const struct {
        const char* attribute;
        double before, after;
    } changes[] = {{"ObjectDisappearDelayTime", static_cast<double>(before.ObjectDisappearDelayTime), 40}, {"TriggerGate2Threshold", 30, 35.5}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(params[i].toObject()["attribute"].toString(), changes[i].attribute);
        EXPECT_EQ(params[i].toObject()["before"].toDouble(), changes[i].before);
        EXPECT_EQ(params[i].toObject()["after"].toDouble(), changes[i].after);
    }
    const QJsonObject gate2 = c["margins"].toArray()[2].toObject();
    EXPECT_EQ(gate2["trigger_margin_before"].toDouble(), 10);
    EXPECT_EQ(gate2["trigger_margin_after"].toDouble(), 15.5);
    const std::string text = Shell("pdftotext -layout '" + (dir / "r.pdf") + "' -");
    EXPECT_NE(text.find("Changes since the earlier commissioning"), std::string::npos);
    EXPECT_NE(text.find("v1.2.0 → v1.3.0"), std::string::npos);
    // Only a report of ours is compared with, and nothing is written otherwise.
    WriteText(dir / "other.json", "{\"margins\":[]}");
    std::filesystem::remove(dir / "r.pdf");
    const CliRun bad = report(dir / "x.json", {"--compare", dir / "other.json"});
    EXPECT_EQ(bad.code, 5);
    EXPECT_NE(bad.err.find("not a JSON report of this tool"), std::string::npos) << bad.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "r.pdf"));
}
