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

    StatsCliCommands,

    ReportCliCommands,

    ServeCliCommands,
};

std::vector<CliCommandSyntax> Syntaxes(const std::vector<CliCommand>& table)
{
    std::vector<CliCommandSyntax> syntaxes;
    for (const auto& c : table) syntaxes.push_back(c.syntax);
    return syntaxes;
}

void Overview(std::ostream& s, const std::vector<CliCommand>& table, const std::string& group)
{
    s << "usage:";
    bool first = true;
    for (const auto& c : table) {
        if (!group.empty() && c.syntax.words.front() != group) continue;
        s << (first ? " " : "       ") << c.syntax.UsageLine() << "\n";
        first = false;
    }
    s << "P is a port name (ttyUSB0, COM3) or a device path (/dev/pts/3). Every sub-command takes --help\n"
         "and --verbose; what --timeout S bounds, and its default, each sub-command's --help says.\n"
         "Exit codes: 0 ok, 1 usage, 2 port missing, busy, denied or lost, 3 no answer, 4 refused by the\n"
         "module or not verified, 5 file, 130 interrupted (Ctrl+C, or a closed output of stream).\n";
}

}  // namespace

const std::vector<CliCommand>& CliCommandTable()
{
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
        err << "halvex8k: unknown command: " << args[0] << (group && args.size() > 1 ? " " + args[1] : "")
            << " (see halvex8k --help)\n";
        return CLI_USAGE;
    }
    CliArgs parsed;
    switch (ParseCliArgs(best->syntax, Syntaxes(table), args, best->syntax.words.size(), &parsed, out, err)) {
    case CliParseResult::Help: return CLI_OK;
    case CliParseResult::Error: return CLI_USAGE;
    case CliParseResult::Ok: break;
    }
    return best->run(parsed, out, err);
}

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
