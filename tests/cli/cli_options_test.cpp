// The shared option parser and dispatcher: what each mistake on the command line is told, and
// --help for every sub-command in the table.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "cli/cli_progress.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

namespace {

using hxtest::Cli;
using CliResult = hxtest::CliRun;

// The lines go through the whole tool, so mistakes in the command name and in its options are held
// to the same form: usage exit code, one line on the error stream, nothing on the output.
TEST(CliOptions, MistakesAreNamedWithExitOne)
{
    struct Case {
        std::vector<std::string> args;
        // Only a part of the message, searched for anywhere in it. The first case stops before the
        // closing bracket, so what follows the first owner's name is left open.
        const char* text;
    };
    const Case cases[] = {
        {{"params", "read", "--port", "p", "--in", "x.xml"}, "--in is not an option of params read (it belongs to params write"},
        {{"params", "read", "--port", "p", "--frob"}, "unknown option --frob"},
        {{"params", "read", "--port", "p", "-x"}, "unknown option -x"},
        {{"params", "read", "--port", "p", "stray"}, "unexpected argument 'stray'"},
        {{"params", "read", "--port"}, "missing value for --port"},
        {{"params", "read"}, "--port is required"},
        {{"params", "read", "--port", "p", "--baud", "fast"}, "invalid baud rate: fast"},
        {{"params", "read", "--port", "p", "--timeout", "0"}, "invalid time-out"},
        {{"params", "read", "--port", "p", "--timeout", "nan"}, "invalid time-out"},
        {{"params", "read", "--port", "p", "--port", "q"}, "--port given twice"},
        {{"params", "write", "--port", "p"}, "--in is required"},
        {{"ports", "extra"}, "unexpected argument 'extra'"},
        {{"params", "frob"}, "unknown command: params frob"},
        {{"frobnicate"}, "unknown command: frobnicate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CliResult r = Cli(c.args);
        EXPECT_EQ(CLI_USAGE, r.code);
        EXPECT_NE(std::string::npos, r.err.find(c.text)) << r.err;
        EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(CliOptions, EverySubCommandHasHelp)
{
    for (const auto& c : CliCommandTable()) {
        std::vector<std::string> args = c.syntax.words;
        args.push_back("--bogus");  // --help wins over other mistakes
        args.push_back("--help");
        SCOPED_TRACE(c.syntax.Name());
        const CliResult r = Cli(args);
        EXPECT_EQ(CLI_OK, r.code) << r.err;
        EXPECT_EQ(0u, r.out.find("usage: halvex8k " + c.syntax.Name())) << r.out;
        // What --timeout bounds is each sub-command's own, with its default; none where nothing waits.
        if (c.syntax.timeoutHelp.empty()) EXPECT_EQ(std::string::npos, r.out.find("--timeout")) << r.out;
        else EXPECT_NE(std::string::npos, r.out.find(c.syntax.timeoutHelp + " (default ")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("--verbose")) << r.out;
        for (const auto& o : c.syntax.options) EXPECT_NE(std::string::npos, r.out.find(o.name)) << o.name;
    }
    EXPECT_EQ(CLI_USAGE, Cli({}).code);
}

// Each sub-command's help opens alike: its usage, then its summary as one sentence.
TEST(CliOptions, EveryHelpStartsWithItsUsageAndASentence)
{
    for (const auto& c : CliCommandTable()) {
        SCOPED_TRACE(c.syntax.Name());
        std::vector<std::string> args = c.syntax.words;
        args.push_back("--help");
        std::istringstream help(Cli(args).out);
        std::string usage, sentence;
        std::getline(help, usage);
        std::getline(help, sentence);
        EXPECT_EQ(0u, usage.find("usage: halvex8k " + c.syntax.Name() + " ")) << usage;
        ASSERT_FALSE(sentence.empty());
        EXPECT_TRUE(std::isupper(static_cast<unsigned char>(sentence[0]))) << sentence;
        EXPECT_EQ('.', sentence.back()) << sentence;
    }
}

// The overview: every sub-command once, on a line of its own under one of the four groups, with
// one line of purpose.
TEST(CliOptions, TheOverviewGroupsEverySubCommandWithItsPurpose)
{
    const CliResult all = Cli({"--help"});
    ASSERT_EQ(CLI_OK, all.code);
    std::map<std::string, int> seen;
    std::set<std::string> groups;
    std::string group;
    std::istringstream lines(all.out);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == ':' && line[0] != ' ') {
            group = line;
            groups.insert(line);
            continue;
        }
        if (line.rfind("  ", 0) != 0 || group.empty()) continue;
        for (const auto& c : CliCommandTable()) {
            const std::string head = "  " + c.syntax.Name() + "  ";
            if (line.rfind(head, 0) != 0) continue;
            ++seen[c.syntax.Name()];
            EXPECT_GT(line.find_first_not_of(' ', head.size()), head.size() - 1) << line;
            EXPECT_LE(line.size(), 100u) << line;
        }
    }
    EXPECT_EQ(groups, (std::set<std::string>{"The module:", "Recordings:", "Firmware:", "Production line:"}));
    for (const auto& c : CliCommandTable()) EXPECT_EQ(seen[c.syntax.Name()], 1) << c.syntax.Name();
}

// The README's table of what --timeout bounds, and its defaults, is what every --help says: a
// default changed in the code (flash's 900 s made 90 s) shows here.
TEST(CliOptions, EveryTimeoutDefaultIsTheReadmes)
{
    std::ifstream readme(HX_README_FILE);
    ASSERT_TRUE(readme) << HX_README_FILE;
    std::map<std::string, std::string> defaults;  // sub-command -> "30" or "" (no --timeout)
    bool inTable = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("| Sub-command | `--timeout S` | Default |", 0) == 0) {
            inTable = true;
            continue;
        }
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        if (line.rfind('|', 0) != 0) break;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');) {
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
        }
        ASSERT_EQ(cells.size(), 3u) << line;
        std::string value = cells[2];
        if (!value.empty()) {
            ASSERT_EQ(value.substr(value.size() - 2), " s") << line;
            value.resize(value.size() - 2);
        }
        // "params read, write, diff; thresholds generate": after a two-word name the next items
        // are its group's second words; after a one-word name, whole names.
        std::stringstream groups(cells[0]);
        for (std::string names; std::getline(groups, names, ';');) {
            std::stringstream items(names);
            std::string first;
            for (std::string item; std::getline(items, item, ',');) {
                item.erase(0, item.find_first_not_of(' '));
                item.erase(item.find_last_not_of(' ') + 1);
                if (first.empty()) first = item;
                const size_t space = first.find(' ');
                const std::string name =
                    item == first || space == std::string::npos ? item : first.substr(0, space + 1) + item;
                EXPECT_EQ(defaults.count(name), 0u) << name << " twice in the README's table";
                defaults[name] = value;
            }
        }
    }
    for (const auto& c : CliCommandTable()) {
        SCOPED_TRACE(c.syntax.Name());
        ASSERT_EQ(defaults.count(c.syntax.Name()), 1u) << "missing from the README's table";
        const std::string& want = defaults[c.syntax.Name()];
        std::vector<std::string> args = c.syntax.words;
        args.push_back("--help");
        const std::string help = Cli(args).out;
        if (want.empty()) {
            EXPECT_EQ(help.find("--timeout"), std::string::npos) << help;
            continue;
        }
        EXPECT_NE(help.find("(default " + want + " s)"), std::string::npos) << help;
        EXPECT_EQ(CliSecondsText(c.syntax.defaultTimeoutSeconds), want);
    }
    EXPECT_EQ(defaults.size(), CliCommandTable().size()) << "a name in the README's table that is no sub-command";
}

TEST(CliOptions, ValuesFlagsAndDefaults)
{
    // A syntax built by hand keeps this test independent of the real table. An empty second field
    // makes an option a flag, as --json shows below when it refuses a value; "FILE" marks one that
    // takes a value.
    CliCommandSyntax syntax;
    syntax.words = {"t"};
    syntax.talksToModule = true;
    syntax.options = {{"--json", "", "j"}, {"--in", "FILE", "f"}};
    syntax.positionals = {{"NAME", "n", false}};
    CliArgs a;
    std::ostringstream out, err;
    // The 1 skips the sub-command word "t". The line mixes both spellings, --port=/dev/x and
    // --timeout 2.5, and gives "-" as a value, which must not be taken for an option.
    ASSERT_EQ(CliParseResult::Ok,
              ParseCliArgs(syntax, {}, {"t", "--port=/dev/x", "--json", "--in", "-", "n1", "--timeout", "2.5"}, 1, &a, out, err))
        << err.str();
    EXPECT_EQ("/dev/x", a.port);
    // Neither --baud nor --verbose was given, so these fields must hold their defaults.
    EXPECT_EQ(CLI_DEFAULT_BAUD, a.baud);
    EXPECT_TRUE(a.Has("--json"));
    EXPECT_EQ("-", a.Value("--in"));
    EXPECT_EQ(std::vector<std::string>{"n1"}, a.positionals);
    EXPECT_DOUBLE_EQ(2.5, a.timeoutSeconds);
    EXPECT_FALSE(a.verbose);
    EXPECT_EQ(CliParseResult::Error, ParseCliArgs(syntax, {}, {"t", "--port", "p", "--json=1"}, 1, &a, out, err));
    EXPECT_NE(std::string::npos, err.str().find("--json takes no value"));
}

TEST(CliProgress, OnlyOnATerminalAndOnlyAfterASecond)
{
    std::ostringstream tty, pipe;
    {
        // The inner scope destroys both objects before the last checks, which look at what remains
        // on the streams afterwards. The third argument says whether the stream is a terminal.
        CliProgress quiet("Reading", pipe, false);
        CliProgress shown("Reading", tty, true);
        shown.Update(1, 4);  // within the first second: nothing
        EXPECT_TRUE(tty.str().empty());
        // 100 ms more than the one second that must pass before anything is shown.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
        while (std::chrono::steady_clock::now() < until) {
            quiet.Update(2, 4);
            shown.Update(2, 4);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // On a stalled machine the loop's last update could fall within the first second. This one
        // comes after the full 1100 ms, so 2 of 4 is reported late enough to be shown.
        shown.Update(2, 4);
    }
    EXPECT_TRUE(pipe.str().empty());
    EXPECT_NE(std::string::npos, tty.str().find("Reading  50%")) << tty.str();
    // The erasing sequence is four characters long: carriage return, escape, '[' and 'K'.
    EXPECT_EQ("\r\x1b[K", tty.str().substr(tty.str().size() - 4));  // cleared at the end
}

}  // namespace
