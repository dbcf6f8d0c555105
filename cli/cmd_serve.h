// halvex8k serve: the live view of one or more modules in a browser (HTTP and a WebSocket on
// one port) and, with --mqtt, a feed into an MQTT broker. Each module has its own reader on the
// stream core of `stream`; a module whose link drops is shown as lost and reopened when its
// port comes back, without stopping the others. Runs until Ctrl+C (exit 130), with the
// closing sequence for every module.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> ServeCliCommands();
