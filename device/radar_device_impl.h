// The object behind an IRadarDevice handle: connection state, the I/O thread, command
// exchange with acknowledgement matching, the receive queue and the listeners. Its parts:
// radar_device_open (link, I/O thread start and stop), radar_device_io_thread (reads, writes,
// receive split), radar_device_exchange (one request and its answer), radar_device_commands,
// radar_device_collection (FetchDataBuffer's queue) and radar_device_listeners.
#pragma once

#include "radar_block_queue.h"
#include "radar_device.h"
#include "radar_receive_path.h"
#include "radar_transport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class QThread;

namespace hxdev {

class CRadarDevice final : public IRadarDevice {
public:
    CRadarDevice();
    ~CRadarDevice();
    CRadarDevice(const CRadarDevice&) = delete;
    CRadarDevice& operator=(const CRadarDevice&) = delete;

    void BeginRawCapture() override;

    int AddListener(IRadarDeviceListener* listener, uint64_t context);
    int DelListener(IRadarDeviceListener* listener);

    int Open(int portNumber, uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits, int protocol,
             int enterCmdMode, int readVersion, int readSerial, int ackTimeoutMs, int settleMs);
    // Opens over a transport the caller made (tests); same sequence as Open.
    int OpenTransport(std::unique_ptr<IRadarTransport> transport, const std::string& portName, int protocol,
                      int enterCmdMode, int readVersion, int readSerial, int ackTimeoutMs, int settleMs);
    int Close();
    bool IsConnected();
    std::string LastError();

    int StartCmdMode(int protocol, int ackTimeoutMs, int settleMs);
    int StopCmdMode(int ackTimeoutMs);
    // 0, the module's non-zero status, or RADAR_STATUS_*.
    uint16_t LeaveCmdMode(int ackTimeoutMs);
    // 0, the module's non-zero status, or RADAR_STATUS_*.
    uint16_t GetParameter(uint16_t command, uint16_t count, const uint16_t* ids, uint32_t* values, int timeoutMs);
    uint16_t SetParameter(uint16_t command, uint16_t count, const uint16_t* ids, const uint32_t* values,
                          int timeoutMs);
    bool HasAnswered();
    void CancelWait();
    int WriteBufferMaxSize();
    uint16_t SendCommand(uint16_t command, const void* payload, uint32_t length, RadarAckChecker checker,
                         uint64_t context, int timeoutMs);
    int SendNoAck(uint16_t command, const void* payload, uint32_t length);
    int SetFunctionMode(uint32_t mode);

    int Start();
    int Stop();
    int Fetch(RadarDataBlock* block, int timeoutMs);
    int Commit(RadarDataBlock* block);
    uint64_t DroppedBytes();

    std::string Version();
    std::string SerialNumber();
    size_t SerialNumberLength();

private:
    struct WriteRequest {
        std::vector<uint8_t> bytes;
        bool done = false;
        bool ok = false;
    };

    void IoThreadMain(IRadarTransport* transport);
    bool OnIoThread() const;
    void StopIoThread();
    bool PostWrite(std::vector<uint8_t> frame);
    // Sends a command frame and waits for its acknowledgement: 0 with the ack bytes, or
    // RADAR_STATUS_NOT_CONNECTED / _WRITE_FAILED / _TIMEOUT. Caller holds m_commandMutex.
    uint16_t Exchange(uint16_t code, const std::vector<uint8_t>& payload, std::vector<uint8_t>& ack, int timeoutMs);
    // Marks the link down; true when listeners had been told it was up (and so must hear
    // that it is down).
    bool TakeAnnouncedLocked();
    void CancelExpectLocked();
    // Unawaited acknowledgements kept out of the collected stream (while command mode lasts).
    void SetDropAcksLocked(bool drop);
    void QueueLocked(const std::vector<uint8_t>& pass);
    void FailWritesLocked();
    // declared (may be null): the text's length as the answer gave it, also for an answer too
    // long for the link to take (the text then empty).
    std::string ReadTextCommand(uint16_t code, int timeoutMs, size_t* declared = nullptr);
    void NotifyConnected();
    void NotifyDisconnected();
    void NotifySpeed(uint64_t rx, uint64_t tx);

    std::recursive_mutex m_lifeMutex;  // open and close
    std::mutex m_commandMutex;  // one command exchange at a time

    std::mutex m_mutex;  // everything below, up to the listeners
    std::condition_variable m_ackCv;
    std::condition_variable m_queueCv;
    std::condition_variable m_writeCv;
    bool m_connected = false;
    bool m_announced = false;  // OnRadarDeviceConnected told, OnRadarDeviceDisconnected not yet
    int m_protocol = RADAR_PROTOCOL_VERSION_2;
    int m_maxFrame = 64;
    RadarReceivePath m_rx;
    bool m_ackReady = false;
    bool m_answered = false;  // an acknowledgement arrived since the port was opened
    // After a time-out the receive path keeps waiting for the overdue answer, so that it is
    // not taken for the answer of the next request with the same command word.
    uint64_t m_cancelGeneration = 0;  // CancelWait ends the wait that is running when it comes
    bool m_overdue = false;
    uint16_t m_overdueCode = 0;
    std::chrono::steady_clock::time_point m_overdueUntil;
    std::vector<uint8_t> m_ack;
    bool m_collecting = false;
    bool m_dropLogged = false;
    uint64_t m_droppedBytes = 0;  // since collection last started
    RadarBlockQueue m_queue;
    std::deque<std::shared_ptr<WriteRequest>> m_writes;
    std::string m_version;
    std::string m_serialNumber;
    size_t m_serialNumberLength = 0;  // as the module gave it, also when it was too long to take
    std::string m_lastError;
    std::string m_portName;
    std::unique_ptr<IRadarTransport> m_transport;
    std::atomic<QThread*> m_ioThread{nullptr};
    std::atomic<bool> m_stopIo{false};
    std::atomic<bool> m_ioFinished{false};  // set as the I/O thread's last act

    std::recursive_mutex m_listenerMutex;  // held while listeners run
    std::vector<std::pair<IRadarDeviceListener*, uint64_t>> m_listeners;
};

}  // namespace hxdev
