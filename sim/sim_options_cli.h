// Command line options of halvex8k-sim, parsed into the simulator's options and faults.
#pragma once

#include "module_simulator.h"

#include <string>
#include <vector>

namespace hxsim {

struct SimCommandLine {
    SimOptions options;
    SimFaults faults;
    bool help = false;
};

// False with a one-line reason on a bad option or value.
bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine* out, std::string* error);
std::string SimCommandLineUsage();

}  // namespace hxsim
