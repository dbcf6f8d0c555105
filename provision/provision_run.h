// One module's provisioning from a recipe: identify, flash when older, check the version,
// write and verify the parameters, generate thresholds, make the report; each step as the
// sub-command that does the job alone, so each ends with the module's closing sequence. The
// first failing step ends the run with its exit code; every step is recorded as it ends.
#pragma once

#include "recipe.h"
#include "results_store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a run needs of the module; the command line gives the real one, tests a scripted one.
class IProvisionModule {
public:
    virtual ~IProvisionModule() = default;
    // Connects as the window does and reads the firmware version and serial number. An exit
    // code (0 ok) and, on failure, one line.
    virtual int Identify(std::string* version, std::string* serial, std::string* error) = 0;
    // Runs a halvex8k sub-command (its words and options, without --port/--baud, which the
    // module adds): its exit code, and its error line on failure.
    virtual int Run(const std::vector<std::string>& words, std::string* error) = 0;
    virtual bool Interrupted() = 0;
};

struct ProvisionOptions {
    std::string port;
    bool forceFlash = false;
    std::string outDir;   // where the report goes; empty: the current folder
    std::string host;     // the bench PC, for the row
    bool hasReportCommand = true;
};

// Exit codes the run itself gives (the steps give theirs).
constexpr int kProvisionNotVerified = 4;
constexpr int kProvisionInterrupted = 130;

class CProvisionRun {
public:
    using StepLine = std::function<void(const ProvisionStepResult&)>;

    // store may be null (no database).
    CProvisionRun(const ProvisionRecipe& recipe, const ProvisionOptions& options, IProvisionModule& module,
                  CResultsStore* store, StepLine onStep);

    // Runs every step; the result's exitCode is that of the first failing step (0 when all
    // passed). A database write that fails is reported through dbError and ends the run
    // (exit 5) at once: a run the line cannot see is not a run to go on with.
    ProvisionRunResult Run();
    const std::string& DbError() const { return m_dbError; }

private:
    bool Step(const std::string& name, const std::function<int(std::string*)>& body);
    void Skip(const std::string& name, const std::string& why);
    bool Record(const ProvisionStepResult& step);

    int Identify(std::string* detail, std::string* version);
    int Flash(std::string* detail);
    int VerifyVersion(std::string* detail);

    ProvisionRecipe m_recipe;
    ProvisionOptions m_options;
    IProvisionModule& m_module;
    CResultsStore* m_store;
    StepLine m_onStep;
    ProvisionRunResult m_run;
    std::string m_dbError;
};
