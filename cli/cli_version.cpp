/*
 * Accepts the version request only as the sole argument, and prints a one-line answer.
 */
#include "cli_version.h"

#include "cli_session.h"

bool IsCliVersionRequest(const std::vector<std::string>& args) { return args.size() == 1 && (args[0] == "--version" || args[0] == "-V"); }

int PrintCliVersion(std::ostream& out)
{
    out << "halvex8k " << HX_PROJECT_VERSION << "\n";
    return CLI_OK;
}
