// The window as a technician leaves it: the program started with --simulator --connect in a
// home of its own, measured once its connect read has ended, for HX_BENCH_IDLE_SECONDS
// (default 20) of doing nothing. Reports the interface (main) thread's and the whole
// process's share of a core, each the minimum and median of the runs; the process includes
// the simulator's and the device's threads. The display is QT_QPA_PLATFORM's (offscreen
// unless set; under X: xvfb-run with QT_QPA_PLATFORM=xcb).
#include <benchmark/benchmark.h>

#include "bench/support/bench_cpu.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// utime + stime of a /proc stat file, in seconds (-1 when it cannot be read).
// True once a log file in home says the connect read succeeded (bounded by the caller).
bool Connected(const fs::path& home)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home / "Log", ec)) {
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
            if (line.find("ReadSetting_RadarOperatorConfig, result: Success") != std::string::npos) return true;
    }
    return false;
}

void StopChild(pid_t pid)
{
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {  // the closing sequence, at most 10 s
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_IdleConnectedWindow(benchmark::State& state)
{
    const char* env = std::getenv("HX_BENCH_IDLE_SECONDS");
    const double seconds = env ? std::strtod(env, nullptr) : 20.0;
    std::vector<double> ui, process;
    for ([[maybe_unused]] auto _ : state) {
        const fs::path home = fs::temp_directory_path() / ("hx_idle_bench_" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        const pid_t pid = fork();
        if (pid == 0) {
            if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(HX_TOOL_PROGRAM, HX_TOOL_PROGRAM, "--simulator", "--connect", "--home", home.c_str(), nullptr);
            _exit(127);
        }
        bool ready = false;
        for (int i = 0; i < 300 && !ready; ++i) {  // at most 30 s to start and connect
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ready = Connected(home);
        }
        if (!ready) {
            StopChild(pid);
            fs::remove_all(home);
            state.SkipWithError("the window did not connect to its simulator within 30 s");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));  // what follows the read settles
        const std::string threadStat = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
        const std::string processStat = "/proc/" + std::to_string(pid) + "/stat";
        const double ui0 = hxbench::CpuSecondsOf(threadStat), process0 = hxbench::CpuSecondsOf(processStat);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double ui1 = hxbench::CpuSecondsOf(threadStat), process1 = hxbench::CpuSecondsOf(processStat);
        StopChild(pid);
        fs::remove_all(home);
        if (ui0 < 0 || ui1 < 0) {
            state.SkipWithError("the window's CPU times could not be read");
            return;
        }
        ui.push_back(100.0 * (ui1 - ui0) / seconds);
        process.push_back(100.0 * (process1 - process0) / seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["ui_thread_pct_min"] = *std::min_element(ui.begin(), ui.end());
    state.counters["ui_thread_pct_median"] = Median(ui);
    state.counters["process_pct_min"] = *std::min_element(process.begin(), process.end());
    state.counters["process_pct_median"] = Median(process);
}
BENCHMARK(BM_IdleConnectedWindow)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
