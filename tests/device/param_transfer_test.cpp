// Parameter read and write against the in-process module simulator: chunking from the
// module's frame size, unit conversions, failures that must leave the record alone.
#include "params/core/param_transfer.h"
#include "device/radar_catalogue.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"

#include "device/common/dbg_output.h"
#include "sim/module_simulator.h"
#include "chunk_cases.h"
#include "same_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>

namespace {

// Guards g_log, which CollectLog appends to and the test clears and searches.
std::mutex g_logMutex;
std::string g_log;
void CollectLog(void*, const char* data, int len)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.append(data, static_cast<size_t>(len));
}

// Opens a device on a simulator of its own and undoes both at scope end. A constructor cannot use
// ASSERT_EQ, so the result is kept in opened and each test checks it first.
class SimConnection {
public:
    // The chunk to fail counts from 0, so 2 fails the third read request; -1 fails none.
    explicit SimConnection(int maxFrame, int failReadChunk = -1)
    {
        hxsim::SimOptions options;
        options.maxFrame = maxFrame;
        port = RegisterInProcessSimulatorPort("param-sim-" + std::to_string(maxFrame), options);
        WithInProcessSimulator(port, [&](hxsim::ModuleSimulator& sim) { sim.Faults().failReadChunk = failReadChunk; });
        dev = QMX_Interface_RadarDevice_Serial_Create();
        // The flags 1, 1, 1 leave the module in command mode, ready for the parameter requests
        // that follow.
        opened = QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 1, 1, 1, 500, 0);
        // Forgets what the open sent, so that Chunks sees the test's own requests.
        Sim([](hxsim::ModuleSimulator& sim) { sim.ClearReceivedCommands(); });
    }
    ~SimConnection()
    {
        // The device goes first, while the port it has open is still registered.
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
        UnregisterInProcessSimulatorPort(port);
    }
    void Sim(const std::function<void(hxsim::ModuleSimulator&)>& fn) { WithInProcessSimulator(port, fn); }
    // Ids (read) or pairs (write) per request of the given command, in order.
    std::vector<int> Chunks(uint16_t code, size_t bytesPerItem)
    {
        // An id takes 2 bytes and a pair 6, an id and a 32-bit value, so a write payload of 48
        // bytes counts as 8 pairs.
        std::vector<int> sizes;
        Sim([&](hxsim::ModuleSimulator& sim) {
            for (const auto& c : sim.ReceivedCommands())
                if (c.code == code) sizes.push_back(static_cast<int>(c.payload.size() / bytesPerItem));
        });
        return sizes;
    }
    int port = 0;
    IRadarDevice* dev = nullptr;
    int opened = 0;
};

TEST(DeviceParamTransfer, ChunksFollowTheModuleFrameSize)
{
    for (const auto& c : hxtest::ChunkCases()) {
        SCOPED_TRACE(c.maxFrame);
        SimConnection conn(c.maxFrame);
        ASSERT_EQ(1, conn.opened);
        EXPECT_EQ(c.maxFrame, QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(conn.dev));
        RadarOperatorConfig config;
        // The read also fills the record, so the write after it sends the module's own values
        // back.
        EXPECT_EQ(0, ReadSetting_RadarOperatorConfig(conn.dev, &config));
        EXPECT_EQ(c.reads, conn.Chunks(RADAR_CMD_READ_PARAM, 2));
        EXPECT_EQ(0, WriteSetting_RadarOperatorConfig(conn.dev, &config));
        EXPECT_EQ(c.writes, conn.Chunks(RADAR_CMD_WRITE_PARAM, 6));
    }
}

// Where one more id or pair just fits, and the library's 256-byte cap on what a module reports.
TEST(DeviceParamTransfer, ChunkBoundaries)
{
    struct Case {
        int maxFrame;
        int readResult;
        std::vector<int> reads;
        int writeResult;
        std::vector<int> writes;
    };
    const Case cases[] = {
        {16, 0, std::vector<int>(51, 1), 2, {}},  // one id fits, no pair does
        {18, 0, std::vector<int>(51, 1), 0, std::vector<int>(50, 1)},
        {256, 0, {51}, 0, {40, 10}},
        {300, 0, {51}, 0, {40, 10}},  // capped at 256
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxFrame);
        SimConnection conn(c.maxFrame);
        ASSERT_EQ(1, conn.opened);
        EXPECT_EQ(std::min(c.maxFrame, 256), QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(conn.dev));
        RadarOperatorConfig config;
        EXPECT_EQ(c.readResult, ReadSetting_RadarOperatorConfig(conn.dev, &config));
        EXPECT_EQ(c.reads, conn.Chunks(RADAR_CMD_READ_PARAM, 2));
        EXPECT_EQ(c.writeResult, WriteSetting_RadarOperatorConfig(conn.dev, &config));
        EXPECT_EQ(c.writes, conn.Chunks(RADAR_CMD_WRITE_PARAM, 6));
    }
}

TEST(DeviceParamTransfer, ValuesConvertBothWays)
{
    SimConnection conn(64);
    ASSERT_EQ(1, conn.opened);
    RadarOperatorConfig out;
    out.DetectRangeMax = 6.25;  // 62.5 tenths: half away from zero
    out.ObjectDisappearDelayTime = 45;
    out.TriggerGateThreshold[0] = 30.0;
    out.TriggerGateThreshold[1] = 0.01;
    out.TriggerGateThreshold[2] = 0.0;
    out.TriggerGateThreshold[3] = -5.0;
    // 10^9.632 is about 4.285e9, just below the 32-bit limit of about 4.295e9, so this one must
    // not saturate.
    out.HoldGateThreshold[15] = 96.32;
    out.MotionlessHoldGateThreshold[7] = 200.0;  // beyond 32 bits: saturates
    ASSERT_EQ(0, WriteSetting_RadarOperatorConfig(conn.dev, &out));
    conn.Sim([](hxsim::ModuleSimulator& sim) {
        EXPECT_EQ(63u, sim.GetParam(PARAM_DETECT_RANGE_MAX));
        EXPECT_EQ(45u, sim.GetParam(PARAM_DISAPPEAR_DELAY));
        // 30 dB is 10^(30 / 10) = 1000.
        EXPECT_EQ(1000u, sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 0));
        EXPECT_EQ(1u, sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 1));
        EXPECT_EQ(0u, sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 2));
        EXPECT_EQ(0u, sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 3));
        EXPECT_EQ(std::llround(std::pow(10.0, 9.632)), sim.GetParam(PARAM_HOLD_GATE_THRESHOLD + 15));
        EXPECT_EQ(0xFFFFFFFFu, sim.GetParam(PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD + 7));
        // One parameter carries two fields: the frequency in the upper 16 bits and the state in
        // the lower 16. The read below must split them into 150 and 2.
        sim.SetParam(PARAM_POWER_INTERFERENCE, (150u << 16) | 2u);
    });
    // A fresh record, so that the values checked can only have come from the module.
    RadarOperatorConfig in;
    ASSERT_EQ(0, ReadSetting_RadarOperatorConfig(conn.dev, &in));
    // The write stored 63 tenths, so 6.25 comes back as 6.3 and the lost digit is not restored.
    EXPECT_DOUBLE_EQ(6.3, in.DetectRangeMax);
    EXPECT_EQ(45u, in.ObjectDisappearDelayTime);
    EXPECT_NEAR(30.0, in.TriggerGateThreshold[0], 1e-9);
    EXPECT_EQ(0.0, in.TriggerGateThreshold[1]);  // raw 1 reads as 0 dB
    EXPECT_EQ(0.0, in.TriggerGateThreshold[2]);
    EXPECT_NEAR(96.32, in.HoldGateThreshold[15], 1e-6);
    EXPECT_EQ(2, in.PowerInterferenceState);
    EXPECT_EQ(150, in.PowerInterferenceFrequency);
}

TEST(DeviceParamTransfer, ConversionHelpers)
{
    struct Case {
        double db;
        uint32_t raw;
    };
    // NaN fails every comparison, so a plain range check could let it through to the integer
    // conversion; it must give 0 as negative values do.
    for (const Case& c : {Case{30.0, 1000}, Case{0.01, 1}, Case{0.0, 0}, Case{-1.0, 0}, Case{NAN, 0}, Case{10.0, 10}}) {
        SCOPED_TRACE(c.db);
        EXPECT_EQ(c.raw, DbThresholdToLinear(c.db));
    }
    // Zero has no logarithm, so it is read as 0 dB, the same as raw 1. The two cannot be told
    // apart after a read.
    EXPECT_EQ(0.0, LinearThresholdToDb(0));
    EXPECT_EQ(0.0, LinearThresholdToDb(1));
    EXPECT_DOUBLE_EQ(30.0, LinearThresholdToDb(1000));
    EXPECT_NEAR(96.33, LinearThresholdToDb(0xFFFFFFFFu), 0.01);
    EXPECT_EQ(105u, MetresToDecimetres(10.5));
    EXPECT_EQ(0u, MetresToDecimetres(-3.0));
}

TEST(DeviceParamTransfer, FailedThirdReadChunkLeavesTheRecord)
{
    DbgOutputAddCallback(CollectLog, nullptr);
    {
        std::lock_guard<std::mutex> lock(g_logMutex);
        g_log.clear();
    }
    SimConnection conn(60, /*failReadChunk=*/2);
    ASSERT_EQ(1, conn.opened);
    // The range is in the first chunk, which succeeds. Had that chunk been stored at once, the
    // record would show 3.3 and not 4.4.
    conn.Sim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_DETECT_RANGE_MAX, 33); });
    RadarOperatorConfig config;
    config.DetectRangeMax = 4.4;
    config.TriggerGateThreshold[0] = 12.5;
    const RadarOperatorConfig before = config;
    // Result 2 is a failure on an open connection; a device that is not open gives 1.
    EXPECT_EQ(2, ReadSetting_RadarOperatorConfig(conn.dev, &config));
    EXPECT_EQ((std::vector<int>{12, 12, 12}), conn.Chunks(RADAR_CMD_READ_PARAM, 2));  // stopped at the failure
    EXPECT_TRUE(hxtest::SameRecord(before, config));
    DbgOutputDelCallback(CollectLog);
    std::lock_guard<std::mutex> lock(g_logMutex);
    EXPECT_NE(std::string::npos, g_log.find("ReadSetting_RadarOperatorConfig, result: Failed.\r\n"));
}

TEST(DeviceParamTransfer, NotConnectedAndTooSmallBuffer)
{
    IRadarDevice* closed = QMX_Interface_RadarDevice_Serial_Create();
    RadarOperatorConfig config;
    EXPECT_EQ(1, ReadSetting_RadarOperatorConfig(closed, &config));
    EXPECT_EQ(1, WriteSetting_RadarOperatorConfig(closed, &config));
    QMX_Interface_RadarDevice_Serial_Destroy(closed);

    // A module that takes 15-byte frames leaves no room for one id.
    SimConnection conn(15);
    // The open succeeds even so. With 12 bytes of framing only 3 are left, one short of an id's
    // value.
    ASSERT_EQ(1, conn.opened);
    EXPECT_EQ(2, ReadSetting_RadarOperatorConfig(conn.dev, &config));
    EXPECT_EQ(2, WriteSetting_RadarOperatorConfig(conn.dev, &config));
    // The failure is found before anything is sent.
    EXPECT_TRUE(conn.Chunks(RADAR_CMD_READ_PARAM, 2).empty());
}

TEST(DeviceParamTransfer, WriteStopsAtTheFirstRefusedChunk)
{
    SimConnection conn(60);
    ASSERT_EQ(1, conn.opened);
    RadarOperatorConfig config;
    config.TriggerGateThreshold[10] = 20.0;  // in the second chunk
    conn.Sim([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = true; });
    EXPECT_EQ(2, WriteSetting_RadarOperatorConfig(conn.dev, &config));
    // The whole write would take seven requests, six of 8 pairs and one of 2. Just one arriving
    // shows that the unanswered chunk is neither repeated nor followed by the next.
    EXPECT_EQ(1u, conn.Chunks(RADAR_CMD_WRITE_PARAM, 6).size());
}

}  // namespace
