// How a user who may not open a serial port gets access: the group that owns the device, and
// the installed udev rule when it covers the adapter (then re-plugging is enough). No texts
// here: the shell words them in the interface language.
#pragma once

#include "serial_ports.h"

#include <cstdint>
#include <string>
#include <vector>

struct SerialAccessFix {
    std::string group;  // the group to join, "dialout" when the device's own is unknown or root
    std::string udevRule;  // path of an installed rule that grants this adapter, or empty
};

// Where the package's rule may be installed, in udev's order of precedence.
std::vector<std::string> UdevRuleCandidates();
// True when rule text (udev syntax) tags this USB adapter for uaccess.
bool UdevRuleCoversAdapter(const std::string& ruleText, uint16_t vendorId, uint16_t productId);
// The fix for entry; ruleFiles defaults to UdevRuleCandidates().
SerialAccessFix SerialAccessFixFor(const SerialPortEntry& entry, const std::vector<std::string>& ruleFiles = UdevRuleCandidates());
