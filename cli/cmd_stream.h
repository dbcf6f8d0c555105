// halvex8k stream: the realtime page's stream on the command line. Puts the module into its
// ABD report stream, prints one line (or one JSON object) per record, optionally writes the
// raw bytes to a capture file, and on --seconds or Ctrl+C returns the module to data transfer
// mode, prints the counters and ends with the window's closing sequence.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> StreamCliCommands();
