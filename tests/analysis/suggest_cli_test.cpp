// stats and thresholds suggest through halvex8k on recordings written here: what they refuse,
// what they count, and Ctrl+C in the middle of a long reading (the real program, a real signal).
#include "tests/support/cli_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#include "params/core/param_file.h"
#include "realtime/core/realtime_record.h"
#include "device/common/base_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <functional>

#ifdef __linux__
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

extern char** environ;

namespace {

using hxtest::Cli;
using hxtest::CliRun;

double Db(int32_t v) { return v > 1 ? 10.0 * std::log10(static_cast<double>(v)) : 0.0; }

// Report i of a room: every gate the same energies, a target in the first `targets` reports.
struct Room {
    int records = 100;
    int targets = 0;
    std::function<int32_t(int)> moving = [](int i) { return 100 + 7 * i; };
    std::function<int32_t(int)> motionless = [](int i) { return 400 - 3 * i; };
};

void WriteRoom(const std::string& path, const Room& room, int repeats = 1)
{
    std::string block;
    for (int i = 0; i < room.records; ++i) {
        RealtimeRecord r;
        r.targetState = i < room.targets ? 1 : 0;
        std::fill(std::begin(r.moving), std::end(r.moving), room.moving(i));
        std::fill(std::begin(r.motionless), std::end(r.motionless), room.motionless(i));
        const auto f = BuildReportFrame(EncodeRealtimeRecord(r));
        block.append(reinterpret_cast<const char*>(f.data()), f.size());
    }
    std::ofstream out(path, std::ios::binary);
    for (int k = 0; k < repeats; ++k) out << block;
}

std::vector<std::string> Suggest(std::vector<std::string> empty, const std::string& out, std::vector<std::string> more = {})
{
    std::vector<std::string> args = {"thresholds", "suggest", "--empty"};
    args.insert(args.end(), empty.begin(), empty.end());
    args.insert(args.end(), {"--out", out});
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

class SuggestCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteRoom(room, Room{});
        Room busy;
        busy.targets = 6;  // 6 % of 100
        WriteRoom(busyRoom, busy);
        busy.targets = 5;  // the limit itself
        WriteRoom(fiveRoom, busy);
        WriteText(text, "no reports here");
        WriteText(badParams, "<?xml version=\"1.0\"?>\n<RadarParam TriggerGate3Threshold=\"loud\"/>\n");
    }
    TempFolder t;
    const std::string room = t / "room.dat", busyRoom = t / "busy.dat", fiveRoom = t / "five.dat",
                      text = t / "text.dat", out = t / "new.xml", badParams = t / "bad.xml";
};

}  // namespace

TEST_F(SuggestCli, RefusesWhatItCannotUseAndWritesNothing)
{
    const struct {
        std::vector<std::string> args;
        int code;
        const char* error;  // in the one line on the error stream; "" for none
    } cases[] = {
        {Suggest({room}, out, {"--quantile", "0"}), 1, "--quantile must be a level above 0 and at most 1"},
        {Suggest({room}, out, {"--quantile", "-0.5"}), 1, "--quantile must be a level above 0"},
        {Suggest({room}, out, {"--quantile", "1.01"}), 1, "--quantile must be a level above 0"},
        {Suggest({room}, out, {"--walk", text}), 5, "the walk-through's files hold no reports"},
        // A file that cannot be read says why.
        {Suggest({room}, out, {"--walk", t / "missing.dat"}), 5, "missing.dat: no such file"},
        {Suggest({room}, out, {"--walk", t.str()}), 5, "not a regular file"},
        {{"stats", t / "missing.dat", "--fps", "7"}, 5, "missing.dat: no such file"},
        // One margin limit for the suggestion and the report's check.
        {Suggest({room}, out, {"--margin", "40.5"}), 1, "--margin must be a number of dB from 0 to 40"},
        {{"report", "--empty", room, "--params", badParams, "--margin", "40.5", "--out", t / "r.pdf"}, 1, "--margin must be a number of dB from 0 to 40"},
        {Suggest({room}, out, {"--margin", "40"}), 0, ""},
        // A base whose value does not convert is not quietly replaced by the default.
        {Suggest({room}, out, {"--params", badParams}), 5, "TriggerGate3Threshold holds a value that is not valid"},
        {{"stats", room, "--params", badParams}, 5, "TriggerGate3Threshold holds a value that is not valid"},
        {{"report", "--empty", room, "--params", badParams, "--out", t / "r.pdf"}, 5, "TriggerGate3Threshold holds a value that is not valid"},
        {Suggest({busyRoom}, out), 5,
         "the empty room's recording has a target in 6.0 % of its reports (6 of 100; more than 5 %): not an empty room"},
        {Suggest({room, busyRoom}, out), 0, ""},  // 6 of 200: 3 %
        {Suggest({fiveRoom}, out), 0, ""},
        {Suggest({busyRoom}, out, {"--force"}), 0, "warning: the empty room's recording has a target in 6.0 %"},
        {Suggest({room}, out, {"--quantile", "1"}), 0, ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(out);
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[3] << ": " << r.err;
        if (*c.error) {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        }
        if (r.code != 0) {
            EXPECT_EQ(hxtest::Lines(r.err), 1) << r.err;  // one line, nothing else
            EXPECT_FALSE(std::filesystem::exists(out)) << c.args[3];
        } else {
            EXPECT_TRUE(std::filesystem::exists(out)) << c.args[3];
        }
    }
}

TEST_F(SuggestCli, FalseTriggersAreTheMovingEnergyOverTheNewTriggerThresholds)
{
    // At the median with no margin, about half of each kind is over; the two kinds differ.
    Room r;
    r.records = 101;
    r.moving = [](int i) { return 1000 + (i * 37) % 500; };
    r.motionless = [](int i) { return 2000 + (i % 3 ? 10 * i : 3000); };
    WriteRoom(room, r);
    CliRun run = Cli(Suggest({room}, out, {"--quantile", "0.5", "--margin", "0", "--json"}));
    ASSERT_EQ(run.code, 0) << run.err;
    RadarOperatorConfig written;
    ASSERT_EQ(LoadParamFile(Utf8ToWide(out).c_str(), written), ParamFileResult::Ok);
    uint64_t overTrigger = 0, overMotionless = 0;
    for (int i = 0; i < r.records; ++i) {
        overTrigger += Db(r.moving(i)) > written.TriggerGateThreshold[2];
        overMotionless += Db(r.motionless(i)) > written.MotionlessHoldGateThreshold[2];
    }
    ASSERT_NE(overTrigger, overMotionless);
    EXPECT_NE(run.out.find("{\"gate\":2,"), std::string::npos) << run.out;
    const std::string gate2 = run.out.substr(run.out.find("{\"gate\":2,"));
    EXPECT_NE(gate2.find("\"empty_triggers\":" + std::to_string(overTrigger) + ","), std::string::npos) << gate2;
    EXPECT_NE(gate2.find("\"empty_motionless\":" + std::to_string(overMotionless) + "}"), std::string::npos) << gate2;
    EXPECT_NE(run.out.find("\"empty_target_share\":0,\"empty_target_share_limit\":0.05"), std::string::npos) << run.out;

    // The table's false triggers column: the moving count alone.
    std::filesystem::remove(out);
    run = Cli(Suggest({room}, out, {"--quantile", "0.5", "--margin", "0"}));
    ASSERT_EQ(run.code, 0) << run.err;
    char row[64];
    std::snprintf(row, sizeof row, "  %14llu  %16llu\n", static_cast<unsigned long long>(overTrigger),
                  static_cast<unsigned long long>(overMotionless));
    const size_t at = run.out.find("\n   2  ");
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_NE(run.out.substr(at, run.out.find('\n', at + 1) - at + 1).find(row), std::string::npos) << run.out;
}

TEST_F(SuggestCli, AMarginOfZeroLeavesNoFalseTriggersInTheRecordingItCameFrom)
{
    // The loudest report: moving energy 793 (28.993 dB), motionless 400 (26.021 dB); to the
    // nearest hundredth both would lie under them.
    const CliRun r = Cli(Suggest({room}, out, {"--margin", "0", "--json"}));
    ASSERT_EQ(r.code, 0) << r.err;
    RadarOperatorConfig written;
    ASSERT_EQ(LoadParamFile(Utf8ToWide(out).c_str(), written), ParamFileResult::Ok);
    for (int g = 0; g < 16; ++g) {
        EXPECT_DOUBLE_EQ(written.TriggerGateThreshold[g], 29.00) << g;
        EXPECT_DOUBLE_EQ(written.MotionlessHoldGateThreshold[g], 26.03) << g;
    }
    const auto count = [&](const std::string& what) {
        int n = 0;
        for (size_t at = r.out.find(what); at != std::string::npos; at = r.out.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\"empty_triggers\":0,"), 16) << r.out;
    EXPECT_EQ(count("\"empty_motionless\":0}"), 16) << r.out;
    EXPECT_NE(r.out.find("{\"gate\":15,\"moving_basis\":28.99,\"motionless_basis\":26.02,"), std::string::npos) << r.out;
}

TEST_F(SuggestCli, StatsLabelTheMeanAsTheMeanOfDb)
{
    const CliRun r = Cli({"stats", room});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("max  mean of dB"), std::string::npos) << r.out;
}

#ifdef __linux__
namespace {

// The position of pid's open file `path`, -1 while it has none open.
long long PositionIn(pid_t pid, const std::string& path)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
        std::error_code lec;
        if (std::filesystem::read_symlink(e.path(), lec) != std::filesystem::path(path)) continue;
        std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + e.path().filename().string());
        std::string key;
        long long pos = -1;
        while (info >> key)
            if (key == "pos:" && info >> pos) return pos;
    }
    return -1;
}

}  // namespace

TEST_F(SuggestCli, CtrlCStopsAtOnceWritesNothingAndExits130)
{
    // A capture of 100 000 reports read 4000 times over: minutes of reading unless stopped, far
    // beyond the bound on the wait after Ctrl+C.
    Room big;
    big.records = 20000;
    const std::string capture = t / "big.dat";
    WriteRoom(capture, big, 5);
    std::vector<std::string> many(4000, capture);
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"stats", [&] {
             std::vector<std::string> a = {"stats", "--json"};
             a.insert(a.end(), many.begin(), many.end());
             return a;
         }()},
        {"suggest, the empty room", Suggest(many, out)},
        {"suggest, the walk", [&] {
             std::vector<std::string> a = Suggest({room}, out, {"--walk"});
             a.insert(a.end(), many.begin(), many.end());
             return a;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string stdoutPath = t / "stdout.txt", stderrPath = t / "stderr.txt";
        std::vector<std::string> argv = {HX_CLI_BINARY};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::vector<char*> cargv;
        cargv.reserve(argv.size() + 1);
        for (auto& a : argv) cargv.push_back(a.data());
        cargv.push_back(nullptr);
        // The program's leak report would change its exit code.
        std::vector<std::string> env = {"ASAN_OPTIONS=detect_leaks=0"};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.push_back(*e);
        std::vector<char*> cenv;
        cenv.reserve(env.size() + 1);
        for (auto& e : env) cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&files, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, HX_CLI_BINARY, &files, nullptr, cargv.data(), cenv.data()), 0);
        posix_spawn_file_actions_destroy(&files);

        // Started: the capture open and read into.
        const bool reading = hxtest::WaitUntil([&] { return PositionIn(pid, capture) > 0; }, std::chrono::seconds(60));
        int status = 0;
        bool ended = false;
        if (reading) {
            ASSERT_EQ(::kill(pid, SIGINT), 0);
            ended = hxtest::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(30));
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(reading) << ReadText(stderrPath);
        ASSERT_TRUE(ended) << "still reading 30 s after Ctrl+C";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130) << ReadText(stderrPath);
        EXPECT_EQ(ReadText(stderrPath), "halvex8k: interrupted\n");
        EXPECT_EQ(ReadText(stdoutPath), "");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}
#endif
