// The real serial transport against the module simulator served on a pseudo-terminal:
// connect, chunked read and write, streaming, and an unplug while streaming.
#include "param_transfer.h"
#include "radar_catalogue.h"
#include "radar_device.h"

#include "module_simulator.h"
#include "pty_server.h"
#include "serial_ports.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

struct LinkListener : IRadarDeviceListener {
    void OnRadarDeviceConnected(IRadarDevice*, uint64_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++connected;
    }
    void OnRadarDeviceDisconnected(IRadarDevice*, uint64_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++disconnected;
        cv.notify_all();
    }
    bool WaitDisconnected()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return disconnected > 0; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    int connected = 0;
    int disconnected = 0;
};

class DevicePty : public ::testing::Test {
protected:
    void SetUp() override
    {
        hxsim::SimOptions options;
        options.maxFrame = 60;
        server = std::make_unique<hxsim::PtySimulatorServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        port = RegisterVirtualSerialPort("pty-e2e", server->DevicePath(), "simulator");
        ASSERT_GT(port, 0);
        dev = QMX_Interface_RadarDevice_Serial_Create();
        QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(dev, &listener, 0);
    }
    void TearDown() override
    {
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
        UnregisterVirtualSerialPort("pty-e2e");
        server->Stop();
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    int port = 0;
    IRadarDevice* dev = nullptr;
    LinkListener listener;
};

TEST_F(DevicePty, ConnectReadWriteStreamAndUnplug)
{
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 1, 1, 1, 500, 150));
    EXPECT_EQ(1, listener.connected);
    CBaseStringA version, serial;
    QMX_Interface_RadarDevice_GetVersion(dev, version);
    QMX_Interface_RadarDevice_GetSerialNumber(dev, serial);
    EXPECT_EQ("v1.2.0", version.str());
    EXPECT_EQ("HX8K-000123", serial.str());
    EXPECT_EQ(60, QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(dev));

    // Chunked read of the module's defaults, then a write that the module keeps.
    RadarOperatorConfig config;
    config.DetectRangeMax = 1.0;
    ASSERT_EQ(0, ReadSetting_RadarOperatorConfig(dev, &config));
    EXPECT_DOUBLE_EQ(10.5, config.DetectRangeMax);
    EXPECT_NEAR(30.0, config.MotionlessHoldGateThreshold[15], 1e-9);
    config.DetectRangeMax = 7.0;
    config.HoldGateThreshold[3] = 40.0;
    ASSERT_EQ(0, WriteSetting_RadarOperatorConfig(dev, &config));
    server->WithSimulator([](hxsim::ModuleSimulator& sim) {
        EXPECT_EQ(70u, sim.GetParam(PARAM_DETECT_RANGE_MAX));
        EXPECT_EQ(10000u, sim.GetParam(PARAM_HOLD_GATE_THRESHOLD + 3));
    });

    // Stream: report frames arrive through the queue.
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Protocol_SetABDMode(dev));
    ASSERT_EQ(1, QMX_Interface_RadarDevice_StopCmdMode(dev, 500));
    QMX_Interface_RadarDevice_Start(dev);
    std::vector<uint8_t> bytes;
    RadarDataBlock block;
    for (int i = 0; i < 50 && bytes.size() < 3 * 141; ++i) {
        if (!QMX_Interface_RadarDevice_FetchDataBuffer(dev, &block, 2000)) continue;
        EXPECT_LE(block.length, RADAR_DATA_BLOCK_MAX);
        bytes.insert(bytes.end(), block.data, block.data + block.length);
        QMX_Interface_RadarDevice_CommitDataBuffer(dev, &block);
    }
    const uint8_t header[] = {0xF4, 0xF3, 0xF2, 0xF1, 131, 0};
    EXPECT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), header, header + 6));

    // Unplug while streaming.
    server->DropLink();
    ASSERT_TRUE(listener.WaitDisconnected());
    EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(dev));
    EXPECT_EQ(0, QMX_Interface_RadarDevice_StartCmdMode(dev, 2, 500, 0));
    QMX_Interface_RadarDevice_Serial_Close(dev);
    EXPECT_EQ(1, listener.disconnected);
}

TEST_F(DevicePty, SilentModuleFailsCommandsWithoutHanging)
{
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = true; });
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    EXPECT_EQ(0, QMX_Interface_RadarDevice_StartCmdMode(dev, 2, 100, 0));
    RadarOperatorConfig config;
    const RadarOperatorConfig before = config;
    EXPECT_EQ(2, ReadSetting_RadarOperatorConfig(dev, &config));
    EXPECT_EQ(before.DetectRangeMax, config.DetectRangeMax);
    EXPECT_EQ(1, QMX_Interface_RadarDevice_IsConnected(dev));
}

TEST_F(DevicePty, MissingDevicePathFailsToOpen)
{
    const int ghost = RegisterVirtualSerialPort("pty-ghost", "/dev/pts/does-not-exist", "");
    EXPECT_EQ(0, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, ghost, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    CBaseStringA error;
    QMX_Interface_RadarDevice_GetLastError(dev, error);
    EXPECT_NE(std::string::npos, error.str().find("pty-ghost")) << error.str();
    EXPECT_EQ(0, listener.connected);
    UnregisterVirtualSerialPort("pty-ghost");
}

}  // namespace
