// halvex8k-sim: a simulated module on a pseudo-terminal, until SIGINT or SIGTERM.
#include "pty_server.h"
#include "sim_options_cli.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace {
// The handler only sets this flag, since little else may be done in a signal handler. The main
// loop polls it about every 50 ms.
volatile std::sig_atomic_t g_quit = 0;
extern "C" void OnSignal(int) { g_quit = 1; }
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    hxsim::SimCommandLine cl;
    std::string error;
    if (!hxsim::ParseSimCommandLine(args, &cl, &error)) {
        std::fprintf(stderr, "halvex8k-sim: %s\n%s", error.c_str(), hxsim::SimCommandLineUsage().c_str());
        return 2;
    }
    if (cl.help) {
        std::fputs(hxsim::SimCommandLineUsage().c_str(), stdout);
        return 0;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    hxsim::PtySimulatorServer server(cl.options);
    server.WithSimulator([&](hxsim::ModuleSimulator& sim) { sim.Faults() = cl.faults; });
    if (!server.Start(&error)) {
        std::fprintf(stderr, "halvex8k-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", server.DevicePath().c_str());
    std::fflush(stdout);
    while (!g_quit && server.Running()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool hungUp = !server.Running();
    server.Stop();
    if (hungUp && !g_quit) std::fprintf(stderr, "halvex8k-sim: link dropped\n");
    return 0;
}
