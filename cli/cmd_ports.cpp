/*
 * Lists the serial ports and, for the first one the user may not open, how to get access. RunPorts
 * gathers ports and udev rule candidates and hands them to PrintSerialPortList, which takes all
 * its input as arguments and so works on any list.
 */
#include "cmd_ports.h"

#include "device/common/serial_access.h"
#include "device/common/serial_ports.h"

#include <ostream>

namespace {

// Finding no port is not an error: the exit code is still CLI_OK.
int RunPorts(const CliArgs&, std::ostream& out, std::ostream&)
{
    PrintSerialPortList(EnumerateSerialPorts(), out, UdevRuleCandidates());
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> PortsCliCommands()
{
    CliCommandSyntax syntax;
    syntax.words = {"ports"};
    syntax.summary = "Lists the serial ports with their descriptions.";
    syntax.timeoutHelp.clear();  // nothing to wait for
    return {{syntax, RunPorts}};
}

void PrintSerialPortList(const std::vector<SerialPortEntry>& ports, std::ostream& out,
                         const std::vector<std::string>& ruleFiles)
{
    if (ports.empty()) out << "No serial ports found.\n";
    bool told = false;
    for (const auto& p : ports) {
        out << SerialPortDisplayName(p) << (p.accessDenied ? "  (no access)" : "") << "\n";
        // Openable ports, and blocked ones after the first, get no more than their own line.
        if (!p.accessDenied || told) continue;
        // Said once, as the window does: the rest of the marked ports share the fix.
        told = true;
        // An installed rule only needs a replug; without one the user must join the port's group.
        const SerialAccessFix fix = SerialAccessFixFor(p, ruleFiles);
        if (!fix.udevRule.empty())
            out << "  You may not open this port yet: unplug the module and plug it in again ("
                << fix.udevRule << " grants access to the logged-in user).\n";
        else
            out << "  You may not open this port: sudo usermod -aG " << fix.group
                << " $USER, then log out and in again.\n";
    }
}
