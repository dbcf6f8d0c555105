#include "provision/provision_run.h"
#include "provision/run_json.h"

#include "tests/support/temp_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>

namespace {

// What params read --json prints for a module with these thresholds (trigger = hold = 20 + g,
// motionless = 30 + g) and power interference state 2.
std::string ReadJson(const std::string& serial)
{
    std::string gates;
    for (int g = 0; g < 16; ++g)
        gates += std::string(g ? "," : "") + "{\"gate\":" + std::to_string(g) + ",\"distance\":0,\"trigger\":" +
                 std::to_string(20 + g) + ",\"hold\":" + std::to_string(20 + g) +
                 ",\"motionless\":" + std::to_string(30 + g) + "}";
    return "{\"port\":\"p\",\"version\":\"v1.3.0\",\"serialNumber\":\"" + serial +
           "\",\"PowerInterferenceState\":2,\"PowerInterferenceFrequency\":0,\"gates\":[" + gates + "]}";
}

// A module whose steps answer as scripted; it records the sub-commands it is asked to run.
class ScriptedModule : public IProvisionModule {
public:
    std::vector<std::string> versions = {"v1.2.0", "v1.3.0"};  // per Identify call; "" no answer
    std::vector<std::string> serials = {"HX-7"};  // per Identify call (last repeats)
    std::map<std::string, int> codes;  // first word -> exit code
    std::vector<std::vector<std::string>> ran;
    // What report prints (its verdict, then its record folder).
    std::string reportOut = "Report: rec/HX-7_1/report.pdf (40 reports, 0 gates with less than 3 dB margin): PASS\n"
                            "Record: rec/HX-7_1\n";
    bool bootLoader = false;
    bool interruptAfterFirstRun = false;
    bool interrupted = false;
    int identifies = 0;

    int Identify(std::string* version, std::string* serial, std::string* error) override
    {
        const size_t i = static_cast<size_t>(identifies++);
        const std::string& v = versions[std::min(i, versions.size() - 1)];
        if (v.empty()) {
            *error = "no answer";
            return 3;
        }
        *version = v;
        *serial = serials[std::min(i, serials.size() - 1)];
        return 0;
    }
    bool WaitsInBootLoader() override { return bootLoader; }
    int Run(const std::vector<std::string>& words, std::string* out, std::string* error) override
    {
        ran.push_back(words);
        if (interruptAfterFirstRun) interrupted = true;
        const int code = codes.count(words[0]) ? codes[words[0]] : 0;
        if (code) *error = words[0] + " failed";
        if (words[0] == "thresholds") *out = "Disturbed gates: 0 (0.0 m), 3 (2.1 m)\nNew thresholds on p:\n";
        if (words[0] == "params" && words[1] == "read") *out = ReadJson(serials.back());
        if (words[0] == "report") *out = reportOut;
        return code;
    }
    bool Interrupted() override { return interrupted; }
};

// A recipe whose files exist, with the sums CheckRecipeFiles gives them.
struct Fixture {
    TempFolder t;
    ProvisionRecipe recipe;
    RecipeFileSums sums;
    Fixture()
    {
        t.Write("fw/a.bin", std::string("\x01\x02\x03\x04", 4));
        t.Write("p/hall.xml", "<RadarParam DetectRangeMax=\"7\"/>");
        recipe.name = "hall";
        recipe.sha256 = "ff";
        recipe.firmware = RecipeFirmware{t / "fw/a.bin", 1, "v1.3.0"};
        recipe.parameters = t / "p/hall.xml";
        recipe.thresholds = RecipeThresholds{2.5, 3.0};
        std::string error;
        EXPECT_TRUE(CheckRecipeFiles(recipe, &sums, &error)) << error;
    }
};

std::vector<std::string> StepNames(const ProvisionRunResult& r)
{
    std::vector<std::string> names;
    for (const auto& s : r.steps) names.push_back(s.name + ":" + s.outcome);
    return names;
}

const std::vector<std::string> kAllSteps = {"identify:ok", "flash:ok", "verify-version:ok", "parameters:ok",
                                            "thresholds:ok", "read-back:ok"};

// A SQLite results file whose writes fail where a full disk would make them fail.
void PlantWriteFailure(const std::string& path, const std::string& trigger)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "plant");
        db.setDatabaseName(QString::fromStdString(path));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QString::fromStdString(trigger)));
    }
    QSqlDatabase::removeDatabase("plant");
}

}  // namespace

TEST(ProvisionRun, FlashesAnOlderModuleChecksItsVersionThenConfiguresIt)
{
    Fixture f;
    ScriptedModule m;
    ProvisionOptions o;
    o.port = "/dev/pts/4";
    std::vector<std::string> lines;
    CProvisionRun run(f.recipe, f.sums, o, m, nullptr, [&](const ProvisionStepResult& s) { lines.push_back(s.name); });
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.outcome, "ok");
    EXPECT_EQ(r.serial, "HX-7");
    EXPECT_EQ(r.versionBefore, "v1.2.0");
    EXPECT_EQ(r.versionAfter, "v1.3.0");
    EXPECT_EQ(StepNames(r), kAllSteps);
    EXPECT_EQ(lines.size(), 6u);
    ASSERT_EQ(m.ran.size(), 4u);
    EXPECT_EQ(m.ran[0], (std::vector<std::string>{"flash", "--partition", "1", f.recipe.firmware->image}));
    EXPECT_EQ(m.ran[1], (std::vector<std::string>{"params", "write", "--in", f.recipe.parameters}));
    EXPECT_EQ(m.ran[2], (std::vector<std::string>{"thresholds", "generate", "--moving", "2.5", "--motionless", "3"}));
    EXPECT_EQ(m.ran[3], (std::vector<std::string>{"params", "read", "--json"}));
}

TEST(ProvisionRun, TheRowNamesWhatWasSentAndWhatTheModuleHolds)
{
    Fixture f;
    ScriptedModule m;
    CProvisionRun run(f.recipe, f.sums, {}, m, nullptr, nullptr);
    const ProvisionRunResult r = run.Run();
    ASSERT_EQ(r.exitCode, 0);
    // SHA-256 of the bytes 01 02 03 04 and of the parameter file's text (sha256sum).
    EXPECT_EQ(r.imageSha256, "9f64a747e1b97f131fabb6b447296c9b6f0201e79fb3c5356e6c77e89b6a806a");
    EXPECT_EQ(f.sums.parameters.size(), 64u);
    EXPECT_EQ(r.paramsSha256, f.sums.parameters);
    EXPECT_EQ(r.disturbedGates, "0,3");
    EXPECT_EQ(r.powerInterference, "2");
    EXPECT_EQ(r.thresholds.rfind(R"([{"gate":0,"hold":20,"motionless":30,"trigger":20},{"gate":1,"hold":21,)", 0), 0u)
        << r.thresholds;
    EXPECT_NE(r.thresholds.find(R"({"gate":15,"hold":35,"motionless":45,"trigger":35})"), std::string::npos);
}

TEST(ProvisionRun, AFileChangedAfterItsCheckFailsItsStep)
{
    for (const std::string which : {"image", "parameters"}) {
        Fixture f;
        ScriptedModule m;
        if (which == "image") f.sums.image[0] = f.sums.image[0] == '0' ? '1' : '0';
        else f.sums.parameters[0] = f.sums.parameters[0] == '0' ? '1' : '0';
        CProvisionRun run(f.recipe, f.sums, {}, m, nullptr, nullptr);
        const ProvisionRunResult r = run.Run();
        EXPECT_EQ(r.exitCode, 5) << which;
        EXPECT_EQ(r.outcome, which == "image" ? "flash" : "parameters");
        EXPECT_NE(r.steps.back().detail.find("changed during the run"), std::string::npos) << r.steps.back().detail;
    }
}

TEST(ProvisionRun, FlashDecisionAndVersionCheck)
{
    const struct {
        std::vector<std::string> versions;
        bool force;
        int flashCode;
        int exitCode;
        std::string outcome;
        std::vector<std::string> steps;
        size_t commands;  // sub-commands run
        std::string versionAfter;  // only what a read after the flash (or its skip) gave
    } cases[] = {
        // Same or newer: not flashed.
        {{"v1.3.0"}, false, 0, 0, "ok", {"identify:ok", "flash:skipped", "parameters:ok", "thresholds:ok", "read-back:ok"}, 3, "v1.3.0"},
        {{"v1.4.1"}, false, 0, 0, "ok", {"identify:ok", "flash:skipped", "parameters:ok", "thresholds:ok", "read-back:ok"}, 3, "v1.4.1"},
        {{"v1.3.0", "v1.3.0"}, true, 0, 0, "ok", kAllSteps, 4, "v1.3.0"},
        // A version that does not parse is no reason to keep the old image.
        {{"v1.x", "v1.3.0"}, false, 0, 0, "ok", kAllSteps, 4, "v1.3.0"},
        // The module did not take the image: nothing is configured on the old one.
        {{"v1.2.0", "v1.2.0"}, false, 0, 4, "verify-version", {"identify:ok", "flash:ok", "verify-version:failed"}, 1, "v1.2.0"},
        // Nor on one newer than the recipe's.
        {{"v1.2.0", "v1.4.0"}, false, 0, 4, "verify-version", {"identify:ok", "flash:ok", "verify-version:failed"}, 1, "v1.4.0"},
        {{"v1.2.0", ""}, false, 0, 3, "verify-version", {"identify:ok", "flash:ok", "verify-version:failed"}, 1, ""},
        // After a failed flash nothing more is done, forced or not.
        {{"v1.2.0", "v1.3.0"}, false, 3, 3, "flash", {"identify:ok", "flash:failed"}, 1, ""},
        {{"v1.3.0", "v1.3.0"}, true, 4, 4, "flash", {"identify:ok", "flash:failed"}, 1, ""},
        {{""}, false, 0, 3, "identify", {"identify:failed"}, 0, ""},
        // An application that gives no version did not answer its identification.
        {{"Unknown"}, false, 0, 3, "identify", {"identify:failed"}, 0, ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        ScriptedModule m;
        m.versions = c.versions;
        if (c.flashCode) m.codes["flash"] = c.flashCode;
        ProvisionOptions o;
        o.forceFlash = c.force;
        CProvisionRun run(f.recipe, f.sums, o, m, nullptr, nullptr);
        const ProvisionRunResult r = run.Run();
        const std::string label = c.versions[0] + (c.versions.size() > 1 ? "," + c.versions[1] : "");
        EXPECT_EQ(r.exitCode, c.exitCode) << label;
        EXPECT_EQ(r.outcome, c.outcome) << label;
        EXPECT_EQ(StepNames(r), c.steps) << label;
        EXPECT_EQ(m.ran.size(), c.commands) << label;
        EXPECT_EQ(r.versionAfter, c.versionAfter) << label;
    }
}

TEST(ProvisionRun, NoSerialNoRun)
{
    const struct {
        std::vector<std::string> serials;
        int exitCode;
        std::string outcome;
    } cases[] = {
        {{""}, 3, "identify"},
        {{"Unknown"}, 3, "identify"},
        {{std::string(3000, '7')}, 4, "identify"},
        {{std::string(65, 'A')}, 4, "identify"},
        {{"HX\x1b[2J"}, 4, "identify"},
        {{" HX-7"}, 4, "identify"},
        {{std::string(64, 'A')}, 0, "ok"},
        // Another module on the port after the flash: not this run's.
        {{"HX-7", "HX-8"}, 4, "verify-version"},
    };
    for (const auto& c : cases) {
        Fixture f;
        ScriptedModule m;
        m.serials = c.serials;
        CProvisionRun run(f.recipe, f.sums, {}, m, nullptr, nullptr);
        const ProvisionRunResult r = run.Run();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.serials.back().substr(0, 20);
        EXPECT_EQ(r.outcome, c.outcome) << c.serials.back().substr(0, 20);
        // A module refused at its identification was never checked after a flash.
        if (c.outcome == "identify") {
            EXPECT_EQ(r.versionAfter, "") << c.serials.back().substr(0, 20);
        }
        if (c.exitCode) {
            EXPECT_TRUE(m.ran.empty() || c.outcome == "verify-version");
        }
    }
}

TEST(ProvisionRun, AModuleInItsBootLoaderGetsTheImageAndTheSerialItGivesAfterwards)
{
    Fixture f;
    ScriptedModule m;
    m.versions = {"", "v1.3.0"};
    m.serials = {"", "HX-42"};
    m.bootLoader = true;
    CProvisionRun run(f.recipe, f.sums, {}, m, nullptr, nullptr);
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.serial, "HX-42");
    EXPECT_EQ(r.versionBefore, "");
    EXPECT_EQ(r.versionAfter, "v1.3.0");
    EXPECT_EQ(StepNames(r), kAllSteps);
    EXPECT_NE(r.steps[0].detail.find("boot loader"), std::string::npos);

    // Without an image in the recipe there is nothing to complete it with.
    Fixture g;
    g.recipe.firmware.reset();
    ScriptedModule n;
    n.versions = {""};
    n.bootLoader = true;
    CProvisionRun without(g.recipe, g.sums, {}, n, nullptr, nullptr);
    const ProvisionRunResult w = without.Run();
    EXPECT_EQ(w.exitCode, 3);
    EXPECT_EQ(w.outcome, "identify");
}

TEST(ProvisionRun, TheReportsVerdictIsTheRunsAndOnlyAPassProvisions)
{
    const std::string record = "Record: rec/HX-7_1\n";
    const struct {
        const char* label;
        std::string out;
        int exitCode;
        std::string outcome, verdict;
    } cases[] = {
        {"pass", "Report: rec/HX-7_1/report.pdf (40 reports, 0 gates with less than 3 dB margin): PASS\n" + record, 0,
         "ok", "PASS"},
        {"fail", "Report: rec/HX-7_1/report.pdf (40 reports, 2 gates with less than 3 dB margin): FAIL\n" + record, 4,
         "report", "FAIL"},
        // A report that names no verdict proves nothing.
        {"no verdict", "Report: rec/HX-7_1/report.pdf\n" + record, 5, "report", ""},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.recipe.report = true;
        ScriptedModule m;
        m.reportOut = c.out;
        CProvisionRun run(f.recipe, f.sums, {}, m, nullptr, nullptr);
        const ProvisionRunResult r = run.Run();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.label;
        EXPECT_EQ(r.outcome, c.outcome) << c.label;
        EXPECT_EQ(r.reportVerdict, c.verdict) << c.label;
        EXPECT_EQ(r.reportPath, "rec/HX-7_1/report.pdf") << c.label;
        ASSERT_FALSE(r.steps.empty());
        EXPECT_EQ(r.steps.back().name + ":" + r.steps.back().outcome, "report:" + std::string(c.exitCode ? "failed" : "ok"))
            << c.label;
    }
}

TEST(ProvisionRun, TheFirstFailingStepEndsTheRunWithItsCode)
{
    Fixture f;
    ScriptedModule m;
    m.codes["params"] = 4;
    CProvisionRun run(f.recipe, f.sums, {}, m, nullptr, nullptr);
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.outcome, "parameters");
    EXPECT_EQ(r.steps.back().detail, "params failed");
    EXPECT_EQ(m.ran.size(), 2u);  // no thresholds on a module that refused its parameters
}

TEST(ProvisionRun, CtrlCStopsBeforeTheNextStep)
{
    Fixture f;
    ScriptedModule m;
    m.interruptAfterFirstRun = true;
    CProvisionRun run(f.recipe, f.sums, {}, m, nullptr, nullptr);
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.exitCode, kProvisionInterrupted);
    EXPECT_EQ(r.outcome, "interrupted");
    EXPECT_EQ(m.ran.size(), 1u);
}

TEST(ProvisionRun, EveryStepIsStoredAsItEnds)
{
    Fixture f;
    CResultsStore store;
    ResultsDbTarget target;
    target.path = f.t / "r.sqlite";
    std::string error;
    ASSERT_TRUE(store.Open(target, &error)) << error;
    ScriptedModule m;
    m.codes["thresholds"] = 3;
    ProvisionOptions o;
    o.port = "ttyUSB3";
    o.host = "bench-1";
    o.station = "B2";
    o.lot = "L7";
    std::vector<size_t> storedAtEachStep;
    CProvisionRun run(f.recipe, f.sums, o, m, &store, [&](const ProvisionStepResult&) {
        std::vector<ProvisionRunResult> runs;
        std::string e;
        store.ListRuns({}, &runs, &e);
        storedAtEachStep.push_back(runs.empty() ? 0 : runs[0].steps.size());
        if (!runs.empty()) {
            EXPECT_EQ(runs[0].outcome, "unfinished");
        }
        // A run killed after its identification already names its module.
        if (!runs.empty() && !runs[0].steps.empty()) {
            EXPECT_EQ(runs[0].serial, "HX-7");
            EXPECT_EQ(runs[0].versionBefore, "v1.2.0");
            // Killed before its check, the row claims no version after the flash.
            EXPECT_EQ(runs[0].versionAfter, runs[0].steps.size() < 3 ? "" : "v1.3.0") << runs[0].steps.size();
        }
    });
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.exitCode, 3);
    // The step line comes before the row of its step: each time, the earlier steps are in.
    EXPECT_EQ(storedAtEachStep, (std::vector<size_t>{0, 1, 2, 3, 4}));
    std::vector<ProvisionRunResult> runs;
    ASSERT_TRUE(store.ListRuns({}, &runs, &error)) << error;
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].outcome, "thresholds");
    EXPECT_EQ(runs[0].exitCode, 3);
    EXPECT_EQ(runs[0].serial, "HX-7");
    EXPECT_EQ(runs[0].versionAfter, "v1.3.0");
    EXPECT_EQ(runs[0].recipeSha256, "ff");
    EXPECT_EQ(runs[0].imageSha256, f.sums.image);
    EXPECT_EQ(runs[0].paramsSha256, f.sums.parameters);
    EXPECT_EQ(runs[0].station, "B2");
    EXPECT_EQ(runs[0].lot, "L7");
    EXPECT_EQ(runs[0].steps.size(), 5u);
}

TEST(ProvisionRun, ARunWhoseRecordFailsIsExit5WhateverTheStepsDid)
{
    const struct {
        const char* label;
        std::vector<std::string> versions;
        std::string trigger;
        size_t commands;  // sub-commands run before the run ended
    } cases[] = {
        // The re-run of a module that holds the recipe's version: its flash is skipped, and that
        // step's row is the one that cannot be written.
        {"skipped flash", {"v1.3.0"}, "CREATE TRIGGER f BEFORE INSERT ON hx_steps WHEN NEW.name = 'flash' BEGIN SELECT RAISE(ABORT, 'disk full'); END", 0},
        {"flash done", {"v1.2.0"}, "CREATE TRIGGER f BEFORE INSERT ON hx_steps WHEN NEW.name = 'flash' BEGIN SELECT RAISE(ABORT, 'disk full'); END", 1},
        {"a middle step", {"v1.2.0", "v1.3.0"}, "CREATE TRIGGER f BEFORE INSERT ON hx_steps WHEN NEW.name = 'parameters' BEGIN SELECT RAISE(ABORT, 'disk full'); END", 2},
        {"the end", {"v1.2.0", "v1.3.0"}, "CREATE TRIGGER f BEFORE UPDATE OF finished ON hx_runs WHEN NEW.finished IS NOT NULL BEGIN SELECT RAISE(ABORT, 'disk full'); END", 4},
    };
    for (const auto& c : cases) {
        Fixture f;
        ResultsDbTarget target;
        target.path = f.t / "r.sqlite";
        std::string error;
        {
            CResultsStore create;
            ASSERT_TRUE(create.Open(target, &error)) << error;
        }
        PlantWriteFailure(target.path, c.trigger);
        CResultsStore store;
        ASSERT_TRUE(store.Open(target, &error)) << error;
        ScriptedModule m;
        m.versions = c.versions;
        CProvisionRun run(f.recipe, f.sums, {}, m, &store, nullptr);
        const ProvisionRunResult r = run.Run();
        EXPECT_EQ(r.exitCode, 5) << c.label;
        EXPECT_EQ(r.outcome, "record") << c.label;
        EXPECT_NE(run.DbError().find("disk full"), std::string::npos) << c.label << ": " << run.DbError();
        EXPECT_EQ(m.ran.size(), c.commands) << c.label;
        std::vector<ProvisionRunResult> runs;
        ASSERT_TRUE(store.ListRuns({}, &runs, &error)) << error;
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].outcome, "unfinished") << c.label;
    }
}

TEST(ProvisionRun, AFailedStepNeverSuggestsAnOptionProvisionLacks)
{
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"Bin file error! a.bin: the file is text, not an image; nothing was sent (--force flashes it anyway)",
         "Bin file error! a.bin: the file is text, not an image; nothing was sent"},
        {"no answer within the time-out of 900 s (--timeout); the module waits in its boot loader",
         "no answer within the time-out of 900 s; the module waits in its boot loader"},
        {"p.xml: outside the limits (a) (--force sends them)", "p.xml: outside the limits (a)"},
        {"refused with status 3", "refused with status 3"},
        {"odd (--open", "odd (--open"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutOptionHints(c.line), c.shown) << c.line;
    Fixture f;
    class Hinting : public ScriptedModule {
    public:
        int Run(const std::vector<std::string>& words, std::string* out, std::string* error) override
        {
            const int code = ScriptedModule::Run(words, out, error);
            if (code) *error += " (--force writes it anyway)";
            return code;
        }
    } hinting;
    hinting.codes["params"] = 5;
    CProvisionRun run(f.recipe, f.sums, {}, hinting, nullptr, nullptr);
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.steps.back().detail, "params failed");
}

TEST(ProvisionRunJson, DisturbedGatesAreNumbersAndNoneIsAnEmptyList)
{
    const struct {
        std::string gates;
        std::vector<ProvisionStepResult> steps;
        const char* json;
    } cases[] = {
        {"0,3", {{"thresholds", "ok", 0, 1, ""}}, "[0,3]"},
        {"", {{"thresholds", "ok", 0, 1, "disturbed gates: none"}}, "[]"},
        {"", {{"identify", "ok", 0, 1, ""}}, "null"},  // no generation
        {"", {{"thresholds", "failed", 3, 1, "no answer"}}, "null"},  // none known
    };
    for (const auto& c : cases) {
        ProvisionRunResult r;
        r.disturbedGates = c.gates;
        r.steps = c.steps;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(ProvisionRunJson(r, ""))).object();
        ASSERT_TRUE(o.contains("disturbed_gates"));
        const QJsonValue v = o.value("disturbed_gates");
        const std::string shown = v.isNull() ? "null" : QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(shown, c.json) << c.gates;
    }
}
