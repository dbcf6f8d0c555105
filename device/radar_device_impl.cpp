/*
 * Runs a serial radar link with one I/O thread, which opens the transport, writes queued frames
 * and reads bytes. The receive path splits what is read into the awaited acknowledgement, which
 * wakes the waiting command, and stream bytes, which go to the fetch queue while collecting.
 * Commands run one at a time under m_commandMutex through Exchange, which arms the expected
 * answer, posts the frame and waits. m_mutex guards the shared state and is released during
 * transport reads and writes, joins and listener calls. m_lifeMutex serialises open and close, and
 * m_listenerMutex covers notifications. A successful open announces the link, and the first side
 * to see it end takes that announcement back.
 */
#include "radar_device_impl.h"

#include "radar_catalogue.h"
#include "radar_frame.h"

#include "device/common/dbg_output.h"
#include "device/common/serial_ports.h"
#include "device/common/time_utils.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>

namespace hxdev {
namespace {

// The wait passed to each Read, after which the I/O loop looks again at the stop flag and the
// pending writes.
constexpr int kIoWaitMs = 50;
// Limit for one transport write. PostWrite waits a second longer, so the I/O thread can normally
// report its own result first.
constexpr int kWriteTimeoutMs = 3000;
constexpr int kModeTimeoutMs = 2000;
// Upper limit for how long a cancelled request holds back the next one with the same code.
constexpr int kCancelledQuietMs = 2000;
constexpr int kMaxWriteBuffer = 256;
// Frame size assumed from open until a command mode answer names another; kMaxWriteBuffer is the
// ceiling for that answer.
constexpr int kDefaultWriteBuffer = 64;
// That is 65533 bytes. Longer payloads are refused before a frame is built.
constexpr size_t kMaxPayload = 0xFFFF - 2;

// Negative times become 0, so such a wait tests its condition and returns.
std::chrono::milliseconds Ms(int ms) { return std::chrono::milliseconds(std::max(ms, 0)); }

// Non-printing bytes, such as zero padding or line ends in a module's text, are left out instead
// of ending the text.
std::string PrintableAscii(const uint8_t* data, size_t len)
{
    std::string text;
    for (size_t i = 0; i < len; ++i) {
        if (data[i] >= 0x20 && data[i] < 0x7F) text.push_back(static_cast<char>(data[i]));
    }
    return text;
}

}  // namespace

CRadarDevice::CRadarDevice() = default;

// Close tells the listeners and joins the thread. The second StopIoThread does nothing if that has
// happened.
CRadarDevice::~CRadarDevice()
{
    Close();
    std::lock_guard<std::recursive_mutex> life(m_lifeMutex);
    StopIoThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.ClearAll();
}

// ---- listeners ----

int CRadarDevice::AddListener(IRadarDeviceListener* listener, uint64_t context)
{
    if (!listener) return 0;
    std::lock_guard<std::recursive_mutex> lock(m_listenerMutex);
    // A listener is held once. Adding it again changes its context and keeps its place in the
    // calling order.
    for (auto& entry : m_listeners) {
        if (entry.first == listener) {
            entry.second = context;
            return 1;
        }
    }
    m_listeners.emplace_back(listener, context);
    return 1;
}

int CRadarDevice::DelListener(IRadarDeviceListener* listener)
{
    // Notifications hold this lock while they call out. Once this returns on another thread, no
    // call to the listener is still running, so its owner may destroy it.
    std::lock_guard<std::recursive_mutex> lock(m_listenerMutex);
    auto it = std::find_if(m_listeners.begin(), m_listeners.end(),
                           [listener](const auto& entry) { return entry.first == listener; });
    if (it == m_listeners.end()) return 0;
    m_listeners.erase(it);
    return 1;
}

void CRadarDevice::NotifyConnected()
{
    std::lock_guard<std::recursive_mutex> lock(m_listenerMutex);
    // A callback may add or remove listeners, since the mutex is recursive. Walking a copy keeps
    // the loop's iterators valid.
    const auto listeners = m_listeners;
    for (const auto& [listener, context] : listeners) {
        // Looks the entry up again before each call. If the first listener removes the second, the
        // second is still in the copy but is no longer called. An entry whose context changed
        // meanwhile is skipped too.
        if (std::find(m_listeners.begin(), m_listeners.end(), std::make_pair(listener, context)) != m_listeners.end())
            listener->OnRadarDeviceConnected(this, context);
    }
}

void CRadarDevice::NotifyDisconnected()
{
    std::lock_guard<std::recursive_mutex> lock(m_listenerMutex);
    const auto listeners = m_listeners;
    for (const auto& [listener, context] : listeners) {
        // The same lookup protects a listener that an earlier callback has removed, and perhaps
        // destroyed.
        if (std::find(m_listeners.begin(), m_listeners.end(), std::make_pair(listener, context)) != m_listeners.end())
            listener->OnRadarDeviceDisconnected(this, context);
    }
}

void CRadarDevice::NotifySpeed(uint64_t rx, uint64_t tx)
{
    // Never let a busy listener stall the I/O thread: skip this update instead.
    std::unique_lock<std::recursive_mutex> lock(m_listenerMutex, std::try_to_lock);
    // The skipped figures are not made up later, as the I/O loop resets its counters either way.
    if (!lock.owns_lock()) return;
    const auto listeners = m_listeners;
    for (const auto& [listener, context] : listeners) listener->OnRadarDeviceUpdateTransferSpeed(this, rx, tx);
}

// ---- open and close ----

bool CRadarDevice::OnIoThread() const
{
    // Open and close use this to avoid waiting for the very thread they run on.
    QThread* io = m_ioThread;
    return io && QThread::currentThread() == io;
}

// Chooses the transport and leaves the rest to OpenTransport. A registered transport for the port
// number takes precedence over a system serial port.
int CRadarDevice::Open(int portNumber, uint32_t baud, uint8_t dataBits, uint8_t parity, uint8_t stopBits,
                       int protocol, int enterCmdMode, int readVersion, int readSerial, int ackTimeoutMs, int settleMs)
{
    std::unique_ptr<IRadarTransport> transport;
    SerialLineSettings settings;
    settings.baudRate = baud;
    settings.dataBits = dataBits;
    settings.parity = parity;
    settings.stopBits = stopBits;
    std::string error;
    if (portNumber <= 0) {
        error = "No port selected";
    } else {
        settings.portName = PortNameForNumber(portNumber);
        // Gives messages something to show when the number has no port name: number 7 becomes
        // "port 7".
        if (settings.portName.empty()) settings.portName = "port " + std::to_string(portNumber);
        transport = CreateRegisteredTransport(portNumber, settings);
        if (!transport) {
            // The system path is looked up after the registry has declined, so a registered number
            // needs no real port behind it.
            settings.systemPath = PortSystemPathForNumber(portNumber);
            if (settings.systemPath.empty()) error = "No such port: " + settings.portName;
            else transport = CreateSerialTransport(settings);
        }
    }
    if (!transport) {
        // Another thread may hold the life lock while it joins this one, so taking it here could
        // block both for good.
        if (OnIoThread()) return 0;
        std::lock_guard<std::recursive_mutex> life(m_lifeMutex);
        // A failed open also ends the previous link, so afterwards the handle is closed whichever
        // step failed.
        Close();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastError = error;
        }
        DbgOutputA(2, "Radar device: %s\r\n", error.c_str());
        return 0;
    }
    return OpenTransport(std::move(transport), settings.portName, protocol, enterCmdMode, readVersion, readSerial,
                         ackTimeoutMs, settleMs);
}

int CRadarDevice::OpenTransport(std::unique_ptr<IRadarTransport> transport, const std::string& portName,
                                int protocol, int enterCmdMode, int readVersion, int readSerial, int ackTimeoutMs,
                                int settleMs)
{
    if (OnIoThread() || !transport) return 0;  // not from a listener running on the I/O thread
    // Held until the open is finished, command mode included, so a close from another thread waits
    // for it. CancelWait is not held up by it. The mutex is recursive because Close takes it
    // again.
    std::lock_guard<std::recursive_mutex> life(m_lifeMutex);
    Close();
    StopIoThread();
    // Taken before the move. The thread works with this plain pointer while m_transport keeps the
    // ownership until the thread is joined.
    IRadarTransport* raw = transport.get();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_transport = std::move(transport);
        m_portName = portName;
        m_protocol = protocol;
        m_maxFrame = kDefaultWriteBuffer;
        m_version.clear();
        m_serialNumber.clear();
        m_lastError.clear();
        // Drops an expectation or a half-received frame left from the previous link.
        m_rx = RadarReceivePath{};
        m_ackReady = false;
        m_answered = false;
        m_overdue = false;
        m_collecting = false;
        m_queue.ClearQueued();
        // Has to be cleared before the thread starts, or the new loop would end at once.
        m_stopIo = false;
        m_connected = false;
        m_announced = false;
    }

    // The port object must live on the thread that uses it, so the I/O thread opens it.
    auto opened = std::make_shared<std::promise<std::pair<bool, std::string>>>();
    // The promise is shared with the thread, and the result carries both success and the
    // transport's error text.
    std::future<std::pair<bool, std::string>> openResult = opened->get_future();
    QThread* io = QThread::create([this, raw, opened] {
        std::string error;
        const bool ok = raw->Open(&error);
        if (ok) {
            // Marked here, before the loop can see the link drop, so a link lost at once is
            // never mistaken for one that is still up.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_connected = true;
        }
        // Set after m_connected, so once the caller wakes, the first command finds the link marked
        // as up.
        opened->set_value({ok, error});
        if (ok) IoThreadMain(raw);
    });
    io->setObjectName(QStringLiteral("RadarDeviceIO"));
    // Stored before the start, so OnIoThread is right from the thread's first step.
    m_ioThread = io;
    io->start();
    // Blocks until the transport's Open has returned on the I/O thread.
    const auto [ok, error] = openResult.get();
    if (!ok) {
        // The thread is joined before the transport is released, because it uses the plain
        // pointer.
        StopIoThread();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_transport.reset();
            m_lastError = error.empty() ? "Cannot open " + portName : error;
        }
        // LastError takes m_mutex, so it is called after the block above has released it.
        DbgOutputA(2, "Radar device: %s\r\n", LastError().c_str());
        return 0;
    }
    DbgOutputA(2, "Radar device: %s opened.\r\n", portName.c_str());

    // Both texts are read in command mode, so asking for either enters it even when the caller
    // does not want to stay there.
    if (enterCmdMode || readVersion || readSerial) {
        if (StartCmdMode(protocol, ackTimeoutMs, settleMs)) {
            if (readVersion) {
                // Read before m_mutex is taken: the I/O thread needs that lock to deliver the
                // answer.
                std::string text = ReadTextCommand(RADAR_CMD_READ_FW_VERSION, ackTimeoutMs);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_version = std::move(text);
            }
            if (readSerial) {
                std::string text = ReadTextCommand(RADAR_CMD_READ_SERIAL_NUMBER, ackTimeoutMs);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_serialNumber = std::move(text);
            }
            // Puts the module back when command mode served just for reading the texts.
            if (!enterCmdMode) StopCmdMode(ackTimeoutMs);
        } else {
            // A silent module does not fail the open; the port stays usable for streaming or for a
            // later attempt.
            DbgOutputA(2, "Radar device: no answer to command mode on %s.\r\n", portName.c_str());
        }
    }
    // Held across the announcement so that a link lost meanwhile is told after it, not before.
    std::lock_guard<std::recursive_mutex> listeners(m_listenerMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The link may have dropped during the commands. m_announced is still false then, so
        // listeners hear of neither a connect nor a disconnect.
        if (!m_connected) {
            m_lastError = "The link to " + portName + " was lost while opening";
            return 0;
        }
        // Set under the same lock as the test, so a loss from here on is reported as a disconnect.
        m_announced = true;
    }
    NotifyConnected();
    return 1;
}

// Must not run on the I/O thread, as it waits for it. Without a thread it returns at once.
void CRadarDevice::StopIoThread()
{
    QThread* io = m_ioThread;
    if (!io) return;
    // Set before Wake, so the loop finds it when it comes out of Read.
    m_stopIo = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_transport) m_transport->Wake();
    }
    // No m_mutex here: the loop takes it on its way out, and holding it would block the join.
    io->wait();
    m_ioThread = nullptr;
    delete io;
    std::lock_guard<std::mutex> lock(m_mutex);
    // The transport may go now that the thread using it has ended.
    m_transport.reset();
}

int CRadarDevice::Close()
{
    if (OnIoThread()) {
        // A listener on the I/O thread: the loop ends when the listener returns; the thread
        // is joined by the next open, close or destroy from another thread.
        bool was = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Also clears m_connected, which makes waits on other threads give up.
            was = TakeAnnouncedLocked();
            m_stopIo = true;
            FailWritesLocked();
            CancelExpectLocked();
            m_collecting = false;
            m_queue.ClearQueued();
            m_ackCv.notify_all();
            m_queueCv.notify_all();
        }
        if (was) NotifyDisconnected();
        return 1;
    }
    std::lock_guard<std::recursive_mutex> life(m_lifeMutex);
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taking the announcement under the lock decides who reports the end. If the I/O thread
        // has just found the link lost, only one of the two gets true.
        was = TakeAnnouncedLocked();
        // With m_connected now false, these wake the answer, fetch and write waits before the join
        // starts.
        m_ackCv.notify_all();
        m_queueCv.notify_all();
        m_writeCv.notify_all();
    }
    StopIoThread();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FailWritesLocked();
        // Done after the join, so the I/O thread can no longer feed the receive path.
        CancelExpectLocked();
        m_collecting = false;
        m_queue.ClearQueued();
    }
    // A second close, or one after a loss that was already reported, tells the listeners nothing.
    if (was) {
        DbgOutputA(2, "Radar device: %s closed.\r\n", m_portName.c_str());
        NotifyDisconnected();
    }
    return 1;
}

bool CRadarDevice::IsConnected()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

std::string CRadarDevice::LastError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied under the lock, as an open on another thread may replace the text.
    return m_lastError;
}

// ---- I/O thread ----

void CRadarDevice::IoThreadMain(IRadarTransport* transport)
{
    std::vector<uint8_t> buffer(RADAR_DATA_BLOCK_MAX);
    std::vector<uint8_t> pass;
    std::vector<uint8_t> ack;
    uint64_t rx = 0;
    uint64_t tx = 0;
    uint64_t lastSpeed = MS_GetTime();
    bool lost = false;
    while (!m_stopIo) {
        // Sends everything pending before the next read, so commands do not wait behind a steady
        // stream.
        for (;;) {
            std::shared_ptr<WriteRequest> request;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_writes.empty()) break;
                // The shared pointer keeps the request alive even if PostWrite gives up during the
                // write.
                request = m_writes.front();
                m_writes.pop_front();
            }
            // Written without m_mutex, so other threads can queue, fetch or cancel meanwhile.
            const bool ok = transport->Write(request->bytes.data(), request->bytes.size(), kWriteTimeoutMs);
            if (ok) tx += request->bytes.size();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                request->done = true;
                request->ok = ok;
            }
            m_writeCv.notify_all();
        }
        // A negative count means the link is lost, 0 that nothing came in time, and a positive one
        // is the number of bytes read.
        const int n = transport->Read(buffer.data(), buffer.size(), kIoWaitMs);
        if (n < 0) {
            lost = true;
            break;
        }
        if (n > 0) {
            rx += static_cast<uint64_t>(n);
            // Looks for a frame header in this chunk whether or not a command is waiting. It shows
            // that the module talks, even if the answer is not the expected one.
            const bool answerSeen =
                std::search(buffer.begin(), buffer.begin() + n, std::begin(kFrameHeader), std::end(kFrameHeader)) !=
                buffer.begin() + n;
            pass.clear();
            ack.clear();
            size_t dropped = 0;
            bool logDrop = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (answerSeen) m_answered = true;
                // A true result means the awaited acknowledgement is complete in ack. Bytes that
                // belong to the stream land in pass.
                if (m_rx.Feed(buffer.data(), static_cast<size_t>(n), pass, ack)) {
                    m_ack.swap(ack);
                    m_ackReady = true;
                    m_answered = true;
                    m_ackCv.notify_all();
                }
                // Stream bytes that arrive while nothing collects are discarded.
                if (m_collecting && !pass.empty()) {
                    dropped = m_queue.Append(pass.data(), pass.size());
                    m_queueCv.notify_all();
                    // Logs the first overflow of a collection and stays quiet until the next
                    // Start.
                    if (dropped && !m_dropLogged) logDrop = m_dropLogged = true;
                }
            }
            // Logged after the lock is released, so a slow log does not hold up callers.
            if (logDrop) DbgOutputA(2, "Radar device: receive queue full, oldest bytes dropped.\r\n");
        }
        const uint64_t now = MS_GetTime();
        // Rates use the measured span, not a flat second: 5500 bytes in 1100 ms give 5000 per
        // second. The span is at least 1000 here, so the division cannot be by zero.
        if (now - lastSpeed >= 1000) {
            const uint64_t span = now - lastSpeed;
            NotifySpeed(rx * 1000 / span, tx * 1000 / span);
            rx = tx = 0;
            lastSpeed = now;
        }
    }
    // Closed on the thread that opened it, whether the loop was stopped or lost the link.
    transport->Close();
    bool was = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After a requested stop, the closing side has taken the announcement already. A loss has
        // to take it here.
        if (lost) was = TakeAnnouncedLocked();
        FailWritesLocked();
        m_ackCv.notify_all();
        m_queueCv.notify_all();
    }
    if (was) {
        DbgOutputA(2, "Radar device: link to %s lost.\r\n", m_portName.c_str());
        // Called without m_mutex, because a listener may call device methods that lock it.
        NotifyDisconnected();
    }
}

// The caller holds m_mutex. Returns true once per announced link, which pairs each announcement
// with at most one disconnect.
bool CRadarDevice::TakeAnnouncedLocked()
{
    const bool was = m_announced;
    m_connected = false;
    m_announced = false;
    return was;
}

// The caller holds m_mutex. Ends the queued writes as failed, so their PostWrite calls return
// without waiting out the limit.
void CRadarDevice::FailWritesLocked()
{
    for (auto& request : m_writes) {
        request->done = true;
        request->ok = false;
    }
    m_writes.clear();
    m_writeCv.notify_all();
}

void CRadarDevice::CancelExpectLocked()
{
    if (!m_rx.Expecting() && m_rx.HeldBytes() == 0) return;
    std::vector<uint8_t> pass;
    // Bytes held back as a possible answer turn out to be stream data, so they join the queue if a
    // collection runs.
    m_rx.CancelExpect(pass);
    if (m_collecting && !pass.empty()) {
        m_queue.Append(pass.data(), pass.size());
        m_queueCv.notify_all();
    }
}

// Hands a frame to the I/O thread and waits for the result. Calling it with m_mutex held would
// deadlock.
bool CRadarDevice::PostWrite(std::vector<uint8_t> frame)
{
    auto request = std::make_shared<WriteRequest>();
    request->bytes = std::move(frame);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_connected || !m_transport) return false;
    m_writes.push_back(request);
    // Ends a Read in progress early, so the frame does not wait for it to time out.
    m_transport->Wake();
    // Waits up to 3000 + 1000 = 4000 ms. A lost link ends the wait sooner.
    m_writeCv.wait_for(lock, Ms(kWriteTimeoutMs + 1000), [&] { return request->done || !m_connected; });
    if (!request->done) {
        // Taken out so the frame is not sent later, when no one expects it. If the I/O thread has
        // already picked it up, there is nothing to remove.
        m_writes.erase(std::remove(m_writes.begin(), m_writes.end(), request), m_writes.end());
        return false;
    }
    return request->ok;
}

// Callers hold m_commandMutex, since there is one expected code and one answer slot for the whole
// device. On success ack holds the answer; on other results it is empty.
uint16_t CRadarDevice::Exchange(uint16_t code, const std::vector<uint8_t>& payload, std::vector<uint8_t>& ack,
                                int timeoutMs)
{
    ack.clear();
    if (payload.size() > kMaxPayload) return RADAR_STATUS_WRITE_FAILED;
    bool discarded = false;
    uint64_t generation = 0;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_connected) return RADAR_STATUS_NOT_CONNECTED;
        // Answers carry no request number: an answer to a timed-out request would pass for the
        // answer to the next one with the same word (and, for reads of equal length, put its
        // values into the wrong fields). So such a request first waits for the overdue answer,
        // for as long again as the time-out that expired, and drops it.
        if (m_overdue) {
            if (m_overdueCode == code)
                m_ackCv.wait_until(lock, m_overdueUntil, [&] { return m_ackReady || !m_connected; });
            // For a different code there is no waiting: the old expectation is dropped below, and
            // the new one looks for another word.
            discarded = m_ackReady && m_overdueCode == code;
            m_overdue = false;
            if (!m_connected) return RADAR_STATUS_NOT_CONNECTED;
        }
        CancelExpectLocked();
        // Armed before the frame is written, so an answer that comes back at once is not missed.
        m_rx.Expect(code);
        m_ackReady = false;
        m_ack.clear();
        // Taken before the write: a cancel that comes while the frame is still being written
        // (the module may already have it) must end this request's wait too.
        generation = m_cancelGeneration;
    }
    if (discarded) DbgOutputA(2, "Radar device: late answer to command 0x%04X discarded.\r\n", code);
    if (!PostWrite(BuildCommandFrame(code, payload.data(), payload.size()))) {
        std::lock_guard<std::mutex> lock(m_mutex);
        CancelExpectLocked();
        // Tells a failed write on a live link from a link that went down during the write.
        return m_connected ? RADAR_STATUS_WRITE_FAILED : RADAR_STATUS_NOT_CONNECTED;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ackCv.wait_for(lock, Ms(timeoutMs),
                     [&] { return m_ackReady || !m_connected || m_cancelGeneration != generation; });
    // Tested before the connection, so an answer that arrived just before a loss still counts.
    if (m_ackReady) {
        ack.swap(m_ack);
        m_ackReady = false;
        return RADAR_STATUS_OK;
    }
    if (!m_connected) {
        CancelExpectLocked();
        return RADAR_STATUS_NOT_CONNECTED;
    }
    // Still expecting: a late answer is consumed here, never passed on as stream bytes. A
    // cancelled wait is not owed more than the quiet time of an ordinary request.
    m_overdue = true;
    m_overdueCode = code;
    const bool cancelled = m_cancelGeneration != generation;
    // With a time-out of 5000 ms, a request that expired holds back the next one of its code for
    // up to 5000 ms and a cancelled one for up to 2000. With 500 ms both come to 500.
    m_overdueUntil = std::chrono::steady_clock::now() + Ms(cancelled ? std::min(timeoutMs, kCancelledQuietMs) : timeoutMs);
    return RADAR_STATUS_TIMEOUT;
}

// ---- commands ----

int CRadarDevice::StartCmdMode(int protocol, int ackTimeoutMs, int settleMs)
{
    // Taken before m_mutex, an order the commands keep so that they cannot block each other.
    std::lock_guard<std::mutex> command(m_commandMutex);
    std::vector<uint8_t> payload;
    AppendLe16(payload, static_cast<uint16_t>(protocol));
    std::vector<uint8_t> ack;
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        const uint16_t status = Exchange(RADAR_CMD_ENTER_CMD_MODE, payload, ack, ackTimeoutMs);
        // Ends the attempts early, as nothing in this call can reopen the link.
        if (status == RADAR_STATUS_NOT_CONNECTED) return 0;
        if (status != RADAR_STATUS_OK) continue;
        if (CheckCmdAckData_RetCode(static_cast<eRADAR_PROTOCOL_VERSION>(protocol), ack.data(),
                                    static_cast<int>(ack.size()), 0) != 0)
            continue;
        ok = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_protocol = protocol;
        // The size field needs an answer of at least 6 bytes; without it the current frame size
        // stays.
        if (ack.size() >= 6) m_maxFrame = std::min<int>(kMaxWriteBuffer, ReadLe16(ack.data() + 4));
    }
    if (ok && settleMs > 0) HQ_Sleep(static_cast<uint32_t>(settleMs));
    return ok ? 1 : 0;
}

int CRadarDevice::StopCmdMode(int ackTimeoutMs)
{
    std::lock_guard<std::mutex> command(m_commandMutex);
    std::vector<uint8_t> ack;
    if (Exchange(RADAR_CMD_LEAVE_CMD_MODE, {}, ack, ackTimeoutMs) != RADAR_STATUS_OK) return 0;
    // The comparison turns the checked return code into 1 for success and 0 for a refusal.
    return CheckCmdAckData_RetCode(RADAR_PROTOCOL_VERSION_2, ack.data(), static_cast<int>(ack.size()), 0) == 0;
}

std::string CRadarDevice::ReadTextCommand(uint16_t code, int timeoutMs)
{
    std::lock_guard<std::mutex> command(m_commandMutex);
    std::vector<uint8_t> ack;
    // An answer is a status word, a length word and the text. The order of the tests keeps a short
    // answer from being read.
    if (Exchange(code, {}, ack, timeoutMs) != RADAR_STATUS_OK || ack.size() < 4 || ReadLe16(ack.data()) != 0)
        return {};
    const size_t length = ReadLe16(ack.data() + 2);
    // Refuses a text longer than the bytes received. Extra bytes after the text are ignored.
    if (4 + length > ack.size()) return {};
    return PrintableAscii(ack.data() + 4, length);
}

// Ids go out in the caller's order and values come back by position, with no ids in the answer to
// match them.
uint16_t CRadarDevice::GetParameter(uint16_t command, uint16_t count, const uint16_t* ids, uint32_t* values,
                                   int timeoutMs)
{
    if (count == 0) return RADAR_STATUS_OK;
    if (!ids || !values) return RADAR_STATUS_WRITE_FAILED;
    std::vector<uint8_t> payload;
    payload.reserve(2u * count);
    for (uint16_t i = 0; i < count; ++i) AppendLe16(payload, ids[i]);
    std::vector<uint8_t> ack;
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        const uint16_t status = Exchange(command, payload, ack, timeoutMs);
        if (status != RADAR_STATUS_OK) return status;
    }
    if (ack.size() < 2) return RADAR_STATUS_MALFORMED_ACK;
    if (const uint16_t status = ReadLe16(ack.data())) return status;
    // For two ids the answer must be 2 + 8 = 10 bytes. Any other size leaves values untouched.
    if (ack.size() != 2u + 4u * count) return RADAR_STATUS_BAD_LENGTH;
    for (uint16_t i = 0; i < count; ++i) values[i] = ReadLe32(ack.data() + 2 + 4 * i);
    return RADAR_STATUS_OK;
}

uint16_t CRadarDevice::SetParameter(uint16_t command, uint16_t count, const uint16_t* ids, const uint32_t* values,
                                   int timeoutMs)
{
    if (count == 0) return RADAR_STATUS_OK;
    if (!ids || !values) return RADAR_STATUS_WRITE_FAILED;
    std::vector<uint8_t> payload;
    payload.reserve(6u * count);
    for (uint16_t i = 0; i < count; ++i) {
        AppendLe16(payload, ids[i]);
        AppendLe32(payload, values[i]);
    }
    std::vector<uint8_t> ack;
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        const uint16_t status = Exchange(command, payload, ack, timeoutMs);
        if (status != RADAR_STATUS_OK) return status;
    }
    // One return code covers the whole batch, so a failure does not tell which id was refused.
    return CheckCmdAckData_RetCode(RADAR_PROTOCOL_VERSION_2, ack.data(), static_cast<int>(ack.size()), 0);
}

void CRadarDevice::CancelWait()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A counter, not a flag: each request compares with the value it saw at its start. A cancel
    // while nothing waits therefore does not end a later request.
    ++m_cancelGeneration;
    m_ackCv.notify_all();
}

bool CRadarDevice::HasAnswered()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Covers the current link; opening a transport resets it.
    return m_answered;
}

int CRadarDevice::WriteBufferMaxSize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxFrame;
}

// The result is either the exchange's own failure or whatever the checker returns for the answer.
uint16_t CRadarDevice::SendCommand(uint16_t command, const void* payload, uint32_t length, RadarAckChecker checker,
                                   uint64_t context, int timeoutMs)
{
    if (length && !payload) return RADAR_STATUS_WRITE_FAILED;
    if (length > kMaxPayload) return RADAR_STATUS_WRITE_FAILED;
    const auto* bytes = static_cast<const uint8_t*>(payload);
    std::vector<uint8_t> body(bytes, bytes + length);
    std::vector<uint8_t> ack;
    int protocol = RADAR_PROTOCOL_VERSION_2;
    {
        std::lock_guard<std::mutex> lock(m_commandMutex);
        const uint16_t status = Exchange(command, body, ack, timeoutMs);
        if (status != RADAR_STATUS_OK) return status;
    }
    {
        // Read under the lock and used after it, so the checker runs without holding up the I/O
        // thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        protocol = m_protocol;
    }
    if (!checker) checker = CheckCmdAckData_RetCode;
    return checker(static_cast<eRADAR_PROTOCOL_VERSION>(protocol), ack.data(), static_cast<int>(ack.size()), context);
}

int CRadarDevice::SendNoAck(uint16_t command, const void* payload, uint32_t length)
{
    if ((length && !payload) || length > kMaxPayload) return 0;
    const auto* bytes = static_cast<const uint8_t*>(payload);
    // Waits for a running command to finish, so its answer is not disturbed by this frame.
    std::lock_guard<std::mutex> lock(m_commandMutex);
    return PostWrite(BuildCommandFrame(command, bytes, length)) ? 1 : 0;
}

int CRadarDevice::SetFunctionMode(uint32_t mode)
{
    const uint16_t id = PARAM_FUNCTION_MODE;
    // Uses a fixed time-out, as the callers pass none.
    return SetParameter(RADAR_CMD_SET_FUNCTION_MODE, 1, &id, &mode, kModeTimeoutMs) == RADAR_STATUS_OK ? 1 : 0;
}

// ---- receive queue ----

void CRadarDevice::BeginRawCapture() { Start(); }

int CRadarDevice::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Emptied and restarted in one locked step, so the first bytes fetched were received after
    // this call.
    m_queue.ClearAll();
    m_collecting = true;
    m_dropLogged = false;
    return 1;
}

int CRadarDevice::Stop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Bytes that arrive from now on are discarded, and unfetched ones are dropped below.
    m_collecting = false;
    m_queue.ClearQueued();
    m_queueCv.notify_all();
    return 1;
}

int CRadarDevice::Fetch(RadarDataBlock* block, int timeoutMs)
{
    if (!block) return 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_queue.Empty()) {
        if (!m_connected) {
            // Keep a reader that polls a closed handle from spinning.
            lock.unlock();
            // At most 50 ms, and without the lock, so an open on another thread can go ahead.
            HQ_Sleep(static_cast<uint32_t>(std::clamp(timeoutMs, 0, 50)));
            lock.lock();
        } else {
            // Returns early when data arrives or the link ends.
            m_queueCv.wait_for(lock, Ms(timeoutMs), [&] { return !m_queue.Empty() || !m_connected; });
        }
    }
    // The wait may have ended with the queue still empty, in which case Pop decides the result.
    return m_queue.Pop(block) ? 1 : 0;
}

int CRadarDevice::Commit(RadarDataBlock* block)
{
    if (!block) return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool ok = m_queue.Release(block->data);
    // Reset whatever Release said, so a repeated commit passes a null pointer, not the old buffer.
    block->data = nullptr;
    block->length = 0;
    return ok ? 1 : 0;
}

std::string CRadarDevice::Version()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returned as a copy, since the next open clears the member.
    return m_version;
}

std::string CRadarDevice::SerialNumber()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serialNumber;
}

}  // namespace hxdev
