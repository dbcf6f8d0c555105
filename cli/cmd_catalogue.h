// halvex8k catalogue list|fetch: the firmware page's online catalogue (the configured
// CatalogueUrl of appConfig.xml, or --url), on the page's catalogue client.
#pragma once

#include "cli_commands.h"

std::vector<CliCommand> CatalogueCliCommands();
