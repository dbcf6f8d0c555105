// The --simulator option's module: a simulator served on a pseudo-terminal and registered as
// a virtual serial port, so that the port list shows it and the ordinary serial code talks to
// it. Where pseudo-terminals are missing, the in-process transport serves it instead.
#pragma once

#include <memory>
#include <string>

namespace hxsim {
class PtySimulatorServer;
}

class CSimulatorPort {
public:
    static constexpr const char* kPortName = "halvex8k-sim";

    CSimulatorPort();
    ~CSimulatorPort();
    CSimulatorPort(const CSimulatorPort&) = delete;
    CSimulatorPort& operator=(const CSimulatorPort&) = delete;

    // Starts the simulator and registers its port; false with a text on failure.
    bool Start(std::string* error);
    // Unregisters the port and stops the simulator. Harmless when not started.
    void Stop();

    int PortNumber() const { return m_portNumber; }
    // The pty's path, or "in-process" for the in-process transport.
    const std::string& Where() const { return m_where; }

private:
    std::unique_ptr<hxsim::PtySimulatorServer> m_server;
    int m_portNumber = 0;
    bool m_inProcess = false;
    std::string m_where;
};
