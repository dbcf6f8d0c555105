// Starting the report stream: collection that begins in command mode loses no report the
// module sends the moment it leaves, and queues no acknowledgement.
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "realtime/core/realtime_record.h"
#include "realtime/core/report_stream_reader.h"
#include "scripted_peer.h"
#include "sim/module_simulator.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using hxtest::Bytes;
using hxtest::Cat;

namespace {

const Bytes kHead = {0xFD, 0xFC, 0xFB, 0xFA};
const Bytes kTail = {0x04, 0x03, 0x02, 0x01};

Bytes StatusAck(uint16_t code, uint16_t status = 0)
{
    const uint16_t word = code | 0x0100;
    return Cat({kHead, {0x04, 0x00, uint8_t(word), uint8_t(word >> 8), uint8_t(status), uint8_t(status >> 8)}, kTail});
}
// 0x00FF answered: status 0, protocol 2, largest frame 64.
const Bytes kEnterAck = Cat({kHead, {0x08, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x02, 0x00, 0x40, 0x00}, kTail});
const Bytes kSaturationResult = Cat({kHead, {0x04, 0x00, 0xF0, 0x00, 0x01, 0x00}, kTail});

uint16_t CodeOf(const Bytes& w) { return static_cast<uint16_t>(w[6] | (w[7] << 8)); }

Bytes Drain(IRadarDevice* dev, size_t want)
{
    Bytes out;
    RadarDataBlock block;
    for (int i = 0; i < 50 && out.size() < want; ++i) {
        if (!QMX_Interface_RadarDevice_FetchDataBuffer(dev, &block, 100)) continue;
        out.insert(out.end(), block.data, block.data + block.length);
        QMX_Interface_RadarDevice_CommitDataBuffer(dev, &block);
    }
    return out;
}

// What the realtime page, `stream` and the recorder do: the module answers 0x00FE and streams in
// the same breath; acknowledgements nobody waits for (a duplicate, an answer after its request
// gave up) arrive while collection already runs in command mode.
TEST(ReportStreamStart, CollectionInCommandModeQueuesNoAcknowledgement)
{
    hxtest::ScriptedPort port("stream-start-scripted");
    const Bytes report = BuildReportFrame(EncodeRealtimeRecord(RealtimeRecord{}));
    port.peer->SetResponder([&](const Bytes& w) -> std::vector<Bytes> {
        switch (CodeOf(w)) {
        case RADAR_CMD_ENTER_CMD_MODE: return {kEnterAck};
        case RADAR_CMD_LEAVE_CMD_MODE: return {Cat({StatusAck(RADAR_CMD_LEAVE_CMD_MODE), report})};
        default: return {StatusAck(CodeOf(w))};
        }
    });
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port.number, 115200, 8, 0, 0, 2, 1, 0, 0, 500, 0));
    QMX_Interface_RadarDevice_Start(dev);
    // Read before the next request's answer, which comes after them.
    port.peer->Inject(kEnterAck);
    port.peer->Inject(Cat({StatusAck(RADAR_CMD_READ_PARAM), kSaturationResult}));
    ASSERT_TRUE(QMX_Interface_RadarDevice_Protocol_SetABDMode(dev));
    ASSERT_TRUE(QMX_Interface_RadarDevice_StopCmdMode(dev, 500));
    // Out of command mode an acknowledgement-framed frame is ordinary stream bytes again.
    port.peer->Inject(kEnterAck);
    const Bytes expected = Cat({kSaturationResult, report, kEnterAck});
    EXPECT_EQ(expected, Drain(dev, expected.size()));
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
}

// A reader may still hold a block when collection is started again (the saturation check
// starts its own capture): the block stays valid until it is committed.
TEST(ReportStreamStart, ABlockHeldAcrossARestartStaysValid)
{
    hxtest::ScriptedPort port("stream-start-held");
    port.peer->SetResponder([](const Bytes&) { return std::vector<Bytes>{}; });
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port.number, 115200, 8, 0, 0, 2, 0, 0, 0, 500, 0));
    QMX_Interface_RadarDevice_Start(dev);
    port.peer->Inject(Bytes(300, 0x5A));
    RadarDataBlock held;
    ASSERT_TRUE(QMX_Interface_RadarDevice_FetchDataBuffer(dev, &held, 5000));
    QMX_Interface_RadarDevice_Start(dev);
    QMX_Interface_RadarDevice_BeginRawCapture(dev);
    EXPECT_EQ(0x5A, held.data[held.length - 1]);  // AddressSanitizer sees a freed block
    EXPECT_TRUE(QMX_Interface_RadarDevice_CommitDataBuffer(dev, &held));
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
}

// Through the in-process simulator, with the module streaming at once after the mode change:
// the first record the module sends is the first one decoded, every time.
TEST(ReportStreamStart, TheFirstReportIsAlwaysReceived)
{
    std::mutex mutex;
    std::vector<Bytes> sent;
    hxsim::SimOptions options;
    options.frameRateHz = 1;  // the next record is a second away
    options.reportOnLeavingCommandMode = true;
    options.onReport = [&](const Bytes& payload) {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(payload);
    };
    const int port = RegisterInProcessSimulatorPort("stream-start-sim", options);
    ASSERT_GT(port, 0);
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 0, 0, 0, 500, 0));
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        {
            std::lock_guard<std::mutex> lock(mutex);
            sent.clear();
        }
        std::atomic<int> stop{0};
        std::vector<RealtimeRecord> got;
        ReportFrameScanner scanner;
        scanner.SetRecordSink([&](const RealtimeRecord& r) {
            got.push_back(r);
            stop = 1;
        });
        std::thread bound([&] {
            hxtest::WaitUntil([&] { return stop.load() != 0; }, std::chrono::seconds(10));
            stop = 1;
        });
        ReportStreamHooks hooks;
        hooks.fetchTimeoutMs = 100;
        RunReportStream(dev, stop, scanner, nullptr, hooks);
        bound.join();
        ASSERT_FALSE(got.empty());
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.front(), EncodeRealtimeRecord(got.front()));
    }
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
    UnregisterInProcessSimulatorPort(port);
}

}  // namespace
