// The real serial transport against the module simulator served on a pseudo-terminal:
// connect, chunked read and write at each frame size, conversions read back, failures that
// must leave the record alone, late answers, streaming, and an unplug while streaming.
#include "params/core/param_transfer.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"

#include "device/common/dbg_output.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "chunk_cases.h"
#include "link_listener.h"
#include "same_record.h"
#include "device/common/serial_ports.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// Rounds to two decimals, so a value a hair off 30 through the logarithm still compares equal to
// "30.00". Text beyond 31 characters would be cut.
std::string FormatFixed(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Serves a simulator on a pseudo-terminal and prepares a device with a listener, but leaves the
// open to each test, since they need different flags and faults.
class DevicePty : public ::testing::Test {
protected:
    void SetUp() override
    {
        hxsim::SimOptions options;
        // At 60 bytes a request carries up to 12 ids, (60 - 12) / 4, or 8 pairs, (60 - 12) / 6.
        options.maxFrame = 60;
        server = std::make_unique<hxsim::PtySimulatorServer>(options);
        std::string error;
        // A failure here skips the test body but not TearDown, which then destroys a null device;
        // that call accepts null.
        ASSERT_TRUE(server->Start(&error)) << error;
        port = RegisterVirtualSerialPort("pty-e2e", server->DevicePath(), "simulator");
        ASSERT_GT(port, 0);
        dev = QMX_Interface_RadarDevice_Serial_Create();
        // Registered before any open, so that no report is missed.
        QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(dev, &listener, 0);
    }
    void TearDown() override
    {
        // The device goes before the port name and the server it is connected to, and before the
        // listener, a member that lives until the fixture itself is destroyed.
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
        UnregisterVirtualSerialPort("pty-e2e");
        server->Stop();
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    int port = 0;
    IRadarDevice* dev = nullptr;
    hxtest::LinkListener listener;
};

TEST_F(DevicePty, ConnectReadWriteStreamAndUnplug)
{
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 1, 1, 1, 500, 150));
    // The connection is reported before the open returns, so no wait is needed here.
    EXPECT_EQ(1, listener.connected);
    CBaseStringA version, serial;
    QMX_Interface_RadarDevice_GetVersion(dev, version);
    QMX_Interface_RadarDevice_GetSerialNumber(dev, serial);
    EXPECT_EQ("v1.2.0", version.str());
    EXPECT_EQ("HX8K-000123", serial.str());
    EXPECT_EQ(60, QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(dev));

    // Chunked read of the module's defaults, then a write that the module keeps.
    RadarOperatorConfig config;
    // Differs from the module's default of 10.5, so the check after the read shows that the value
    // was really replaced.
    config.DetectRangeMax = 1.0;
    ASSERT_EQ(0, ReadSetting_RadarOperatorConfig(dev, &config));
    EXPECT_DOUBLE_EQ(10.5, config.DetectRangeMax);
    EXPECT_NEAR(30.0, config.MotionlessHoldGateThreshold[15], 1e-9);
    config.DetectRangeMax = 7.0;
    config.HoldGateThreshold[3] = 40.0;
    ASSERT_EQ(0, WriteSetting_RadarOperatorConfig(dev, &config));
    server->WithSimulator([](hxsim::ModuleSimulator& sim) {
        // 7.0 m is 70 tenths, and 40 dB is 10^(40 / 10) = 10000.
        EXPECT_EQ(70u, sim.GetParam(PARAM_DETECT_RANGE_MAX));
        EXPECT_EQ(10000u, sim.GetParam(PARAM_HOLD_GATE_THRESHOLD + 3));
    });

    // Stream: report frames arrive through the queue.
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Protocol_SetABDMode(dev));
    ASSERT_EQ(1, QMX_Interface_RadarDevice_StopCmdMode(dev, 500));
    QMX_Interface_RadarDevice_Start(dev);
    std::vector<uint8_t> bytes;
    RadarDataBlock block;
    // A report frame is 141 bytes: 4 of head, 2 of length, 131 of content and 4 of tail. Blocks
    // need not start or end on a frame, so three frames' worth is joined before the search. The
    // limit of 50 turns ends the loop if no data comes.
    for (int i = 0; i < 50 && bytes.size() < 3 * 141; ++i) {
        // A failed fetch gave no block, so the turn ends without a commit.
        if (!QMX_Interface_RadarDevice_FetchDataBuffer(dev, &block, 2000)) continue;
        EXPECT_LE(block.length, RADAR_DATA_BLOCK_MAX);
        bytes.insert(bytes.end(), block.data, block.data + block.length);
        // Every fetched block is given back, and only after its bytes have been copied out.
        QMX_Interface_RadarDevice_CommitDataBuffer(dev, &block);
    }
    // The four head bytes and the length 131, low byte first. Finding them in a row shows that the
    // stream kept its byte order through the queue.
    const uint8_t header[] = {0xF4, 0xF3, 0xF2, 0xF1, 131, 0};
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), header, header + 6));

    // Unplug while streaming.
    server->DropLink();
    // The loss is noticed apart from this thread, so the test waits up to 10 seconds for the
    // report before checking the state.
    ASSERT_TRUE(listener.WaitDisconnected());
    EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(dev));
    EXPECT_EQ(0, QMX_Interface_RadarDevice_StartCmdMode(dev, 2, 500, 0));
    // Closing after the link was lost must not report the disconnection again, which the count
    // below checks.
    QMX_Interface_RadarDevice_Serial_Close(dev);
    EXPECT_EQ(1, listener.disconnected);
}

TEST_F(DevicePty, SilentModuleFailsCommandsWithoutHanging)
{
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = true; });
    // With the three flags at 0 the open sends nothing, so the silent module cannot affect it.
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    EXPECT_EQ(0, QMX_Interface_RadarDevice_StartCmdMode(dev, 2, 100, 0));
    RadarOperatorConfig config;
    const RadarOperatorConfig before = config;
    // Result 2 and not 1: the port is open and the request went unanswered.
    EXPECT_EQ(2, ReadSetting_RadarOperatorConfig(dev, &config));
    EXPECT_EQ(before.DetectRangeMax, config.DetectRangeMax);
    // Silence alone is not taken for a lost link.
    EXPECT_EQ(1, QMX_Interface_RadarDevice_IsConnected(dev));
}

TEST_F(DevicePty, UnplugMidCommandFailsTheWaitingCall)
{
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = true; });
    // Pull the cable once the module has the request (so the call is waiting for its answer).
    std::thread unplug([&] {
        // Bounded: should the request never arrive, the link still drops and the call ends.
        hxtest::WaitUntil([&] {
            // Starts from false at each poll, since the whole list of received commands is
            // searched again.
            bool seen = false;
            server->WithSimulator([&](hxsim::ModuleSimulator& sim) {
                for (const auto& c : sim.ReceivedCommands()) seen = seen || c.code == RADAR_CMD_READ_PARAM;
            });
            return seen;
        });
        server->DropLink();
    });
    const uint16_t id = PARAM_DETECT_RANGE_MAX;
    uint32_t value = 0;
    // The time-out of 60 seconds is far longer than the drop should take, so the 0 is expected
    // from the lost link and not from waiting it out.
    EXPECT_EQ(0, QMX_Interface_RadarDevice_Protocol_GetParameter(dev, RADAR_CMD_READ_PARAM, 1, &id, &value, 60000));
    // Joined before the checks, so that the thread is done with the server before TearDown stops
    // it.
    unplug.join();
    // The waiting call may return before the listener hears of the loss, so the report is waited
    // for separately.
    ASSERT_TRUE(listener.WaitDisconnected());
    EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(dev));
    EXPECT_EQ(1, listener.disconnected);
}

TEST_F(DevicePty, MissingDevicePathFailsToOpen)
{
    const int ghost = RegisterVirtualSerialPort("pty-ghost", "/dev/pts/does-not-exist", "");
    EXPECT_EQ(0, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, ghost, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    CBaseStringA error;
    QMX_Interface_RadarDevice_GetLastError(dev, error);
    // The text must name the port, so that a user can tell which one failed.
    EXPECT_NE(std::string::npos, error.str().find("pty-ghost")) << error.str();
    EXPECT_EQ(0, listener.connected);
    UnregisterVirtualSerialPort("pty-ghost");
}

}  // namespace

namespace {

// The module on a pty with chosen options, opened as the main window opens it.
class PtyModule {
public:
    explicit PtyModule(const hxsim::SimOptions& options, const std::function<void(hxsim::ModuleSimulator&)>& setup = {})
        : server(options)
    {
        std::string error;
        // On failure dev stays null and opened stays 0. Each test asserts opened first and stops
        // there, and the destructor still copes with the null device.
        if (!server.Start(&error)) return;
        // Runs before the open, so a chosen fault or value is in place from the first command.
        if (setup) server.WithSimulator(setup);
        port = RegisterVirtualSerialPort("pty-transfer", server.DevicePath(), "simulator");
        dev = QMX_Interface_RadarDevice_Serial_Create();
        opened = QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 1, 1, 1, 500, 150);
        // Drops the open's own commands, so that Chunks counts only what the test causes.
        server.WithSimulator([](hxsim::ModuleSimulator& sim) { sim.ClearReceivedCommands(); });
    }
    ~PtyModule()
    {
        // The device closes its end before the name is removed and the server stops.
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
        UnregisterVirtualSerialPort("pty-transfer");
        server.Stop();
    }
    // Ids (read) or pairs (write) per request of the command, in the order the module saw them.
    std::vector<int> Chunks(uint16_t code, size_t bytesPerItem)
    {
        std::vector<int> sizes;
        server.WithSimulator([&](hxsim::ModuleSimulator& sim) {
            for (const auto& c : sim.ReceivedCommands())
                if (c.code == code) sizes.push_back(static_cast<int>(c.payload.size() / bytesPerItem));
        });
        return sizes;
    }
    hxsim::PtySimulatorServer server;
    int port = 0;
    IRadarDevice* dev = nullptr;
    int opened = 0;
};

// Collects the diagnostic lines written while it lives.
class LogCapture {
public:
    // The callback keeps a pointer to this object, so it must stay in place until the destructor
    // removes it.
    LogCapture() { DbgOutputAddCallback(&LogCapture::Collect, this); }
    // Removal names the function and not the object, so keep one capture alive at a time.
    ~LogCapture() { DbgOutputDelCallback(&LogCapture::Collect); }
    bool Has(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Searches all the text so far, so a line that came in several pieces is still found, but
        // which of two equal lines matched is not known.
        return m_text.find(line) != std::string::npos;
    }

private:
    // Static because the callback is a plain function; the object comes back through its first
    // argument.
    static void Collect(void* self, const char* data, int len)
    {
        auto* me = static_cast<LogCapture*>(self);
        std::lock_guard<std::mutex> lock(me->m_mutex);
        me->m_text.append(data, static_cast<size_t>(len));
    }
    std::mutex m_mutex;
    std::string m_text;
};

TEST(DevicePtyTransfer, ChunksConversionsAndReadBackAtEachFrameSize)
{
    for (const auto& c : hxtest::ChunkCases()) {
        SCOPED_TRACE(c.maxFrame);
        hxsim::SimOptions options;
        options.maxFrame = c.maxFrame;
        PtyModule module(options);
        ASSERT_EQ(1, module.opened);
        ASSERT_EQ(c.maxFrame, QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(module.dev));
        LogCapture log;

        RadarOperatorConfig config;
        ASSERT_EQ(0, ReadSetting_RadarOperatorConfig(module.dev, &config));
        EXPECT_EQ(c.reads, module.Chunks(RADAR_CMD_READ_PARAM, 2));
        EXPECT_TRUE(log.Has("ReadSetting_RadarOperatorConfig, result: Success\r\n"));

        config.DetectRangeMax = 6.25;  // 62.5 tenths: half away from zero
        config.TriggerGateThreshold[0] = 30.00;  // 1000
        config.TriggerGateThreshold[1] = 0.01;  // 1.0023 -> 1
        config.HoldGateThreshold[2] = 0.0;  // 0 dB and below: 0
        config.MotionlessHoldGateThreshold[15] = -3.0;
        ASSERT_EQ(0, WriteSetting_RadarOperatorConfig(module.dev, &config));
        EXPECT_EQ(c.writes, module.Chunks(RADAR_CMD_WRITE_PARAM, 6));
        EXPECT_TRUE(log.Has("WriteSetting_RadarOperatorConfig, result: Success\r\n"));
        module.server.WithSimulator([](hxsim::ModuleSimulator& sim) {
            EXPECT_EQ(63u, sim.GetParam(PARAM_DETECT_RANGE_MAX));
            EXPECT_EQ(1000u, sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 0));
            EXPECT_EQ(1u, sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 1));
            EXPECT_EQ(0u, sim.GetParam(PARAM_HOLD_GATE_THRESHOLD + 2));
            EXPECT_EQ(0u, sim.GetParam(PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD + 15));
        });

        RadarOperatorConfig back;
        ASSERT_EQ(0, ReadSetting_RadarOperatorConfig(module.dev, &back));
        EXPECT_DOUBLE_EQ(6.3, back.DetectRangeMax);
        EXPECT_EQ("30.00", FormatFixed(back.TriggerGateThreshold[0]));
        EXPECT_EQ("0.00", FormatFixed(back.TriggerGateThreshold[1]));
        EXPECT_EQ(0.0, back.HoldGateThreshold[2]);
        EXPECT_EQ(0.0, back.MotionlessHoldGateThreshold[15]);
    }
}

TEST(DevicePtyTransfer, FailedThirdReadChunkLeavesTheRecordAndRefusedWriteIsLogged)
{
    hxsim::SimOptions options;
    options.maxFrame = 60;
    PtyModule module(options, [](hxsim::ModuleSimulator& sim) {
        sim.Faults().failReadChunk = 2;
        // Would read as 3.3. The range is in the first chunk, so this shows up if chunks are
        // stored before all have succeeded.
        sim.SetParam(PARAM_DETECT_RANGE_MAX, 33);
    });
    ASSERT_EQ(1, module.opened);
    LogCapture log;
    RadarOperatorConfig config;
    // Different kinds of field get values of their own, so an overwrite of any of them is seen by
    // SameRecord.
    config.DetectRangeMax = 4.4;
    config.ObjectDisappearDelayTime = 9;
    config.TriggerGateThreshold[0] = 12.5;
    config.PowerInterferenceState = 7;
    const RadarOperatorConfig before = config;
    EXPECT_EQ(2, ReadSetting_RadarOperatorConfig(module.dev, &config));
    // 36 of the 51 ids were asked for, and the remaining 15 were not.
    EXPECT_EQ((std::vector<int>{12, 12, 12}), module.Chunks(RADAR_CMD_READ_PARAM, 2));  // stopped at the failure
    EXPECT_TRUE(hxtest::SameRecord(before, config));
    EXPECT_TRUE(log.Has("ReadSetting_RadarOperatorConfig, result: Failed.\r\n"));

    // A module that stops answering: the write fails at its first chunk.
    module.server.WithSimulator([](hxsim::ModuleSimulator& sim) {
        // Only the received commands are cleared, so that the write is counted alone.
        sim.ClearReceivedCommands();
        sim.Faults().noAcks = true;
    });
    EXPECT_EQ(2, WriteSetting_RadarOperatorConfig(module.dev, &config));
    // One full chunk of (60 - 12) / 6 = 8 pairs, and neither a repeat nor a second chunk after it.
    EXPECT_EQ((std::vector<int>{8}), module.Chunks(RADAR_CMD_WRITE_PARAM, 6));
    // The write's failure text has no full stop while the read's has one, and both are matched
    // exactly.
    EXPECT_TRUE(log.Has("WriteSetting_RadarOperatorConfig, result: Failed\r\n"));
}

// An answer that comes after its caller gave up must not be taken for the next command's.
TEST(DevicePtyTransfer, LateAnswerIsNotTakenForTheNextCommand)
{
    PtyModule module(hxsim::SimOptions{});
    ASSERT_EQ(1, module.opened);
    module.server.WithSimulator([](hxsim::ModuleSimulator& sim) {
        sim.SetParam(PARAM_DETECT_RANGE_MAX, 105);
        // Set after the open, so that the open's own commands are not delayed.
        sim.Faults().ackDelayMs = 1000;
    });
    const uint16_t id = PARAM_DETECT_RANGE_MAX;
    uint32_t value = 0;
    // Gives up after 150 ms, while the answer is due at about 1000 ms, well inside the next
    // command's wait.
    EXPECT_EQ(0, QMX_Interface_RadarDevice_Protocol_GetParameter(module.dev, RADAR_CMD_READ_PARAM, 1, &id, &value, 150));
    // The read's late answer (105) arrives while this write waits for its own.
    const uint32_t written = 42;
    // Must succeed on its own answer: the late one belongs to a read and has to be passed over.
    EXPECT_EQ(1, QMX_Interface_RadarDevice_Protocol_SetParameter(module.dev, RADAR_CMD_WRITE_PARAM, 1, &id, &written,
                                                                 5000));
    EXPECT_EQ(1, QMX_Interface_RadarDevice_Protocol_GetParameter(module.dev, RADAR_CMD_READ_PARAM, 1, &id, &value, 5000));
    // 42 shows both that the write was stored and that this read got its own answer; the late one
    // would have given 105.
    EXPECT_EQ(42u, value);
}

}  // namespace
