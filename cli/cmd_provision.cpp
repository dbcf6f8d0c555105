#include "cmd_provision.h"

#include "cli_application.h"
#include "cmd_fw.h"
#include "provision_watch.h"
#include "provision/done_hook.h"
#include "provision/provision_run.h"
#include "provision/recipe.h"
#include "provision/recipe_check.h"
#include "provision/results_store.h"
#include "provision/run_json.h"
#include "device/common/port_lock.h"
#include "device/common/serial_ports.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>

namespace {

constexpr int kMaxRetries = 10;
constexpr int kHookBoundMs = 60000;
constexpr const char* kDefaultWatchMatch = "/dev/serial/by-id/*";

// The device node to lock for a --port text: a path as it is, a listed port by its system path.
std::string LockPathFor(const std::string& port)
{
    // For example, "/dev/ttyUSB0" is returned unchanged, "ttyUSB0" becomes the system path of the
    // listed port, and a name that is not listed gets "/dev/" in front.
    if (port.find('/') != std::string::npos) return port;
    for (const auto& p : EnumerateSerialPorts())
        if (p.name == port || p.systemPath == port) return p.systemPath;
    return "/dev/" + port;
}

// The module as the sub-commands see it: each step is the sub-command itself, run in-process.
class CliProvisionModule : public IProvisionModule {
public:
    // Copies the arguments but refers to the stream, which must outlive this object.
    CliProvisionModule(const CliArgs& args, std::ostream& err) : m_args(args), m_err(err) {}

    int Identify(std::string* version, std::string* serial, std::string* error) override
    {
        std::ostringstream err;
        CliArgs a = m_args;
        a.words = {"provision"};
        CliSession s(a, err);
        int code = s.Open();
        size_t givenLength = 0;
        if (code == CLI_OK) {
            *version = s.Version();
            // As given: a serial with a byte that is not printable is refused, never cleaned.
            *serial = s.SerialNumberAsGiven();
            givenLength = s.SerialNumberLength();
            s.EndConnect();
        }
        // The closing sequence's own result counts: a module left in command mode is no pass.
        code = s.Finish(code);
        if (m_args.verbose) m_err << err.str();
        if (code != CLI_OK) {
            *error = CliLastErrorLine(err.str());
            return code;
        }
        // One too long for the link to take arrives as none: it is the length refusal.
        if (serial->empty() && givenLength > kSerialMaxChars) {
            *error = "the module's serial number has " + std::to_string(givenLength) + " characters, more than " +
                     std::to_string(kSerialMaxChars);
            return kProvisionNotVerified;
        }
        return code;
    }

    bool WaitsInBootLoader() override
    {
        std::ostringstream err;
        const int port = ResolveFirmwarePort(m_args, err);
        if (!port) return false;
        CCliFirmwareReporter reporter(err);
        CFirmwareDownloader fw(reporter);
        reporter.Attach(&fw);
        fw.SetSerialSetting(SerialSetting{port, m_args.baud, 8, 0, 0});
        fw.ReadFirmwareInfo();
        if (m_args.verbose) m_err << err.str();
        return fw.InBootLoader();
    }

    int Run(const std::vector<std::string>& words, std::string* out, std::string* error) override
    {
        const CliStepResult r = RunCliStep(m_args, words);
        if (m_args.verbose) m_err << r.out << r.err;
        *out = r.out;
        if (r.code != CLI_OK) *error = r.error;
        return r.code;
    }

    bool Interrupted() override { return CliInterrupted(); }

private:
    CliArgs m_args;
    std::ostream& m_err;
};

void PrintStep(const ProvisionStepResult& s, const std::string& port, bool withPort, std::ostream& err)
{
    char secs[32];
    std::snprintf(secs, sizeof secs, "%.1f s", s.durationMs / 1000.0);
    std::ostringstream line;
    line << "provision: " << (withPort ? port + ": " : "") << s.name << ": " << s.outcome;
    if (s.outcome == "failed") line << " (exit " << s.exitCode << ")";
    if (!s.detail.empty()) line << ": " << s.detail;
    if (s.outcome != "skipped") line << " [" << secs << "]";
    err << line.str() + "\n";
    err.flush();
}

// --station, --operator, --lot over the recipe's keys.
bool RunLabels(const CliArgs& args, const ProvisionRecipe& recipe, ProvisionOptions* o, std::ostream& err)
{
    const std::pair<const char*, std::pair<const std::string*, std::string*>> labels[] = {
        {"--station", {&recipe.station, &o->station}},
        {"--operator", {&recipe.operatorName, &o->operatorName}},
        {"--lot", {&recipe.lot, &o->lot}}};
    for (const auto& [option, values] : labels) {
        *values.second = *values.first;
        if (!args.Has(option)) continue;
        const std::string problem = LabelProblem(args.Value(option), kRunLabelMaxChars);
        if (!problem.empty()) {
            err << "halvex8k: " << option << " " << problem << "\n";
            return false;
        }
        *values.second = args.Value(option);
    }
    return true;
}

}  // namespace

bool OpenResultsStore(const CliArgs& args, CResultsStore* store, bool forReading, std::string* where, std::ostream& err)
{
    ResultsDbTarget target;
    std::string error;
    const std::string db = args.Has("--db") ? args.Value("--db") : DefaultResultsDbPath();
    if (!ParseResultsDb(db, &target, &error)) {
        err << "halvex8k: --db: " << error << "\n";
        return false;
    }
    *where = target.Describe();
    const bool ok = forReading ? store->OpenForReading(target, &error) : store->Open(target, &error);
    if (!ok) {
        err << "halvex8k: results database " << target.Describe() << ": " << error << "\n";
        return false;
    }
    return true;
}

namespace {

struct ProvisionJob {
    ProvisionRecipe recipe;
    RecipeFileSums sums;
    ProvisionOptions options;  // port set per run
    int retries = 0;
    std::vector<std::string> hook;  // empty: none
};

// One module on one port: every attempt, each with its row, its lines and its hook.
int ProvisionPort(const CliArgs& args, const ProvisionJob& job, CResultsStore& store, const std::string& where,
                  bool linesWithPort, std::ostream& out, std::ostream& err)
{
    CPortLock lock;
    std::string error;
    if (!lock.TryAcquire(LockPathFor(args.port), &error)) {
        err << "halvex8k: " << error << "\n";
        return CLI_PORT_ERROR;
    }
    CliProvisionModule module(args, err);
    ProvisionOptions options = job.options;
    options.port = args.port;
    int code = CLI_OK;
    for (int attempt = 1; attempt <= job.retries + 1; ++attempt) {
        options.attempt = attempt;
        CProvisionRun run(job.recipe, job.sums, options, module, &store,
                          [&](const ProvisionStepResult& s) { PrintStep(s, args.port, linesWithPort, err); });
        ProvisionRunResult r = run.Run();
        const std::string recordError = run.DbError();
        if (!recordError.empty()) err << "halvex8k: results database " << where << ": " << recordError << "\n";
        if (r.outcome == "interrupted") err << "halvex8k: interrupted\n";
        if (!job.hook.empty()) {
            const DoneHookResult h = RunDoneHook(job.hook, ProvisionRunJson(r, recordError) + "\n", kHookBoundMs);
            ProvisionStepResult step{"on-done", h.error.empty() ? "ok" : "failed", h.exitCode, h.elapsedMs,
                                     h.error.empty() ? job.hook[0] + " done" : h.error};
            PrintStep(step, args.port, linesWithPort, err);
            r.steps.push_back(step);
            // Recorded beside the run's steps; the run's outcome stays what the module did.
            std::string e;
            if (recordError.empty() && !store.AddStep(r.id, step, &e)) {
                err << "halvex8k: results database " << where << ": " << e << "\n";
                if (r.exitCode == CLI_OK) r.exitCode = CLI_FILE_ERROR;
            }
        }
        std::ostringstream line;
        if (args.Has("--json")) {
            line << ProvisionRunJson(r, recordError) << "\n";
        } else {
            line << "Module " << (r.serial.empty() ? "(no serial)" : r.serial) << " on " << r.port << ": "
                 << (r.exitCode == 0              ? "provisioned"
                     : r.outcome == "interrupted" ? "interrupted"
                                                  : "failed at " + r.outcome)
                 << " (recipe " << r.recipe << ", "
                 << (r.versionBefore.empty() ? "?" : r.versionBefore) << " -> "
                 << (r.versionAfter.empty() ? "?" : r.versionAfter) << "; run " << r.id;
            if (r.attempt > 1) line << ", attempt " << r.attempt;
            line << " in " << where << ")\n";
        }
        out << line.str();
        out.flush();
        code = r.exitCode;
        // Nothing to try again: done, stopped, or a record that cannot be written.
        if (code == CLI_OK || code == CLI_INTERRUPTED || !recordError.empty() || CliInterrupted()) break;
        options.previousRun = r.id;
    }
    return code;
}

int RunProvision(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const bool check = args.Has("--check");
    const bool watch = args.Has("--watch");
    if (check && (args.Has("--port") || watch)) {
        err << "halvex8k: --check takes only --recipe: it checks the recipe and its files without a module\n";
        return CLI_USAGE;
    }
    if (watch && args.Has("--port")) {
        err << "halvex8k: --watch finds the ports itself (--match GLOB chooses them), not with --port\n";
        return CLI_USAGE;
    }
    if (args.Has("--match") && !watch) {
        err << "halvex8k: --match goes with --watch\n";
        return CLI_USAGE;
    }
    if (!check && !watch && !args.Has("--port")) {
        err << "halvex8k: --port is required (or --check, or --watch)\n";
        return CLI_USAGE;
    }
    ProvisionJob job;
    if (args.Has("--retries")) {
        uint32_t n = 0;
        if (!ParseCliUnsigned(args.Value("--retries"), &n) || n > kMaxRetries) {
            err << "halvex8k: --retries needs a number from 0 to " << kMaxRetries << "\n";
            return CLI_USAGE;
        }
        job.retries = static_cast<int>(n);
    }
    std::string error;
    if (args.Has("--on-done") && !SplitHookCommand(args.Value("--on-done"), &job.hook, &error)) {
        err << "halvex8k: --on-done: " << error << "\n";
        return CLI_USAGE;
    }
    CliArgs moduleArgs = args;
    moduleArgs.port = args.Value("--port");
    if (args.Has("--baud") && (!ParseCliUnsigned(args.Value("--baud"), &moduleArgs.baud) || moduleArgs.baud == 0 ||
                               moduleArgs.baud > 0x7FFFFFFFu)) {
        err << "halvex8k: invalid baud rate: " << args.Value("--baud") << "\n";
        return CLI_USAGE;
    }

    // Everything the recipe names is checked before any module is touched.
    if (!LoadRecipe(args.Value("--recipe"), &job.recipe, &error) ||
        !CheckRecipeFiles(job.recipe, &job.sums, &error)) {
        err << "halvex8k: recipe " << args.Value("--recipe") << ": " << error << "\n";
        return CLI_FILE_ERROR;
    }
    if (!RunLabels(args, job.recipe, &job.options, err)) return CLI_USAGE;
    // The report step makes one record folder per module under this folder; a name the report
    // would take for its PDF would give every module's report a second copy beside its folder.
    const std::string outDir = args.Has("--out") ? args.Value("--out") : job.recipe.output;
    if (job.recipe.report && outDir.size() >= 4 &&
        QString::fromStdString(outDir).endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        err << "halvex8k: " << (args.Has("--out") ? "--out" : "the recipe's \"output\"") << " " << outDir
            << " is the folder for the reports' record folders, not a PDF\n";
        return CLI_USAGE;
    }
    if (check) {
        out << "Recipe " << job.recipe.name << ": ok";
        if (!job.sums.image.empty()) out << "; image " << job.recipe.firmware->image << " SHA-256 " << job.sums.image;
        if (!job.sums.parameters.empty())
            out << "; parameters " << job.recipe.parameters << " SHA-256 " << job.sums.parameters;
        out << "\n";
        return CLI_OK;
    }
    // Qt SQL loads its drivers through the application object; the report's PDF needs a GUI one.
    const auto app = MakeCliApplication(job.recipe.report ? CliAppKind::Gui : CliAppKind::Core, args.verbose);
    if (job.recipe.report && !CliHasGuiApplication()) {
        err << "halvex8k: the recipe's report needs a GUI application object, and this run has another kind\n";
        return CLI_FILE_ERROR;
    }
    // Before the module is touched: a run the database cannot hold is not started.
    CResultsStore store;
    std::string where;
    if (!OpenResultsStore(args, &store, false, &where, err)) return CLI_FILE_ERROR;

    if (watch) {
        store.Close();
        // Each run is a provision of its own port with the same options.
        std::vector<std::string> childArgs;
        for (const auto& [option, value] : args.values) {
            if (option == "--watch" || option == "--match" || option == "--verbose") continue;
            childArgs.push_back(option);
            if (option != "--force-flash" && option != "--json") childArgs.push_back(value);
        }
        if (args.verbose) childArgs.push_back("--verbose");
        return RunProvisionWatch(args.Value("--match", kDefaultWatchMatch), childArgs, out, err);
    }
    job.options.forceFlash = args.Has("--force-flash");
    job.options.outDir = outDir;
    job.options.host = QSysInfo::machineHostName().toStdString();
    job.options.hasReportCommand = false;
    for (const auto& c : CliCommandTable())
        if (c.syntax.words == std::vector<std::string>{"report"}) job.options.hasReportCommand = true;
    return ProvisionPort(moduleArgs, job, store, where, false, out, err);
}

}  // namespace

std::vector<CliCommand> ProvisionCliCommands()
{
    CliCommandSyntax provision;
    provision.words = {"provision"};
    provision.summary = "provision one module from a recipe; the run goes into the results database";
    provision.options = {
        {"--port", "P", "the module's port name (ttyUSB0) or device path (/dev/serial/by-id/...)"},
        {"--baud", "B", "baud rate (default 115200)"},
        {"--recipe", "RECIPE.json", "what the module gets (firmware, parameters, thresholds, report)", true},
        {"--check", "", "only check the recipe and the files it names (no port, no database)"},
        {"--db", "DB", "results database: a SQLite file (default provision.sqlite in the per-user data folder) "
                       "or postgresql://user@host[:port]/database"},
        {"--out", "DIR", "folder for the reports' record folders (default: the recipe's \"output\", else the current folder)"},
        {"--force-flash", "", "flash the recipe's image even when the module's version is not older"},
        {"--station", "NAME", "the bench or station, stored with the run (over the recipe's \"station\")"},
        {"--operator", "NAME", "who runs it, stored with the run (over the recipe's \"operator\")"},
        {"--lot", "LOT", "the production lot, stored with the run (over the recipe's \"lot\")"},
        {"--retries", "N", "run a failed module again up to N times (0-10), each attempt its own row"},
        {"--on-done", "CMD", "after each run, run CMD (no shell) with the run's JSON on stdin"},
        {"--watch", "", "provision every module that appears, one run per port, until Ctrl+C"},
        {"--match", "GLOB", "with --watch: the ports to watch (default /dev/serial/by-id/*)"},
        {"--json", "", "each run as one JSON object on stdout"},
    };
    // Each step keeps its own bound (a flash takes minutes at low rates): no bound of the whole run.
    provision.timeoutHelp.clear();
    return {{provision, RunProvision}};
}
