// The shared option parser and dispatcher: what each mistake on the command line is told, and
// --help for every sub-command in the table.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "cli/cli_progress.h"

#include <gtest/gtest.h>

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

// Walks the command table itself, so a newly added sub-command is checked without a change here.
TEST(CliOptions, EverySubCommandHasHelp)
{
    for (const auto& c : CliCommandTable()) {
        std::vector<std::string> args = c.syntax.words;
        args.push_back("--bogus");  // --help wins over other mistakes
        args.push_back("--help");
        SCOPED_TRACE(c.syntax.Name());
        const CliResult r = Cli(args);
        EXPECT_EQ(CLI_OK, r.code) << r.err;
        // Position 0 means that the usage line opens the output, with nothing printed ahead of it.
        EXPECT_EQ(0u, r.out.find("usage: halvex8k " + c.syntax.Name())) << r.out;
        // What --timeout bounds is each sub-command's own, with its default; none where nothing waits.
        if (c.syntax.timeoutHelp.empty()) EXPECT_EQ(std::string::npos, r.out.find("--timeout")) << r.out;
        else EXPECT_NE(std::string::npos, r.out.find(c.syntax.timeoutHelp + " (default ")) << r.out;
        EXPECT_NE(std::string::npos, r.out.find("--verbose")) << r.out;
        // Covers the sub-command's own options only; the shared ones are looked for separately
        // above.
        for (const auto& o : c.syntax.options) EXPECT_NE(std::string::npos, r.out.find(o.name)) << o.name;
    }
    const CliResult all = Cli({"--help"});
    EXPECT_EQ(CLI_OK, all.code);
    for (const auto& c : CliCommandTable()) EXPECT_NE(std::string::npos, all.out.find(c.syntax.UsageLine()));
    // No words at all is a usage error, although --help alone succeeds.
    EXPECT_EQ(CLI_USAGE, Cli({}).code);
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
