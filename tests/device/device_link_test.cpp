// Link behaviour over a scripted peer: silent modules, lost links, the stream queue with a
// command waiting, and several callers at once.
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "link_listener.h"
#include "scripted_peer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

using hxtest::Bytes;
using hxtest::Cat;

namespace {

const Bytes kHead = {0xFD, 0xFC, 0xFB, 0xFA};
const Bytes kTail = {0x04, 0x03, 0x02, 0x01};

// Builds the acknowledgement for a command: code 0x00EF becomes the word 0x01EF, sent as EF 01,
// followed by the status. Length 4 covers these two fields.
Bytes StatusAck(uint16_t code, uint16_t status = 0)
{
    const uint16_t word = code | 0x0100;
    return Cat({kHead, {0x04, 0x00, uint8_t(word), uint8_t(word >> 8), uint8_t(status), uint8_t(status >> 8)}, kTail});
}

// The command word follows 4 head bytes and 2 length bytes, so the frame must hold at least 8
// bytes.
uint16_t CodeOf(const Bytes& w) { return static_cast<uint16_t>(w[6] | (w[7] << 8)); }

// Collects streamed bytes until at least want have arrived. Whole blocks are appended, so the
// result can be longer, which lets a comparison catch unexpected bytes. At 200 tries of 100 ms it
// gives up after about 20 seconds and returns what it has.
Bytes Drain(IRadarDevice* dev, size_t want)
{
    Bytes out;
    RadarDataBlock block;
    for (int i = 0; i < 200 && out.size() < want; ++i) {
        if (!QMX_Interface_RadarDevice_FetchDataBuffer(dev, &block, 100)) continue;
        // Copied before the commit, because block.data points at memory that the block does not
        // own.
        out.insert(out.end(), block.data, block.data + block.length);
        QMX_Interface_RadarDevice_CommitDataBuffer(dev, &block);
    }
    return out;
}

// Lets a test wait for a disconnect reported from another thread. The mutex guards the count and
// the connection state seen inside the callback.
struct DisconnectWaiter : IRadarDeviceListener {
    void OnRadarDeviceConnected(IRadarDevice*, uint64_t) override {}
    void OnRadarDeviceDisconnected(IRadarDevice* d, uint64_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        connectedInside = QMX_Interface_RadarDevice_IsConnected(d);
        cv.notify_all();
    }
    bool WaitForOne()
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a disconnect that came before the wait began, when the
        // notification has already passed.
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return count > 0; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    int count = 0;
    // Starts at -1 so that a callback that never ran cannot be taken for an answer of 0 or 1.
    int connectedInside = -1;
};

class DeviceLink : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = std::make_unique<hxtest::ScriptedPort>("link");
        dev = QMX_Interface_RadarDevice_Serial_Create();
        // Registered before the port opens, so that no event of the first connection is missed.
        QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(dev, &waiter, 0);
        ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port->number, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    }
    // The device holds a pointer to waiter, so it is destroyed here, while the fixture's members
    // still exist.
    void TearDown() override { QMX_Interface_RadarDevice_Serial_Destroy(dev); }
    std::unique_ptr<hxtest::ScriptedPort> port;
    IRadarDevice* dev = nullptr;
    DisconnectWaiter waiter;
};

// No responder is set, so each call has to run out its own 30 ms. Most calls report that as 0,
// while SendCommand returns a status of its own for it.
TEST_F(DeviceLink, SilentModuleTimesOutEveryKindOfCall)
{
    const uint16_t id = 1;
    uint32_t value = 77;
    EXPECT_EQ(0, QMX_Interface_RadarDevice_StartCmdMode(dev, 2, 30, 0));
    EXPECT_EQ(0, QMX_Interface_RadarDevice_StopCmdMode(dev, 30));
    EXPECT_EQ(0, QMX_Interface_RadarDevice_Protocol_GetParameter(dev, 0x0008, 1, &id, &value, 30));
    // A read that fails leaves the caller's variable as it was.
    EXPECT_EQ(77u, value);
    EXPECT_EQ(0, QMX_Interface_RadarDevice_Protocol_SetParameter(dev, 0x0007, 1, &id, &value, 30));
    EXPECT_EQ(RADAR_STATUS_TIMEOUT,
              QMX_Interface_RadarDevice_Protocol_SendCommand(dev, 0x00EF, nullptr, 0, CheckCmdAckData_RetCode, 0, 30));
    // Silence is not a lost link: after five timeouts the port is still open.
    EXPECT_EQ(1, QMX_Interface_RadarDevice_IsConnected(dev));
}

TEST_F(DeviceLink, AcknowledgementArrivingInPiecesAmidNoise)
{
    // Stream noise, then the ack cut into 1-byte reads, then a trailing report-like frame.
    port->peer->SetResponder([](const Bytes& w) {
        // The noise contains FD FC, the first half of a frame head, and then 00. The reader must
        // give these bytes back to the stream once they turn out not to start a frame.
        std::vector<Bytes> chunks = {{0x55, 0xFD, 0xFC}, {0x00}};
        for (uint8_t b : StatusAck(CodeOf(w))) chunks.push_back({b});
        chunks.push_back({0xF4, 0xF3, 0xF2, 0xF1});
        return chunks;
    });
    // Without Start the noise would be dropped and the check of the queue below would find
    // nothing.
    QMX_Interface_RadarDevice_Start(dev);
    EXPECT_EQ(0, QMX_Interface_RadarDevice_Protocol_SendCommand(dev, 0x00EE, nullptr, 0, CheckCmdAckData_RetCode, 0, 1000));
    // Everything but the acknowledgement reaches the queue, in order.
    EXPECT_EQ((Bytes{0x55, 0xFD, 0xFC, 0x00, 0xF4, 0xF3, 0xF2, 0xF1}), Drain(dev, 8));
}

TEST_F(DeviceLink, RawCaptureSeesTheResultFrameButNotTheAck)
{
    // A complete frame with the same head and tail, but its command word is 0x00F0 and not the
    // awaited 0x01EE, so it belongs to the stream.
    const Bytes result = {0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xF0, 0x00, 0x01, 0x00, 0x04, 0x03, 0x02, 0x01};
    port->peer->SetResponder([&](const Bytes& w) {
        // The acknowledgement and the result arrive in one piece, so the bytes behind the
        // acknowledgement must be kept from the same read.
        return std::vector<Bytes>{CodeOf(w) == 0x00EE ? Cat({StatusAck(0x00EE), result}) : StatusAck(CodeOf(w))};
    });
    port->peer->Inject({0x01, 0x02});  // before the capture: dropped
    ASSERT_EQ(1, QMX_Interface_RadarDevice_StopCmdMode(dev, 1000));  // its ack follows those bytes
    // Has to come before the command, since the result follows directly on the acknowledgement.
    // Start is not called in this test, so the capture alone makes the bytes reach the queue.
    dev->BeginRawCapture();
    EXPECT_EQ(0, QMX_Interface_RadarDevice_Protocol_SendCommand(dev, 0x00EE, nullptr, 0, nullptr, 0, 1000));
    EXPECT_EQ(result, Drain(dev, result.size()));
}

TEST_F(DeviceLink, StoppedCollectionQueuesNothing)
{
    // A round trip after each injection makes sure the I/O thread has seen the bytes.
    port->peer->SetResponder([](const Bytes& w) { return std::vector<Bytes>{StatusAck(CodeOf(w))}; });
    // A failed ASSERT inside the lambda leaves only the lambda; the test is marked as failed but
    // runs on.
    auto sync = [&] { ASSERT_EQ(1, QMX_Interface_RadarDevice_StopCmdMode(dev, 1000)); };
    port->peer->Inject({1, 2, 3});
    sync();
    QMX_Interface_RadarDevice_Start(dev);
    port->peer->Inject({4, 5});
    sync();
    QMX_Interface_RadarDevice_Stop(dev);
    port->peer->Inject({6});
    sync();
    RadarDataBlock block;
    EXPECT_EQ(0, QMX_Interface_RadarDevice_FetchDataBuffer(dev, &block, 10));  // Stop emptied the queue
    QMX_Interface_RadarDevice_Start(dev);
    port->peer->Inject({7});
    // The bytes 1, 2, 3 came before Start, 4 and 5 were emptied out by Stop, and 6 came after it.
    // Any of them still queued would stand ahead of the 7.
    EXPECT_EQ((Bytes{7}), Drain(dev, 1));
}

// Nobody fetching: beyond the queue's bound the oldest bytes go, and they are counted, so that
// what was fetched and what was dropped add up to what arrived. A new start counts afresh.
TEST_F(DeviceLink, QueueDropsAreCounted)
{
    port->peer->SetResponder([](const Bytes& w) { return std::vector<Bytes>{StatusAck(CodeOf(w))}; });
    QMX_Interface_RadarDevice_Start(dev);
    const Bytes chunk(64 * 1024, 0x55);
    const size_t chunks = 9 * 16;  // 9 MiB, one above the bound
    for (size_t i = 0; i < chunks; ++i) port->peer->Inject(chunk);
    ASSERT_EQ(1, QMX_Interface_RadarDevice_StopCmdMode(dev, 5000));  // the I/O thread has seen them all
    uint64_t fetched = 0;
    RadarDataBlock block;
    while (QMX_Interface_RadarDevice_FetchDataBuffer(dev, &block, 0)) {
        fetched += static_cast<uint64_t>(block.length);
        QMX_Interface_RadarDevice_CommitDataBuffer(dev, &block);
    }
    const uint64_t dropped = QMX_Interface_RadarDevice_GetDroppedBytes(dev);
    EXPECT_EQ(fetched + dropped, chunks * chunk.size());
    EXPECT_GE(dropped, uint64_t{1024 * 1024});
    EXPECT_LE(fetched, uint64_t{8 * 1024 * 1024});
    QMX_Interface_RadarDevice_Start(dev);
    EXPECT_EQ(QMX_Interface_RadarDevice_GetDroppedBytes(dev), 0u);
}

TEST_F(DeviceLink, LostLinkReachesListenerAndFailsWaitingCommand)
{
    port->peer->DropOnNextWrite();  // the module vanishes instead of answering
    // The limit is a whole minute, so the call must be ended by the loss itself, and with a status
    // different from a timeout.
    EXPECT_EQ(RADAR_STATUS_NOT_CONNECTED,
              QMX_Interface_RadarDevice_Protocol_SendCommand(dev, 0x00EF, nullptr, 0, nullptr, 0, 60000));
    // The listener is told on another thread, possibly after the command has returned, so the test
    // has to wait for it.
    ASSERT_TRUE(waiter.WaitForOne());
    EXPECT_EQ(0, waiter.connectedInside);  // already closed when listeners hear it
    EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(dev));
    RadarDataBlock block;
    EXPECT_EQ(0, QMX_Interface_RadarDevice_FetchDataBuffer(dev, &block, 60000));  // returns, does not wait
    // Closing a handle whose link is already lost must not report a second disconnect.
    QMX_Interface_RadarDevice_Serial_Close(dev);
    EXPECT_EQ(1, waiter.count);  // told once
}

TEST_F(DeviceLink, ConcurrentCallersAreSerialised)
{
    port->peer->SetResponder([](const Bytes& w) {
        // Read of one id answers the id back as its value.
        const uint16_t id = static_cast<uint16_t>(w[8] | (w[9] << 8));
        return std::vector<Bytes>{Cat({kHead, {0x08, 0x00, 0x08, 0x01, 0x00, 0x00, uint8_t(id), uint8_t(id >> 8), 0, 0}, kTail})};
    });
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                const uint16_t id = static_cast<uint16_t>(t * 100 + i);
                uint32_t value = 0;
                if (!QMX_Interface_RadarDevice_Protocol_GetParameter(dev, 0x0008, 1, &id, &value, 2000) || value != id)
                    ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, wrong.load());
}

TEST_F(DeviceLink, ReopenClosesFirstAndTellsListeners)
{
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port->number, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    // Read without waiting: the disconnect of the first connection must have been reported by the
    // time the second open returns.
    EXPECT_EQ(1, waiter.count);
    EXPECT_EQ(1, QMX_Interface_RadarDevice_IsConnected(dev));
}

// The main window's reaction to an unplug, run on the I/O thread: stop the page's reader
// (which still sends its closing commands) and close the handle from inside the callback.
struct StoppingListener : IRadarDeviceListener {
    void OnRadarDeviceConnected(IRadarDevice*, uint64_t) override {}
    void OnRadarDeviceDisconnected(IRadarDevice* d, uint64_t) override
    {
        // Must come before the join, because the reader loops until it sees this flag.
        stop = true;
        // The check lets the callback run when no reader was started or when it has already been
        // joined.
        if (reader.joinable()) reader.join();
        // Comes after the join, so the reader's last commands are still made on a handle that
        // nobody has closed under them.
        QMX_Interface_RadarDevice_Serial_Close(d);
        std::lock_guard<std::mutex> lock(mutex);
        // Set last, so the test goes on only after the join and the close have finished.
        done = true;
        cv.notify_all();
    }
    std::thread reader;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

TEST(DeviceLinkLoss, ListenerMayStopItsReaderAndCloseFromTheCallback)
{
    hxtest::ScriptedPort port("link-loss");
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    StoppingListener listener;
    QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(dev, &listener, 0);
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port.number, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    QMX_Interface_RadarDevice_Start(dev);
    std::atomic<int> fetched{0};
    listener.reader = std::thread([&] {
        RadarDataBlock block;
        while (!listener.stop) {
            // Returns 0 on a timeout as well as on a lost link; either way the loop goes back to
            // look at stop.
            if (!QMX_Interface_RadarDevice_FetchDataBuffer(dev, &block, 2000)) continue;
            fetched += block.length;
            QMX_Interface_RadarDevice_CommitDataBuffer(dev, &block);
        }
        // The reader's closing sequence on a dead link: each call returns at once.
        QMX_Interface_RadarDevice_Stop(dev);
        QMX_Interface_RadarDevice_StartCmdMode(dev, 2, 500, 150);
        QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(dev);
        QMX_Interface_RadarDevice_StopCmdMode(dev, 500);
    });
    port.peer->Inject({1, 2, 3});
    while (fetched < 3) std::this_thread::yield();
    // The link drops only after the reader has fetched all three bytes, so it is known to be
    // running in its loop by then.
    port.peer->DropLink();
    {
        std::unique_lock<std::mutex> lock(listener.mutex);
        ASSERT_TRUE(listener.cv.wait_for(lock, std::chrono::seconds(20), [&] { return listener.done; }));
    }
    EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(dev));
    // The handle opens again after a close made on its I/O thread.
    hxtest::ScriptedPort again("link-loss-again");
    EXPECT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, again.number, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
}

// A link that is gone the moment the port opens (cable pulled while opening): the I/O thread
// sees it at once, racing the open call. Whoever wins, the handle must end up closed, listeners
// balanced, and calls must fail at once instead of waiting on a dead I/O thread.
TEST(DeviceLinkLoss, LinkDeadAtOpenNeverStaysConnected)
{
    // Ten rounds for each setting of the three open flags, because who wins the race can change
    // from one round to the next.
    for (int enterCmd : {0, 1}) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(testing::Message() << "enterCmd " << enterCmd << " round " << round);
            hxtest::ScriptedPort port("dead-at-open");
            port.peer->DropLink();
            IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
            hxtest::LinkListener listener;
            QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(dev, &listener, 0);
            // Both results are allowed. With 1 the listener must hear one connect and one
            // disconnect, with 0 neither.
            const int opened = QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port.number, 115200, 8, 0, 0, 2,
                                                                              enterCmd, enterCmd, enterCmd, 100, 0);
            {
                std::unique_lock<std::mutex> lock(listener.mutex);
                // When the open failed the condition already holds and nothing is waited for. If
                // the wait runs out, the counts below report it.
                listener.cv.wait_for(lock, std::chrono::seconds(10), [&] { return listener.disconnected >= opened; });
                EXPECT_EQ(opened, listener.connected);
                EXPECT_EQ(opened, listener.disconnected);
            }
            EXPECT_EQ(0, QMX_Interface_RadarDevice_IsConnected(dev));
            // With a limit of a minute, a command that waited on the dead link would hold up the
            // test visibly; the status also tells it from a timeout.
            EXPECT_EQ(RADAR_STATUS_NOT_CONNECTED,
                      QMX_Interface_RadarDevice_Protocol_SendCommand(dev, 0x00EF, nullptr, 0, nullptr, 0, 60000));
            QMX_Interface_RadarDevice_Serial_Destroy(dev);
        }
    }
}

struct SpeedListener : IRadarDeviceListener {
    void OnRadarDeviceConnected(IRadarDevice*, uint64_t) override {}
    void OnRadarDeviceDisconnected(IRadarDevice*, uint64_t) override {}
    void OnRadarDeviceUpdateTransferSpeed(IRadarDevice*, uint64_t rx, uint64_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Reports of zero received bytes are passed over, and once set the flag stays set.
        if (rx > 0) received = true;
        cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    bool received = false;
};

TEST(DeviceLinkSpeed, ReportsReceivedBytes)
{
    hxtest::ScriptedPort port("link-speed");
    IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
    SpeedListener listener;
    QMX_Interface_RadarDevice_Serial_AddRadarDeviceListener(dev, &listener, 0);
    ASSERT_EQ(1, QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port.number, 115200, 8, 0, 0, 2, 0, 0, 0, 100, 0));
    // Held through the loop and given up only inside wait_for, so the callback can set the flag
    // only while the test is waiting.
    std::unique_lock<std::mutex> lock(listener.mutex);
    bool got = false;
    for (int i = 0; i < 100 && !got; ++i) {
        // Sent again on each of up to 100 rounds, about 10 seconds in all, so that the test does
        // not depend on when a speed report falls due.
        port.peer->Inject(Bytes(100, 0x42));
        got = listener.cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return listener.received; });
    }
    // Released before Destroy, so that a callback waiting for this mutex can finish.
    lock.unlock();
    EXPECT_TRUE(got);
    QMX_Interface_RadarDevice_Serial_Destroy(dev);
}

}  // namespace
