// What stream, capture, thresholds generate, saturation start and the closing sequence end
// with when the module or its line misbehaves: each outcome has its exit code and one line,
// and nothing a module did not do is reported as done.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pty_fault_proxy.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#include "capture/core/capture_reader.h"
#include "device/radar_catalogue.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <thread>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using hxtest::Cli;
using hxtest::CliRun;
using hxtest::Lines;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A mode write as the tool frames it: FD FC FB FA, length 8, 0x0012, id 0, the mode, tailer.
std::vector<uint8_t> ModeWrite(uint32_t mode)
{
    // The four-byte mode value starts at offset 10, after the header (4), length (2), command (2)
    // and id (2); the rewrites below patch that index. The pattern stops after the value, 14 bytes
    // in all, and carries only the low byte of the mode, so modes must stay below 256.
    return {0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00, 0x12, 0x00, 0x00, 0x00, static_cast<uint8_t>(mode), 0, 0, 0};
}

// Gives the offset of the first match, or npos. It looks within one chunk, so a frame split over
// two chunks is not found and passes through the rewrites unchanged.
size_t Find(const std::vector<uint8_t>& chunk, const std::vector<uint8_t>& what)
{
    const auto it = std::search(chunk.begin(), chunk.end(), what.begin(), what.end());
    return it == chunk.end() ? std::string::npos : static_cast<size_t>(it - chunk.begin());
}

// Looks through the simulator's list of received commands, so it tells what reached the module and
// not merely what the tool sent. Tests poll it to act at a chosen moment of a run.
bool HasCommand(hxsim::PtySimulatorServer& server, uint16_t code)
{
    bool seen = false;
    server.WithSimulator([&](hxsim::ModuleSimulator& m) {
        for (const auto& c : m.ReceivedCommands()) seen = seen || c.code == code;
    });
    return seen;
}

// Counts with the capture reader, independently of the tool's own figures, so the two can be
// compared. A file that cannot be read fails the test but does not stop the sum.
uint64_t RecordsIn(const std::vector<std::string>& files)
{
    uint64_t n = 0;
    for (const auto& f : files) {
        const CaptureReadResult r = ReadCaptureFile(f, [](const RealtimeRecord&) { return true; });
        EXPECT_TRUE(r.opened && !r.readError) << f;
        n += r.counters.recordsDecoded;
    }
    return n;
}

std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> files;
    // directory_iterator throws on a missing folder; the check turns that into an empty list,
    // which the callers' size checks then report.
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path().string());
    // Directory order is unspecified, so sorting makes the list repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

using hxtest::FileSizeLimit;

class CliOutcomes : public ::testing::Test {
protected:
    void Serve(const std::function<void(hxsim::ModuleSimulator&)>& setup = {}, const hxsim::SimOptions& o = {})
    {
        if (server) server->Stop();
        server = std::make_unique<hxsim::PtySimulatorServer>(o);
        if (setup) server->WithSimulator(setup);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
    }
    void SetUp() override
    {
        SetCliInterrupted(false);
        Serve();
    }
    void TearDown() override
    {
        SetCliInterrupted(false);
        if (proxy) proxy->Stop();
        if (server) server->Stop();
    }
    // The tool talks through a proxy line to the module (its faults and rewrites set after).
    std::string ProxyPort()
    {
        proxy = std::make_unique<hxtest::PtyFaultProxy>(server->DevicePath());
        std::string error;
        EXPECT_TRUE(proxy->Start(&error)) << error;
        return proxy->DevicePath();
    }
    std::string Port() const { return server->DevicePath(); }
    void ExpectReleased()
    {
        server->WithSimulator([](hxsim::ModuleSimulator& m) {
            EXPECT_FALSE(m.InCommandMode());
            EXPECT_EQ(100, m.FunctionMode());
        });
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    std::unique_ptr<hxtest::PtyFaultProxy> proxy;
    TempFolder dir;
};

// A module that sends nothing, and one that takes the report mode write but stays in its data
// transfer mode (its 13-byte frames are no reports), have not streamed: exit 3, for stream and
// capture alike.
TEST_F(CliOutcomes, NoReportsIsNoAnswerForStreamAndCapture)
{
    struct Case {
        const char* name;
        bool staysInDataTransfer;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"silent, stream", false, {"stream", "--seconds", "1.5"}, "no report from the module on "},
        {"silent, capture", false, {"capture", "--seconds", "1.5", "--out", dir.str() + "/a"}, "no report from the module"},
        {"data transfer, stream", true, {"stream", "--seconds", "1.5"}, "frames of other lengths: not in its report mode"},
        {"data transfer, capture", true, {"capture", "--seconds", "1.5", "--out", dir.str() + "/b"}, "not in its report mode"},
        {"silence mid-way ends a stream without --seconds", true, {"stream", "--timeout", "1"}, "no report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve();
        const std::string port = ProxyPort();
        if (c.staysInDataTransfer) {
            proxy->SetRewrite(hxtest::ToModule, [](std::vector<uint8_t>& chunk) {
                const size_t at = Find(chunk, ModeWrite(RADAR_FUNCTION_MODE_ABD_REPORT));
                if (at != std::string::npos) chunk[at + 10] = RADAR_FUNCTION_MODE_DATA_TRANSFER;
                return true;
            });
        } else {
            // Answers commands, never a report.
            proxy->SetRewrite(hxtest::ToModule, [](std::vector<uint8_t>& chunk) {
                const size_t at = Find(chunk, ModeWrite(RADAR_FUNCTION_MODE_ABD_REPORT));
                if (at != std::string::npos) chunk[at + 10] = RADAR_FUNCTION_MODE_FUNCTION;
                return true;
            });
        }
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, {"--port", port});
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, CLI_NO_ANSWER) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        ExpectReleased();
        proxy->Stop();
    }
}

TEST_F(CliOutcomes, StreamTextHasAHeaderAndStateNames)
{
    const CliRun compact = Cli({"stream", "--port", Port(), "--seconds", "2"});
    ASSERT_EQ(compact.code, CLI_OK) << compact.err;
    {
        std::istringstream in(compact.out);
        std::string header, first;
        std::getline(in, header);
        std::getline(in, first);
        EXPECT_EQ(header, "   time_s  state       range_m  strongest  margin_db") << header;
        EXPECT_EQ(header.size(), first.size()) << header << "\n"
                                               << first;
        EXPECT_TRUE(Has(first, "  none ") || Has(first, "  moving ") || Has(first, "  motionless ")) << first;
        EXPECT_TRUE(Has(first, "  mov") || Has(first, "  mtl")) << first;
    }
    const CliRun r = Cli({"stream", "--port", Port(), "--seconds", "3", "--wide"});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    std::istringstream in(r.out);
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    EXPECT_EQ(header.rfind("   time_s  state       range_m   mov0  mov1 ", 0), 0u) << header;
    EXPECT_TRUE(Has(header, " mtl15")) << header;
    EXPECT_TRUE(Has(first, "  none ") || Has(first, "  moving ") || Has(first, "  motionless ")) << first;
    // Every column ends where its head ends.
    EXPECT_EQ(header.size(), first.size()) << header << "\n"
                                           << first;
    EXPECT_EQ(header.find('|'), first.find('|')) << header << "\n"
                                                 << first;
    // One header only.
    EXPECT_EQ(r.out.find("time_s", header.size()), std::string::npos);
}

// A module that answers every command but sends no report: the stream ends once --timeout has
// passed without one, and says which bound ended it.
TEST_F(CliOutcomes, AStreamFromASilentModuleEndsAtItsTimeout)
{
    for (const char* timeout : {"2", "3.5"}) {
        SCOPED_TRACE(timeout);
        Serve();
        const std::string port = ProxyPort();
        proxy->SetRewrite(hxtest::ToModule, [](std::vector<uint8_t>& chunk) {
            const size_t at = Find(chunk, ModeWrite(RADAR_FUNCTION_MODE_ABD_REPORT));
            if (at != std::string::npos) chunk[at + 10] = RADAR_FUNCTION_MODE_FUNCTION;
            return true;
        });
        const auto start = std::chrono::steady_clock::now();
        const CliRun r = Cli({"stream", "--port", port, "--timeout", timeout});
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(r.code, CLI_NO_ANSWER) << r.err;
        EXPECT_TRUE(Has(r.err, "no report from the module on " + port + " for " + timeout + " s (--timeout)")) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_GE(took, std::stod(timeout)) << "never before the bound it names";
        ExpectReleased();
        proxy->Stop();
    }
}

// A port where nothing answers: stream and capture give up once command mode went unanswered
// (within their own run's length), and ask nothing more.
TEST_F(CliOutcomes, NothingAnswersOnThePort)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"stream", "--seconds", "3"}, {"capture", "--seconds", "3", "--out", dir.str()}}) {
        SCOPED_TRACE(args[0]);
        Serve();
        const std::string port = ProxyPort();
        hxtest::ProxyFaults deaf;
        deaf.dropRate = 1.0;
        proxy->SetFaults(hxtest::ToTool, deaf);
        std::vector<std::string> a = args;
        a.insert(a.begin() + 1, {"--port", port});
        const CliRun r = Cli(a);
        EXPECT_EQ(r.code, CLI_NO_ANSWER) << r.err;
        EXPECT_TRUE(Has(r.err, "no answer from the module on " + port + " to command mode")) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        // The command-mode request and its one retry (14 bytes each), nothing else.
        EXPECT_TRUE(hxtest::WaitUntil([&] { return proxy->Passed(hxtest::ToModule) >= 28; }));
        EXPECT_EQ(proxy->Passed(hxtest::ToModule), 28u);
        proxy->Stop();
    }
}

// These are finite numbers, so they parse, yet they are far too long for a run. 1e308 seconds even
// overflows a double when turned into milliseconds, while 1e300 does not, so both are tried.
TEST_F(CliOutcomes, RunLengthsOutOfRangeAreUsageErrors)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"capture", "--port", Port(), "--seconds", "1e300", "--out", dir.str()},
          {"stream", "--port", Port(), "--seconds", "1e300"},
          {"capture", "--port", Port(), "--seconds", "1e308", "--out", dir.str()}}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, CLI_USAGE) << args[0] << ": " << r.err;
        EXPECT_TRUE(Has(r.err, "--seconds")) << r.err;
    }
    EXPECT_FALSE(HasCommand(*server, 0x00FF)) << "refused before the port was opened";
}

// A reader that goes away ends the stream as Ctrl+C does: the closing sequence runs.
class ClosingAfter : public std::streambuf {
public:
    explicit ClosingAfter(int lines) : m_lines(lines) {}

protected:
    // The buffer has no storage, so each character arrives here. With 3 lines, the first three
    // newlines pass and the next character gets eof, which makes the ostream go bad as a closed
    // output does.
    int overflow(int c) override
    {
        if (m_lines <= 0) return traits_type::eof();
        if (c == '\n') --m_lines;
        return c;
    }

private:
    int m_lines;
};

TEST_F(CliOutcomes, AClosedOutputEndsTheStreamWithTheClosingSequence)
{
    // RunCli is called directly because the test needs its own output stream. Without --seconds,
    // the closed output is what has to end the run.
    ClosingAfter buf(3);
    std::ostream out(&buf);
    std::ostringstream err;
    const int code = RunCli({"stream", "--port", Port()}, out, err);
    EXPECT_EQ(code, CLI_INTERRUPTED) << err.str();
    ExpectReleased();
}

// head leaves after three lines and closes the pipe. pipefail makes the pipeline report the tool's
// exit code instead of head's 0, and it needs bash because std::system starts plain sh. The 20
// seconds bound the run should the closed pipe go unnoticed.
TEST_F(CliOutcomes, StreamIntoAPipeThatCloses)
{
    // The real program: without SIGPIPE ignored it would die (141) before the closing sequence.
    const std::string command = "bash -c 'set -o pipefail; \"" HX_CLI_BINARY "\" stream --port " + Port() +
                                " --seconds 20 | head -3 >/dev/null'";
    // std::system returns a wait status, not an exit code, so it must be tested and unpacked with
    // the macros.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), CLI_INTERRUPTED);
    ExpectReleased();
}

TEST_F(CliOutcomes, AFullDiskIsAFileErrorAndTheFilesHoldWhatIsSaid)
{
    const fs::path streamDir = dir / "stream";
    const fs::path captureDir = dir / "capture";
    CliRun s{}, c{};
    {
        // A real limit: the buffered writes fail late, at a flush, as on a real disk.
        FileSizeLimit limit(6000);
        // Far longer than the limit takes: the stream ends at the write that fails.
        s = Cli({"stream", "--port", Port(), "--seconds", "60", "--save", streamDir.string()});
        c = Cli({"capture", "--port", Port(), "--seconds", "6", "--out", captureDir.string()});
    }
    EXPECT_EQ(s.code, CLI_FILE_ERROR) << s.err;
    EXPECT_TRUE(Has(s.err, "failed")) << s.err;
    EXPECT_EQ(Lines(s.err), 1) << s.err;
    const auto saved = FilesIn(streamDir);
    ASSERT_EQ(saved.size(), 1u);
    const uint64_t held = RecordsIn(saved);
    EXPECT_GT(held, 0u) << "the file reads back up to the failure";
    // Printed (header and counters aside): what the file holds, and at most the second of
    // records that were on their way to it when the write failed (20 a second).
    const int printed = Lines(s.out) - 2;
    EXPECT_LE(static_cast<uint64_t>(printed), held + 25) << s.out;

    EXPECT_EQ(c.code, CLI_FILE_ERROR) << c.err;
    const auto files = FilesIn(captureDir);
    ASSERT_FALSE(files.empty());
    EXPECT_TRUE(Has(c.out, "records: " + std::to_string(RecordsIn(files)) + "\n")) << c.out;
    ExpectReleased();
}

// The CSV meets a real limit part-way: the earlier file stays as it was, no temporary is left.
TEST_F(CliOutcomes, AFullDiskLeavesAnEarlierCsvAlone)
{
    // The input is captured before the limit applies, so the later failure can only come from
    // writing the CSV.
    const CliRun c = Cli({"capture", "--port", Port(), "--seconds", "2", "--out", (dir / "in").string()});
    ASSERT_EQ(c.code, CLI_OK) << c.err;
    const auto inputs = FilesIn(dir / "in");
    ASSERT_EQ(inputs.size(), 1u);
    const fs::path csv = dir / "rows.csv";
    std::ofstream(csv) << "earlier\n";
    std::vector<std::string> args = {"replay"};
    for (int i = 0; i < 20; ++i) args.push_back(inputs[0]);  // far more rows than the limit takes
    args.insert(args.end(), {"--csv", csv.string()});
    CliRun r{};
    {
        FileSizeLimit limit(4000);
        r = Cli(args);
    }
    EXPECT_EQ(r.code, CLI_FILE_ERROR) << r.err;
    EXPECT_TRUE(Has(r.err, "cannot write " + csv.string())) << r.err;
    std::ifstream in(csv);
    // The old text must survive whole, so the rows may not be written straight over the existing
    // file.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "earlier\n");
    // The listing does not descend, so the folder "in" counts as one entry; a leftover temporary
    // would be a third.
    EXPECT_EQ(FilesIn(dir.Path()).size(), 2u) << "in/ and rows.csv only";
}

TEST_F(CliOutcomes, CaptureCountsWhatItsFilesHold)
{
    const CliRun r = Cli({"capture", "--port", Port(), "--seconds", "2", "--slice", "10", "--out", dir.str()});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    const auto files = FilesIn(dir.Path());
    ASSERT_EQ(files.size(), 1u);
    // Counted from the file, not from the tool's words, and checked to be above zero so that
    // "records: 0" with an empty file cannot pass.
    const uint64_t held = RecordsIn(files);
    EXPECT_GT(held, 0u);
    EXPECT_TRUE(Has(r.out, "records: " + std::to_string(held) + "\n")) << r.out;
}

// The line goes while the closing sequence runs (before its function-mode write reaches the
// module): exit 2 and the warning, never a success.
TEST_F(CliOutcomes, LinkLostDuringTheClosingSequence)
{
    const std::string port = ProxyPort();
    // Bytes ahead of the closing write still go through: a match at offset 14 keeps the first 14
    // bytes. Returning false then ends the line, so the module never sees the write.
    proxy->SetRewrite(hxtest::ToModule, [](std::vector<uint8_t>& chunk) {
        const size_t at = Find(chunk, ModeWrite(RADAR_FUNCTION_MODE_FUNCTION));
        if (at == std::string::npos) return true;
        chunk.resize(at);
        return false;
    });
    const CliRun r = Cli({"params", "read", "--port", port});
    EXPECT_EQ(r.code, CLI_PORT_ERROR) << r.err;
    EXPECT_TRUE(Has(r.err, "it may still be streaming or in command mode")) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    // Confirms that the line went before the write arrived: the module is still in another mode,
    // so the warning is true.
    server->WithSimulator([](hxsim::ModuleSimulator& m) { EXPECT_NE(m.FunctionMode(), 100); });
}

// The leave of command mode as the tool frames it: FD FC FB FA, length 2, 0x00FE, tailer.
const std::vector<uint8_t> kLeave = {0xFD, 0xFC, 0xFB, 0xFA, 0x02, 0x00, 0xFE, 0x00, 0x04, 0x03, 0x02, 0x01};

// Removes every copy of what from chunk, from position from on.
void Erase(std::vector<uint8_t>& chunk, const std::vector<uint8_t>& what, size_t from = 0)
{
    for (auto it = std::search(chunk.begin() + static_cast<std::ptrdiff_t>(std::min(from, chunk.size())), chunk.end(),
                               what.begin(), what.end());
         it != chunk.end(); it = std::search(it, chunk.end(), what.begin(), what.end()))
        it = chunk.erase(it, it + static_cast<std::ptrdiff_t>(what.size()));
}

// Every command that talks to the module ends with the closing sequence, and a closing sequence
// that did not complete is never a success: the module's leave of command mode after its
// function-mode write never arriving, that write never arriving, the line gone before the
// sequence starts.
TEST_F(CliOutcomes, AnIncompleteClosingSequenceIsNeverASuccess)
{
    const std::string in = (dir / "in.xml").string();
    std::ofstream(in) << "<RadarParam DetectRangeMax=\"5.5\"/>";
    enum Fault { LeaveLost,
                 FunctionModeLost,
                 GoneAtEndOfConnect };
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Fault fault;
        int code;
        const char* says;
    } cases[] = {
        {"params read, leave unanswered", {"params", "read"}, LeaveLost, CLI_NO_ANSWER, "may still be in command mode"},
        {"params write, leave unanswered", {"params", "write", "--in", in}, LeaveLost, CLI_NO_ANSWER, "may still be in command mode"},
        {"stream, leave unanswered", {"stream", "--seconds", "1"}, LeaveLost, CLI_NO_ANSWER, "may still be in command mode"},
        {"capture, leave unanswered", {"capture", "--seconds", "1", "--out", (dir / "c").string()}, LeaveLost, CLI_NO_ANSWER, "may still be in command mode"},
        {"thresholds generate, leave unanswered", {"thresholds", "generate"}, LeaveLost, CLI_NO_ANSWER, "may still be in command mode"},
        {"function mode unanswered", {"params", "read"}, FunctionModeLost, CLI_NO_ANSWER, "did not answer its return to function mode"},
        {"gone before the closing sequence", {"params", "read"}, GoneAtEndOfConnect, CLI_PORT_ERROR, "was lost before the module was returned"},
    };
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({}, o);
        const std::string port = ProxyPort();
        auto closing = std::make_shared<std::atomic<bool>>(false);
        proxy->SetRewrite(hxtest::ToModule, [closing, fault = c.fault](std::vector<uint8_t>& chunk) {
            const size_t mode = Find(chunk, ModeWrite(RADAR_FUNCTION_MODE_FUNCTION));
            switch (fault) {
            case LeaveLost:
                if (mode != std::string::npos) closing->store(true);
                if (closing->load()) Erase(chunk, kLeave, mode == std::string::npos ? 0 : mode);
                return true;
            case FunctionModeLost:
                Erase(chunk, ModeWrite(RADAR_FUNCTION_MODE_FUNCTION));
                return true;
            case GoneAtEndOfConnect: {
                const size_t at = Find(chunk, ModeWrite(RADAR_FUNCTION_MODE_DATA_TRANSFER));
                if (at == std::string::npos) return true;
                chunk.resize(at);
                return false;
            }
            }
            return true;
        });
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + (args[0] == "stream" || args[0] == "capture" ? 1 : 2), {"--port", port});
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        if (c.fault == LeaveLost)
            server->WithSimulator([](hxsim::ModuleSimulator& m) {
                EXPECT_TRUE(m.InCommandMode()) << "the leave never reached the module";
                EXPECT_EQ(100, m.FunctionMode());
            });
        proxy->Stop();
    }
}

// The module refuses the closing function-mode write: not a success.
TEST_F(CliOutcomes, RefusedClosingFunctionModeWrite)
{
    const std::string port = ProxyPort();
    // The two rewrites work on opposite directions and share this flag: the first sets it, the
    // second reads it. Shared ownership keeps it alive as long as either lambda exists, and atomic
    // allows them to run on different threads.
    auto closing = std::make_shared<std::atomic<bool>>(false);
    proxy->SetRewrite(hxtest::ToModule, [closing](std::vector<uint8_t>& chunk) {
        if (Find(chunk, ModeWrite(RADAR_FUNCTION_MODE_FUNCTION)) != std::string::npos) closing->store(true);
        return true;
    });
    // The same acknowledgement, 0x0112, answers any mode write, so it is altered only once the
    // closing write has been seen. Its status follows the eight matched bytes; setting the low
    // byte at offset 8 to 1 turns success into refusal. The size check makes sure both status
    // bytes are in the chunk.
    proxy->SetRewrite(hxtest::ToTool, [closing](std::vector<uint8_t>& chunk) {
        const std::vector<uint8_t> ack = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0x12, 0x01};
        const size_t at = Find(chunk, ack);
        if (closing->load() && at != std::string::npos && at + 9 < chunk.size()) chunk[at + 8] = 1;
        return true;
    });
    const CliRun r = Cli({"params", "read", "--port", port});
    EXPECT_EQ(r.code, CLI_REFUSED) << r.err;
    EXPECT_TRUE(Has(r.err, "did not return to its function mode")) << r.err;
}

TEST_F(CliOutcomes, LinkLostDuringGenerationOrSaturationIsAPortError)
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 60000;
    o.saturationPowerCycleMs = 200;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        uint16_t dropAt;
        std::function<void(hxsim::ModuleSimulator&)> setup;
    } cases[] = {
        {"generation", {"thresholds", "generate"}, RADAR_CMD_SENSING_GENERATE, {}},
        {"saturation", {"saturation", "start"}, RADAR_CMD_SATURATION_START, [](hxsim::ModuleSimulator& m) { m.Faults().procedures.saturationSilent = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.setup, o);
        if (c.dropAt == RADAR_CMD_SATURATION_START) {
            // Armed, and the module restarted since.
            ASSERT_EQ(Cli({"saturation", "prepare", "--port", Port()}).code, CLI_OK);
            uint64_t until = 0;
            server->WithSimulator([&](hxsim::ModuleSimulator& m) { until = m.NowMs() + 800; });
            EXPECT_TRUE(hxtest::WaitUntil([&] {
                uint64_t now = 0;
                server->WithSimulator([&](hxsim::ModuleSimulator& m) { now = m.NowMs(); });
                return now >= until;
            }));
        }
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", Port()});
        CliRun r{};
        std::thread run([&] { r = Cli(args); });
        EXPECT_TRUE(hxtest::WaitUntil([&] { return HasCommand(*server, c.dropAt); }, std::chrono::seconds(20)));
        server->DropLink();
        run.join();
        EXPECT_EQ(r.code, CLI_PORT_ERROR) << r.err;
        EXPECT_TRUE(Has(r.err, "was lost")) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
    }
}

// The line goes as a request passes, so the request itself reports the lost link in its status:
// exit 2 and one line, never "no answer".
TEST_F(CliOutcomes, ALinkLostAtARequestIsAPortError)
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 60000;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        uint16_t hangUpAt;
    } cases[] = {
        {"saturation prepare", {"saturation", "prepare"}, RADAR_CMD_SATURATION_PREPARE},
        {"generation status", {"thresholds", "generate"}, RADAR_CMD_SENSING_PROGRESS},
        {"first parameter read", {"thresholds", "generate"}, RADAR_CMD_READ_PARAM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve({}, o);
        const std::string port = ProxyPort();
        const std::vector<uint8_t> head = {0xFD, 0xFC, 0xFB, 0xFA};
        proxy->SetRewrite(hxtest::ToModule, [code = c.hangUpAt, head](std::vector<uint8_t>& chunk) {
            for (size_t at = Find(chunk, head); at != std::string::npos && at + 8 <= chunk.size();) {
                if (chunk[at + 6] == (code & 0xFF) && chunk[at + 7] == (code >> 8)) {
                    chunk.resize(at);
                    return false;
                }
                const std::vector<uint8_t> rest(chunk.begin() + static_cast<std::ptrdiff_t>(at + 4), chunk.end());
                const size_t next = Find(rest, head);
                at = next == std::string::npos ? next : at + 4 + next;
            }
            return true;
        });
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--port", port});
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, CLI_PORT_ERROR) << r.out << r.err;
        EXPECT_TRUE(Has(r.err, "lost")) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        proxy->Stop();
    }
}

// A refused parameter read before the generation or after it: never a success, and a module
// that will not give its record is not asked to generate.
TEST_F(CliOutcomes, GenerationWithARefusedReadIsNotASuccess)
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 500;
    struct Case {
        const char* name;
        int failRead;  // the connect reads four chunks; the fifth read is the first of the read-back
        bool generated;
        const char* says;
    } cases[] = {
        {"first read", 0, false, "reading the parameters: request 1 of 4"},
        {"read-back", 4, true, "could not be read back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Serve([&](hxsim::ModuleSimulator& m) { m.Faults().failReadChunk = c.failRead; }, o);
        const CliRun r = Cli({"thresholds", "generate", "--port", Port()});
        EXPECT_EQ(r.code, CLI_REFUSED) << r.err;
        EXPECT_FALSE(Has(r.out, "Successfully generated")) << r.out;
        EXPECT_TRUE(Has(r.err, c.says)) << r.err;
        EXPECT_EQ(Lines(r.err), 1) << r.err;
        EXPECT_EQ(HasCommand(*server, RADAR_CMD_SENSING_GENERATE), c.generated);
        ExpectReleased();
    }
}

// Ctrl+C while the module holds its answer back is an interruption, not a missing answer.
TEST_F(CliOutcomes, InterruptWhileAnAnswerIsHeldBack)
{
    const std::string in = (dir / "in.xml").string();
    std::ofstream(in) << "<RadarParam DetectRangeMax=\"5.5\"/>";
    // Late, yet within every request's time-out (command mode waits 500 ms).
    Serve([](hxsim::ModuleSimulator& m) { m.Faults().ackDelayMs = 400; });
    CliRun r{};
    // Runs beside the test so that the signal can be raised while the tool is waiting.
    std::thread run([&] { r = Cli({"params", "write", "--port", Port(), "--in", in}); });
    // The command is recorded when it reaches the module, while its answer is held for 400 ms.
    // Acting at once puts the interrupt into that gap.
    EXPECT_TRUE(hxtest::WaitUntil([&] { return HasCommand(*server, RADAR_CMD_WRITE_PARAM); }, std::chrono::seconds(20)));
    // The handler is process-wide, so raising the signal on this thread also reaches the run on
    // the other. The wait above matters: before the tool has its handler in place, SIGINT would
    // end the test program.
    std::raise(SIGINT);
    run.join();
    EXPECT_EQ(r.code, CLI_INTERRUPTED) << r.err;
    EXPECT_TRUE(Has(r.err, "interrupted")) << r.err;
    EXPECT_FALSE(Has(r.err, "no answer")) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
}

}  // namespace
