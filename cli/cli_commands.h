// The halvex8k command line: a table of sub-commands, each in its own cli/cmd_<name>.{h,cpp}
// and built on the shared options (cli_options.h), module session (cli_session.h) and progress
// (cli_progress.h).
//
// Adding a sub-command: write cmd_<name>.{h,cpp} with a function returning its commands
//     std::vector<CliCommand> StreamCliCommands();
// and put its include and its one line into the slots of cli_commands.cpp, and its source
// into cli/CMakeLists.txt.
#pragma once

#include "cli_options.h"
#include "cli_session.h"

#include <iosfwd>
#include <string>
#include <vector>

// Runs a parsed sub-command; out receives its results, err its one-line errors.
using CliRunFn = int (*)(const CliArgs& args, std::ostream& out, std::ostream& err);

struct CliCommand {
    CliCommandSyntax syntax;
    CliRunFn run = nullptr;
};

// Every sub-command, in the order of the overview.
const std::vector<CliCommand>& CliCommandTable();

// args excludes the program name. Results go to out, errors (one line each) to err.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// A sub-command run as one step of another on the same port (provision, report): args' --port,
// --baud and --verbose are added to words. out gets the step's results; error (optional) its
// last error line without the "halvex8k: " prefix.
struct CliStepResult {
    int code = 0;
    std::string out, err, error;
};
CliStepResult RunCliStep(const CliArgs& args, std::vector<std::string> words);
// The last line of a sub-command's error text, without the "halvex8k: " prefix.
std::string CliLastErrorLine(const std::string& errText);
