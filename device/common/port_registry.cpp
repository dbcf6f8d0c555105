// The process-wide port number registry and the open-failure texts; no Qt here.
#include "serial_ports.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

namespace {

// One above the largest number ComNumber can return, so numbers handed out in sequence cannot
// collide with those of COM names.
constexpr int kFirstRegistryNumber = 1000;

// What is known about one number. systemPath stays empty until a port is registered with a path.
struct PortRecord {
    std::string name;
    std::string systemPath;
    std::string description;
    bool isVirtual = false;
};

// mutex guards both maps and next. Nothing here erases an entry or lowers next, so a name keeps
// its number for the life of the process, even after its virtual port is unregistered.
struct Registry {
    std::mutex mutex;
    std::map<int, PortRecord> byNumber;
    std::map<std::string, int> byName;
    int next = kFirstRegistryNumber;
};

Registry& TheRegistry()
{
    // Built on first use, which C++ makes safe between threads, so it is ready even for callers
    // that run during static initialisation.
    static Registry r;
    return r;
}

// n of a "COMn" name with 1 <= n <= 999, else 0.
int ComNumber(const std::string& name)
{
    // "COM" plus one to three digits, which limits the result to 999.
    if (name.size() < 4 || name.size() > 6) return 0;
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    // Letter case is ignored. A leading zero is refused, so "COM0" and "COM07" are not COM numbers
    // and get one from the sequence instead.
    if (up(name[0]) != 'C' || up(name[1]) != 'O' || up(name[2]) != 'M' || name[3] == '0') return 0;
    int n = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        // "COM12" goes 0, 1, 12.
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

// Caller holds the lock.
int NumberLocked(Registry& r, const std::string& name)
{
    auto it = r.byName.find(name);
    if (it != r.byName.end()) return it->second;
    int n = ComNumber(name);
    // COM names keep the number they carry; others, such as "ttyUSB0", take the next free one from
    // 1000 up.
    if (n == 0) n = r.next++;
    r.byName[name] = n;
    r.byNumber[n].name = name;
    return n;
}

}  // namespace

// Asking for an unknown name registers it, so a later lookup by the number finds the name. An
// empty name gives 0 and registers nothing.
int PortNumberForName(const std::string& name)
{
    if (name.empty()) return 0;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    return NumberLocked(r, name);
}

int RegisterSerialPortPath(const std::string& name, const std::string& systemPath)
{
    if (name.empty()) return 0;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    int n = NumberLocked(r, name);
    // An empty path leaves an earlier one in place, so registering by name alone does not lose it.
    if (!systemPath.empty()) r.byNumber[n].systemPath = systemPath;
    return n;
}

std::string PortSystemPathForNumber(int number)
{
    Registry& r = TheRegistry();
    {
        std::lock_guard<std::mutex> guard(r.mutex);
        auto it = r.byNumber.find(number);
        // A registered path wins over those derived from the name or number below.
        if (it != r.byNumber.end() && !it->second.systemPath.empty()) return it->second.systemPath;
#if !defined(_WIN32)
        // A plain device name without a path is looked for under /dev: "ttyUSB0" gives
        // "/dev/ttyUSB0". COM names and names containing a slash get no such guess.
        if (it != r.byNumber.end() && ComNumber(it->second.name) == 0 &&
            it->second.name.find('/') == std::string::npos)
            return "/dev/" + it->second.name;
#endif
    }
#if defined(_WIN32)
    // Holds for COM numbers that were never registered too, since the number alone makes the name.
    if (number >= 1 && number < kFirstRegistryNumber) return "COM" + std::to_string(number);
#endif
    return {};
}

std::string PortNameForNumber(int number)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.byNumber.find(number);
    if (it != r.byNumber.end()) return it->second.name;
    return {};
}

// Registering a name again replaces its path and description, even with empty ones, and returns
// the same number.
int RegisterVirtualSerialPort(const std::string& name, const std::string& systemPath, const std::string& description)
{
    if (name.empty()) return 0;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    int n = NumberLocked(r, name);
    PortRecord& rec = r.byNumber[n];
    rec.systemPath = systemPath;
    rec.description = description;
    rec.isVirtual = true;
    return n;
}

void UnregisterVirtualSerialPort(const std::string& name)
{
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    auto it = r.byName.find(name);
    if (it == r.byName.end()) return;
    PortRecord& rec = r.byNumber[it->second];
    // Ports that are not virtual are left as they are, so a wrong name cannot wipe a real port's
    // path.
    if (!rec.isVirtual) return;
    rec.isVirtual = false;
    rec.systemPath.clear();  // its device is gone; opening the number must not reach a new one
    rec.description.clear();
}

// Returns copies made under the lock, so the caller can use them while other threads change the
// registry. They come in ascending number order, as the map keeps them.
std::vector<SerialPortEntry> VirtualSerialPorts()
{
    std::vector<SerialPortEntry> out;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.mutex);
    for (const auto& [number, rec] : r.byNumber) {
        if (!rec.isVirtual) continue;
        SerialPortEntry e;
        e.name = rec.name;
        e.description = rec.description;
        e.systemPath = rec.systemPath;
        e.number = number;
        out.push_back(std::move(e));
    }
    return out;
}

std::string SerialPortDisplayName(const SerialPortEntry& entry)
{
    // A stable name says more than the description (maker, product and serial number), and
    // is what --port and the settings take.
    if (!entry.stablePath.empty()) return entry.name + " - " + entry.stablePath;
    if (entry.description.empty()) return entry.name;
    return entry.name + " - " + entry.description;
}

// Uses the same preference as the display name: the stable path if there is one, otherwise the
// port name.
std::string SerialPortKey(const SerialPortEntry& entry) { return entry.stablePath.empty() ? entry.name : entry.stablePath; }

// Entries are deleted as CBaseStringW, so a list filled with CBaseStringA must go to FreeFileListW
// or FreeStringListA instead.
void FreeSerialPortNameA(CPtrListCtrl& list)
{
    for (int i = 0; i < list.GetCount(); ++i) delete static_cast<CBaseStringW*>(list.GetAt(i));
    list.RemoveAll();
}

std::string SerialOpenErrorHint(const std::string& portName, SerialOpenFailure failure)
{
    const std::string head = "Cannot open serial port " + portName;
    switch (failure) {
    case SerialOpenFailure::PermissionDenied:
#if defined(__linux__)
        return head + ": permission denied. If your user may not use serial ports, add your user to the "
                      "dialout group: sudo usermod -aG dialout $USER, then log in again. Otherwise close the "
                      "program that holds the port.";
#else
        return head + ": access denied. Close any other program that uses the port, or check that your user "
                      "may open it.";
#endif
    case SerialOpenFailure::NotFound:
        return head + ": the port does not exist. Check that the module is plugged in and refresh the port list.";
    case SerialOpenFailure::Busy:
        return head + ": the port is in use by another program. Close that program and try again.";
    // Leaves the switch for the bare sentence at the end, which names the port but no cause.
    case SerialOpenFailure::Other:
        break;
    }
    return head + ".";
}

// Groups error codes by what the user can do about them, then leaves the wording to the overload
// above. A code outside these groups is shown as a number, so it is not lost.
std::string SerialOpenErrorHint(const std::string& portName, int errnoLikeCode)
{
    switch (errnoLikeCode) {
    case EACCES:
    case EPERM:
        return SerialOpenErrorHint(portName, SerialOpenFailure::PermissionDenied);
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return SerialOpenErrorHint(portName, SerialOpenFailure::NotFound);
    case EBUSY:
        return SerialOpenErrorHint(portName, SerialOpenFailure::Busy);
    default:
        return "Cannot open serial port " + portName + " (error " + std::to_string(errnoLikeCode) + ").";
    }
}
