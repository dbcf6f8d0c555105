// halvex8k provision: one module through a recipe (provision/), its run stored in the results
// database; with --watch, every module that appears on the bus. halvex8k results
// (cmd_results.cpp): the stored runs.
#pragma once

#include "cli_commands.h"

#include <iosfwd>
#include <string>

class CResultsStore;

std::vector<CliCommand> ProvisionCliCommands();
std::vector<CliCommand> ResultsCliCommands();

// --db (else the default file) opened for provisioning, or for reading only; where: the
// database as messages name it. False with the line printed.
bool OpenResultsStore(const CliArgs& args, CResultsStore* store, bool forReading, std::string* where, std::ostream& err);
