#include "cli_commands.h"

#include <iostream>

int main(int argc, char** argv)
{
    // Before anything talks to the module, so Ctrl+C always reaches the closing sequence.
    InstallCliInterruptHandlers();
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCli(args, std::cout, std::cerr);
}
