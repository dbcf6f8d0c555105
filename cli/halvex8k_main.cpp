#include "cli_commands.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    // Before anything talks to the module, so Ctrl+C always reaches the closing sequence.
    InstallCliInterruptHandlers();
#if defined(SIGPIPE)
    // A reader that goes away (| head) fails the write instead of ending the process before
    // the closing sequence; stream ends on it as on Ctrl+C.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    return RunCli(args, std::cout, std::cerr);
}
