#include "cmd_provision.h"

#include "cli_application.h"
#include "cli_json.h"
#include "provision/results_store.h"
#include "provision/run_json.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <tuple>

namespace {

// --since: a date or a date-time, as the rows' UTC text (a run started at that very
// millisecond is included).
bool SinceText(const std::string& text, std::string* since)
{
    const QString s = QString::fromStdString(text);
    const QDate d = QDate::fromString(s, Qt::ISODate);
    if (d.isValid() && s.size() == 10) {
        *since = d.toString(Qt::ISODate).toStdString();
        return true;
    }
    const QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid()) return false;
    *since = t.toUTC().toString(Qt::ISODateWithMs).toStdString();
    return true;
}

// A text cell: quoted when it holds a separator, a quote or a line break; one a spreadsheet
// would take for a formula (= + - @, tab, CR first) gets a leading apostrophe, so it shows as
// the text it is.
std::string CsvField(const std::string& s)
{
    const bool formula = !s.empty() && std::string("=+-@\t\r").find(s[0]) != std::string::npos;
    if (!formula && s.find_first_of(",\"\n\r") == std::string::npos) return s;
    std::string q = formula ? "\"'" : "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string CsvRow(const std::vector<std::string>& cells)
{
    std::string row;
    for (size_t i = 0; i < cells.size(); ++i) row += (i ? "," : "") + CsvField(cells[i]);
    return row + "\n";
}

// One row per serial: its last run (the list is oldest first).
std::vector<ProvisionRunResult> Latest(const std::vector<ProvisionRunResult>& runs)
{
    std::map<std::string, size_t> last;
    for (size_t i = 0; i < runs.size(); ++i) last[runs[i].serial] = i;
    std::vector<size_t> keep;
    keep.reserve(last.size());
    for (const auto& [serial, i] : last) keep.push_back(i);
    std::sort(keep.begin(), keep.end());
    std::vector<ProvisionRunResult> out;
    out.reserve(keep.size());
    for (size_t i : keep) out.push_back(runs[i]);
    return out;
}

struct SummaryRow {
    std::string recipe, station, day;
    int runs = 0, ok = 0, unfinished = 0;
    std::map<std::string, int> failedAt;  // outcome (failing step, "interrupted", "record") -> runs
};

std::vector<SummaryRow> Summary(const std::vector<ProvisionRunResult>& runs)
{
    std::map<std::tuple<std::string, std::string, std::string>, SummaryRow> groups;
    for (const auto& r : runs) {
        const std::string day = r.started.substr(0, 10);
        SummaryRow& g = groups[{r.recipe, r.station, day}];
        g.recipe = r.recipe;
        g.station = r.station;
        g.day = day;
        ++g.runs;
        if (r.outcome == "ok") ++g.ok;
        else if (r.outcome == "unfinished") ++g.unfinished;
        else ++g.failedAt[r.outcome];
    }
    std::vector<SummaryRow> out;
    out.reserve(groups.size());
    for (auto& [key, g] : groups) out.push_back(g);
    return out;
}

std::string Percent(int part, int whole)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", whole ? 100.0 * part / whole : 0.0);
    return buf;
}

std::string FailedText(const SummaryRow& g)
{
    std::string t;
    for (const auto& [step, n] : g.failedAt) t += (t.empty() ? "" : " ") + step + "=" + std::to_string(n);
    return t;
}

void PrintSummary(const std::vector<SummaryRow>& rows, const CliArgs& args, const std::string& where, std::ostream& out)
{
    if (args.Has("--json")) {
        for (const auto& g : rows) {
            std::string failed;
            for (const auto& [step, n] : g.failedAt)
                failed += (failed.empty() ? "" : ",") + JsonQuote(step) + ":" + std::to_string(n);
            out << "{\"recipe\":" << JsonQuote(g.recipe) << ",\"station\":" << JsonQuote(g.station)
                << ",\"day\":" << JsonQuote(g.day) << ",\"runs\":" << g.runs << ",\"ok\":" << g.ok
                << ",\"failed\":{" << failed << "},\"unfinished\":" << g.unfinished
                << ",\"yield_percent\":" << Percent(g.ok, g.runs) << "}\n";
        }
        return;
    }
    if (args.Has("--csv")) {
        out << "recipe,station,day,runs,ok,unfinished,failed_by_step,yield_percent\n";
        for (const auto& g : rows)
            out << CsvRow({g.recipe, g.station, g.day, std::to_string(g.runs), std::to_string(g.ok),
                           std::to_string(g.unfinished), FailedText(g), Percent(g.ok, g.runs)});
        return;
    }
    out << "Day         Recipe / station            Runs     Ok  Unfinished  Yield   Failed by step\n";
    for (const auto& g : rows) {
        char line[512];
        const std::string name = g.recipe + (g.station.empty() ? "" : " / " + g.station);
        std::snprintf(line, sizeof line, "%-10s  %-26s %5d  %5d  %10d  %5s%%  %s", g.day.c_str(), name.c_str(), g.runs,
                      g.ok, g.unfinished, Percent(g.ok, g.runs).c_str(), FailedText(g).c_str());
        std::string text = line;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << "\n";
    }
    out << rows.size() << (rows.size() == 1 ? " group" : " groups") << " in " << where << "\n";
}

const char* const kRunCsvHeader =
    "id,serial,port,recipe,recipe_sha256,image_sha256,params_sha256,host,station,operator,lot,attempt,previous_run,"
    "outcome,exit_code,version_before,version_after,disturbed_gates,power_interference,started,finished,report,report_verdict\n";

std::string RunCsv(const ProvisionRunResult& r)
{
    return CsvRow({std::to_string(r.id), r.serial, r.port, r.recipe, r.recipeSha256, r.imageSha256, r.paramsSha256,
                   r.host, r.station, r.operatorName, r.lot, std::to_string(r.attempt),
                   r.previousRun ? std::to_string(r.previousRun) : "", r.outcome, std::to_string(r.exitCode),
                   r.versionBefore, r.versionAfter, r.disturbedGates, r.powerInterference, r.started, r.finished,
                   r.reportPath, r.reportVerdict});
}

void PrintSteps(const std::vector<ProvisionRunResult>& runs, bool csv, std::ostream& out)
{
    if (!csv) {
        for (const auto& r : runs) out << ProvisionStepsJsonLines(r);
        return;
    }
    out << "run,seq,serial,recipe,station,lot,step,outcome,exit_code,duration_ms,detail\n";
    for (const auto& r : runs)
        for (size_t i = 0; i < r.steps.size(); ++i) {
            const auto& s = r.steps[i];
            out << CsvRow({std::to_string(r.id), std::to_string(i), r.serial, r.recipe, r.station, r.lot, s.name,
                           s.outcome, std::to_string(s.exitCode), std::to_string(s.durationMs), s.detail});
        }
}

void PrintTable(const std::vector<ProvisionRunResult>& runs, const std::string& where, std::ostream& out)
{
    size_t wSerial = 6, wPort = 4, wRecipe = 6, wOutcome = 7;
    for (const auto& r : runs) {
        wSerial = std::max(wSerial, r.serial.size());
        wPort = std::max(wPort, r.port.size());
        wRecipe = std::max(wRecipe, r.recipe.size());
        wOutcome = std::max(wOutcome, r.outcome.size());
    }
    auto pad = [](const std::string& s, size_t w) { return s + std::string(w > s.size() ? w - s.size() : 0, ' '); };
    out << pad("Run", 6) << pad("Started", 25) << pad("Serial", wSerial + 2) << pad("Port", wPort + 2)
        << pad("Recipe", wRecipe + 2) << pad("Outcome", wOutcome + 2) << "Versions\n";
    for (const auto& r : runs)
        out << pad(std::to_string(r.id), 6) << pad(r.started, 25) << pad(r.serial, wSerial + 2) << pad(r.port, wPort + 2)
            << pad(r.recipe, wRecipe + 2) << pad(r.outcome, wOutcome + 2) << r.versionBefore << " -> "
            << r.versionAfter << "\n";
    out << runs.size() << (runs.size() == 1 ? " run" : " runs") << " in " << where << "\n";
}

int RunResults(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    if (args.Has("--json") && args.Has("--csv")) {
        err << "halvex8k: --json and --csv exclude each other\n";
        return CLI_USAGE;
    }
    const int views = args.Has("--summary") + args.Has("--steps");
    if (views > 1 || (args.Has("--steps") && !args.Has("--json") && !args.Has("--csv"))) {
        err << "halvex8k: --summary and --steps exclude each other, and --steps needs --json or --csv\n";
        return CLI_USAGE;
    }
    ResultsFilter filter;
    filter.serial = args.Value("--serial");
    const std::string outcome = args.Value("--outcome");
    // With --latest the outcome is that of each module's last run, not of any run.
    if (!args.Has("--latest")) filter.outcome = outcome;
    filter.recipe = args.Value("--recipe");
    filter.station = args.Value("--station");
    filter.lot = args.Value("--lot");
    filter.operatorName = args.Value("--operator");
    if (args.Has("--since") && !SinceText(args.Value("--since"), &filter.since)) {
        err << "halvex8k: --since needs a date (2026-12-21) or a date-time (2026-12-21T08:00:00Z), not "
            << args.Value("--since") << "\n";
        return CLI_USAGE;
    }
    const auto app = MakeCliApplication(CliAppKind::Core, args.verbose);
    CResultsStore store;
    std::string where, error;
    if (!OpenResultsStore(args, &store, true, &where, err)) return CLI_FILE_ERROR;
    std::vector<ProvisionRunResult> runs;
    if (!store.ListRuns(filter, &runs, &error)) {
        err << "halvex8k: results database " << where << ": " << error << "\n";
        return CLI_FILE_ERROR;
    }
    if (args.Has("--latest")) {
        runs = Latest(runs);
        // The outcome of each module's last run: "which modules ended failed" is the question.
        if (!outcome.empty())
            runs.erase(std::remove_if(runs.begin(), runs.end(), [&](const auto& r) { return r.outcome != outcome; }),
                       runs.end());
    }
    if (args.Has("--summary")) {
        PrintSummary(Summary(runs), args, where, out);
    } else if (args.Has("--steps")) {
        PrintSteps(runs, args.Has("--csv"), out);
    } else if (args.Has("--json")) {
        for (const auto& r : runs) out << ProvisionRunJson(r) << "\n";
    } else if (args.Has("--csv")) {
        out << kRunCsvHeader;
        for (const auto& r : runs) out << RunCsv(r);
    } else {
        PrintTable(runs, where, out);
    }
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> ResultsCliCommands()
{
    CliCommandSyntax results;
    results.words = {"results"};
    results.summary = "list the provisioning runs of the results database";
    results.options = {
        {"--db", "DB", "results database (as for provision); read only"},
        {"--serial", "S", "only this module's runs"},
        {"--since", "DATE", "only runs started on or after DATE (2026-12-21 or 2026-12-21T08:00:00Z)"},
        {"--outcome", "O", "only runs with this outcome (ok, unfinished, interrupted, record, or a step's name)"},
        {"--recipe", "NAME", "only runs of this recipe"},
        {"--station", "NAME", "only runs of this station"},
        {"--lot", "LOT", "only runs of this lot"},
        {"--operator", "NAME", "only runs of this operator"},
        {"--latest", "", "one run per serial: its last (with --outcome: modules whose last run had it)"},
        {"--summary", "", "per recipe, station and day: runs, ok, unfinished, failed by step, yield"},
        {"--steps", "", "one row per step (with --json or --csv), for a manufacturing system"},
        {"--json", "", "one JSON object per line"},
        {"--csv", "", "comma-separated values with a header line"},
    };
    results.timeoutHelp.clear();  // reads the database only
    return {{results, RunResults}};
}
