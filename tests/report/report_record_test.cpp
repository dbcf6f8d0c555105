// halvex8k report's record folders and outputs, against simulated modules on ptys: one folder
// per run holding exactly what that run measured, outputs checked before anything is written,
// a record opened again and checked against its manifest, failed runs marked.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/shell_output.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#include "capture/core/capture_reader.h"
#include "params/core/param_file.h"
#include "sim/pty_server.h"
#include "device/common/base_string.h"

#include <QDir>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace {

using hxtest::Cli;
using hxtest::CliRun;
using hxtest::Shell;

// The SHA-256 as sha256sum computes it, apart from the tool.
std::string Sha256Sum(const fs::path& file) { return Shell("sha256sum '" + file.string() + "'").substr(0, 64); }

QJsonObject Json(const fs::path& file) { return QJsonDocument::fromJson(QByteArray::fromStdString(ReadText(file))).object(); }

// The folders in parent whose names start with prefix.
std::vector<fs::path> Folders(const fs::path& parent, const std::string& prefix)
{
    std::vector<fs::path> out;
    if (fs::is_directory(parent))
        for (const auto& e : fs::directory_iterator(parent))
            if (e.is_directory() && e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> FilesUnder(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(e.path().lexically_relative(folder).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

class Records : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        hxsim::SimOptions a, b;
        a.scenePerson = false;
        b.scenePerson = false;
        b.serialNumber = "HX8K-000777";
        first = new hxsim::PtySimulatorServer(a);
        second = new hxsim::PtySimulatorServer(b);
        std::string error;
        ASSERT_TRUE(first->Start(&error)) << error;
        ASSERT_TRUE(second->Start(&error)) << error;
        folder = new TempFolder;
        CliRun r = Cli({"capture", "--port", first->DevicePath(), "--seconds", "2", "--out", *folder / "cap"});
        ASSERT_EQ(r.code, 0) << r.err;
        r = Cli({"params", "read", "--port", first->DevicePath(), "--out", *folder / "p.xml"});
        ASSERT_EQ(r.code, 0) << r.err;
        for (const auto& e : fs::directory_iterator(folder->Path() / "cap")) capture = e.path().string();
    }
    static void TearDownTestSuite()
    {
        delete first;
        delete second;
        delete folder;
    }
    void SetUp() override { SetCliInterrupted(false); }
    void TearDown() override { SetCliInterrupted(false); }
    // An offline report of the suite's capture file.
    static CliRun Offline(std::vector<std::string> more)
    {
        std::vector<std::string> args = {"report", "--from-capture", capture, "--params", *folder / "p.xml",
                                         "--language", "en"};
        args.insert(args.end(), more.begin(), more.end());
        return Cli(args);
    }
    static hxsim::PtySimulatorServer* first;
    static hxsim::PtySimulatorServer* second;
    static TempFolder* folder;
    static std::string capture;
};

hxsim::PtySimulatorServer* Records::first = nullptr;
hxsim::PtySimulatorServer* Records::second = nullptr;
TempFolder* Records::folder = nullptr;
std::string Records::capture;

}  // namespace

TEST_F(Records, EachRunHasAFolderOfItsOwnWithExactlyWhatItRecorded)
{
    TempFolder out;
    const std::string pdf = out / "hall.pdf";
    // A folder left by an interrupted run of an older tool: never read again.
    out.Write("hall_capture/RadarData_20260101_000000_000.dat", ReadText(capture));
    const struct {
        hxsim::PtySimulatorServer* module;
        const char* serial;
    } runs[] = {{first, "HX8K-000123"}, {second, "HX8K-000777"}, {first, "HX8K-000123"}};
    std::vector<fs::path> seen;
    for (const auto& run : runs) {
        const CliRun r = Cli({"report", "--port", run.module->DevicePath(), "--seconds", "2", "--out", pdf,
                              "--language", "en"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::vector<fs::path> folders = Folders(out.Path(), std::string("hall_") + run.serial + "_");
        ASSERT_FALSE(folders.empty()) << r.out;
        fs::path mine;
        for (const fs::path& f : folders)
            if (std::find(seen.begin(), seen.end(), f) == seen.end()) mine = f;
        ASSERT_FALSE(mine.empty()) << "a new folder for every run";
        seen.push_back(mine);
        EXPECT_NE(r.out.find(mine.string()), std::string::npos) << r.out;

        // Exactly this run's files, each listed with the SHA-256 sha256sum gives.
        const std::vector<std::string> files = FilesUnder(mine);
        ASSERT_EQ(files.size(), 5u) << ::testing::PrintToString(files);
        EXPECT_EQ(files[0].rfind("empty/RadarData_", 0), 0u);
        EXPECT_EQ((std::vector<std::string>(files.begin() + 1, files.end())),
                  (std::vector<std::string>{"manifest.sha256", "parameters.xml", "report.json", "report.pdf"}));
        std::string manifest;
        for (const std::string& f : files)
            if (f != "manifest.sha256") manifest += Sha256Sum(mine / f) + "  " + f + "\n";
        EXPECT_EQ(ReadText(mine / "manifest.sha256"), manifest);
        EXPECT_EQ(ReadText(mine / "report.pdf"), ReadText(pdf));

        const QJsonObject j = Json(mine / "report.json");
        EXPECT_EQ(j["serial"].toString().toStdString(), run.serial);
        // The recording's start and end with the UTC offset, in order.
        const QRegularExpression moment(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d$)");
        for (const char* key : {"created", "recording_started", "recording_ended"})
            EXPECT_TRUE(moment.match(j[key].toString()).hasMatch()) << key << " " << j[key].toString().toStdString();
        EXPECT_LT(j["recording_started"].toString(), j["recording_ended"].toString());
        const QJsonArray captures = j["captures"].toArray();
        ASSERT_EQ(captures.size(), 1);
        EXPECT_EQ(captures[0].toObject()["sha256"].toString().toStdString(), Sha256Sum(mine / files[0]));
        // The reports of this run's file and no other, at the rate they came over the two seconds.
        int records = 0;
        ReadCaptureFile((mine / files[0]).string(), [&](const RealtimeRecord&) { return ++records, true; });
        EXPECT_GT(records, 0);
        EXPECT_EQ(j["statistics"].toObject()["records"].toInt(), records);
        EXPECT_NEAR(j["statistics"].toObject()["fps"].toDouble(), records / 2.0, 0.01);
    }
    // The earlier runs' folders are as they were.
    for (const fs::path& f : seen) EXPECT_EQ(Shell("cd '" + f.string() + "' && sha256sum -c --quiet manifest.sha256 2>&1"), "");
}

TEST_F(Records, OutputsAreCheckedBeforeAnythingIsRecordedAndOnlyOurReportsAreReplaced)
{
    TempFolder out;
    const std::string ours = out / "ours.pdf", oursJson = out / "ours.json";
    ASSERT_EQ(Offline({"--out", ours, "--json", oursJson}).code, 0);
    out.Write("notes.pdf", "%PDF-1.4 someone else's");
    out.Write("notes.json", "{\"tool_version\":\"0.1\"}");
    ASSERT_EQ(::mkfifo((out / "fifo.json").c_str(), 0600), 0);
    fs::create_symlink(out / "notes.pdf", out / "link.pdf");
    const std::string before = ReadText(capture);
    const struct {
        std::vector<std::string> outputs;
        int code;
        const char* error;
        bool live;
    } cases[] = {
        // A capture file, a parameter file, other PDFs and JSON: never replaced without --force.
        {{"--out", capture}, 5, "exists and is neither a PDF (REPORT.pdf) nor a folder; it is kept", false},
        {{"--out", out / "x", "--walk", out / "missing.dat"}, 5, "cannot read", false},
        {{"--out", out / "notes.pdf"}, 5, "not a PDF report of this tool", false},
        {{"--out", out / "link.pdf"}, 5, "not a PDF report of this tool", false},
        {{"--out", out / "x.pdf", "--json", out / "notes.json"}, 5, "not a JSON report of this tool", false},
        {{"--out", out / "x.pdf", "--json", *folder / "p.xml"}, 5, "not a JSON report of this tool", false},
        {{"--out", out / "x.pdf", "--json", out / "fifo.json"}, 5, "not a regular file", false},
        {{"--out", out / "x.pdf", "--json", capture}, 5, "not a JSON report", true},
        // Our own reports are replaced; --force replaces any regular file.
        {{"--out", ours, "--json", oursJson}, 0, "", false},
        {{"--out", out / "notes.pdf", "--json", out / "notes.json", "--force"}, 0, "", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.outputs;
        const CliRun r = c.live ? Cli([&] {
            std::vector<std::string> a = {"report", "--port", first->DevicePath(), "--seconds", "1"};
            a.insert(a.end(), args.begin(), args.end());
            return a;
        }())
                                : Offline(args);
        EXPECT_EQ(r.code, c.code) << c.outputs[1] << ": " << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        if (c.code != 0) {
            EXPECT_FALSE(fs::exists(out / "x.pdf")) << "nothing written when an output is refused";
            EXPECT_TRUE(Folders(out.Path(), "x_").empty()) << "nothing recorded when an output is refused";
            EXPECT_FALSE(fs::exists(out / "x")) << "nothing recorded for an input that cannot be read";
        }
    }
    EXPECT_EQ(ReadText(capture), before);
    EXPECT_EQ(ReadText(*folder / "p.xml").rfind("<?xml", 0), 0u);
    EXPECT_EQ(ReadText(out / "link.pdf").rfind("%PDF-1.4", 0), 0u);
    EXPECT_TRUE(fs::is_symlink(out / "link.pdf"));
    EXPECT_EQ(Json(out / "notes.json")["format"].toString(), "halvex8k-commissioning-report");
    EXPECT_EQ(ReadText(out / "notes.pdf").rfind("%PDF-", 0), 0u);
}

TEST_F(Records, ARecordIsRenderedAgainAndCheckedAgainstItsManifest)
{
    TempFolder out;
    CliRun r = Offline({"--out", out / "rec", "--serial", "HX8K-9", "--firmware", "v9.9.9", "--site", "Hall 3"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<fs::path> records = Folders(out / "rec", "HX8K-9_");
    ASSERT_EQ(records.size(), 1u);
    const fs::path& rec = records[0];
    const QJsonObject j = Json(rec / "report.json");
    EXPECT_EQ(j["serial"].toString(), "HX8K-9");
    EXPECT_EQ(j["serial_source"].toString(), "given");
    EXPECT_EQ(j["firmware_version_source"].toString(), "given");
    EXPECT_TRUE(j["power_interference"].isNull()) << "not measured offline";

    // The same language gives the same JSON; the other one a PDF in Chinese.
    r = Cli({"report", "--from-record", rec.string(), "--out", out / "again.pdf", "--json", out / "again.json",
             "--language", "en"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadText(out / "again.json"), ReadText(rec / "report.json"));
    r = Cli({"report", "--from-record", rec.string(), "--out", out / "zh.pdf", "--language", "zh"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(Shell("pdftotext '" + (out / "zh.pdf") + "' -").find("调试报告"), std::string::npos);

    // Any change to the record is found, and nothing is rendered from it.
    const std::string dat = (rec / "empty").string();
    fs::path captureCopy;
    for (const auto& e : fs::directory_iterator(dat)) captureCopy = e.path();
    const std::string original = ReadText(captureCopy);
    const struct {
        std::function<void()> change, undo;
        const char* error;
    } cases[] = {
        {[&] { WriteText(captureCopy, original + "x"); }, [&] { WriteText(captureCopy, original); },
         "does not match its SHA-256"},
        {[&] { fs::remove(rec / "parameters.xml"); }, [&] { fs::copy_file(*folder / "p.xml", rec / "parameters.xml"); },
         "parameters.xml is missing"},
        {[&] { WriteText(rec / "empty/RadarData_extra.dat", original); }, [&] { fs::remove(rec / "empty/RadarData_extra.dat"); },
         "not in the manifest"},
        {[&] { WriteText(rec / "INCOMPLETE", "stopped\n"); }, [&] { fs::remove(rec / "INCOMPLETE"); }, "marked incomplete"},
    };
    for (const auto& c : cases) {
        c.change();
        r = Cli({"report", "--from-record", rec.string(), "--out", out / "bad.pdf"});
        EXPECT_EQ(r.code, 5) << c.error;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out / "bad.pdf"));
        c.undo();
    }
    EXPECT_EQ(Cli({"report", "--from-record", rec.string(), "--out", (rec / "again.pdf").string()}).code, 1)
        << "nothing is written into a record";
    EXPECT_EQ(Cli({"report", "--from-record", rec.string(), "--out", out / "ok.pdf"}).code, 0);
}

TEST_F(Records, AnInterruptedRunLeavesItsFolderMarkedAndNoReport)
{
    TempFolder out;
    const std::string pdf = out / "cut.pdf";
    // Ctrl+C once the recording has begun to reach its file.
    std::thread interrupter([&] {
        hxtest::WaitUntil([&] {
            for (const fs::path& f : Folders(out.Path(), "cut_"))
                if (fs::is_directory(f / "empty") && !fs::is_empty(f / "empty")) return true;
            return false;
        });
        SetCliInterrupted(true);
    });
    const CliRun r = Cli({"report", "--port", first->DevicePath(), "--seconds", "30", "--out", pdf, "--json", out / "cut.json"});
    interrupter.join();
    EXPECT_EQ(r.code, 130) << r.err;
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(out / "cut.json"));
    const std::vector<fs::path> folders = Folders(out.Path(), "cut_HX8K-000123_");
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_NE(ReadText(folders[0] / "INCOMPLETE").find("interrupted"), std::string::npos);
    EXPECT_FALSE(fs::exists(folders[0] / "report.pdf"));
    EXPECT_FALSE(fs::exists(folders[0] / "manifest.sha256"));
    SetCliInterrupted(false);
    EXPECT_EQ(Cli({"report", "--from-record", folders[0].string(), "--out", out / "again.pdf"}).code, 5);
}

TEST_F(Records, AReferenceIsComparedWithTheModulesValuesNeverTheOtherWayRound)
{
    TempFolder out;
    // The module's parameters as read apart from the report; the reference differs in two.
    RadarOperatorConfig module, reference;
    ASSERT_EQ(LoadParamFile(Utf8ToWide(*folder / "p.xml").c_str(), module), ParamFileResult::Ok);
    reference = module;
    reference.TriggerGateThreshold[3] = module.TriggerGateThreshold[3] + 14.5;
    reference.DetectRangeMax = module.DetectRangeMax - 2.1;
    const std::string ref = out / "ref.xml";
    ASSERT_EQ(SaveParamFile(Utf8ToWide(ref).c_str(), reference), ParamFileResult::Ok);
    const CliRun r = Cli({"report", "--port", first->DevicePath(), "--seconds", "1", "--params", ref, "--out",
                          out / "r.pdf", "--json", out / "r.json", "--language", "en"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonObject j = Json(out / "r.json");
    const QJsonArray diffs = j["reference"].toObject()["differences"].toArray();
    ASSERT_EQ(diffs.size(), 2) << ReadText(out / "r.json");
    const struct {
        const char* attribute;
        double value, reference;
        const char* name;
    } rows[] = {{"DetectRangeMax", module.DetectRangeMax, reference.DetectRangeMax, "Maximum detection range"},
                {"TriggerGate3Threshold", module.TriggerGateThreshold[3], reference.TriggerGateThreshold[3],
                 "Trigger threshold, gate 3 \\(2\\.1 m … 2\\.8 m\\)"}};
    const QString text = QString::fromStdString(Shell("pdftotext -layout '" + (out / "r.pdf") + "' -"));
    for (const auto& row : rows) {
        bool found = false;
        for (const auto& d : diffs) {
            const QJsonObject o = d.toObject();
            if (o["attribute"].toString() != row.attribute) continue;
            found = true;
            EXPECT_NEAR(o["value"].toDouble(), row.value, 1e-9) << row.attribute;
            EXPECT_NEAR(o["reference"].toDouble(), row.reference, 1e-9) << row.attribute;
        }
        EXPECT_TRUE(found) << row.attribute;
        // Attribute, name, the module's value and unit, then the reference's.
        const QString line = QString("%1\\s+%2\\s+%3\\s+\\S+\\s+%4\\s+differs")
                                 .arg(row.attribute, row.name, QString::number(row.value, 'f', 2).replace(".", "\\."),
                                      QString::number(row.reference, 'f', 2).replace(".", "\\."));
        EXPECT_TRUE(text.contains(QRegularExpression(line))) << line.toStdString();
    }
    // The record keeps the reference it was compared with, and renders the same JSON again.
    const std::vector<fs::path> records = Folders(out.Path(), "r_");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(ReadText(records[0] / "reference.xml"), ReadText(ref));
    ASSERT_EQ(Cli({"report", "--from-record", records[0].string(), "--out", out / "again.pdf", "--json", out / "again.json",
                   "--language", "en"})
                  .code,
              0);
    EXPECT_EQ(ReadText(out / "again.json"), ReadText(records[0] / "report.json"));
}

TEST_F(Records, AWalkThroughFollowsTheEmptyRoomWithoutATerminal)
{
    TempFolder out;
    const CliRun r = Cli({"report", "--port", first->DevicePath(), "--empty-seconds", "1", "--walk-seconds", "1", "--out",
                          out.str(), "--compare", "", "--language", "en"});
    EXPECT_EQ(r.code, 5) << "an empty --compare names no report";
    const CliRun ok = Cli({"report", "--port", first->DevicePath(), "--empty-seconds", "1", "--walk-seconds", "1", "--out",
                           out.str(), "--language", "en"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    const std::vector<fs::path> records = Folders(out.Path(), "HX8K-000123_");
    ASSERT_EQ(records.size(), 1u);
    const std::vector<std::string> files = FilesUnder(records[0]);
    ASSERT_EQ(files.size(), 6u) << ::testing::PrintToString(files);
    EXPECT_EQ(files[5].rfind("walk/RadarData_", 0), 0u);
    const QJsonObject j = Json(records[0] / "report.json");
    const QJsonObject walk = j["walk"].toObject();
    EXPECT_EQ(walk["captures"].toArray()[0].toObject()["sha256"].toString().toStdString(), Sha256Sum(records[0] / files[5]));
    EXPECT_EQ(walk["recorded_seconds"].toDouble(), 1);
    EXPECT_EQ(j["recorded_seconds"].toDouble(), 1);
    EXPECT_TRUE(j["verdict"].toObject()["walk_checked"].toBool());
}

TEST_F(Records, CtrlCStopsAnOfflineReportWithNothingWritten)
{
    TempFolder out;
    SetCliInterrupted(true);
    const CliRun pdf = Offline({"--out", out / "r.pdf", "--json", out / "r.json"});
    const CliRun rec = Offline({"--out", out / "rec"});
    SetCliInterrupted(false);
    EXPECT_EQ(pdf.code, 130) << pdf.err;
    EXPECT_EQ(rec.code, 130) << rec.err;
    // Said once, as the other commands say it.
    for (const CliRun* r : {&pdf, &rec}) {
        EXPECT_EQ(QString::fromStdString(r->err).count("halvex8k: interrupted\n"), 1) << r->err;
    }
    EXPECT_FALSE(fs::exists(out / "r.pdf"));
    EXPECT_FALSE(fs::exists(out / "r.json"));
    const std::vector<fs::path> records = Folders(out / "rec", "");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(ReadText(records[0] / "INCOMPLETE").find("interrupted"), std::string::npos);
    EXPECT_FALSE(fs::exists(records[0] / "report.pdf"));
}
