#include "cmd_ports.h"

#include "serial_ports.h"

#include <ostream>

namespace {

int RunPorts(const CliArgs&, std::ostream& out, std::ostream&)
{
    const auto ports = EnumerateSerialPorts();
    if (ports.empty()) out << "No serial ports found.\n";
    for (const auto& p : ports) out << SerialPortDisplayName(p) << "\n";
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> PortsCliCommands()
{
    CliCommandSpec spec;
    spec.words = {"ports"};
    spec.summary = "Lists the serial ports with their descriptions.";
    return {{spec, RunPorts}};
}
