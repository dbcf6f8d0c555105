/*
 * Offers a simulated module as a serial port, preferably through a pseudo-terminal server and
 * otherwise in-process. A positive m_portNumber means it is running, and m_inProcess tells Stop
 * which kind of registration to undo.
 */
#include "simulator_port.h"

#include "sim/module_simulator.h"
#include "sim/pty_server.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"
#include "device/common/serial_ports.h"

CSimulatorPort::CSimulatorPort() = default;

CSimulatorPort::~CSimulatorPort() { Stop(); }

bool CSimulatorPort::Start(std::string* error)
{
    if (m_portNumber > 0) return true;
    hxsim::SimOptions options;
    options.frameRateHz = 7;  // the module's nominal report rate
    auto server = std::make_unique<hxsim::PtySimulatorServer>(options);
    std::string ptyError;
    if (server->Start(&ptyError)) {
        m_where = server->DevicePath();
        m_portNumber = RegisterVirtualSerialPort(kPortName, m_where, "Halvex8K module simulator");
        if (m_portNumber > 0) {
            // The server is kept only once its port is registered; if registration fails it is
            // stopped and the in-process way is not tried.
            m_server = std::move(server);
            return true;
        }
        server->Stop();
        if (error) *error = "cannot register the simulator port";
        return false;
    }
    m_portNumber = RegisterInProcessSimulatorPort(kPortName, options);
    if (m_portNumber > 0) {
        m_inProcess = true;
        m_where = "in-process";
        return true;
    }
    // Reached when both ways failed; the text carries the pseudo-terminal's reason.
    if (error) *error = "cannot start the module simulator: " + ptyError;
    return false;
}

void CSimulatorPort::Stop()
{
    if (m_portNumber <= 0) return;
    if (m_inProcess) {
        UnregisterInProcessSimulatorPort(m_portNumber);
    } else {
        // The port is withdrawn before the server behind it stops.
        UnregisterVirtualSerialPort(kPortName);
        if (m_server) m_server->Stop();
        m_server.reset();
    }
    m_portNumber = 0;
    m_inProcess = false;
    m_where.clear();
}
