// A device handle open on a simulated module, for the dialogs' workers: in-process, or over a
// pseudo-terminal through the real serial code.
#pragma once

#include "sim/transport/inprocess_sim_transport.h"
#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "device/common/serial_ports.h"
#include "device/radar_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <string>

// Owns a simulated module, the port it is registered under and a device handle opened on that
// port, and takes the handle down before the port. The constructor only records failure, so a test
// checks Open() before it uses Device(). With() reaches the simulator over whichever transport was
// chosen. PumpUntil serves tests that wait for a dialog's worker while queued Qt events still have
// to be delivered.
class SimDevice {
public:
    explicit SimDevice(const hxsim::SimOptions& options, const std::string& name = "sim-dialogs", bool overPty = false)
    {
        // The running number keeps instances with the same prefix apart: "sim-dialogs1", then
        // "sim-dialogs2".
        m_name = name + std::to_string(++Counter());
        if (overPty) {
            m_server = std::make_unique<hxsim::PtySimulatorServer>(options);
            std::string error;
            if (m_server->Start(&error)) m_port = RegisterVirtualSerialPort(m_name, m_server->DevicePath(), "simulator");
        } else {
            m_port = RegisterInProcessSimulatorPort(m_name, options);
        }
        m_device = QMX_Interface_RadarDevice_Serial_Create();
        // A failed server start leaves m_port at 0, and the open is then skipped.
        m_open = m_port > 0 &&
                 QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 150);
    }
    ~SimDevice()
    {
        QMX_Interface_RadarDevice_Serial_Destroy(m_device);
        if (m_server) {
            m_server->Stop();
            UnregisterVirtualSerialPort(m_name);
        } else if (m_port > 0) {
            UnregisterInProcessSimulatorPort(m_port);
        }
    }
    SimDevice(const SimDevice&) = delete;
    SimDevice& operator=(const SimDevice&) = delete;

    bool Open() const { return m_open; }
    IRadarDevice* Device() const { return m_device; }
    void With(const std::function<void(hxsim::ModuleSimulator&)>& fn)
    {
        if (m_server) m_server->WithSimulator(fn);
        else WithInProcessSimulator(m_port, fn);
    }

private:
    static int& Counter()
    {
        static int n = 0;
        return n;
    }
    std::string m_name;
    std::unique_ptr<hxsim::PtySimulatorServer> m_server;
    int m_port = 0;
    IRadarDevice* m_device = nullptr;
    bool m_open = false;
};

// Runs the event loop until done() or the deadline; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met during the last round of events counts even if the
    // deadline has passed.
    return done();
}
