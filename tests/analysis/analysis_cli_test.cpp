// stats, thresholds suggest and report through halvex8k against simulated rooms on ptys: an
// empty one, and one a person walks through.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/shell_output.h"
#include "tests/support/temp_folder.h"

#include "capture/core/capture_reader.h"
#include "params/core/param_fields.h"
#include "params/core/param_file.h"
#include "sim/pty_server.h"
#include "device/common/base_string.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using hxtest::Cli;
using hxtest::CliRun;
using hxtest::Shell;

// Lists the recordings of a folder in name order, as full paths. A missing folder gives an empty
// list, so callers check for that before they index into it.
std::vector<std::string> CaptureFiles(const std::string& dir)
{
    std::vector<std::string> files;
    for (const QString& f : QDir(QString::fromStdString(dir)).entryList({"RadarData_*.dat"}, QDir::Files, QDir::Name))
        files.push_back(dir + "/" + f.toStdString());
    return files;
}

// Error output is merged into the text, so a missing or failing pdftotext shows its message in the
// failed assertion. The path is put in single quotes and must not contain one itself.
std::string PdfText(const std::string& pdf) { return Shell("pdftotext -layout '" + pdf + "' - 2>&1"); }

// Two simulated modules and one folder of recordings, shared by all tests of the suite because
// recording takes real seconds. Tests may change a module's parameters, so whatever one writes
// stays for the tests after it.
class Rooms : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        hxsim::SimOptions empty;
        // Without a person the scene is noise only, which makes its per-gate maximum a usable
        // baseline.
        empty.scenePerson = false;
        emptyRoom = new hxsim::PtySimulatorServer(empty);
        walkRoom = new hxsim::PtySimulatorServer(hxsim::SimOptions{});
        std::string error;
        ASSERT_TRUE(emptyRoom->Start(&error)) << error;
        ASSERT_TRUE(walkRoom->Start(&error)) << error;
        folder = new TempFolder;
        // The rooms recorded once for the suite.
        CliRun r = Cli({"capture", "--port", emptyRoom->DevicePath(), "--seconds", "4", "--out", *folder / "empty"});
        ASSERT_EQ(r.code, 0) << r.err;
        r = Cli({"capture", "--port", walkRoom->DevicePath(), "--seconds", "6", "--out", *folder / "walk"});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    static void TearDownTestSuite()
    {
        // Deleting a null pointer does nothing, so this also works when the setup stopped early at
        // a failed assertion.
        delete emptyRoom;
        delete walkRoom;
        delete folder;
    }
    static hxsim::PtySimulatorServer* emptyRoom;
    static hxsim::PtySimulatorServer* walkRoom;
    static TempFolder* folder;
};

hxsim::PtySimulatorServer* Rooms::emptyRoom = nullptr;
hxsim::PtySimulatorServer* Rooms::walkRoom = nullptr;
TempFolder* Rooms::folder = nullptr;

// The empty room's maximum per gate, computed here from the files.
void MaxDb(const std::vector<std::string>& files, double (&moving)[16], double (&motionless)[16])
{
    // Starting at 0 dB matches the conversion below, where an energy of 1 or less counts as 0. The
    // maxima then run across all files, since one recording may span several.
    for (int g = 0; g < 16; ++g) moving[g] = motionless[g] = 0;
    for (const auto& f : files)
        ReadCaptureFile(f, [&](const RealtimeRecord& r) {
            for (int g = 0; g < 16; ++g) {
                moving[g] = std::max(moving[g], r.moving[g] > 1 ? 10 * std::log10(double(r.moving[g])) : 0.0);
                motionless[g] = std::max(motionless[g], r.motionless[g] > 1 ? 10 * std::log10(double(r.motionless[g])) : 0.0);
            }
            return true;
        });
}

}  // namespace

TEST_F(Rooms, SuggestsTheEmptyRoomPlusTheMarginAndTheFileGoesOntoTheModule)
{
    const std::vector<std::string> empty = CaptureFiles(*folder / "empty"), walk = CaptureFiles(*folder / "walk");
    ASSERT_FALSE(empty.empty());
    ASSERT_FALSE(walk.empty());
    std::vector<std::string> args = {"thresholds", "suggest", "--empty"};
    args.insert(args.end(), empty.begin(), empty.end());
    args.push_back("--walk");
    args.insert(args.end(), walk.begin(), walk.end());
    const std::string out = *folder / "suggested.xml";
    args.insert(args.end(), {"--margin", "3", "--out", out, "--json"});
    CliRun r = Cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    ASSERT_FALSE(j.isEmpty()) << r.out;

    double moving[16], motionless[16];
    MaxDb(empty, moving, motionless);
    RadarOperatorConfig written;
    ASSERT_EQ(LoadParamFile(Utf8ToWide(out).c_str(), written), ParamFileResult::Ok);
    uint64_t walkTriggers = 0;
    for (int g = 0; g < 16; ++g) {
        const QJsonObject gate = j["gates"].toArray()[g].toObject();
        // Rounded up: never below the maximum plus the margin.
        EXPECT_NEAR(written.TriggerGateThreshold[g], std::ceil((moving[g] + 3) * 100 - 1e-6) / 100, 1e-9) << "gate " << g;
        EXPECT_NEAR(written.MotionlessHoldGateThreshold[g], std::ceil((motionless[g] + 3) * 100 - 1e-6) / 100, 1e-9) << g;
        EXPECT_EQ(written.HoldGateThreshold[g], written.TriggerGateThreshold[g]);
        EXPECT_EQ(gate["empty_triggers"].toInt(), 0) << "gate " << g;  // the empty room never triggers
        walkTriggers += gate["walk_triggers"].toInt();
    }
    EXPECT_GT(walkTriggers, 0u);  // the person is seen
    EXPECT_GT(j["walk_records"].toInt(), 0);

    // Ready for params write: the module takes it and holds it.
    r = Cli({"params", "write", "--port", emptyRoom->DevicePath(), "--in", out});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string back = *folder / "back.xml";
    r = Cli({"params", "read", "--port", emptyRoom->DevicePath(), "--out", back});
    ASSERT_EQ(r.code, 0) << r.err;
    RadarOperatorConfig held;
    ASSERT_EQ(LoadParamFile(Utf8ToWide(back).c_str(), held), ParamFileResult::Ok);
    EXPECT_TRUE(DiffParams(written, held).empty());
}

TEST_F(Rooms, StatsAndSuggestRefuseWhatTheyCannotUse)
{
    const std::string text = *folder / "text.dat";
    // Readable but without a single report, which separates the "no reports" rows from the "cannot
    // read" row.
    WriteText(text, "no reports here");
    // In these rows 5 goes with files that cannot be used and 1 with wrong options. The rows with
    // a bad quantile or margin also name the useless text file, yet expect 1, so the options have
    // to be judged before the file content.
    const struct {
        std::vector<std::string> args;
        int code;
        const char* error;
    } cases[] = {
        {{"stats", text}, 5, "no reports"},
        {{"stats", *folder / "missing.dat"}, 5, "cannot read"},
        {{"stats", text, "--quantiles", "0.5,1.5"}, 1, "--quantiles"},
        {{"thresholds", "suggest", "--empty", text, "--out", *folder / "x.xml"}, 5, "no reports"},
        {{"thresholds", "suggest", "--empty", text, "--out", *folder / "x.xml", "--margin", "-1"}, 1, "--margin"},
        {{"thresholds", "suggest", "--out", *folder / "x.xml"}, 1, "--empty is required"},
        {{"report", "--out", *folder / "r.pdf"}, 1, "either --port"},
        {{"report", "--from-capture", text, "--out", *folder / "r.pdf"}, 1, "needs --params"},
    };
    for (const auto& c : cases) {
        const CliRun r = Cli(c.args);
        // Every row has at least two arguments, which the message relies on.
        EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args[1] << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    // A file that is not a parameter file is never replaced by the suggestion.
    const std::string other = *folder / "notes.xml";
    WriteText(other, "<notes/>");
    // The input is a good recording, so the refusal can only come from the existing output file.
    const CliRun r = Cli({"thresholds", "suggest", "--empty", CaptureFiles(*folder / "empty")[0], "--out", other});
    EXPECT_EQ(r.code, 5);
    // The exit code alone would not show whether the file had been truncated before the refusal.
    EXPECT_EQ(ReadText(other), "<notes/>");
}

TEST_F(Rooms, ReportOfTheConnectedModuleCarriesEveryValue)
{
    // Both outputs go into a report subfolder that this test does not create itself.
    const std::string pdf = *folder / "report/hall.pdf", json = *folder / "report/hall.json";
    const CliRun r = Cli({"report", "--port", walkRoom->DevicePath(), "--seconds", "3", "--out", pdf, "--json", json,
                          "--language", "en"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = PdfText(pdf);
    // Fatal, unlike the checks after it: without the title the text is probably an error message,
    // and every later search would fail for the same reason.
    ASSERT_NE(text.find("Commissioning report"), std::string::npos) << text;
    EXPECT_NE(text.find("v1.2.0"), std::string::npos);
    EXPECT_NE(text.find("HX8K-000123"), std::string::npos);
    EXPECT_NE(text.find("App0"), std::string::npos);

    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(json))).object();
    // Only the presence of these keys is checked here; some of the values are compared with the
    // PDF further down.
    for (const char* key : {"created", "tool_version", "language", "source", "port", "firmware_version",
                            "running_partition", "serial", "parameters_source", "parameters", "reference",
                            "power_interference", "recorded_seconds", "captures", "low_margin_db", "low_margin_gates",
                            "margins", "statistics"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_EQ(j["serial"].toString(), "HX8K-000123");
    // Every parameter, with its value as the PDF prints it.
    const QJsonArray params = j["parameters"].toArray();
    // The count is compared with the field table, because the loop below would pass over a
    // parameter missing from the JSON without noticing.
    EXPECT_EQ(params.size(), static_cast<int>(ParamFields().size()));
    for (const auto& p : params) {
        const QJsonObject o = p.toObject();
        const std::string name = o["attribute"].toString().toStdString();
        EXPECT_NE(text.find(name), std::string::npos) << name;
        // The delay is printed as a whole number and the others with two decimals, so 20 is
        // searched as "20" and 30 as "30.00". The search covers the whole text: it shows that the
        // value is printed, not in which row.
        const int decimals = name == "ObjectDisappearDelayTime" ? 0 : 2;
        EXPECT_NE(text.find(QString::number(o["value"].toDouble(), 'f', decimals).toStdString()), std::string::npos)
            << name;
    }
    // The margins as printed, and the recording that backs them.
    const QJsonArray margins = j["margins"].toArray();
    // One margin per gate; an empty array would let the loop below pass without checking anything.
    ASSERT_EQ(margins.size(), 16);
    for (const auto& m : margins) {
        const QJsonObject o = m.toObject();
        EXPECT_NE(text.find(QString::number(o["trigger_margin"].toDouble(), 'f', 2).toStdString()), std::string::npos);
        // The tolerance allows one step of the second decimal: with a trigger of 30.00 and a
        // maximum of 28.44, a margin of 1.55 passes as well as 1.56.
        EXPECT_NEAR(o["trigger_margin"].toDouble(), o["trigger"].toDouble() - o["moving_max"].toDouble(), 0.011);
    }
    const QJsonArray captures = j["captures"].toArray();
    ASSERT_EQ(captures.size(), 1);
    // The checksum ties the printed report to the recording behind it. It has to appear unbroken
    // in the extracted text to be found.
    EXPECT_NE(text.find(captures[0].toObject()["sha256"].toString().toStdString()), std::string::npos);
    EXPECT_GT(j["statistics"].toObject()["records"].toInt(), 0);
}

TEST_F(Rooms, OfflineReportInChinese)
{
    const std::string pdf = *folder / "offline.pdf";
    const std::string params = *folder / "p.xml";
    // The parameters are saved to a file first, since the report command below gets no port and
    // has only files to work from.
    ASSERT_EQ(Cli({"params", "read", "--port", walkRoom->DevicePath(), "--out", params}).code, 0);
    std::vector<std::string> args = {"report", "--from-capture"};
    // All files of the walk recording are passed, in name order.
    for (const auto& f : CaptureFiles(*folder / "walk")) args.push_back(f);
    args.insert(args.end(), {"--params", params, "--out", pdf, "--language", "zh"});
    const CliRun r = Cli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = PdfText(pdf);
    // The search compares bytes, so it needs this source and the extracted text both in UTF-8.
    EXPECT_NE(text.find("调试报告"), std::string::npos) << text;
    EXPECT_NE(text.find("序列号"), std::string::npos);
    // Attribute names stay untranslated in the Chinese report. Gate 15 is the last one, so finding
    // it shows that the trigger thresholds reach the final gate.
    EXPECT_NE(text.find("TriggerGate15Threshold"), std::string::npos);
}
