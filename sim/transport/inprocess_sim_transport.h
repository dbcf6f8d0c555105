// In-process simulator ports (tests, demo): a module simulator reachable under a port number,
// so QMX_Interface_RadarDevice_Serial_OpenByPortNum(handle, number, ...) talks to it with no
// serial port at all:
//
//     int port = RegisterInProcessSimulatorPort("sim0", hxsim::SimOptions{});
//     IRadarDevice* dev = QMX_Interface_RadarDevice_Serial_Create();
//     QMX_Interface_RadarDevice_Serial_OpenByPortNum(dev, port, 115200, 8, 0, 0, 2, 1, 1, 1, 500, 150);
//     WithInProcessSimulator(port, [](hxsim::ModuleSimulator& sim) { sim.SetParam(0x0001, 60); });
//     ...
//     QMX_Interface_RadarDevice_Serial_Destroy(dev);
//     UnregisterInProcessSimulatorPort(port);
//
// The simulator's clock follows wall time while a handle has it open. Kept out of the device
// library so the product's device layer does not carry the test bed.
#pragma once

#include <functional>
#include <string>

namespace hxsim {
class ModuleSimulator;
struct SimOptions;
}  // namespace hxsim

// Returns the port number (positive), 0 on failure.
int RegisterInProcessSimulatorPort(const std::string& name, const hxsim::SimOptions& options);
// Runs fn with the simulator locked against the handle's I/O thread. False when unknown.
bool WithInProcessSimulator(int portNumber, const std::function<void(hxsim::ModuleSimulator&)>& fn);
void UnregisterInProcessSimulatorPort(int portNumber);
