#include "device/common/serial_ports.h"

#include <QSerialPort>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(PortRegistry, ComNamesKeepTheirNumberOthersGetStableOnes)
{
    struct Case {
        const char* name;
        int expected;  // 0: any number from 1000 up
    } cases[] = {
        {"COM3", 3},
        {"com12", 12},
        {"COM999", 999},
        {"COM0", 0},
        {"COM1000", 0},
        {"COM03", 0},
        {"COMx", 0},
        {"ttyUSB0", 0},
        {"cu.usbserial-1", 0},
    };
    std::set<int> seen;
    for (const Case& c : cases) {
        int n = PortNumberForName(c.name);
        if (c.expected) EXPECT_EQ(n, c.expected) << c.name;
        else EXPECT_GE(n, 1000) << c.name;
        EXPECT_EQ(PortNumberForName(c.name), n) << c.name << " is stable";
        EXPECT_EQ(PortNameForNumber(n), c.name);
        EXPECT_TRUE(seen.insert(n).second) << c.name << " shares a number";
    }
    EXPECT_EQ(PortNumberForName(""), 0);
    EXPECT_EQ(PortNameForNumber(-1), "");
    EXPECT_EQ(PortNameForNumber(0), "");
#if !defined(_WIN32)
    EXPECT_EQ(PortSystemPathForNumber(PortNumberForName("ttyUSB9")), "/dev/ttyUSB9");
#endif
    EXPECT_EQ(PortSystemPathForNumber(123456), "");
}

TEST(PortRegistry, ThreadsAgreeOnNumbers)
{
    constexpr int kThreads = 8, kNames = 64;
    std::vector<std::vector<int>> got(kThreads, std::vector<int>(kNames));
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &got] {
            for (int i = 0; i < kNames; ++i) {
                int k = (i * 7 + t * 13) % kNames;  // each thread meets the names in its own order
                got[t][k] = PortNumberForName("ttyRace" + std::to_string(k));
            }
        });
    }
    for (auto& th : threads) th.join();
    std::set<int> distinct(got[0].begin(), got[0].end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kNames));
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(got[t], got[0]);
}

TEST(VirtualPorts, ListedWhileRegisteredNumberKeptAfterwards)
{
    int n = RegisterVirtualSerialPort("halvex8k-sim", "/dev/pts/77", "Halvex8K simulator");
    EXPECT_GE(n, 1000);
    EXPECT_EQ(PortSystemPathForNumber(n), "/dev/pts/77");

    auto ports = EnumerateSerialPorts();
    auto it = std::find_if(ports.begin(), ports.end(), [](const SerialPortEntry& p) { return p.name == "halvex8k-sim"; });
    ASSERT_NE(it, ports.end());
    EXPECT_EQ(it->number, n);
    EXPECT_EQ(SerialPortDisplayName(*it), "halvex8k-sim - Halvex8K simulator");
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end(),
                               [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.number < b.number; }));

    CPtrListCtrl names;
    EXPECT_EQ(EnumSerialPortNameW(names), static_cast<int>(ports.size()));
    bool listed = false;
    // The list holds untyped pointers, hence the cast. The strings may be read only until
    // FreeSerialPortNameA, which also empties the list.
    for (int i = 0; i < names.GetCount(); ++i) listed |= static_cast<CBaseStringW*>(names.GetAt(i))->str() == L"halvex8k-sim";
    EXPECT_TRUE(listed);
    FreeSerialPortNameA(names);
    EXPECT_EQ(names.GetCount(), 0);

    UnregisterVirtualSerialPort("halvex8k-sim");
    ports = EnumerateSerialPorts();
    EXPECT_TRUE(std::none_of(ports.begin(), ports.end(), [](const SerialPortEntry& p) { return p.name == "halvex8k-sim"; }));
    EXPECT_EQ(PortSystemPathForNumber(n), "/dev/halvex8k-sim");  // no longer the stale pty
    // The number stays tied to the name while the port is unregistered, so a second registration
    // gets n again and only the path changes.
    EXPECT_EQ(RegisterVirtualSerialPort("halvex8k-sim", "/dev/pts/78", ""), n);
    EXPECT_EQ(PortSystemPathForNumber(n), "/dev/pts/78");
    UnregisterVirtualSerialPort("halvex8k-sim");
}

TEST(SerialPortDisplayName, NameWithOptionalDescription)
{
    SerialPortEntry usb;
    usb.name = "ttyUSB0";
    usb.description = "CP2102 USB to UART";
    usb.systemPath = "/dev/ttyUSB0";
    usb.number = 1000;
    EXPECT_EQ(SerialPortDisplayName(usb), "ttyUSB0 - CP2102 USB to UART");
    // A stable name says more than the description, and is what --port takes.
    usb.stablePath = "/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0";
    EXPECT_EQ(SerialPortDisplayName(usb), "ttyUSB0 - /dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0");
    SerialPortEntry com;
    com.name = com.systemPath = "COM3";
    com.number = 3;
    // With no description and no stable path, the text is the bare name without a separator.
    EXPECT_EQ(SerialPortDisplayName(com), "COM3");
}

TEST(SerialOpenErrorHint, NamesThePortAndTheRemedy)
{
    struct Case {
        int code;
        std::string mustHold;
    } cases[] = {
#if defined(__linux__)
        {EACCES, "sudo usermod -aG dialout $USER, then log in again"},
        {EPERM, "dialout"},
#endif
        {ENOENT, "does not exist"},
        {ENODEV, "does not exist"},
        {EBUSY, "in use by another program"},
        {EIO, "(error " + std::to_string(EIO) + ")"},
    };
    // Only fragments are compared, so the wording around them may change. EIO stands for codes
    // without advice of their own, where the number must appear: on Linux it is 5, giving "(error
    // 5)".
    for (const Case& c : cases) {
        std::string hint = SerialOpenErrorHint("ttyUSB0", c.code);
        EXPECT_NE(hint.find("ttyUSB0"), std::string::npos) << hint;
        EXPECT_NE(hint.find(c.mustHold), std::string::npos) << hint;
    }
    EXPECT_EQ(SerialOpenFailureFromQtError(QSerialPort::PermissionError), SerialOpenFailure::PermissionDenied);
    EXPECT_EQ(SerialOpenFailureFromQtError(QSerialPort::DeviceNotFoundError), SerialOpenFailure::NotFound);
    EXPECT_EQ(SerialOpenFailureFromQtError(QSerialPort::ResourceError), SerialOpenFailure::Other);
    // This overload gets a category instead of an error code, so for Other there is no number to
    // show.
    EXPECT_EQ(SerialOpenErrorHint("COM3", SerialOpenFailure::Other), "Cannot open serial port COM3.");
}

}  // namespace
