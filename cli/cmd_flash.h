// halvex8k flash --port P --partition N FILE.bin: the firmware page's download on the same
// core, then what the module runs once it has booted the image.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> FlashCliCommands();
