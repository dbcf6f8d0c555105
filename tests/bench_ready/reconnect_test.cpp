// Reconnecting after a lost link (AppConfig Reconnect): when the same port comes back, the
// normal connect sequence runs again and the visible page resumes what it was doing. Off by
// default, when the window only reports the disconnection.
#include "bench_ready_fixture.h"

#include "sim/transport/inprocess_sim_transport.h"
#include "sim/module_simulator.h"
#include "controls/page_link_resume.h"
#include "sim/pty_server.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "resources/string_ids.h"

#include <QAbstractButton>
#include <QLabel>

#include <algorithm>
#include <atomic>

#include <filesystem>

using Dlg = CQMX_Halvex8K_ToolDlg;

namespace {

class FakeResume : public IPageLinkResume {
public:
    bool ResumableWorkRunning() const override
    {
        ++asked;
        return running;
    }
    void ResumeAfterReconnect() override { ++resumed; }
    const char* ResumeActivityName() const override { return "realtime stream"; }
    bool running = true;
    mutable std::atomic<int> asked{0};
    int resumed = 0;
};

}  // namespace

class ReconnectTest : public BenchReadyTest {
protected:
    // fakeRealtimeHook: the realtime page's resume hook is the test's double.
    void StartConnected(bool reconnect, bool fakeRealtimeHook = true)
    {
        WriteSettingsFile(std::string("<?xml version=\"1.0\"?>\n<AppConfig") + (reconnect ? " Reconnect=\"1\"" : "") + "/>\n");
        LoadSettings();
        m_listed = {SimPort()};
        m_dlg = MakeListedWindow();
        if (fakeRealtimeHook) m_dlg->SetPageResumeHook(Dlg::kRealtimePageButton, &m_page);
        qobject_cast<QAbstractButton*>(m_dlg->Item(Dlg::kRealtimePageButton))->click();
        ClickConnect(*m_dlg);
        ASSERT_TRUE(PumpUntil([&] { return ButtonText() == Str(strid::kDisconn); }));
    }
    // The simulator's hang-up; the window hears of it from the device library.
    void HangUp()
    {
        WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
        ASSERT_TRUE(PumpUntil([&] { return ButtonText() == Str(strid::kConnect); }));
    }
    // The port goes from the enumeration, and comes back with a module behind it again.
    void UnplugAndReplug()
    {
        QComboBox* list = List(*m_dlg);
        m_listed.clear();
        ASSERT_TRUE(PumpUntil([&] { return list->count() == 0; }));
        UnregisterInProcessSimulatorPort(m_port);
        ASSERT_EQ(RegisterInProcessSimulatorPort(m_portName, hxsim::SimOptions{}), m_port) << "same name, same number";
        m_listed = {SimPort()};
        ASSERT_TRUE(PumpUntil([&] { return list->count() == 1; }));
    }
    QString ButtonText() { return qobject_cast<QAbstractButton*>(m_dlg->Item(Dlg::kConnectButton))->text(); }
    std::string LogText() { return ReadFileText(m_dlg->LogFile().GetPath()); }

    FakeResume m_page;
    std::unique_ptr<Dlg> m_dlg;
};

TEST_F(ReconnectTest, WhenTheSamePortReturnsTheConnectSequenceRunsAgainAndThePageResumes)
{
    StartConnected(true);
    HangUp();
    EXPECT_TRUE(m_dlg->AwaitingReconnect());
    EXPECT_GE(m_page.asked.load(), 1);
    // The status panel says what is awaited, once.
    EXPECT_EQ(m_dlg->StatusText().split(QLatin1Char('\n')).front(), Str(strid::kLinkLostReconnectingWhenReturns).replace(QStringLiteral("%s"), QString::fromStdString(m_portName)));
    EXPECT_TRUE(m_dlg->Item(Dlg::kVersionLabel)->isHidden());

    ClearCommands();
    UnplugAndReplug();
    ASSERT_TRUE(PumpUntil([&] { return ButtonText() == Str(strid::kDisconn); }));
    // The normal sequence: open with command mode, the parameter read, data transfer mode.
    const std::vector<uint16_t> codes = CommandCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), RADAR_CMD_ENTER_CMD_MODE);
    EXPECT_NE(std::find(codes.begin(), codes.end(), RADAR_CMD_READ_PARAM), codes.end());
    WithSim([](hxsim::ModuleSimulator& sim) { EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_DATA_TRANSFER)); });
    EXPECT_EQ(m_page.resumed, 1);
    EXPECT_FALSE(m_dlg->AwaitingReconnect());
    EXPECT_EQ(m_dlg->StatusText().split(QLatin1Char('\n')).front(), Str(strid::kConnected));
    const std::string log = LogText();
    EXPECT_NE(log.find("reconnecting when it returns"), std::string::npos) << log;
    EXPECT_NE(log.find("Reconnected to " + m_portName + "; resuming the realtime stream."), std::string::npos) << log;
    EXPECT_TRUE(Messages().empty());
}

TEST_F(ReconnectTest, OffByDefaultTheLostLinkIsOnlyReported)
{
    StartConnected(false);
    HangUp();
    EXPECT_FALSE(m_dlg->AwaitingReconnect());
    EXPECT_EQ(m_page.asked.load(), 0);
    ClearCommands();
    UnplugAndReplug();
    Pump();
    EXPECT_EQ(ButtonText(), Str(strid::kConnect));
    EXPECT_TRUE(CommandCodes().empty());
    EXPECT_FALSE(qobject_cast<QLabel*>(m_dlg->Item(Dlg::kVersionLabel))->isVisibleTo(m_dlg.get()));
}

TEST_F(ReconnectTest, DisconnectingOnPurposeWaitsForNothing)
{
    StartConnected(true);
    ClickConnect(*m_dlg);  // Disconn.
    ASSERT_TRUE(PumpUntil([&] { return ButtonText() == Str(strid::kConnect); }));
    EXPECT_FALSE(m_dlg->AwaitingReconnect());
    EXPECT_EQ(m_page.asked.load(), 0);
}

TEST_F(ReconnectTest, APageWithNothingRunningIsReconnectedButNotResumed)
{
    m_page.running = false;
    StartConnected(true);
    HangUp();
    UnplugAndReplug();
    ASSERT_TRUE(PumpUntil([&] { return ButtonText() == Str(strid::kDisconn); }));
    EXPECT_EQ(m_page.resumed, 0);
    EXPECT_NE(LogText().find("Reconnected to " + m_portName + ".\r\n"), std::string::npos);
}

// Through the real serial code: the simulator on a pseudo-terminal, reached by a typed link
// path (as /dev/serial/by-id names are). It hangs up, the link goes, and a new simulator comes
// up behind the same path.
TEST_F(BenchReadyTest, AHungUpPseudoTerminalThatReturnsBehindTheSamePathIsReconnected)
{
    const std::filesystem::path link = Home() / "ttyHX0";
    auto serve = [&](std::unique_ptr<hxsim::PtySimulatorServer>& server) {
        server = std::make_unique<hxsim::PtySimulatorServer>(hxsim::SimOptions{});
        std::string error;
        if (!server->Start(&error)) return false;
        std::error_code ec;
        std::filesystem::remove(link, ec);
        std::filesystem::create_symlink(server->DevicePath(), link, ec);
        return !ec;
    };
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    if (!serve(server)) GTEST_SKIP() << "no pseudo-terminals here";

    WriteSettingsFile("<?xml version=\"1.0\"?>\n<AppConfig Reconnect=\"1\"/>\n");
    LoadSettings();
    m_listed = {};
    auto dlg = MakeListedWindow();
    FakeResume page;
    dlg->SetPageResumeHook(Dlg::kRealtimePageButton, &page);
    qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kRealtimePageButton))->click();
    std::string error;
    ASSERT_TRUE(dlg->SelectPortText(QString::fromStdString(link.string()), &error)) << error;
    auto button = [&] { return qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kConnectButton))->text(); };
    ClickConnect(*dlg);
    ASSERT_TRUE(PumpUntil([&] { return button() == Str(strid::kDisconn); }));

    // The hang-up; the path goes with the old pty, and a new module comes up behind it.
    server->DropLink();
    ASSERT_TRUE(PumpUntil([&] { return button() == Str(strid::kConnect); }));
    ASSERT_TRUE(dlg->AwaitingReconnect());
    std::filesystem::remove(link);
    ASSERT_TRUE(PumpUntil([&] { return dlg->ListedPorts().empty(); }));
    server->Stop();
    std::unique_ptr<hxsim::PtySimulatorServer> second;
    ASSERT_TRUE(serve(second));
    ASSERT_TRUE(PumpUntil([&] { return button() == Str(strid::kDisconn); }));
    EXPECT_FALSE(dlg->AwaitingReconnect());
    EXPECT_EQ(page.resumed, 1);
    bool readParams = false;
    second->WithSimulator([&](hxsim::ModuleSimulator& sim) {
        for (const auto& c : sim.ReceivedCommands()) readParams = readParams || c.code == RADAR_CMD_READ_PARAM;
        EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_DATA_TRANSFER));
    });
    EXPECT_TRUE(readParams);
    dlg.reset();
    second->Stop();
}

// The pages' own hooks: the realtime stream starts again, a recording goes on in new files.
TEST_F(ReconnectTest, TheRealtimePageStreamsAgainAfterTheReconnect)
{
    StartConnected(true, false);
    m_dlg->RealtimePage().StartRealtime();
    ASSERT_TRUE(m_dlg->RealtimePage().IsRunning());
    HangUp();
    EXPECT_FALSE(m_dlg->RealtimePage().IsRunning());
    UnplugAndReplug();
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->RealtimePage().IsRunning(); })) << LogText();
    // The second module got the stream's own switch into report mode, and reports arrive.
    const uint64_t before = m_dlg->RealtimePage().RecordsDecoded();
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->RealtimePage().RecordsDecoded() > before; }));
    EXPECT_NE(LogText().find("resuming the realtime stream"), std::string::npos);
    m_dlg->RealtimePage().StopRealtime();
}

TEST_F(ReconnectTest, ARecordingGoesOnInANewSliceAfterTheReconnect)
{
    StartConnected(true);
    qobject_cast<QAbstractButton*>(m_dlg->Item(Dlg::kCapturePageButton))->click();
    ASSERT_TRUE(m_dlg->CapturePage().StartNoiseScan());
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->CapturePage().RecordedFiles().empty(); }));
    const std::vector<std::string> before = m_dlg->CapturePage().RecordedFiles();
    HangUp();
    ASSERT_TRUE(PumpUntil([&] { return !m_dlg->CapturePage().IsCapturing(); }));
    UnplugAndReplug();
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->CapturePage().IsCapturing(); }));
    // A new slice file: the recording after the reconnect writes files of its own.
    ASSERT_TRUE(PumpUntil([&] {
        const std::vector<std::string> now = m_dlg->CapturePage().RecordedFiles();
        return !now.empty() && now.front() != before.front();
    }));
    EXPECT_NE(LogText().find("resuming the recording"), std::string::npos);
    m_dlg->CapturePage().StopNoiseScan();
    m_dlg->CapturePage().WaitForWorker();
}
