// halvex8k provision --watch: provisioning on plug. Watches for ports whose path matches a glob
// (udev's tty events, and a look every 250 ms where udev sends none), starts one provision
// run per module that appears (a child process each, in parallel, each with its port's lock),
// passes each run's result line on, and keeps going until Ctrl+C, which asks every run in
// flight to end with its closing sequence and waits for them. A module is provisioned once per
// plugging: its port must disappear before it is run again.
#pragma once

#include "cli_options.h"

#include <iosfwd>
#include <string>
#include <vector>

// childArgs: the provision options each run gets (without --port). Exit 130 after Ctrl+C.
int RunProvisionWatch(const std::string& match, const std::vector<std::string>& childArgs, std::ostream& out,
                      std::ostream& err);
