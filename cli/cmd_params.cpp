#include "cmd_params.h"

#include "cli_json.h"
#include "cli_param_transfer.h"
#include "cli_progress.h"

#include "params/core/param_fields.h"
#include "params/core/param_file.h"
#include "params/core/param_limits.h"
#include "params/core/param_transfer.h"

#include "device/common/base_string.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>

namespace {

// Keeps trailing zeros so that values line up in a column: 6.5 with two decimals gives "6.50".
std::string Fixed(double v, int decimals)
{
    CBaseStringA text;
    text.Format("%.*f", decimals, v);
    return text.str();
}

// Up to ten significant digits without trailing zeros, for values inside a sentence: 6.5 stays
// "6.5" and 20 is "20", not "20.00".
std::string Short(double v)
{
    CBaseStringA text;
    text.Format("%.10g", v);
    return text.str();
}

// The field widths in the row format equal the lengths of the header words plus two spaces between
// them, so a changed heading needs its width changed too.
void PrintRecord(std::ostream& out, const RadarOperatorConfig& c)
{
    out << "DetectRangeMax: " << Fixed(c.DetectRangeMax, 2) << " m\n";
    out << "ObjectDisappearDelayTime: " << c.ObjectDisappearDelayTime << " s\n";
    out << "PowerInterferenceState: " << c.PowerInterferenceState << "\n";
    out << "PowerInterferenceFrequency: " << c.PowerInterferenceFrequency << " kHz\n";
    out << "Gate  Distance(m)  Trigger(dB)  Hold(dB)  Motionless(dB)\n";
    // Distance is derived, not read from the module: with a RangeResolution of 0.75, gate 4 is
    // shown at 3.00 m. A record whose RangeResolution was not filled in gives wrong distances
    // while the thresholds stay right.
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        CBaseStringA line;  // sized to the values: never cut short
        line.Format("%4d  %11.2f  %11.2f  %8.2f  %14.2f\n", g, g * c.RangeResolution, c.TriggerGateThreshold[g],
                    c.HoldGateThreshold[g], c.MotionlessHoldGateThreshold[g]);
        out << line.str();
    }
}

// Returns the members without the enclosing braces, so that the caller can put its own members
// (port, version, serial number) before them and "saved" after them in the same object.
std::string RecordJson(const RadarOperatorConfig& c)
{
    std::string j = "\"DetectRangeMax\":" + JsonNumber(c.DetectRangeMax) +
                    ",\"ObjectDisappearDelayTime\":" + std::to_string(c.ObjectDisappearDelayTime) +
                    ",\"PowerInterferenceState\":" + std::to_string(c.PowerInterferenceState) +
                    ",\"PowerInterferenceFrequency\":" + std::to_string(c.PowerInterferenceFrequency) +
                    ",\"RangeResolution\":" + JsonNumber(c.RangeResolution) + ",\"gates\":[";
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        // The comma goes before each element but the first, which leaves none after the last gate.
        j += std::string(g ? "," : "") + "{\"gate\":" + std::to_string(g) +
             ",\"distance\":" + JsonNumber(g * c.RangeResolution) + ",\"trigger\":" + JsonNumber(c.TriggerGateThreshold[g]) +
             ",\"hold\":" + JsonNumber(c.HoldGateThreshold[g]) +
             ",\"motionless\":" + JsonNumber(c.MotionlessHoldGateThreshold[g]) + "}";
    }
    return j + "]";
}

// A complete JSON array; no differences give "[]", so a reader of the output finds the member in
// either case.
std::string DifferencesJson(const std::vector<ParamDifference>& diffs)
{
    std::string j = "[";
    for (size_t i = 0; i < diffs.size(); ++i) {
        const auto& d = diffs[i];
        j += std::string(i ? "," : "") + "{\"attribute\":" + JsonQuote(d.attribute) + ",\"unit\":" + JsonQuote(d.unit) +
             ",\"file\":" + JsonNumber(d.file) + ",\"module\":" + JsonNumber(d.module) + "}";
    }
    return j + "]";
}

// Columns padded to their widest cell: names to the left, numbers to the right.
void PrintTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows, const std::vector<bool>& right)
{
    // The length of right sets the number of columns: cells beyond it are dropped, and a shorter
    // row simply ends early.
    std::vector<size_t> width(right.size(), 0);
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size() && c < width.size(); ++c) width[c] = std::max(width[c], row[c].size());
    for (const auto& row : rows) {
        std::string line;
        for (size_t c = 0; c < row.size() && c < width.size(); ++c) {
            // Cannot wrap below zero, because the first pass took the maximum over these same
            // rows. With cells "File" and "12.50" the width is 5, so the right-aligned heading
            // gets one space in front.
            const std::string pad(width[c] - row[c].size(), ' ');
            if (c) line += "  ";
            // A left-aligned last cell gets no padding, which keeps trailing spaces off the line.
            line += right[c] ? pad + row[c] : row[c] + (c + 1 < row.size() ? pad : std::string());
        }
        out << line << "\n";
    }
}

// Attribute, the two values and the unit (the parameter page's comparison table).
void PrintDifferences(std::ostream& out, const std::vector<ParamDifference>& diffs, const char* first = "File",
                      const char* second = "Module")
{
    // The heading is a row like the others, so it counts towards the column widths. The labels are
    // parameters because RunWrite also compares two reads of the module, where "File" would be
    // wrong.
    std::vector<std::vector<std::string>> rows = {{"Attribute", first, second, "Unit"}};
    for (const auto& d : diffs) {
        // The two texts are made together from both values and the unit, here and in
        // DifferencesLine, so table and error line show the same figures.
        const auto [a, b] = ParamValueTexts(d.file, d.module, d.unit);
        rows.push_back({d.attribute, a, b, d.unit});
    }
    PrintTable(out, rows, {false, true, true, false});
}

// "A (file x m, module y m), B (...)" for the error stream.
std::string DifferencesLine(const std::vector<ParamDifference>& diffs, const char* first = "file", const char* second = "module")
{
    std::string line;
    for (const auto& d : diffs) {
        const auto [a, b] = ParamValueTexts(d.file, d.module, d.unit);
        line += (line.empty() ? "" : ", ") + d.attribute + " (" + first + " " + a + " " + d.unit + ", " + second + " " + b +
                " " + d.unit + ")";
    }
    return line;
}

// Holds no program prefix and no line end, since RunRead puts the text in parentheses inside a
// longer message while LoadInput prints it on its own.
std::string LoadErrorText(ParamFileResult r, const std::string& path)
{
    switch (r) {
    case ParamFileResult::Missing: return "No such file: " + path;
    case ParamFileResult::Unreadable: return "Cannot read " + path;
    case ParamFileResult::Malformed: return path + " is not well-formed XML";
    case ParamFileResult::NoElement: return path + " has no RadarParam element";
    case ParamFileResult::TooLarge: return path + " is larger than 16 MB, not a parameter file";
    default: return "Cannot load " + path;
    }
}

// Loads a parameter file for writing or comparing; exit code with its line on failure.
int LoadInput(const std::string& path, RadarOperatorConfig& config, ParamReadReport& report, std::ostream& err)
{
    // The wide string is a temporary that lives until the end of this statement, long enough for
    // the call; do not keep its pointer in a variable. The report is filled here for the later
    // steps.
    const ParamFileResult r = LoadParamFile(Utf8ToWide(path).c_str(), config, &report);
    if (r == ParamFileResult::Ok) return CLI_OK;
    err << "halvex8k: " << LoadErrorText(r, path) << "\n";
    return CLI_FILE_ERROR;
}

// Reads the record in the command mode the caller entered; with verify a second time, and
// the two must agree (the frames carry no checksum, so a corrupted value byte only shows as
// a difference between reads).
int ReadRecord(CliSession& s, RadarOperatorConfig* config, bool verify, const std::string& what)
{
    std::string label = what;
    if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    CliProgress progress(label);
    RadarOperatorConfig first;
    int code =
        CliTransferFailure(s, ReadParamsFromDevice(s.Device(), &first, CliTransferControl(s, &progress)), what);
    if (code) return code;
    if (verify) {
        RadarOperatorConfig second;
        code = CliTransferFailure(s, ReadParamsFromDevice(s.Device(), &second, CliTransferControl(s, &progress)),
                                  what + " (second read)");
        if (code) return code;
        std::vector<ParamDifference> diffs = DiffParams(first, second);
        if (first.PowerInterferenceState != second.PowerInterferenceState ||
            first.PowerInterferenceFrequency != second.PowerInterferenceFrequency)
            diffs.push_back({"PowerInterference", "", 0, 0});
        if (!diffs.empty()) {
            std::string names;
            for (const auto& d : diffs) names += (names.empty() ? "" : ", ") + d.attribute;
            return s.Fail(CLI_REFUSED, what + ": two reads gave different values (" + names +
                                           "); the link corrupts data, check the cable and the baud rate");
        }
    }
    *config = first;
    return CLI_OK;
}

// The window's connect for a command that has a file: its warnings, the open, the read in the
// open's command mode, data transfer mode and out of command mode again.
int ConnectAndRead(CliSession& s, const ParamReadReport& report, RadarOperatorConfig* module, bool verify)
{
    // Printed before the port is opened, so the user sees which values were ignored even when the
    // connection fails.
    for (const auto& name : report.rejected) s.Err() << "halvex8k: warning: ignored invalid " << name << "\n";
    // Neither failure path closes the session here: the callers pass a nonzero code to Finish, and
    // a new caller must do the same.
    if (int code = s.Open()) return code;
    if (int code = ReadRecord(s, module, verify, "reading the parameters")) return code;
    // Command mode is over after this, so a caller that wants to send something has to enter it
    // again, as RunWrite does.
    s.EndConnect();
    return CLI_OK;
}

// Looks at the target file first, then reads the module, then saves. A path that cannot be used is
// thus reported before the port is opened, and a failed read leaves an existing file as it was.
int RunRead(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const std::string path = args.Value("--out");
    const bool force = args.Has("--force");
    const bool json = args.Has("--json");
    // What the saved file keeps: an existing parameter file's attributes that the module does
    // not hold (RangeResolution, ...). Anything else at that path is replaced only with --force.
    RadarOperatorConfig record;
    bool replace = false;
    if (!path.empty()) {
        // A missing file is no obstacle: record keeps its defaults and the file is created by the
        // save.
        const ParamFileResult r = LoadParamFile(Utf8ToWide(path).c_str(), record);
        if (r != ParamFileResult::Ok && r != ParamFileResult::Missing) {
            if (!force) {
                err << "halvex8k: " << path << " is not a parameter file (" << LoadErrorText(r, path)
                    << "); not replaced (--force replaces it)\n";
                return CLI_FILE_ERROR;
            }
            // Set just for a target that failed to load. With a valid parameter file --force
            // changes nothing: its other attributes are still kept.
            replace = true;
            // Drops whatever the failed load may have left in the record, so the new file starts
            // from defaults.
            record = RadarOperatorConfig{};
        }
    }
    CliSession s(args, err);
    int code = s.Open();
    if (code) return s.Finish(code);
    RadarOperatorConfig module;
    code = ReadRecord(s, &module, args.Has("--verify"), "reading the parameters");
    if (code) return s.Finish(code);
    s.EndConnect();
    const std::string version = s.Version(), serial = s.SerialNumber();
    // The session ends before the file is written; when that fails, nothing is saved or printed.
    code = s.Finish(CLI_OK);
    if (code) return code;
    // Only the module's own fields are copied over record, so what came from the existing file
    // survives, and the printed record is the one that gets saved.
    CopyModuleFields(module, record);
    if (!path.empty()) {
        std::string error;
        const ParamFileResult r = SaveParamFile(Utf8ToWide(path).c_str(), record, &error, replace);
        // Unchanged counts as success. A failed save does not hide the values just read: they are
        // still printed, without the "saved" note, and the exit code tells of the file error.
        if (r != ParamFileResult::Ok && r != ParamFileResult::Unchanged) {
            err << "halvex8k: cannot write " << path << (error.empty() ? "" : ": " + error) << "\n";
            code = CLI_FILE_ERROR;
        }
    }
    if (json) {
        out << "{\"port\":" << JsonQuote(s.Port()) << ",\"version\":" << JsonQuote(version)
            << ",\"serialNumber\":" << JsonQuote(serial) << "," << RecordJson(record);
        if (!path.empty() && code == CLI_OK) out << ",\"saved\":" << JsonQuote(path);
        out << "}\n";
        return code;
    }
    out << "Version: " << version << "\n";
    out << "Serial number: " << serial << "\n";
    PrintRecord(out, record);
    if (!path.empty() && code == CLI_OK) out << "Saved " << path << "\n";
    return code;
}

int RunWrite(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const std::string in = args.Value("--in");
    // Check the file before touching the module: only its values are sent.
    RadarOperatorConfig fromFile;
    ParamReadReport report;
    if (int code = LoadInput(in, fromFile, report, err)) return code;
    // A file with nothing the module holds (every value invalid, or none named) would write
    // nothing and still end as a success.
    const auto sent = std::count_if(ParamFields().begin(), ParamFields().end(), [&](const ParamField& f) {
        return std::find(report.present.begin(), report.present.end(), f.attribute) != report.present.end();
    });
    if (sent == 0) {
        std::string rejected;
        for (const auto& name : report.rejected) rejected += (rejected.empty() ? "" : ", ") + name;
        err << "halvex8k: " << in << ": no value to write"
            << (rejected.empty() ? " (it names no parameter the module holds)" : " (invalid: " + rejected + ")")
            << "; nothing sent\n";
        return CLI_FILE_ERROR;
    }
    const auto violations = FindParamLimitViolations(fromFile, &report.present);
    if (!violations.empty() && !args.Has("--force")) {
        std::string line;
        for (const auto& v : violations)
            line += (line.empty() ? "" : ", ") + v.attribute + " = " + Short(v.value) + " (limits " + Short(v.min) + " to " +
                    Short(v.max) + ")";
        err << "halvex8k: " << in << ": outside the parameter page's limits, nothing sent: " << line
            << " (--force sends them as a file load would)\n";
        return CLI_FILE_ERROR;
    }
    const bool namesDelay =
        std::find(report.present.begin(), report.present.end(), "ObjectDisappearDelayTime") != report.present.end();
    if (namesDelay && fromFile.ObjectDisappearDelayTime >= PARAM_DELAY_MIN_SECONDS &&
        fromFile.ObjectDisappearDelayTime < PARAM_DELAY_ADVISED_SECONDS)
        err << "halvex8k: warning: ObjectDisappearDelayTime " << fromFile.ObjectDisappearDelayTime
            << " s is below the advised " << PARAM_DELAY_ADVISED_SECONDS << " s (static detection weakens)\n";
    CliSession s(args, err);
    RadarOperatorConfig before;
    int code = ConnectAndRead(s, report, &before, false);
    if (code) return s.Finish(code);
    // What the module should hold afterwards: its own values with the file's over them. Only
    // the file's fields are sent, so a corrupted value in the read above is never written back.
    RadarOperatorConfig intended = before;
    CopyNamedParams(fromFile, report.present, intended);
    code = s.EnterCommandMode();
    if (code) return s.Finish(code);
    RadarOperatorConfig held;
    {
        CliProgress progress("Writing parameters");
        code = CliTransferFailure(
            s, WriteParamsToDevice(s.Device(), &intended, CliTransferControl(s, &progress), &report.present),
            "writing the parameters");
    }
    if (!code) code = ReadRecord(s, &held, false, "reading the parameters back");
    s.LeaveCommandMode();
    code = s.Finish(code);
    if (code) return code;
    held.RangeResolution = intended.RangeResolution;
    out << "Wrote " << in << " to " << s.Port() << "; the module holds:\n";
    PrintRecord(out, held);
    // Every field is checked: the file's against the file, the others against the first read
    // (a difference there means one of the reads was corrupted on the way).
    const auto diffs = DiffParams(intended, held, &report.present);
    const std::vector<std::string> others = OtherParamAttributes(report.present);
    const auto unstable = DiffParams(intended, held, &others);
    if (diffs.empty() && unstable.empty()) return CLI_OK;
    std::string line;
    if (!diffs.empty()) {
        out << "The module does not hold these values of " << in << ":\n";
        PrintDifferences(out, diffs);
        line = "the module does not hold " + std::to_string(diffs.size()) + " of the file's values: " + DifferencesLine(diffs);
    }
    if (!unstable.empty()) {
        out << "These values, not in " << in << " and not written, read differently before and after the write:\n";
        PrintDifferences(out, unstable, "Before", "After");
        line += (line.empty() ? "" : "; ") + std::to_string(unstable.size()) +
                " values not in the file read differently before and after the write: " +
                DifferencesLine(unstable, "before", "after") +
                "; the link corrupts data, check the cable and the baud rate";
    }
    err << "halvex8k: " << line << "\n";
    return CLI_REFUSED;
}

// The module is only read here. The exit code carries the answer, so a script can tell equal from
// different without parsing the output.
int RunDiff(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    const std::string in = args.Value("--in");
    RadarOperatorConfig file;
    ParamReadReport report;
    if (int code = LoadInput(in, file, report, err)) return code;
    CliSession s(args, err);
    RadarOperatorConfig module;
    int code = ConnectAndRead(s, report, &module, args.Has("--verify"));
    if (code) return s.Finish(code);
    code = s.Finish(CLI_OK);
    if (code) return code;
    // Attributes the file does not name are left out, so a file with one attribute can match a
    // module whatever its other values are.
    const auto diffs = DiffParams(file, module, &report.present);
    if (args.Has("--json")) {
        out << "{\"port\":" << JsonQuote(s.Port()) << ",\"file\":" << JsonQuote(in)
            << ",\"differences\":" << DifferencesJson(diffs) << "}\n";
    } else if (diffs.empty()) {
        out << "The module holds every value of " << in << ".\n";
    } else {
        PrintDifferences(out, diffs);
    }
    // The same for text and JSON: differences give a nonzero code although the command itself
    // worked.
    return diffs.empty() ? CLI_OK : CLI_REFUSED;
}

}  // namespace

// Pairs each syntax with its handler. The handlers look options up by the same strings, so a
// renamed option must be changed in both places.
std::vector<CliCommand> ParamsCliCommands()
{
    CliCommandSyntax read;
    read.words = {"params", "read"};
    read.summary = "Reads the module's parameters as the parameter page does, prints them and optionally saves them.";
    read.talksToModule = true;
    read.options = {
        {"--out", "FILE.xml", "save them into this parameter file (its other attributes are kept)"},
        {"--force", "", "replace a file at --out that is not a parameter file"},
        {"--json", "", "print one JSON object"},
        {"--verify", "", "read twice and fail when the reads differ (the frames carry no checksum)"},
    };

    CliCommandSyntax write;
    write.words = {"params", "write"};
    write.summary = "Writes the values a parameter file names to the module (the others stay as they are), reads "
                    "every value back and lists those the module does not hold as intended (exit 4).";
    write.talksToModule = true;
    write.options = {
        {"--in", "FILE.xml", "parameter file to write", true},
        {"--force", "", "send values outside the parameter page's limits, as a file load would"},
    };

    CliCommandSyntax diff;
    diff.words = {"params", "diff"};
    diff.summary = "Lists the parameters where a parameter file and the module differ (exit 0 when none, 4 otherwise).";
    diff.talksToModule = true;
    diff.options = {
        {"--in", "FILE.xml", "parameter file to compare", true},
        {"--json", "", "print one JSON object"},
        {"--verify", "", "read twice and fail when the reads differ"},
    };
    return {{read, RunRead}, {write, RunWrite}, {diff, RunDiff}};
}
