#include "cli_commands.h"

// Sub-command files: one include each, in its own slot (the blank lines keep merges apart).
#include "cmd_ports.h"

#include "cmd_params.h"

#include "cmd_stream.h"

#include "cmd_capture.h"

#include "cmd_replay.h"

#include "cmd_thresholds.h"

#include "cmd_saturation.h"

#include "cmd_fw.h"

#include "cmd_flash.h"

#include "cmd_catalogue.h"

#include "cmd_provision.h"

#include "cmd_stats.h"

#include "cmd_report.h"

#include "cmd_serve.h"

#include "cli_version.h"

#include <algorithm>
#include <ostream>
#include <sstream>

namespace {

using CliCommandSource = std::vector<CliCommand> (*)();

// One line per sub-command file, in its own slot.
const CliCommandSource kSources[] = {
    PortsCliCommands,

    ParamsCliCommands,

    StreamCliCommands,

    CaptureCliCommands,

    ReplayCliCommands,

    ThresholdsCliCommands,

    SaturationCliCommands,

    FwCliCommands,

    FlashCliCommands,

    CatalogueCliCommands,

    ProvisionCliCommands,
    ResultsCliCommands,

    StatsCliCommands,

    ReportCliCommands,

    ServeCliCommands,
};

std::vector<CliCommandSyntax> Syntaxes(const std::vector<CliCommand>& table)
{
    std::vector<CliCommandSyntax> syntaxes;
    syntaxes.reserve(table.size());
    for (const auto& c : table) syntaxes.push_back(c.syntax);
    return syntaxes;
}

// The overview's groups and the one line each sub-command has in it (its --help says the rest).
struct Purpose {
    const char* name;
    const char* line;
};
struct PurposeGroup {
    const char* heading;
    std::vector<Purpose> commands;
};
const std::vector<PurposeGroup>& PurposeGroups()
{
    static const std::vector<PurposeGroup> groups = {
        {"The module",
         {{"ports", "list the serial ports"},
          {"params read", "read the module's parameters, optionally into a parameter file"},
          {"params write", "write a parameter file's values to the module and check them"},
          {"params diff", "compare a parameter file with the module"},
          {"stream", "watch the module's realtime records"},
          {"thresholds generate", "let the module generate its thresholds from the room's noise"},
          {"saturation prepare", "arm the saturation check (then switch the module off and on)"},
          {"saturation start", "run the armed saturation check"},
          {"serve", "serve the modules' live view to browsers and feed it to MQTT"}}},
        {"Recordings",
         {{"capture", "record the module's reports into capture files"},
          {"replay", "read capture files, optionally into a CSV file"},
          {"stats", "statistics of capture files per gate"},
          {"thresholds suggest", "suggest thresholds from an empty room's recording"},
          {"report", "write the commissioning report (PDF)"}}},
        {"Firmware",
         {{"fw info", "show the running image, the device ID and the partitions"},
          {"flash", "write a firmware image into a partition"},
          {"catalogue list", "list the firmware versions of the online catalogue"},
          {"catalogue fetch", "download and unpack a version from the catalogue"}}},
        {"Production line",
         {{"provision", "provision one module from a recipe"},
          {"results", "list the provisioning runs"}}},
    };
    return groups;
}

void Overview(std::ostream& s, const std::vector<CliCommand>& table, const std::string& group)
{
    if (group.empty()) {
        s << "usage: halvex8k SUB-COMMAND [OPTIONS]   (halvex8k SUB-COMMAND --help: its options)\n";
        size_t width = 0;
        for (const auto& c : table) width = std::max(width, c.syntax.Name().size());
        std::vector<std::string> listed;
        for (const PurposeGroup& g : PurposeGroups()) {
            s << "\n"
              << g.heading << ":\n";
            for (const Purpose& p : g.commands) {
                const std::string name = p.name;
                s << "  " << name << std::string(width + 2 - std::min(width, name.size()), ' ') << p.line << "\n";
                listed.push_back(name);
            }
        }
        // A sub-command added to the table but not yet to a group still shows.
        bool other = false;
        for (const auto& c : table) {
            if (std::find(listed.begin(), listed.end(), c.syntax.Name()) != listed.end()) continue;
            if (!other) s << "\nOther:\n";
            other = true;
            s << "  " << c.syntax.UsageLine() << "\n";
        }
        s << "\n";
    } else {
        s << "usage:";
        bool first = true;
        for (const auto& c : table) {
            if (c.syntax.words.front() != group) continue;
            s << (first ? " " : "       ") << c.syntax.UsageLine() << "\n";
            first = false;
        }
    }
    s << "P is a port name (ttyUSB0, COM3) or a device path (/dev/pts/3). Every sub-command takes --help\n"
         "and --verbose; what --timeout S bounds, and its default, each sub-command's --help says.\n"
         "Exit codes: 0 ok, 1 usage, 2 port missing, busy, denied or lost, 3 no answer, 4 refused by the\n"
         "module or not verified, 5 file, 130 interrupted (Ctrl+C, or a closed output of stream).\n";
}

}  // namespace

const std::vector<CliCommand>& CliCommandTable()
{
    // Built on the first call and never changed after, so references and pointers into it, such as
    // best in RunCli, stay valid.
    static const std::vector<CliCommand> table = [] {
        std::vector<CliCommand> all;
        for (CliCommandSource source : kSources) {
            for (auto& c : source()) all.push_back(std::move(c));
        }
        return all;
    }();
    return table;
}

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto& table = CliCommandTable();
    // Usage shown for lack of arguments is an error and goes to err; the same text asked for with
    // --help is a result and goes to out. Groups below follow the same rule.
    if (args.empty()) {
        Overview(err, table, {});
        return CLI_USAGE;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        Overview(out, table, {});
        return CLI_OK;
    }
    if (IsCliVersionRequest(args)) return PrintCliVersion(out);
    // The sub-command with the most words that the arguments start with.
    const CliCommand* best = nullptr;
    for (const auto& c : table) {
        const auto& w = c.syntax.words;
        // The size test must come first: std::equal reads as many arguments as the command has
        // words. If both "a" and "a b" were commands, "a b c" would match both and the longer one
        // would win.
        if (w.size() <= args.size() && std::equal(w.begin(), w.end(), args.begin()) &&
            (!best || w.size() > best->syntax.words.size()))
            best = &c;
    }
    if (!best) {
        bool group = false;
        for (const auto& c : table) group = group || c.syntax.words.front() == args[0];
        if (group && (args.size() == 1 || args[1] == "--help" || args[1] == "-h")) {
            Overview(args.size() == 1 ? err : out, table, args[0]);
            return args.size() == 1 ? CLI_USAGE : CLI_OK;
        }
        // In a known group the second word is the wrong one, so it is named as well; otherwise
        // only the first is.
        err << "halvex8k: unknown command: " << args[0] << (group && args.size() > 1 ? " " + args[1] : "")
            << " (see halvex8k --help)\n";
        return CLI_USAGE;
    }
    CliArgs parsed;
    // The word count of the command is the index of the first argument left to parse.
    switch (ParseCliArgs(best->syntax, Syntaxes(table), args, best->syntax.words.size(), &parsed, out, err)) {
    case CliParseResult::Help: return CLI_OK;
    case CliParseResult::Error: return CLI_USAGE;
    case CliParseResult::Ok: break;
    }
    return best->run(parsed, out, err);
}

// "x\nhalvex8k: busy\n" gives "busy". Trailing line ends go first, or the last line would be
// empty; empty text gives an empty line.
std::string CliLastErrorLine(const std::string& errText)
{
    std::string t = errText;
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    const size_t nl = t.rfind('\n');
    std::string line = nl == std::string::npos ? t : t.substr(nl + 1);
    const std::string prefix = "halvex8k: ";
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    return line;
}

CliStepResult RunCliStep(const CliArgs& args, std::vector<std::string> words)
{
    words.insert(words.end(), {"--port", args.port, "--baud", std::to_string(args.baud)});
    if (args.verbose) words.push_back("--verbose");
    std::ostringstream out, err;
    CliStepResult r;
    r.code = RunCli(words, out, err);
    r.out = out.str();
    r.err = err.str();
    if (r.code != CLI_OK) r.error = CliLastErrorLine(r.err);
    return r;
}
