// halvex8k --version: the program's name and the project version, on stdout.
#pragma once

#include <ostream>
#include <string>
#include <vector>

bool IsCliVersionRequest(const std::vector<std::string>& args);
// Prints "halvex8k <version>"; returns the success exit code.
int PrintCliVersion(std::ostream& out);
