// Opening and closing the link: the transport, the I/O thread, the open sequence.
#include "radar_device_impl.h"

#include "radar_catalogue.h"
#include "radar_device_limits.h"

#include "device/common/dbg_output.h"
#include "device/common/serial_ports.h"

#include <QThread>

#include <future>

namespace hxdev {

CRadarDevice::CRadarDevice() = default;

// The I/O thread works on this object's members, so it has to be joined before they go. This must
// therefore run on another thread.
CRadarDevice::~CRadarDevice()
{
    Close();
    std::lock_guard<std::recursive_mutex> life(m_lifeMutex);
    StopIoThread();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.ClearAll();
}

bool CRadarDevice::OnIoThread() const
{
    QThread* io = m_ioThread;
    return io && QThread::currentThread() == io;
}

// Picks the transport and leaves the rest to OpenTransport. A transport registered for the port
// number comes first; the system path is looked up only without one. A port 7 with no known name
// is shown as "port 7".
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
        if (settings.portName.empty()) settings.portName = "port " + std::to_string(portNumber);
        transport = CreateRegisteredTransport(portNumber, settings);
        if (!transport) {
            settings.systemPath = PortSystemPathForNumber(portNumber);
            if (settings.systemPath.empty()) error = "No such port: " + settings.portName;
            else transport = CreateSerialTransport(settings);
        }
    }
    // A failed choice still closes the link that was open before. The error is stored after Close,
    // and a call from the I/O thread changes nothing.
    if (!transport) {
        if (OnIoThread()) return 0;
        std::lock_guard<std::recursive_mutex> life(m_lifeMutex);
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
    std::lock_guard<std::recursive_mutex> life(m_lifeMutex);
    Close();
    StopIoThread();
    IRadarTransport* raw = transport.get();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_transport = std::move(transport);
        m_portName = portName;
        m_protocol = protocol;
        m_maxFrame = kDefaultWriteBuffer;
        m_version.clear();
        m_serialNumber.clear();
        m_serialNumberLength = 0;
        m_lastError.clear();
        m_rx = RadarReceivePath{};
        m_ackReady = false;
        m_answered = false;
        m_overdue = false;
        m_collecting = false;
        m_queue.ClearQueued();
        m_stopIo = false;
        m_connected = false;
        m_announced = false;
    }

    // The port object must live on the thread that uses it, so the I/O thread opens it.
    auto opened = std::make_shared<std::promise<std::pair<bool, std::string>>>();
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
        opened->set_value({ok, error});
        if (ok) IoThreadMain(raw);
        // QThread::wait() synchronises through Qt's own primitives, which ThreadSanitizer
        // does not see; this release (acquired after the wait) orders the thread's last
        // touches before whatever its joiner does next.
        m_ioFinished.store(true, std::memory_order_release);
    });
    io->setObjectName(QStringLiteral("RadarDeviceIO"));
    m_ioThread = io;
    m_ioFinished.store(false, std::memory_order_relaxed);
    io->start();
    const auto [ok, error] = openResult.get();
    if (!ok) {
        StopIoThread();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_transport.reset();
            m_lastError = error.empty() ? "Cannot open " + portName : error;
        }
        DbgOutputA(2, "Radar device: %s\r\n", LastError().c_str());
        return 0;
    }
    DbgOutputA(2, "Radar device: %s opened.\r\n", portName.c_str());

    if (enterCmdMode || readVersion || readSerial) {
        if (StartCmdMode(protocol, ackTimeoutMs, settleMs)) {
            if (readVersion) {
                std::string text = ReadTextCommand(RADAR_CMD_READ_FW_VERSION, ackTimeoutMs);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_version = std::move(text);
            }
            if (readSerial) {
                size_t length = 0;
                std::string text = ReadTextCommand(RADAR_CMD_READ_SERIAL_NUMBER, ackTimeoutMs, &length);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_serialNumber = std::move(text);
                m_serialNumberLength = length;
            }
            if (!enterCmdMode) StopCmdMode(ackTimeoutMs);
        } else {
            DbgOutputA(2, "Radar device: no answer to command mode on %s.\r\n", portName.c_str());
        }
    }
    // Held across the announcement so that a link lost meanwhile is told after it, not before.
    std::lock_guard<std::recursive_mutex> listeners(m_listenerMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_connected) {
            m_lastError = "The link to " + portName + " was lost while opening";
            return 0;
        }
        m_announced = true;
    }
    NotifyConnected();
    return 1;
}

// Joins and frees the I/O thread, then the transport; does nothing without a thread. Must run on
// another thread, without m_mutex held, because the loop needs that mutex to finish.
void CRadarDevice::StopIoThread()
{
    QThread* io = m_ioThread;
    if (!io) return;
    // Set before Wake, so that the loop finds the flag when its read returns.
    m_stopIo = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_transport) m_transport->Wake();
    }
    io->wait();
    (void)m_ioFinished.load(std::memory_order_acquire);
    m_ioThread = nullptr;
    delete io;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transport.reset();
}

// Returns 1 even when nothing is open. From another thread the I/O thread has ended on return;
// from a listener on the I/O thread it has only been told to stop.
int CRadarDevice::Close()
{
    // m_lifeMutex is not taken on this path: another thread may hold it while waiting for this
    // very thread to end.
    if (OnIoThread()) {
        // A listener on the I/O thread: the loop ends when the listener returns; the thread
        // is joined by the next open, close or destroy from another thread.
        bool was = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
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
        // Taken before the thread is stopped, so the loop's own exit finds nothing left to
        // announce.
        was = TakeAnnouncedLocked();
        m_ackCv.notify_all();
        m_queueCv.notify_all();
        m_writeCv.notify_all();
    }
    StopIoThread();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        FailWritesLocked();
        CancelExpectLocked();
        m_collecting = false;
        m_queue.ClearQueued();
    }
    // Told after the join, so no speed update from this link can follow the disconnection.
    if (was) {
        DbgOutputA(2, "Radar device: %s closed.\r\n", m_portName.c_str());
        NotifyDisconnected();
    }
    return 1;
}

// Already true while OpenTransport is still exchanging commands, before listeners hear of the
// connection.
bool CRadarDevice::IsConnected()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connected;
}

std::string CRadarDevice::LastError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

// The text survives Close; the next OpenTransport clears it. Empty when it was not requested or
// command mode failed.
std::string CRadarDevice::Version()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_version;
}

std::string CRadarDevice::SerialNumber()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serialNumber;
}

size_t CRadarDevice::SerialNumberLength()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serialNumberLength;
}

}  // namespace hxdev
