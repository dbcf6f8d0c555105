// halvex8k provision: one module through a recipe (provision/), its run stored in the results
// database; halvex8k results: the stored runs.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> ProvisionCliCommands();
