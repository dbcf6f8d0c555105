/*
 * Provisions a module from a recipe and lists earlier runs from the results database. RunProvision
 * loads the recipe, opens the store and locks the port, in that order, before CProvisionRun drives
 * the steps through CliProvisionModule, which runs them as in-process sub-commands. RunResults
 * needs no module and only queries the store. Both get their database through OpenStore and print
 * runs through RunJson, so a run looks the same in either command's JSON. The Qt application
 * object must exist before a store is opened and must outlive it.
 */
#include "cmd_provision.h"

#include "cli_json.h"
#include "provision/provision_run.h"
#include "provision/recipe.h"
#include "provision/results_store.h"
#include "device/common/port_lock.h"
#include "device/common/serial_ports.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSysInfo>

#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>

namespace {

// Qt SQL loads its drivers through the application object.
std::unique_ptr<QCoreApplication> EnsureQtApp()
{
    // Null means that an application already exists and stays its owner's; callers just hold the
    // result and need not test it.
    if (QCoreApplication::instance()) return nullptr;
    // QCoreApplication keeps references to argc and argv for its whole life, so they are static
    // and not locals of this function.
    static int argc = 1;
    static char name[] = "halvex8k";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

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

    // Opens a session just to learn version and serial number. The return value decides whether it
    // worked: the two strings may be filled even when ending the session failed afterwards.
    int Identify(std::string* version, std::string* serial, std::string* error) override
    {
        // The session writes to a buffer so that its last error line can become the step's error;
        // the full text is shown only with --verbose.
        std::ostringstream err;
        CliArgs a = m_args;
        a.words = {"provision"};
        CliSession s(a, err);
        int code = s.Open();
        if (code == CLI_OK) {
            *version = s.Version();
            *serial = s.SerialNumber();
            s.EndConnect();
        }
        // Called after a failed open too, and may itself turn a success into a failure.
        code = s.Finish(code);
        if (m_args.verbose) m_err << err.str();
        if (code != CLI_OK) *error = CliLastErrorLine(err.str());
        return code;
    }

    int Run(const std::vector<std::string>& words, std::string* error) override
    {
        const CliStepResult r = RunCliStep(m_args, words);
        // The step's standard output goes to the error stream as well, which keeps standard output
        // for the result, above all for --json.
        if (m_args.verbose) m_err << r.out << r.err;
        if (r.code != CLI_OK) *error = r.error;
        return r.code;
    }

    bool Interrupted() override { return CliInterrupted(); }

private:
    CliArgs m_args;
    std::ostream& m_err;
};

std::string StepsJson(const std::vector<ProvisionStepResult>& steps)
{
    std::string j = "[";
    for (size_t i = 0; i < steps.size(); ++i) {
        const auto& s = steps[i];
        if (i) j += ",";
        j += "{\"name\":" + JsonQuote(s.name) + ",\"outcome\":" + JsonQuote(s.outcome) +
             ",\"exit_code\":" + std::to_string(s.exitCode) + ",\"duration_ms\":" + std::to_string(s.durationMs) +
             ",\"detail\":" + JsonQuote(s.detail) + "}";
    }
    return j + "]";
}

// An empty finish time or report path becomes null, while the other texts stay strings even when
// empty, so readers need to expect null in those two members only.
std::string RunJson(const ProvisionRunResult& r)
{
    auto textOrNull = [](const std::string& s) { return s.empty() ? std::string("null") : JsonQuote(s); };
    return "{\"id\":" + std::to_string(r.id) + ",\"serial\":" + JsonQuote(r.serial) + ",\"port\":" + JsonQuote(r.port) +
           ",\"recipe\":" + JsonQuote(r.recipe) + ",\"recipe_sha256\":" + JsonQuote(r.recipeSha256) +
           ",\"host\":" + JsonQuote(r.host) + ",\"outcome\":" + JsonQuote(r.outcome) +
           ",\"exit_code\":" + std::to_string(r.exitCode) + ",\"version_before\":" + JsonQuote(r.versionBefore) +
           ",\"version_after\":" + JsonQuote(r.versionAfter) + ",\"started\":" + JsonQuote(r.started) +
           ",\"finished\":" + textOrNull(r.finished) + ",\"report\":" + textOrNull(r.reportPath) +
           ",\"steps\":" + StepsJson(r.steps) + "}";
}

// Prints its own message on failure, so callers just return. On success where holds the
// description used in later messages.
bool OpenStore(const CliArgs& args, CResultsStore* store, std::string* where, std::ostream& err)
{
    ResultsDbTarget target;
    std::string error;
    const std::string db = args.Has("--db") ? args.Value("--db") : DefaultResultsDbPath();
    if (!ParseResultsDb(db, &target, &error)) {
        err << "halvex8k: --db: " << error << "\n";
        return false;
    }
    *where = target.Describe();
    if (!store->Open(target, &error)) {
        err << "halvex8k: results database " << target.Describe() << ": " << error << "\n";
        return false;
    }
    return true;
}

int RunProvision(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    // Declared before the store so that it is destroyed after it; swapping them would close the
    // database without an application object.
    const auto app = EnsureQtApp();
    ProvisionRecipe recipe;
    std::string error;
    if (!LoadRecipe(args.Value("--recipe"), &recipe, &error)) {
        err << "halvex8k: recipe " << args.Value("--recipe") << ": " << error << "\n";
        return CLI_FILE_ERROR;
    }
    // Before the module is touched: a run the database cannot hold is not started.
    CResultsStore store;
    std::string where;
    if (!OpenStore(args, &store, &where, err)) return CLI_FILE_ERROR;

    // Lives until the function returns, so one lock spans the whole run and not just a single
    // step.
    CPortLock lock;
    if (!lock.TryAcquire(LockPathFor(args.port), &error)) {
        err << "halvex8k: " << error << "\n";
        return CLI_PORT_ERROR;
    }

    ProvisionOptions options;
    options.port = args.port;
    options.forceFlash = args.Has("--force-flash");
    // The option wins over the recipe's folder.
    options.outDir = args.Has("--out") ? args.Value("--out") : recipe.output;
    options.host = QSysInfo::machineHostName().toStdString();
    options.hasReportCommand = false;
    // The whole word list is compared, so a longer command that merely starts with "report" does
    // not count.
    for (const auto& c : CliCommandTable())
        if (c.syntax.words == std::vector<std::string>{"report"}) options.hasReportCommand = true;

    CliProvisionModule module(args, err);
    // Called with each step's result as the run reports it. A step of 12345 ms is printed with
    // "[12.3 s]"; a skipped one shows no time, and the exit code appears only for a failed one.
    CProvisionRun run(recipe, options, module, &store, [&](const ProvisionStepResult& s) {
        char secs[32];
        std::snprintf(secs, sizeof secs, "%.1f s", s.durationMs / 1000.0);
        err << "provision: " << s.name << ": " << s.outcome;
        if (s.outcome == "failed") err << " (exit " << s.exitCode << ")";
        if (!s.detail.empty()) err << ": " << s.detail;
        if (s.outcome != "skipped") err << " [" << secs << "]";
        err << "\n";
        // Shows progress at once even when the stream is buffered, since the next step can take
        // minutes.
        err.flush();
    });
    const ProvisionRunResult r = run.Run();
    // A database error during the run is reported but leaves the exit code alone, which reflects
    // the run's own result.
    if (!run.DbError().empty()) err << "halvex8k: results database " << where << ": " << run.DbError() << "\n";
    if (r.outcome == "interrupted") err << "halvex8k: interrupted\n";
    if (args.Has("--json")) {
        out << RunJson(r) << "\n";
    } else {
        out << "Module " << r.serial << " on " << r.port << ": " << (r.exitCode == 0 ? "provisioned" : "failed at " + r.outcome)
            << " (recipe " << r.recipe << ", " << r.versionBefore << " -> " << r.versionAfter << "; run " << r.id
            << " in " << where << ")\n";
    }
    return r.exitCode;
}

// --since: a date or a date-time, as the rows' UTC text.
bool SinceText(const std::string& text, std::string* since)
{
    const QString s = QString::fromStdString(text);
    const QDate d = QDate::fromString(s, Qt::ISODate);
    // A date-time starts with a date too, so the length check keeps its time from being dropped. A
    // bare date is passed on as it is; as text it sorts before any date-time of that day, and the
    // day is meant in UTC.
    if (d.isValid() && s.size() == 10) {
        *since = d.toString(Qt::ISODate).toStdString();
        return true;
    }
    // "2026-12-21T10:00:00+02:00" becomes "2026-12-21T08:00:00.000Z". Without a zone Qt takes the
    // time as local before the conversion.
    const QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid()) return false;
    *since = t.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return true;
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// 5" pipe becomes "5"" pipe".
std::string CsvField(const std::string& s)
{
    if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// Option errors are found before the database is opened, so a mistyped command does not touch it.
int RunResults(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    if (args.Has("--json") && args.Has("--csv")) {
        err << "halvex8k: --json and --csv exclude each other\n";
        return CLI_USAGE;
    }
    ResultsFilter filter;
    filter.serial = args.Value("--serial");
    if (args.Has("--since") && !SinceText(args.Value("--since"), &filter.since)) {
        err << "halvex8k: --since needs a date (2026-12-21) or a date-time (2026-12-21T08:00:00Z), not "
            << args.Value("--since") << "\n";
        return CLI_USAGE;
    }
    const auto app = EnsureQtApp();
    CResultsStore store;
    std::string where, error;
    if (!OpenStore(args, &store, &where, err)) return CLI_FILE_ERROR;
    std::vector<ProvisionRunResult> runs;
    if (!store.ListRuns(filter, &runs, &error)) {
        err << "halvex8k: results database " << where << ": " << error << "\n";
        return CLI_FILE_ERROR;
    }
    if (args.Has("--json")) {
        // One object a line and no surrounding array, so the output can be processed line by line;
        // no runs give no output.
        for (const auto& r : runs) out << RunJson(r) << "\n";
    } else if (args.Has("--csv")) {
        out << "id,serial,port,recipe,recipe_sha256,host,outcome,exit_code,version_before,version_after,started,"
               "finished,report\n";
        // The order must match the header above. An unfinished run leaves its finish field empty,
        // where the JSON has null.
        for (const auto& r : runs)
            out << r.id << "," << CsvField(r.serial) << "," << CsvField(r.port) << "," << CsvField(r.recipe) << ","
                << r.recipeSha256 << "," << CsvField(r.host) << "," << CsvField(r.outcome) << "," << r.exitCode << ","
                << CsvField(r.versionBefore) << "," << CsvField(r.versionAfter) << "," << r.started << ","
                << r.finished << "," << CsvField(r.reportPath) << "\n";
    } else {
        // The starting values are the lengths of the headings, so a column is never narrower than
        // its title. Two more are added as a gap: a serial of 10 characters gives a column of 12.
        size_t wSerial = 6, wPort = 4, wRecipe = 6, wOutcome = 7;
        for (const auto& r : runs) {
            wSerial = std::max(wSerial, r.serial.size());
            wPort = std::max(wPort, r.port.size());
            wRecipe = std::max(wRecipe, r.recipe.size());
            wOutcome = std::max(wOutcome, r.outcome.size());
        }
        // The test prevents the unsigned subtraction from wrapping. A text longer than its column
        // is printed whole and shifts the rest of its row.
        auto pad = [](const std::string& s, size_t w) { return s + std::string(w > s.size() ? w - s.size() : 0, ' '); };
        out << pad("Run", 6) << pad("Started", 25) << pad("Serial", wSerial + 2) << pad("Port", wPort + 2)
            << pad("Recipe", wRecipe + 2) << pad("Outcome", wOutcome + 2) << "Versions\n";
        for (const auto& r : runs)
            out << pad(std::to_string(r.id), 6) << pad(r.started, 25) << pad(r.serial, wSerial + 2)
                << pad(r.port, wPort + 2) << pad(r.recipe, wRecipe + 2) << pad(r.outcome, wOutcome + 2)
                << r.versionBefore << " -> " << r.versionAfter << "\n";
        out << runs.size() << (runs.size() == 1 ? " run" : " runs") << " in " << where << "\n";
    }
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> ProvisionCliCommands()
{
    CliCommandSyntax provision;
    provision.words = {"provision"};
    provision.summary = "provision one module from a recipe; the run goes into the results database";
    provision.talksToModule = true;
    provision.options = {
        {"--recipe", "RECIPE.json", "what the module gets (firmware, parameters, thresholds, report)", true},
        {"--db", "DB", "results database: a SQLite file (default provision.sqlite in the per-user data folder) "
                       "or postgresql://user@host[:port]/database"},
        {"--out", "DIR", "folder for the report (default: the recipe's \"output\", else the current folder)"},
        {"--force-flash", "", "flash the recipe's image even when the module's version is not older"},
        {"--json", "", "the run as one JSON object on stdout"},
    };
    // Each step keeps its own bound (a flash takes minutes at low rates): no bound of the whole run.
    provision.timeoutHelp.clear();
    CliCommandSyntax results;
    results.words = {"results"};
    results.summary = "list the provisioning runs of the results database";
    results.options = {
        {"--db", "DB", "results database (as for provision)"},
        {"--serial", "S", "only this module's runs"},
        {"--since", "DATE", "only runs started on or after DATE (2026-12-21 or 2026-12-21T08:00:00Z)"},
        {"--json", "", "one JSON object per run"},
        {"--csv", "", "comma-separated values with a header line"},
    };
    results.timeoutHelp.clear();  // reads the database only
    return {{provision, RunProvision}, {results, RunResults}};
}
