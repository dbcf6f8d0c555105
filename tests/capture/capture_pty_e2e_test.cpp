// End to end through the real serial code against the module simulator on a pseudo-terminal:
// `halvex8k capture` then `halvex8k replay --csv` gives back the reports the simulator sent,
// Ctrl+C ends a capture with the module out of its report stream, and a recording of the
// page stopped by switching pages replays (page and command line) as it was shown live.
#include "capture_test_support.h"
#include "cli/cli_commands.h"
#include "cli/cli_session.h"
#include "capture/data_process_dlg.h"
#include "device/common/file_utils.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "controls/scripted_ui_services.h"
#include "device/common/serial_ports.h"
#include "tests/support/temp_folder.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

// Cells go through strtod, so text that is no number reads as 0 rather than failing. The header
// line is dropped unread, and text holding nothing but a header gives no rows.
std::vector<std::vector<double>> ParseCsv(const std::string& text)
{
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<double> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) cells.push_back(std::strtod(cell.c_str(), nullptr));
        rows.push_back(cells);
    }
    return rows;
}

// The CSV columns of a record, computed here from the payload the simulator sent.
std::vector<double> ExpectedColumns(const std::vector<uint8_t>& payload)
{
    // The result has 35 values: state, range in metres, 16 moving dB, 16 motionless dB, then the
    // distance of the strongest gate. In a CSV row they sit behind the row number and the time, so
    // value j is cell j + 2. If decoding fails, the expectation is recorded and the function still
    // returns a full vector.
    RealtimeRecord r;
    EXPECT_TRUE(DecodeRealtimeRecord(payload.data(), payload.size(), &r));
    std::vector<double> v = {static_cast<double>(r.targetState), r.targetRange / 100.0};
    double moving[16];
    // An energy of 1 or less gives 0 dB, which keeps the logarithm from returning minus infinity
    // or NaN. An energy of 100 gives 20 dB.
    for (int g = 0; g < 16; ++g) v.push_back(moving[g] = r.moving[g] > 1 ? 10.0 * std::log10(static_cast<double>(r.moving[g])) : 0.0);
    for (int g = 0; g < 16; ++g) v.push_back(r.motionless[g] > 1 ? 10.0 * std::log10(static_cast<double>(r.motionless[g])) : 0.0);
    int best = -1;
    // Picks the gate with the highest moving dB among those strictly above 30. The strict
    // comparison keeps the nearer gate on a tie. With 40 dB at gates 3 and 5, best is 3 and the
    // distance 0.7 * 3 = 2.1 m; with no gate above 30 the distance is 0, the same as for gate 0.
    for (int g = 0; g < 16; ++g)
        if (moving[g] > 0.0 && moving[g] > 30.0 && (best < 0 || moving[g] > moving[best])) best = g;
    v.push_back(best < 0 ? 0.0 : 0.7 * best);
    return v;
}

// Runs the simulator server for each test and records every payload it reports, so a test can
// compare what was sent with what the program wrote. m_lock guards m_sent, which the report
// callback fills and Sent() reads.
class CapturePty : public ::testing::Test {
protected:
    void SetUp() override
    {
        hxsim::SimOptions options;
        options.frameRateHz = 40;
        // The callback uses m_sent and m_lock, which are declared after server and so are
        // destroyed before it. TearDown therefore stops the server while both still exist.
        options.onReport = [this](const std::vector<uint8_t>& payload) {
            std::lock_guard<std::mutex> g(m_lock);
            m_sent.push_back(payload);
        };
        server = std::make_unique<hxsim::PtySimulatorServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        // The interrupt flag outlives a single test, so it is cleared on both sides; a flag left
        // set would carry over into the next capture.
        SetCliInterrupted(false);
    }
    void TearDown() override
    {
        SetCliInterrupted(false);
        server->Stop();
    }
    std::vector<std::vector<uint8_t>> Sent()
    {
        // Returns a copy made under the lock, so the caller can walk it while more reports are
        // being added.
        std::lock_guard<std::mutex> g(m_lock);
        return m_sent;
    }
    int Cli(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr)
    {
        std::ostringstream o, e;
        const int code = RunCli(args, o, e);
        // The output strings are overwritten, not appended to, so after a second call they hold
        // that call's text alone. A null pointer discards the stream.
        if (out) *out = o.str();
        if (err) *err = e.str();
        return code;
    }
    // Codes and values of the function-mode writes the module received, in order.
    std::vector<uint32_t> ModeWrites()
    {
        std::vector<uint32_t> modes;
        server->WithSimulator([&](hxsim::ModuleSimulator& sim) {
            // The mode is a little-endian 32-bit number in payload bytes 2 to 5: 64 00 00 00 in
            // hex reads as 100. Writes shorter than 6 bytes are left out. The cast on the top byte
            // keeps its shift out of the sign bit of int.
            for (const auto& c : sim.ReceivedCommands())
                if (c.code == RADAR_CMD_SET_FUNCTION_MODE && c.payload.size() >= 6)
                    modes.push_back(c.payload[2] | (c.payload[3] << 8) | (c.payload[4] << 16) | (static_cast<uint32_t>(c.payload[5]) << 24));
        });
        return modes;
    }

    std::unique_ptr<hxsim::PtySimulatorServer> server;
    TempFolder dir;

private:
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_sent;
};

}  // namespace

TEST_F(CapturePty, CaptureThenReplayCsvGivesBackWhatTheSimulatorSent)
{
    std::string out, err;
    ASSERT_EQ(Cli({"capture", "--port", server->DevicePath(), "--seconds", "2", "--out", dir / "cap"}, &out, &err), CLI_OK) << err;
    // ABD report mode for the recording, data transfer mode after it, then the window's
    // closing sequence (function mode).
    EXPECT_EQ(ModeWrites(), (std::vector<uint32_t>{0, 4, 0, 100}));
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir / "cap")) files.push_back(e.path().string());
    // Directory iteration has no defined order, so the names are sorted before they become replay
    // arguments.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 1u) << out;
    EXPECT_NE(out.find(files[0]), std::string::npos);

    std::vector<std::string> args = {"replay"};
    args.insert(args.end(), files.begin(), files.end());
    args.insert(args.end(), {"--csv", dir / "out.csv"});
    ASSERT_EQ(Cli(args, &out, &err), CLI_OK) << err;
    const auto rows = ParseCsv(ReadAll(dir / "out.csv"));
    // Two seconds at 40 reports a second is about 80, so half of that leaves room for a slow
    // start.
    ASSERT_GE(rows.size(), 40u);
    EXPECT_NE(out.find("records: " + std::to_string(rows.size()) + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("bad tailers: 0\n"), std::string::npos) << out;

    // The rows are a run of consecutive reports the simulator sent, column for column.
    const auto sent = Sent();
    // Finds the sent report that became row 0, since reports may have gone out before the
    // recording began. The + 2 skips the row number and time, which the simulator's payload does
    // not contain.
    size_t k = 0;
    for (; k < sent.size(); ++k) {
        const std::vector<double> v = ExpectedColumns(sent[k]);
        if (std::equal(v.begin(), v.end(), rows[0].begin() + 2)) break;
    }
    // Means k + rows <= sent, which keeps sent[k + i] in range below. It also catches a failed
    // search: k is then sent.size(), and adding the rows exceeds the limit.
    ASSERT_LT(k + rows.size(), sent.size() + 1);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].size(), 37u);
        EXPECT_EQ(rows[i][0], static_cast<double>(i));
        // The time column comes from the row number at 7 rows a second, not from the simulator's
        // 40 Hz, so row 14 is at 2.0 s.
        EXPECT_EQ(rows[i][1], i / 7.0);
        const std::vector<double> v = ExpectedColumns(sent[k + i]);
        EXPECT_TRUE(std::equal(v.begin(), v.end(), rows[i].begin() + 2));
    }
}

TEST_F(CapturePty, CtrlCEndsACaptureWithTheModuleOutOfItsReportStream)
{
    int code = -1;
    std::string out, err;
    std::thread run([&] { code = Cli({"capture", "--port", server->DevicePath(), "--seconds", "60", "--out", dir / "cap"}, &out, &err); });
    // Interrupt once the first reports are on disk.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto bytesOnDisk = [&] {
        uintmax_t n = 0;
        std::error_code ec;
        if (std::filesystem::exists(dir / "cap"))
            for (const auto& e : std::filesystem::directory_iterator(dir / "cap", ec)) n += e.file_size(ec);
        return n;
    };
    while (bytesOnDisk() < 10 * kRealtimeFrameSize && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetCliInterrupted(true);
    run.join();
    EXPECT_EQ(code, CLI_INTERRUPTED) << err;
    EXPECT_EQ(ModeWrites(), (std::vector<uint32_t>{0, 4, 0, 100}));
    EXPECT_NE(out.find("files: 1"), std::string::npos) << out;
    EXPECT_NE(out.find("bytes dropped: 0\n"), std::string::npos) << out;  // a reader that kept up
}

TEST_F(CapturePty, APageRecordingStoppedBySwitchingPagesReplaysAsShownLive)
{
    CScriptedUiServices ui;
    CScopedUiServices scope(&ui);
    SetProgramHome(dir.str());
    const int port = RegisterVirtualSerialPort("capture-pty", server->DevicePath(), "simulator");
    ASSERT_GT(port, 0);
    // Declared outside the block because the command line replay compares against them after the
    // window is gone.
    std::vector<double> liveMoving, liveRange;
    std::vector<std::string> files;
    int gate = 0;
    {
        CQMX_Halvex8K_ToolDlg dlg;
        // Offers the window just the simulator's port, so the connect button cannot pick a real
        // serial port of the machine.
        dlg.SetPortEnumerator([port] {
            std::vector<SerialPortEntry> ports;
            for (const SerialPortEntry& e : EnumerateSerialPorts())
                if (e.number == port) ports.push_back(e);
            return ports;
        });
        ASSERT_TRUE(dlg.Create());
        dlg.show();
        auto click = [&](int id) { qobject_cast<QAbstractButton*>(dlg.Item(id))->click(); };
        auto pumpUntil = [](const std::function<bool()>& done) {
            // Runs the Qt event loop by hand for up to 3000 rounds of 10 ms, about 30 s, because
            // the window's work needs events processed on this thread.
            for (int i = 0; i < 3000 && !done(); ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }
            return done();
        };
        click(CQMX_Halvex8K_ToolDlg::kConnectButton);
        ASSERT_TRUE(pumpUntil([&] { return QMX_Interface_RadarDevice_IsConnected(dlg.Device()) != 0; }));
        click(CQMX_Halvex8K_ToolDlg::kCapturePageButton);
        CDataProcessDlg& page = dlg.CapturePage();
        page.findChild<QAbstractButton*>(QStringLiteral("4011"))->click();
        ASSERT_TRUE(page.IsCapturing());
        ASSERT_TRUE(pumpUntil([&] { return page.Series().Count() >= 40; }));
        click(CQMX_Halvex8K_ToolDlg::kRealtimePageButton);
        // Checked without pumping events, so leaving the page has to end the capture within the
        // click itself.
        EXPECT_FALSE(page.IsCapturing());
        const int n = page.Series().Count();
        gate = page.GateChoice();
        // Copied now because loading the file below refills the same series.
        liveMoving.assign(page.Series().Moving(gate), page.Series().Moving(gate) + n);
        liveRange.assign(page.Series().Range(), page.Series().Range() + n);
        files = page.RecordedFiles();
        ASSERT_EQ(files.size(), 1u);

        // The page's loader.
        click(CQMX_Halvex8K_ToolDlg::kCapturePageButton);
        // The answer is queued before the click that opens the file dialog, which would otherwise
        // find none.
        ui.QueueDialogAnswer(QString::fromStdString(files[0]));
        page.findChild<QAbstractButton*>(QStringLiteral("4012"))->click();
        ASSERT_TRUE(pumpUntil([&] { return !page.IsCapturing(); }));
        // The file may hold more records than the page had shown when it stopped, so just the
        // first n are compared.
        ASSERT_GE(page.Series().Count(), n);
        EXPECT_EQ(std::vector<double>(page.Series().Moving(gate), page.Series().Moving(gate) + n), liveMoving);
        EXPECT_EQ(std::vector<double>(page.Series().Range(), page.Series().Range() + n), liveRange);
    }
    // The window is destroyed at the end of the block above, before its port is unregistered.
    UnregisterVirtualSerialPort("capture-pty");
    SetProgramHome("");

    // The command line's replay (default thresholds 30 dB, as the simulator's defaults).
    ASSERT_EQ(Cli({"replay", files[0], "--csv", dir / "page.csv"}), CLI_OK);
    const auto rows = ParseCsv(ReadAll(dir / "page.csv"));
    ASSERT_GE(rows.size(), liveMoving.size());
    for (size_t i = 0; i < liveMoving.size(); ++i) {
        // Cells 0 to 3 are row number, time, state and range, so gate g's moving dB is cell 4 + g.
        // Cell 36, the last, is the distance of the strongest gate.
        EXPECT_EQ(rows[i][4 + static_cast<size_t>(gate)], liveMoving[i]) << i;
        EXPECT_EQ(rows[i][36], liveRange[i]) << i;
    }
}

TEST(CaptureCliArgs, UsageAndFileErrorsHaveTheirExitCodes)
{
    TempFolder dir;
    dir.Write("bad.xml", "<nothing/>");
    // The temporary from Frames lives until the end of the full expression, long enough for the
    // string to copy its bytes.
    dir.Write("one.dat", std::string(reinterpret_cast<const char*>(Frames(3, 1).data()), 3 * kRealtimeFrameSize));
    // err is text the error stream must contain, naming the option or file at fault, so a case
    // cannot pass on the right exit code for the wrong reason.
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* err;
    } cases[] = {
        {{"capture", "--port", "/dev/null", "--seconds", "0", "--out", dir.str()}, CLI_USAGE, "--seconds"},
        {{"capture", "--port", "/dev/null", "--seconds", "5", "--slice", "9", "--out", dir.str()}, CLI_USAGE, "--slice"},
        {{"capture", "--port", "/dev/null", "--seconds", "5"}, CLI_USAGE, "--out"},
        {{"replay"}, CLI_USAGE, "FILE"},
        {{"replay", dir / "missing.dat"}, CLI_FILE_ERROR, "missing.dat"},
        {{"replay", dir / "one.dat", "--params", dir / "bad.xml"}, CLI_FILE_ERROR, "bad.xml"},
        {{"replay", dir / "one.dat", "--fps", "0"}, CLI_USAGE, "--fps"},
        {{"replay", dir / "one.dat", "--csv", dir / "no/such/out.csv"}, CLI_FILE_ERROR, "out.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::ostringstream out, err;
        EXPECT_EQ(RunCli(c.args, out, err), c.code);
        EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    }
    std::ostringstream out, err;
    // Naming the same file twice replays it twice: 3 + 3 = 6 records.
    ASSERT_EQ(RunCli({"replay", dir / "one.dat", dir / "one.dat"}, out, err), CLI_OK) << err.str();
    EXPECT_EQ(out.str(), "records: 6\nother-length frames: 0\nbad tailers: 0\nfalse lengths: 0\nbytes skipped: 0\n");
    // CSV on standard output: the counters move to the error stream.
    std::ostringstream out2, err2;
    // With "-" the CSV goes to the process's own standard output and not to the stream passed in,
    // so it has to be captured there.
    testing::internal::CaptureStdout();
    ASSERT_EQ(RunCli({"replay", dir / "one.dat", "--csv", "-"}, out2, err2), CLI_OK);
    const std::string csv = testing::internal::GetCapturedStdout();
    // One header line and three rows.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    EXPECT_NE(err2.str().find("records: 3"), std::string::npos);
}
