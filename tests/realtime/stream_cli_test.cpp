// halvex8k stream end to end through a pseudo-terminal with the simulator.
#include "cli/cli_commands.h"
#include "command_trace.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "realtime/core/realtime_record.h"
#include "realtime/core/report_frame_scanner.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test gets a simulator server and a scratch folder of its own. The command runs inside the
// test process through RunCli, so its exit code and both output streams can be read directly,
// while its bytes still travel through the pseudo-terminal.
class StreamCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = std::make_unique<hxsim::PtySimulatorServer>();
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        // The test's name is part of the folder name, so the two tests of this fixture do not find
        // each other's files.
        dir = fs::temp_directory_path() / ("hx_stream_cli_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        server->Stop();
        fs::remove_all(dir);
    }
    int Run(const std::vector<std::string>& args)
    {
        // str("") drops the text of the run before, so a check after Run sees the output of that
        // one command.
        out.str("");
        err.str("");
        return RunCli(args, out, err);
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    fs::path dir;
    std::ostringstream out, err;
};

}  // namespace

// The printed records are what the module sent: the saved raw stream, decoded again, gives
// the same states, ranges and dB values.
TEST_F(StreamCli, JsonRecordsEqualTheStreamAndTheModuleIsReturned)
{
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.ClearReceivedCommands(); });
    const int code = Run({"stream", "--port", server->DevicePath(), "--seconds", "5", "--json", "--save", dir.string()});
    ASSERT_EQ(CLI_OK, code) << err.str();
    std::vector<QJsonObject> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        QJsonParseError e;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &e);
        ASSERT_EQ(QJsonParseError::NoError, e.error) << line;
        lines.push_back(doc.object());
    }
    ASSERT_GE(lines.size(), 10u);
    const QJsonObject summary = lines.back();
    lines.pop_back();
    ASSERT_TRUE(summary.contains("records_decoded"));
    EXPECT_EQ(static_cast<qint64>(lines.size()), summary["records_decoded"].toInteger());
    EXPECT_EQ(summary["bytes_dropped"].toInteger(-1), 0);  // a reader that kept up

    const std::string file = summary["file"].toString().toStdString();
    ASSERT_TRUE(fs::exists(file)) << file;
    std::ifstream f(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const ReportScanResult scan = ScanReportStream(bytes.data(), bytes.size());
    ASSERT_GE(scan.records.size(), lines.size());
    bool sawPresence = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const RealtimeRecord& r = scan.records[i];
        const QJsonObject& j = lines[i];
        ASSERT_EQ(PresenceState(r.targetState), j["state"].toInt()) << i;
        ASSERT_NEAR(RangeMetres(r), j["range_m"].toDouble(), 0.005) << i;
        const QJsonArray moving = j["moving_db"].toArray();
        const QJsonArray motionless = j["motionless_db"].toArray();
        ASSERT_EQ(16, moving.size());
        ASSERT_EQ(16, motionless.size());
        for (int g = 0; g < 16; ++g) {
            ASSERT_NEAR(EnergyToDb(r.moving[g]), moving[g].toDouble(), 0.005) << i << " " << g;
            ASSERT_NEAR(EnergyToDb(r.motionless[g]), motionless[g].toDouble(), 0.005) << i << " " << g;
        }
        sawPresence = sawPresence || PresenceState(r.targetState) != 0 || r.moving[0] > 1;
    }
    EXPECT_TRUE(sawPresence);
    // Report stream in, data transfer mode out, then the window's closing sequence.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) {
        const std::string trace = CommandTrace(sim.ReceivedCommands());
        EXPECT_NE(std::string::npos, trace.find("0012(4) 00FE ")) << trace;
        EXPECT_NE(std::string::npos, trace.find("0012(4) 00FE 00FF 0012(0) 00FE ")) << trace;
        EXPECT_FALSE(sim.InCommandMode());
    });
}

TEST_F(StreamCli, TextLinesAndErrors)
{
    ASSERT_EQ(CLI_OK, Run({"stream", "--port", server->DevicePath(), "--seconds", "1"})) << err.str();
    EXPECT_NE(std::string::npos, out.str().find("records decoded: ")) << out.str();
    EXPECT_EQ(CLI_USAGE, Run({"stream", "--port", server->DevicePath(), "--seconds", "0"}));
    EXPECT_NE(std::string::npos, err.str().find("--seconds"));
    // A regular file cannot have a subfolder, so creating the --save folder must fail, and with
    // the file error rather than the port error.
    std::ofstream(dir / "file") << "x";
    EXPECT_EQ(CLI_FILE_ERROR, Run({"stream", "--port", server->DevicePath(), "--save", (dir / "file" / "sub").string()}));
    EXPECT_EQ(CLI_PORT_ERROR, Run({"stream", "--port", "ttyNOSUCH9", "--seconds", "1"}));
}
