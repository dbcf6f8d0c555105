// halvex8k report on a terminal: between the empty room and the walk-through it asks, and the
// walk-through is recorded once Enter is pressed. The tool runs on a pseudo-terminal here.
#include "tests/support/temp_folder.h"

#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace {

// Reads what the terminal shows until it holds needle or the bound passes.
bool ReadUntil(int fd, std::string* seen, const std::string& needle, std::chrono::seconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (seen->find(needle) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return seen->find(needle) != std::string::npos;
        seen->append(buf, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

TEST(ReportPrompt, TheWalkThroughStartsWhenTheTechnicianPressesEnter)
{
    hxsim::SimOptions options;
    hxsim::PtySimulatorServer module(options);
    std::string error;
    ASSERT_TRUE(module.Start(&error)) << error;
    TempFolder out;
    // Made before the fork: the child only execs.
    const std::string port = module.DevicePath(), folder = out.str();
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(HX_CLI_BINARY, HX_CLI_BINARY, "report", "--port", port.c_str(), "--empty-seconds", "1", "--walk-seconds",
                "1", "--out", folder.c_str(), "--language", "en", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    if (!ReadUntil(master, &seen, "press Enter", std::chrono::seconds(30))) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        FAIL() << "no prompt: " << seen;
    }
    // Nothing of the walk is recorded before Enter.
    bool walkEarly = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out.Path()))
        walkEarly |= e.path().parent_path().filename() == "walk";
    EXPECT_FALSE(walkEarly);
    ASSERT_EQ(::write(master, "\n", 1), 1);
    if (!ReadUntil(master, &seen, "Record:", std::chrono::seconds(30))) ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    int walkFiles = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out.Path()))
        walkFiles += e.is_regular_file() && e.path().parent_path().filename() == "walk";
    EXPECT_EQ(walkFiles, 1);
}
