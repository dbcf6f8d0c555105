// Outcomes of parameter requests told apart, and an answer that arrives after its request
// timed out: through the real serial code and the simulator on a pseudo-terminal, at the
// largest frame of 80 where every read request has 17 ids and so the same length.
#include "params/core/param_transfer.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"

#include "device/common/dbg_output.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "device/common/serial_ports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <string>

namespace {

class LateAnswerPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        hxsim::SimOptions options;
        options.maxFrame = 80;
        server = std::make_unique<hxsim::PtySimulatorServer>(options);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        port = RegisterVirtualSerialPort("pty-late", server->DevicePath(), "simulator");
        dev = QMX_Interface_RadarDevice_Serial_Create();
        ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 1, 0, 0, 500, 0));
        ASSERT_EQ(80, QMX_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(dev));
        // Every id reads back a value of its own.
        server->WithSimulator([](hxsim::ModuleSimulator& sim) {
            for (int i = 0; i < RADAR_READ_PARAM_COUNT; ++i) sim.SetParam(kRadarReadParamIds[i], 1000u + i);
        });
        DbgOutputAddCallback(&LateAnswerPty::OnLog, this);
    }
    void TearDown() override
    {
        DbgOutputDelCallback(&LateAnswerPty::OnLog);
        QMX_Interface_RadarDevice_Serial_Destroy(dev);
        UnregisterVirtualSerialPort("pty-late");
        server->Stop();
    }
    static void OnLog(void* context, const char* data, int len)
    {
        auto* self = static_cast<LateAnswerPty*>(context);
        std::lock_guard<std::mutex> lock(self->logMutex);
        self->log.append(data, static_cast<size_t>(len));
    }
    uint16_t Read(int first, uint32_t* values, int timeoutMs)
    {
        return QMX_Interface_RadarDevice_Protocol_GetParameterStatus(dev, RADAR_CMD_READ_PARAM, 17, kRadarReadParamIds + first,
                                                                     values, timeoutMs);
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    int port = 0;
    IRadarDevice* dev = nullptr;
    std::mutex logMutex;
    std::string log;
};

TEST_F(LateAnswerPty, LateReadAnswerIsDroppedNotTakenForTheNextChunk)
{
    // The first chunk's answer comes 700 ms after the request, 300 ms after its time-out.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) {
        sim.Faults().lateReadChunk = 0;
        sim.Faults().lateReadDelayMs = 700;
    });
    uint32_t values[17] = {};
    EXPECT_EQ(RADAR_STATUS_TIMEOUT, Read(0, values, 400));
    // The second chunk is asked at once; the first chunk's answer (1000..1016) arrives while it
    // would be waiting, and must not be taken for its own (1017..1033).
    ASSERT_EQ(RADAR_STATUS_OK, Read(17, values, 2000));
    for (int i = 0; i < 17; ++i) EXPECT_EQ(1017u + i, values[i]) << i;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        EXPECT_NE(std::string::npos, log.find("late answer to command 0x0008 discarded")) << log;
    }
    // And the whole record afterwards is the module's.
    RadarOperatorConfig config;
    const ParamTransferOutcome o = ReadParamsFromDevice(dev, &config);
    ASSERT_EQ(PARAM_TRANSFER_OK, o.result);
    EXPECT_EQ(100.0, config.DetectRangeMax);
    EXPECT_EQ(1001u, config.ObjectDisappearDelayTime);
}

TEST_F(LateAnswerPty, OutcomesAreToldApart)
{
    RadarOperatorConfig config;
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().failReadChunk = 1; });
    ParamTransferOutcome o = ReadParamsFromDevice(dev, &config);
    EXPECT_EQ(PARAM_TRANSFER_REFUSED, o.result);
    EXPECT_EQ(1, o.status);  // the module's own status
    EXPECT_EQ("request 2 of 3 (parameters 0x001E..0x002E)", o.Where());

    server->WithSimulator([](hxsim::ModuleSimulator& sim) {
        sim.Faults().failReadChunk = -1;
        sim.Faults().noAcks = true;
    });
    ParamTransferControl quick;
    quick.requestTimeoutMs = [](int) { return 200; };
    o = ReadParamsFromDevice(dev, &config, quick);
    EXPECT_EQ(PARAM_TRANSFER_NO_ANSWER, o.result);
    EXPECT_EQ(RADAR_STATUS_TIMEOUT, o.status);
    EXPECT_EQ(0, o.request);

    int asked = 0;
    quick.stop = [&asked] { return ++asked > 1; };
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = false; });
    o = WriteParamsToDevice(dev, &config, quick);
    EXPECT_EQ(PARAM_TRANSFER_STOPPED, o.result);
    EXPECT_EQ(1, o.request);

    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtWrite = 0; });
    o = WriteParamsToDevice(dev, &config);
    EXPECT_EQ(PARAM_TRANSFER_NOT_CONNECTED, o.result);
    EXPECT_EQ(RADAR_STATUS_NOT_CONNECTED, o.status);
    EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(dev));
}

TEST_F(LateAnswerPty, CancelEndsTheWaitingRequestOnly)
{
    server->WithSimulator([](hxsim::ModuleSimulator& sim) {
        sim.ClearReceivedCommands();
        sim.Faults().noAcks = true;
    });
    std::promise<uint16_t> result;
    std::future<uint16_t> done = result.get_future();
    std::thread waiter([&] {
        uint32_t values[17] = {};
        result.set_value(Read(0, values, 60000));
    });
    // Once the module has the request, the caller is waiting for its answer.
    bool asked = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!asked && std::chrono::steady_clock::now() < until) {
        server->WithSimulator([&](hxsim::ModuleSimulator& sim) { asked = !sim.ReceivedCommands().empty(); });
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(asked);
    QMX_Interface_RadarDevice_CancelWait(dev);
    const bool ended = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) QMX_Interface_RadarDevice_CancelWait(dev);  // let the waiter go before failing
    waiter.join();
    ASSERT_TRUE(ended) << "the 60 s wait was not cut short";
    EXPECT_EQ(RADAR_STATUS_TIMEOUT, done.get());
    // The next request is not affected.
    server->WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = false; });
    uint32_t values[17] = {};
    EXPECT_EQ(RADAR_STATUS_OK, Read(17, values, 2000));
    EXPECT_EQ(1017u, values[0]);
}

}  // namespace
