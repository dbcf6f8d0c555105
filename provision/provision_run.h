// One module's provisioning from a recipe: identify, flash when older, check the version,
// write and verify the parameters, generate thresholds, read back what the module holds, make
// the report; each step as the sub-command that does the job alone, so each ends with the
// module's closing sequence. The first failing step ends the run with its exit code; every
// step is recorded as it ends, and a run whose record cannot be written is a failed run.
#pragma once

#include "recipe.h"
#include "recipe_check.h"
#include "results_store.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a run needs of the module; the command line gives the real one, tests a scripted one.
class IProvisionModule {
public:
    virtual ~IProvisionModule() = default;
    // Connects as the window does and reads the firmware version and serial number ("Unknown"
    // or empty when the module did not give one). An exit code (0 ok) and, on failure, one line.
    virtual int Identify(std::string* version, std::string* serial, std::string* error) = 0;
    // Whether the module waits in its boot loader (a download that broke off): it answers the
    // boot loader's query, not the application's.
    virtual bool WaitsInBootLoader() = 0;
    // Runs a halvex8k sub-command (its words and options, without --port/--baud, which the
    // module adds): its exit code, its results (out) and its error line on failure.
    virtual int Run(const std::vector<std::string>& words, std::string* out, std::string* error) = 0;
    virtual bool Interrupted() = 0;
};

struct ProvisionOptions {
    std::string port;
    bool forceFlash = false;
    std::string outDir;  // where the report's record folder goes; empty: the current folder
    std::string host;  // the bench PC, for the row
    std::string station, operatorName, lot;  // for the row (the command line's, else the recipe's)
    int attempt = 1;
    int64_t previousRun = 0;
    bool hasReportCommand = true;
};

// Exit codes the run itself gives (the steps give theirs).
constexpr int kProvisionNoAnswer = 3;
constexpr int kProvisionNotVerified = 4;
constexpr int kProvisionFileError = 5;
constexpr int kProvisionInterrupted = 130;
// Serial numbers a module may give: printable ASCII without spaces at either end.
constexpr size_t kSerialMaxChars = 64;
// Empty when serial can name a module in the results; else why not.
std::string SerialProblem(const std::string& serial);

// A failed step's line as the run gives it: a sub-command's hints at options of its own
// ("(--force replaces it)", "(--timeout)") are dropped, since provision takes none of them.
std::string WithoutOptionHints(std::string line);

class CProvisionRun {
public:
    using StepLine = std::function<void(const ProvisionStepResult&)>;

    // store may be null (no database). sums: the recipe's files as CheckRecipeFiles found them.
    CProvisionRun(const ProvisionRecipe& recipe, const RecipeFileSums& sums, const ProvisionOptions& options,
                  IProvisionModule& module, CResultsStore* store, StepLine onStep);

    // Runs every step; the result's exitCode is that of the first failing step (0 when all
    // passed). A database write that fails ends the run at once: exit 5, outcome "record",
    // the reason in DbError(); so does the final write, whatever the steps did.
    ProvisionRunResult Run();
    const std::string& DbError() const { return m_dbError; }

private:
    bool Step(const std::string& name, const std::function<int(std::string*)>& body);
    bool Skip(const std::string& name, const std::string& why);
    bool Record(const ProvisionStepResult& step);
    void RecordFailed();

    int Identify(std::string* detail, std::string* version, bool* bootLoader);
    int Flash(std::string* detail);
    int VerifyVersion(std::string* detail);
    int Thresholds(std::string* detail);
    int ReadBack(std::string* detail);
    int Report(std::string* detail);
    // The file still is the one checked before the run (a file replaced meanwhile is not
    // what the row names).
    int SameFile(const std::string& path, const std::string& sha256, uint64_t maxBytes, std::string* detail);

    ProvisionRecipe m_recipe;
    RecipeFileSums m_sums;
    ProvisionOptions m_options;
    IProvisionModule& m_module;
    CResultsStore* m_store;
    StepLine m_onStep;
    ProvisionRunResult m_run;
    std::string m_dbError;
};
