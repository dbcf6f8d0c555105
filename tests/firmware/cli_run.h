// Runs halvex8k's entry function and keeps its exit code and both streams.
#pragma once

#include "cli_commands.h"

#include <sstream>
#include <string>
#include <vector>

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
