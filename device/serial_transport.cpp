// QSerialPort transport. The port object lives on the I/O thread and is touched only there.
#include "radar_transport.h"
#include "serial_wait.h"

#include "device/common/serial_ports.h"

#include <QFileInfo>
#include <QSerialPort>

#include <algorithm>

namespace hxdev {
namespace {

// Open refuses codes above 4 before calling this, so the default serves code 0.
QSerialPort::Parity ToParity(uint8_t code)
{
    switch (code) {
    case 1: return QSerialPort::OddParity;
    case 2: return QSerialPort::EvenParity;
    case 3: return QSerialPort::MarkParity;
    case 4: return QSerialPort::SpaceParity;
    default: return QSerialPort::NoParity;
    }
}

QSerialPort::StopBits ToStopBits(uint8_t code)
{
    switch (code) {
    case 1: return QSerialPort::OneAndHalfStop;
    case 2: return QSerialPort::TwoStop;
    default: return QSerialPort::OneStop;
    }
}

std::string OpenErrorText(const SerialLineSettings& s, const QSerialPort& port)
{
    SerialOpenFailure failure = SerialOpenFailureFromQtError(static_cast<int>(port.error()));
#if !defined(_WIN32)
    // Qt reports a port that another program holds (its lock file, exclusive mode) as a
    // permission error too; a user who may read and write the device is not missing a group.
    const QFileInfo device(QString::fromStdString(s.systemPath));
    if (failure == SerialOpenFailure::PermissionDenied && device.exists() && device.isReadable() && device.isWritable())
        failure = SerialOpenFailure::Busy;
#endif
    std::string text = SerialOpenErrorHint(s.portName, failure);
    if (failure == SerialOpenFailure::Other) text.append(1, ' ').append(port.errorString().toStdString());
    return text;
}

// Link over a QSerialPort that exists only between a successful Open and Close. Reads first wait
// in m_waiter where that is supported and then let the port fetch the bytes; elsewhere they poll
// the port. Once the link is lost, Write returns false and Read returns -1 until Open is called
// again.
class SerialTransport final : public IRadarTransport {
public:
    explicit SerialTransport(const SerialLineSettings& settings) : m_settings(settings) {}
    ~SerialTransport() override { Close(); }

    bool Open(std::string* error) override
    {
        // The baud rate limit is the largest qint32, the type setBaudRate takes; the other ranges
        // keep the conversions below within known codes.
        if (m_settings.dataBits < 5 || m_settings.dataBits > 8 || m_settings.parity > 4 || m_settings.stopBits > 2 ||
            m_settings.baudRate == 0 || m_settings.baudRate > 0x7FFFFFFFu) {
            if (error) *error = "Unsupported line settings for " + m_settings.portName;
            return false;
        }
        // Created here rather than in the constructor, so the port belongs to the thread that
        // calls Open.
        m_port = std::make_unique<QSerialPort>();
        m_port->setPortName(QString::fromStdString(m_settings.systemPath));
        if (!m_port->open(QIODevice::ReadWrite)) {
            if (error) *error = OpenErrorText(m_settings, *m_port);
            m_port.reset();
            return false;
        }
        // Set after opening, so each setter acts on the device itself and its result tells whether
        // the value was accepted. The chain stops at the first refusal, so errorString describes
        // that one.
        const bool ok = m_port->setBaudRate(static_cast<qint32>(m_settings.baudRate)) &&
                        m_port->setDataBits(static_cast<QSerialPort::DataBits>(m_settings.dataBits)) &&
                        m_port->setParity(ToParity(m_settings.parity)) &&
                        m_port->setStopBits(ToStopBits(m_settings.stopBits)) &&
                        m_port->setFlowControl(QSerialPort::NoFlowControl);
        if (!ok) {
            if (error) *error = "Cannot configure " + m_settings.portName + ": " + m_port->errorString().toStdString();
            m_port->close();
            m_port.reset();
            return false;
        }
        m_port->clear();
        return true;
    }

    void Close() override
    {
        if (m_port) {
            m_port->close();
            m_port.reset();
        }
    }

    bool Write(const uint8_t* data, size_t len, int timeoutMs) override
    {
        if (!Alive()) return false;
        const qint64 n = m_port->write(reinterpret_cast<const char*>(data), static_cast<qint64>(len));
        if (n != static_cast<qint64>(len)) return false;
        // The write above only queues the bytes; they go out during these waits. timeoutMs applies
        // to each wait, so a write that keeps progressing may take longer overall. After a false
        // return, part of the data may already have been sent.
        while (m_port->bytesToWrite() > 0) {
            if (!m_port->waitForBytesWritten(timeoutMs) || !Alive()) return false;
        }
        return true;
    }

    int Read(uint8_t* buffer, size_t capacity, int waitMs) override
    {
        if (!Alive()) return -1;
        // A write may already have pulled input into the port's own buffer.
        if (m_port->bytesAvailable() > 0) return Take(buffer, capacity);
        if (m_waiter.Supported()) {
            const unsigned events = m_waiter.Wait(m_port->handle(), waitMs);
            // Input that is still readable is delivered before the hang-up is reported, so the
            // last bytes of a departed peer are not lost.
            if ((events & SerialWaiter::kHangUp) && !(events & SerialWaiter::kReadable)) return -1;
            if (!(events & SerialWaiter::kReadable)) return 0;
            // The waiter only shows that the descriptor has input; this zero-time wait makes
            // QSerialPort move it into its own buffer, where Take can read it.
            m_port->waitForReadyRead(0);
            if (!Alive()) return -1;
            const int n = Take(buffer, capacity);
            // Readable with nothing to read and a hang-up pending: the peer is gone.
            if (n == 0 && (events & SerialWaiter::kHangUp)) return -1;
            return n;
        }
        // Wake cannot interrupt this wait, so it is kept short: with waitMs 100 and no input, the
        // call returns 0 after about 5 ms.
        m_port->waitForReadyRead(std::min(waitMs, 5));
        if (!Alive()) return -1;
        return Take(buffer, capacity);
    }

    void Wake() override { m_waiter.Wake(); }

private:
    // A wait that times out also sets the port's error, so only ResourceError, which Qt reports
    // when the device disappears, counts as a lost link.
    bool Alive() const
    {
        return m_port && m_port->isOpen() && m_port->error() != QSerialPort::ResourceError;
    }

    int Take(uint8_t* buffer, size_t capacity)
    {
        const qint64 n = m_port->read(reinterpret_cast<char*>(buffer), static_cast<qint64>(capacity));
        return n > 0 ? static_cast<int>(n) : 0;
    }

    SerialLineSettings m_settings;
    std::unique_ptr<QSerialPort> m_port;
    // Belongs to this object rather than to the port, so a Wake from another thread does not touch
    // m_port.
    SerialWaiter m_waiter;
};

}  // namespace

std::unique_ptr<IRadarTransport> CreateSerialTransport(const SerialLineSettings& settings)
{
    return std::make_unique<SerialTransport>(settings);
}

}  // namespace hxdev
