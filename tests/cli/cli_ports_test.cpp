// `halvex8k ports` marks the ports this user may not open and says the fix once, as the window
// does (CI runs as root, so the entries are made by hand).
#include "cli/cmd_ports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

SerialPortEntry Port(const std::string& name, bool denied, uint16_t vid = 0, uint16_t pid = 0)
{
    SerialPortEntry e;
    e.name = name;
    e.systemPath = "/nonexistent/" + name;
    e.vendorId = vid;
    e.productId = pid;
    e.accessDenied = denied;
    return e;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(CliPorts, DeniedPortsAreMarkedAndTheFixIsSaidOnce)
{
    char rule[] = "/tmp/hx_ports_rule_XXXXXX";
    const int fd = mkstemp(rule);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(rule) << "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", TAG+=\"uaccess\"\n";
    struct Case {
        std::vector<SerialPortEntry> ports;
        int marks;
        std::string fix;  // "" when no fix line is expected
    } cases[] = {
        {{Port("ttyUSB0", false)}, 0, ""},
        {{Port("ttyUSB0", true), Port("ttyUSB1", true)}, 2, "sudo usermod -aG dialout $USER"},
        {{Port("ttyUSB0", true, 0x10c4, 0xea60)}, 1, std::string("plug it in again (") + rule},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        PrintSerialPortList(c.ports, out, {rule});
        const std::string text = out.str();
        SCOPED_TRACE(text);
        EXPECT_EQ(c.marks, Count(text, "(no access)"));
        EXPECT_EQ(c.fix.empty() ? 0 : 1, Count(text, "You may not open this port"));
        if (!c.fix.empty()) {
            EXPECT_NE(std::string::npos, text.find(c.fix));
        }
    }
    std::remove(rule);
}

}  // namespace
