#include "provision/provision_run.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A module whose steps answer as scripted; it records the sub-commands it is asked to run.
class ScriptedModule : public IProvisionModule {
public:
    std::vector<std::string> versions = {"v1.2.0", "v1.3.0"};  // per Identify call
    std::map<std::string, int> codes;                           // first word -> exit code
    std::vector<std::vector<std::string>> ran;
    bool interruptAfterFirstRun = false;
    bool interrupted = false;
    int identifies = 0;

    int Identify(std::string* version, std::string* serial, std::string* error) override
    {
        const size_t i = std::min<size_t>(static_cast<size_t>(identifies++), versions.size() - 1);
        if (versions[i].empty()) {
            *error = "no answer";
            return 3;
        }
        *version = versions[i];
        *serial = "HX-7";
        return 0;
    }
    int Run(const std::vector<std::string>& words, std::string* error) override
    {
        ran.push_back(words);
        if (interruptAfterFirstRun) interrupted = true;
        const int code = codes.count(words[0]) ? codes[words[0]] : 0;
        if (code) *error = words[0] + " failed";
        return code;
    }
    bool Interrupted() override { return interrupted; }
};

ProvisionRecipe FullRecipe()
{
    ProvisionRecipe r;
    r.name = "hall";
    r.sha256 = "ff";
    r.firmware = RecipeFirmware{"/fw/a.bin", 1, "v1.3.0"};
    r.parameters = "/p/hall.xml";
    r.thresholds = RecipeThresholds{2.5, 3.0};
    return r;
}

std::vector<std::string> StepNames(const ProvisionRunResult& r)
{
    std::vector<std::string> names;
    for (const auto& s : r.steps) names.push_back(s.name + ":" + s.outcome);
    return names;
}

}  // namespace

TEST(ProvisionRun, FlashesAnOlderModuleChecksItsVersionThenConfiguresIt)
{
    ScriptedModule m;
    ProvisionOptions o;
    o.port = "/dev/pts/4";
    std::vector<std::string> lines;
    CProvisionRun run(FullRecipe(), o, m, nullptr, [&](const ProvisionStepResult& s) { lines.push_back(s.name); });
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.outcome, "ok");
    EXPECT_EQ(r.serial, "HX-7");
    EXPECT_EQ(r.versionBefore, "v1.2.0");
    EXPECT_EQ(r.versionAfter, "v1.3.0");
    EXPECT_EQ(StepNames(r), (std::vector<std::string>{"identify:ok", "flash:ok", "verify-version:ok", "parameters:ok",
                                                     "thresholds:ok"}));
    EXPECT_EQ(lines.size(), 5u);
    ASSERT_EQ(m.ran.size(), 3u);
    EXPECT_EQ(m.ran[0], (std::vector<std::string>{"flash", "--partition", "1", "/fw/a.bin"}));
    EXPECT_EQ(m.ran[1], (std::vector<std::string>{"params", "write", "--in", "/p/hall.xml"}));
    EXPECT_EQ(m.ran[2], (std::vector<std::string>{"thresholds", "generate", "--moving", "2.5", "--motionless", "3"}));
}

TEST(ProvisionRun, FlashDecisionAndVersionCheck)
{
    const struct {
        std::vector<std::string> versions;
        bool force;
        int exitCode;
        std::string outcome;
        std::vector<std::string> steps;
    } cases[] = {
        // Same or newer: not flashed.
        {{"v1.3.0"}, false, 0, "ok", {"identify:ok", "flash:skipped", "parameters:ok", "thresholds:ok"}},
        {{"v1.4.1"}, false, 0, "ok", {"identify:ok", "flash:skipped", "parameters:ok", "thresholds:ok"}},
        {{"v1.3.0", "v1.3.0"}, true, 0, "ok", {"identify:ok", "flash:ok", "verify-version:ok", "parameters:ok", "thresholds:ok"}},
        // A version that does not parse is no reason to keep the old image.
        {{"Unknown", "v1.3.0"}, false, 0, "ok", {"identify:ok", "flash:ok", "verify-version:ok", "parameters:ok", "thresholds:ok"}},
        // The module did not take the image: nothing is configured on the old one.
        {{"v1.2.0", "v1.2.0"}, false, 4, "verify-version", {"identify:ok", "flash:ok", "verify-version:failed"}},
        {{"v1.2.0", ""}, false, 3, "verify-version", {"identify:ok", "flash:ok", "verify-version:failed"}},
        {{""}, false, 3, "identify", {"identify:failed"}},
    };
    for (const auto& c : cases) {
        ScriptedModule m;
        m.versions = c.versions;
        ProvisionOptions o;
        o.forceFlash = c.force;
        CProvisionRun run(FullRecipe(), o, m, nullptr, nullptr);
        const ProvisionRunResult r = run.Run();
        EXPECT_EQ(r.exitCode, c.exitCode) << c.versions[0];
        EXPECT_EQ(r.outcome, c.outcome) << c.versions[0];
        EXPECT_EQ(StepNames(r), c.steps) << c.versions[0];
    }
}

TEST(ProvisionRun, TheFirstFailingStepEndsTheRunWithItsCode)
{
    ScriptedModule m;
    m.codes["params"] = 4;
    CProvisionRun run(FullRecipe(), {}, m, nullptr, nullptr);
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.outcome, "parameters");
    EXPECT_EQ(r.steps.back().detail, "params failed");
    EXPECT_EQ(m.ran.size(), 2u);  // no thresholds on a module that refused its parameters
}

TEST(ProvisionRun, CtrlCStopsBeforeTheNextStep)
{
    ScriptedModule m;
    m.interruptAfterFirstRun = true;
    CProvisionRun run(FullRecipe(), {}, m, nullptr, nullptr);
    const ProvisionRunResult r = run.Run();
    EXPECT_EQ(r.exitCode, kProvisionInterrupted);
    EXPECT_EQ(r.outcome, "interrupted");
    EXPECT_EQ(m.ran.size(), 1u);
}

TEST(ProvisionRun, EveryStepIsStoredAsItEnds)
{
    TempFolder t;
    CResultsStore store;
    ResultsDbTarget target;
    target.path = t / "r.sqlite";
    std::string error;
    ASSERT_TRUE(store.Open(target, &error)) << error;
    ScriptedModule m;
    m.codes["thresholds"] = 3;
    ProvisionOptions o;
    o.port = "ttyUSB3";
    o.host = "bench-1";
    std::vector<size_t> storedAtEachStep;
    CProvisionRun run(FullRecipe(), o, m, &store, [&](const ProvisionStepResult&) {
        std::vector<ProvisionRunResult> runs;
        std::string e;
        store.ListRuns({}, &runs, &e);
        storedAtEachStep.push_back(runs.empty() ? 0 : runs[0].steps.size());
        if (!runs.empty()) {
            EXPECT_EQ(runs[0].outcome, "unfinished");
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
    EXPECT_EQ(runs[0].steps.size(), 5u);
}
