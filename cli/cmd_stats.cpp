#include "cmd_stats.h"

#include "analysis/capture_stats_files.h"
#include "analysis/capture_stats_json.h"
#include "analysis/threshold_suggest_files.h"
#include "cli_files.h"
#include "cli_json.h"
#include "cli_session.h"
#include "params/core/param_file.h"

#include "device/appdata/xml_parser.h"
#include "device/common/base_string.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <sstream>

bool LoadAnalysisParamFile(const std::string& path, RadarOperatorConfig* config, std::string* error)
{
    RadarOperatorConfig loaded = *config;
    ParamReadReport report;
    const ParamFileResult r = LoadParamFile(Utf8ToWide(path).c_str(), loaded, &report);
    if (r != ParamFileResult::Ok) {
        std::string why = "not a parameter file";
        switch (r) {
        case ParamFileResult::Missing: why = "no such file"; break;
        case ParamFileResult::Unreadable:
            if (CliInputIsRegularFile(path, &why)) why = "it cannot be read";
            break;
        case ParamFileResult::TooLarge: why = "larger than a parameter file can be"; break;
        default: break;
        }
        *error = "cannot load the parameter file " + path + ": " + why;
        return false;
    }
    // A value the file holds but that does not convert would leave the default in its place:
    // thresholds computed against values nobody gave.
    if (!report.rejected.empty()) {
        *error = path + ": " + report.rejected.front() + " holds a value that is not valid; the file is not used";
        return false;
    }
    *config = loaded;
    return true;
}

namespace {

// Splits a list such as "0.5,0.9,0.99" into three levels, kept in the order given; 0 and 1 are
// both allowed. On failure *levels may hold the parts read so far, so the caller must not use it.
bool ParseQuantiles(const std::string& text, std::vector<double>* levels)
{
    levels->clear();
    std::stringstream s(text);
    std::string part;
    while (std::getline(s, part, ',')) {
        double q = 0;
        if (!ParseCliNumber(part, &q) || q < 0 || q > 1) return false;
        levels->push_back(q);
    }
    // An empty text yields no part at all and is refused here, as is a list of more than 16
    // levels.
    return !levels->empty() && levels->size() <= 16;
}

bool LoadParams(const CliArgs& args, RadarOperatorConfig* config, std::ostream& err)
{
    if (!args.Has("--params")) return true;  // 30 dB every gate, as replay takes it
    std::string error;
    if (!LoadAnalysisParamFile(args.Value("--params"), config, &error)) {
        err << "halvex8k: " << error << "\n";
        return false;
    }
    return true;
}

bool ParseFps(const CliArgs& args, double* fps, std::ostream& err)
{
    *fps = kNominalReportsPerSecond;
    if (args.Has("--fps") && (!ParseCliNumber(args.Value("--fps"), fps) || !(*fps > 0.0))) {
        err << "halvex8k: --fps must be a positive number\n";
        return false;
    }
    return true;
}

std::string Fixed(double v, int decimals = 2)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// %g drops trailing zeros: 0.5 gives q0.5 and 0.99 gives q0.99. The same label heads a table
// column and names the statistic in the suggestion's JSON.
std::string Level(double q)
{
    char b[32];
    std::snprintf(b, sizeof b, "q%g", q);
    return b;
}

void PrintStats(std::ostream& out, const CaptureStatsResult& s)
{
    out << "records: " << s.records << (s.quantilesExact ? "" : " (quantiles within 0.005 dB)") << "\n";
    for (int kind = 0; kind < 2; ++kind) {
        const EnergyKindStats& k = kind == 0 ? s.moving : s.motionless;
        out << (kind == 0 ? "moving (dB; above: over the trigger threshold)\n"
                          : "motionless (dB; above: over the motionless hold threshold)\n");
        std::string head = "gate  range(m)     max  mean of dB";
        for (double q : s.quantileLevels) {
            std::string l = Level(q);
            head += std::string(l.size() < 8 ? 8 - l.size() : 1, ' ') + l;
        }
        out << head << "  threshold    above\n";
        for (int g = 0; g < kStatsGates; ++g) {
            char line[96];
            std::snprintf(line, sizeof line, "%4d  %8.2f  %6.2f  %10.2f", g, g * kNominalGateMetres, k.gates[g].max,
                          k.gates[g].mean);
            std::string row = line;
            for (double q : k.gates[g].quantiles) {
                std::snprintf(line, sizeof line, "  %6.2f", q);
                row += line;
            }
            std::snprintf(line, sizeof line, "  %9.2f  %7llu", k.thresholdDb[g],
                          static_cast<unsigned long long>(k.gates[g].above));
            out << row << line << "\n";
        }
    }
    const char* names[] = {"no target", "moving", "motionless", "moving and motionless", "other states"};
    out << "presence (" << Fixed(s.framesPerSecond, 1) << " reports a second):\n";
    for (size_t i = 0; i < s.presence.reports.size(); ++i) {
        if (i == 4 && !s.presence.reports[i]) continue;
        out << "  " << names[i] << ": " << s.presence.reports[i] << " reports, " << Fixed(s.presence.seconds[i], 1)
            << " s\n";
    }
    out << "  detections: " << s.presence.detections << "\n  range of the target (reports):";
    for (int b = 0; b < kStatsRangeBins; ++b) {
        if (!s.presence.rangeHistogram[b]) continue;
        out << " " << Fixed(b * kNominalGateMetres, 1)
            << (b + 1 < kStatsRangeBins ? "-" + Fixed((b + 1) * kNominalGateMetres, 1) : "+") << " m: "
            << s.presence.rangeHistogram[b] << ";";
    }
    out << "\n";
}

// Ctrl+C ends a reading at once; nothing is written after it.
int Interrupted(std::ostream& err)
{
    err << "halvex8k: interrupted\n";
    return CLI_INTERRUPTED;
}

int RunStats(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    RadarOperatorConfig config;
    std::vector<double> levels = kDefaultQuantileLevels;
    double fps = kNominalReportsPerSecond;
    if (args.Has("--quantiles") && !ParseQuantiles(args.Value("--quantiles"), &levels)) {
        err << "halvex8k: --quantiles takes up to 16 levels from 0 to 1, comma-separated (0.5,0.9,0.99)\n";
        return CLI_USAGE;
    }
    if (!ParseFps(args, &fps, err)) return CLI_USAGE;
    if (!LoadParams(args, &config, err)) return CLI_FILE_ERROR;
    InstallCliInterruptHandlers();
    const CaptureStatsRun run = StatsOfCaptureFiles(args.positionals, config, levels, fps, &CliInterruptFlag());
    if (run.interrupted || CliInterrupted()) return Interrupted(err);
    if (!run.ok) {
        err << "halvex8k: cannot read " << run.failedPath << ": " << run.failedWhy << "\n";
        return CLI_FILE_ERROR;
    }
    if (run.stats.records == 0) {
        err << "halvex8k: the files hold no reports\n";
        return CLI_FILE_ERROR;
    }
    if (args.Has("--json")) out << CaptureStatsJson(run.stats) << "\n";
    else PrintStats(out, run.stats);
    return CLI_OK;
}

int RunSuggest(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    SuggestOptions options;
    if (args.Has("--margin") && (!ParseCliNumber(args.Value("--margin"), &options.marginDb) ||
                                 options.marginDb < 0 || options.marginDb > kMarginMaxDb)) {
        err << "halvex8k: --margin must be a number of dB from 0 to " << kMarginMaxDb << "\n";
        return CLI_USAGE;
    }
    // 0 would be the quietest report of the room: a threshold the room itself crosses nearly
    // always. The maximum is the default; 1 names it too.
    if (args.Has("--quantile") &&
        (!ParseCliNumber(args.Value("--quantile"), &options.quantile) || !(options.quantile > 0) || options.quantile > 1)) {
        err << "halvex8k: --quantile must be a level above 0 and at most 1, such as 0.99 (default: the maximum)\n";
        return CLI_USAGE;
    }
    const std::vector<std::string> empty = args.Values("--empty"), walk = args.Values("--walk");

    RadarOperatorConfig base;
    XMLParser file;
    if (args.Has("--params")) {
        const std::string path = args.Value("--params");
        std::string error;
        if (!LoadAnalysisParamFile(path, &base, &error)) {
            err << "halvex8k: " << error << "\n";
            return CLI_FILE_ERROR;
        }
        if (file.Load(Utf8ToWide(path).c_str()) != XMLLoadResult::Ok ||
            file.GetDocument().FindChild(RADAR_PARAM_ELEMENT).IsEmpty()) {
            err << "halvex8k: cannot load the parameter file " << path << "\n";
            return CLI_FILE_ERROR;
        }
    } else {
        file.LoadFromMemory(nullptr, 0);
    }
    // Before the reading: a long one is not wasted on a file that would not be replaced.
    const std::string outPath = args.Value("--out");
    {
        XMLParser existing;
        const XMLLoadResult r = existing.Load(Utf8ToWide(outPath).c_str());
        if (r != XMLLoadResult::Missing &&
            (r != XMLLoadResult::Ok || existing.GetDocument().FindChild(RADAR_PARAM_ELEMENT).IsEmpty())) {
            err << "halvex8k: " << outPath << " exists and is not a parameter file; it is not replaced\n";
            return CLI_FILE_ERROR;
        }
    }
    InstallCliInterruptHandlers();
    const SuggestFilesRun run =
        SuggestThresholdsFromFiles(empty, walk, options, base, kNominalReportsPerSecond, &CliInterruptFlag());
    switch (run.outcome) {
    case SuggestFilesOutcome::Ok: break;
    case SuggestFilesOutcome::Interrupted: return Interrupted(err);
    case SuggestFilesOutcome::Unreadable:
        err << "halvex8k: cannot read " << run.failedPath << ": " << run.failedWhy << "\n";
        return CLI_FILE_ERROR;
    case SuggestFilesOutcome::EmptyHasNoReports:
        err << "halvex8k: the empty room's files hold no reports\n";
        return CLI_FILE_ERROR;
    case SuggestFilesOutcome::WalkHasNoReports:
        err << "halvex8k: the walk-through's files hold no reports\n";
        return CLI_FILE_ERROR;
    }
    if (CliInterrupted()) return Interrupted(err);
    const ThresholdSuggestion& s = run.suggestion;
    if (s.emptyHasTargets && !args.Has("--force")) {
        char line[240];
        std::snprintf(line, sizeof line,
                      "halvex8k: the empty room's recording has a target in %.1f %% of its reports (%llu of %llu; "
                      "more than %d %%): not an empty room; nothing was written (--force suggests anyway)\n",
                      100.0 * s.emptyTargetShare, static_cast<unsigned long long>(s.emptyTargetReports),
                      static_cast<unsigned long long>(s.emptyRecords), kEmptyRoomTargetPercentLimit);
        err << line;
        return CLI_FILE_ERROR;
    }

    XMLNode element = file.GetDocument().GetOrCreateChild(RADAR_PARAM_ELEMENT);
    WriteParams(element, s.config);
    if (!file.Save(Utf8ToWide(outPath).c_str())) {
        err << "halvex8k: cannot write " << outPath << ": " << file.GetLastError() << "\n";
        return CLI_FILE_ERROR;
    }

    if (args.Has("--json")) {
        std::string gates = "[";
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            const GateSuggestion& x = s.gates[g];
            gates += std::string(g ? "," : "") + "{\"gate\":" + std::to_string(g) +
                     ",\"moving_basis\":" + JsonNumber(x.movingBasis) + ",\"motionless_basis\":" +
                     JsonNumber(x.motionlessBasis) + ",\"trigger_before\":" + JsonNumber(x.triggerBefore) +
                     ",\"trigger\":" + JsonNumber(x.trigger) + ",\"motionless_before\":" + JsonNumber(x.motionlessBefore) +
                     ",\"motionless\":" + JsonNumber(x.motionless) +
                     ",\"empty_triggers\":" + std::to_string(x.emptyTriggers) +
                     ",\"empty_motionless\":" + std::to_string(x.emptyMotionless);
            if (s.haveWalk)
                gates += ",\"walk_triggers\":" + std::to_string(x.walkTriggers) +
                         ",\"walk_motionless\":" + std::to_string(x.walkMotionless) +
                         ",\"walk_reaches\":" + (x.walkReaches ? "true" : "false");
            gates += "}";
        }
        gates += "]";
        std::string warnings = "[";
        for (size_t i = 0; i < s.warnings.size(); ++i) warnings += (i ? "," : "") + JsonQuote(s.warnings[i]);
        warnings += "]";
        out << "{\"out\":" << JsonQuote(outPath) << ",\"margin_db\":" << JsonNumber(options.marginDb)
            << ",\"statistic\":" << (options.quantile < 0 ? std::string("\"max\"") : JsonQuote(Level(options.quantile)))
            << ",\"empty_records\":" << s.emptyRecords << ",\"empty_target_share\":" << JsonNumber(s.emptyTargetShare)
            << ",\"empty_target_share_limit\":" << JsonNumber(kEmptyRoomTargetShareLimit);
        if (s.haveWalk) out << ",\"walk_records\":" << s.walkRecords;
        out << ",\"gates\":" << gates << ",\"warnings\":" << warnings << "}\n";
    } else {
        out << "empty room: " << s.emptyRecords << " reports, " << Fixed(100.0 * s.emptyTargetShare, 1)
            << " % with a target"
            << (s.haveWalk ? ", walk-through: " + std::to_string(s.walkRecords) + " reports" : std::string()) << "\n";
        out << "gate  trigger now -> new   motionless now -> new   false triggers   motionless over"
            << (s.haveWalk ? "   walk triggers" : "") << "\n";
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
            const GateSuggestion& x = s.gates[g];
            char line[160];
            std::snprintf(line, sizeof line, "%4d  %11.2f -> %6.2f  %14.2f -> %6.2f  %14llu  %16llu", g,
                          x.triggerBefore, x.trigger, x.motionlessBefore, x.motionless,
                          static_cast<unsigned long long>(x.emptyTriggers),
                          static_cast<unsigned long long>(x.emptyMotionless));
            out << line;
            if (s.haveWalk) {
                std::snprintf(line, sizeof line, "  %14llu", static_cast<unsigned long long>(x.walkTriggers));
                out << line;
            }
            out << "\n";
        }
        for (const auto& w : s.warnings) err << "halvex8k: warning: " << w << "\n";
        out << "written: " << outPath << "\n";
    }
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> StatsCliCommands()
{
    CliCommandSyntax stats;
    stats.words = {"stats"};
    stats.summary = "statistics of capture files per gate (max, mean, quantiles, reports over the thresholds) and "
                    "the presence summary";
    stats.options = {{"--params", "PARAMS.xml", "thresholds to count against (default 30 dB every gate)"},
                     {"--quantiles", "Q,Q,...", "quantile levels from 0 to 1 (default 0.5,0.9,0.99)"},
                     {"--fps", "F", "reports per second for the presence times (default 7.0)"},
                     {"--json", "", "one JSON object"}};
    stats.positionals = {{"FILE", "capture files, read as one run", true, true, "*.dat"}};
    stats.timeoutHelp.clear();  // reads files only

    CliCommandSyntax suggest;
    suggest.words = {"thresholds", "suggest"};
    suggest.summary = "thresholds from an empty room's recording plus a margin, written into a parameter file, "
                      "checked against a walk-through";
    suggest.options = {
        {"--empty", "FILE...", "the empty room's capture files", true, true, "*.dat"},
        {"--walk", "FILE...", "a walk-through's capture files: what the new thresholds catch of it", false, true, "*.dat"},
        {"--margin", "DB", "dB over the empty room's statistic (default 3)"},
        {"--quantile", "Q", "the empty room's statistic: this quantile level (above 0, at most 1) instead of the maximum"},
        {"--params", "BASE.xml", "parameter file whose other values the new file keeps"},
        {"--out", "NEW.xml", "the parameter file to write", true},
        {"--force", "",
         "suggest even when more than " + std::to_string(kEmptyRoomTargetPercentLimit) +
             " % of the empty room's reports have a target"},
        {"--json", "", "one JSON object"},
    };
    suggest.timeoutHelp.clear();  // reads and writes files only
    return {{stats, RunStats}, {suggest, RunSuggest}};
}
