// Runs halvex8k in-process for the command-line tests of every area.
#pragma once

#include "cli/cli_commands.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace hxtest {

struct CliRun {
    int code;
    std::string out, err;
};

inline CliRun Cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int code = RunCli(args, out, err);
    return {code, out.str(), err.str()};
}

inline int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace hxtest
