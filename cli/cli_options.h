// Declarative options of one halvex8k sub-command, and their parser.
//
// A sub-command describes itself with a CliCommandSyntax (its words, a summary, its options and
// positional arguments); the dispatcher (cli_commands.cpp) parses the words after the
// sub-command's own with ParseCliArgs. Every sub-command gets, without declaring them:
//   --help        prints the usage and the options to out, exit 0;
//   --verbose     the library's log lines go to stderr (see CliSession);
//   --timeout S   what it bounds and its default are the sub-command's own (timeoutHelp,
//                 defaultTimeoutSeconds; CliArgs::timeoutSeconds); none without timeoutHelp;
// and, with talksToModule, --port P (required) and --baud B (default 115200).
//
// Errors (exit 1) name what is wrong: an unknown option, an option that belongs to another
// sub-command, a stray word, a missing or invalid value, a missing required option.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

struct CliOption {
    std::string name;  // "--out"
    std::string valueName;  // "FILE"; empty for a flag
    std::string help;  // one line
    bool required = false;
    // Takes several values: the words after it up to the next option ("--walk A.dat B.dat"), and
    // may be repeated; CliArgs::Values gives them in order.
    bool many = false;
    std::string filePattern = {};  // shell completion offers these files ("*.dat"); empty: by valueName
};

struct CliPositional {
    std::string name;  // "FILE"
    std::string help;
    bool required = true;
    bool repeats = false;  // the last positional may take any number of words ("FILE...")
    std::string filePattern = {};  // shell completion offers these files ("*.bin"); empty: none offered
};

constexpr double CLI_DEFAULT_TIMEOUT_S = 30.0;
constexpr double CLI_MAX_TIMEOUT_S = 86400.0;

struct CliCommandSyntax {
    std::vector<std::string> words;  // {"params", "read"}
    std::string summary;  // one line for the overview and --help
    bool talksToModule = false;  // adds --port P and --baud B
    // What --timeout S bounds ("give up when the whole operation takes longer"), shown in the
    // help with its default; empty: the sub-command has no --timeout.
    std::string timeoutHelp = "give up when the whole operation takes longer";
    double defaultTimeoutSeconds = CLI_DEFAULT_TIMEOUT_S;
    std::vector<CliOption> options;
    std::vector<CliPositional> positionals;

    std::string Name() const;  // "params read"
    std::string UsageLine() const;  // "halvex8k params read --port P [--baud B] [--out FILE]"
    std::string Help() const;  // usage, summary and one line per option
    // Every option the sub-command accepts, the shared ones included, in the order of its help.
    std::vector<CliOption> AllOptions() const;
};

constexpr uint32_t CLI_DEFAULT_BAUD = 115200;
// Longest --seconds of a stream or a recording (31 days): larger values are usage errors.
constexpr double kCliMaxRunSeconds = 31.0 * 86400.0;
// stream and capture: a module that sends no report this long has stopped (--timeout's default).
constexpr double kCliReportSilenceS = 5.0;

struct CliArgs {
    std::vector<std::string> words;  // the sub-command's words
    std::map<std::string, std::string> values;  // given options (flags map to "")
    std::vector<std::string> positionals;
    std::string port;  // --port (talksToModule)
    uint32_t baud = CLI_DEFAULT_BAUD;
    double timeoutSeconds = CLI_DEFAULT_TIMEOUT_S;
    bool verbose = false;

    bool Has(const std::string& option) const { return values.count(option) != 0; }
    std::string Value(const std::string& option, const std::string& fallback = {}) const;
    // Every value of a many-valued option, in order (empty when absent).
    std::vector<std::string> Values(const std::string& option) const;
};

enum class CliParseResult {
    Ok,  // run the sub-command
    Help,  // --help was given and printed: exit 0
    Error,  // one line printed to err: exit 1
};

// Parses args[from..] against syntax. others (may be empty) are the other sub-commands, so an
// option of theirs is named as such.
CliParseResult ParseCliArgs(const CliCommandSyntax& syntax, const std::vector<CliCommandSyntax>& others,
                            const std::vector<std::string>& args, size_t from, CliArgs* out, std::ostream& stdOut,
                            std::ostream& err);

// Value parsers for sub-commands' own options: decimal digits only (no sign, no spaces), and a
// finite decimal number.
bool ParseCliUnsigned(const std::string& text, uint32_t* value);
bool ParseCliNumber(const std::string& text, double* value);
// "2.5", "30": seconds as the help and the messages print them.
std::string CliSecondsText(double seconds);
