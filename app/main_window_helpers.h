// What the main window's parts share: texts from the string table and matching a port by the
// key the settings keep.
#pragma once

#include "device/common/serial_ports.h"
#include "resources/string_table.h"

#include <QString>

#include <string>
#include <vector>

namespace mainwnd {

// Typed port paths kept in the settings, newest last.
inline constexpr size_t kMaxRememberedPaths = 8;

inline QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

bool SamePorts(const std::vector<SerialPortEntry>& a, const std::vector<SerialPortEntry>& b);
const SerialPortEntry* FindByKey(const std::vector<SerialPortEntry>& ports, const std::string& key);

}  // namespace mainwnd
