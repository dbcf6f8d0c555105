// Command line options of halvex8k-sim, parsed into the simulator's options and faults.
#pragma once

#include "module_simulator.h"

#include <string>
#include <vector>

namespace hxsim {

// The tool reads the stream at the module's nominal rate of 7 frames a second (its one-minute
// history and storage estimates count frames), so the served module defaults to that rate;
// SimOptions keeps its faster default for the in-process tests.
inline constexpr int kNominalFrameRateHz = 7;

inline SimOptions CommandLineDefaults()
{
    SimOptions o;
    o.frameRateHz = kNominalFrameRateHz;
    return o;
}

struct SimCommandLine {
    SimOptions options = CommandLineDefaults();
    SimFaults faults;
    bool help = false;
};

// False with a one-line reason on a bad option or value.
bool ParseSimCommandLine(const std::vector<std::string>& args, SimCommandLine* out, std::string* error);
std::string SimCommandLineUsage();

}  // namespace hxsim
