// Serves a ModuleSimulator on a pseudo-terminal so that the tool's ordinary serial code talks
// to it. A pump thread moves bytes between the pty master and the simulator and advances the
// simulator's clock by wall time.
#pragma once

#include "module_simulator.h"

#include <functional>
#include <memory>
#include <string>

namespace hxsim {

class PtySimulatorServer {
public:
    explicit PtySimulatorServer(const SimOptions& options = {});
    ~PtySimulatorServer();
    PtySimulatorServer(const PtySimulatorServer&) = delete;
    PtySimulatorServer& operator=(const PtySimulatorServer&) = delete;

    // Opens the pty (raw 8N1 on the slave) and starts the pump. False with a text on failure
    // (and on platforms without pseudo-terminals).
    bool Start(std::string* error);
    // Stops the pump and closes the pty. Harmless when not started.
    void Stop();
    // The slave's path, e.g. "/dev/pts/4"; empty before Start.
    std::string DevicePath() const;
    // Runs fn with the simulator locked against the pump (fn must not call DropLink or Stop).
    void WithSimulator(const std::function<void(ModuleSimulator&)>& fn);
    // Closes the master side and ends the pump: the tool sees a hang-up. Also done when the
    // simulator's dropLinkAtMs fault comes due. Start opens a fresh pty afterwards.
    void DropLink();
    // True between Start and Stop/DropLink.
    bool Running() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace hxsim
