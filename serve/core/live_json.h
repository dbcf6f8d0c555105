// The JSON texts of the live view and the feed: one record, a module's thresholds and the
// module list. Numbers are written without the locale (a decimal comma never appears), dB
// with two decimals, range in metres with two.
//
//   {"serial":"S1","t":1700000000123,"state":"moving","range_m":1.5,"moving":[..16],"motionless":[..16]}
//   {"serial":"S1","thresholds":{"moving":[..16],"motionless":[..16]}}
#pragma once

#include "device/common/json_text.h"
#include "realtime/core/realtime_record.h"

#include <cstdint>
#include <string>
#include <vector>

// "none", "moving", "motionless", "both" for the low four bits of the state byte (0..3);
// "none" for anything else a module should not send.
const char* LiveStateName(uint8_t targetState);

struct LiveThresholds {
    double moving[kRealtimeGates] = {};  // dB, the trigger thresholds the energies are held against
    double motionless[kRealtimeGates] = {};  // dB, the motionless hold thresholds
    bool operator==(const LiveThresholds& o) const;
};

std::string LiveRecordJson(const std::string& serial, int64_t epochMs, const RealtimeRecord& record);
std::string LiveThresholdsJson(const std::string& serial, const LiveThresholds& thresholds);

enum class LiveLink { Connected,
                      Lost,
                      Reconnecting };
const char* LiveLinkName(LiveLink link);

// What /api/modules tells of one module.
struct LiveModuleInfo {
    std::string serial, name, port, version;
    LiveLink link = LiveLink::Reconnecting;
    uint64_t records = 0;
    // Frames the scanner skipped, and frames slow browsers did not get.
    uint64_t otherLengthFrames = 0, badTailers = 0, bytesSkipped = 0, framesDropped = 0, reconnects = 0;
    double gateMetres = 0.7;  // metres per gate, for the page's gate axis
};
std::string LiveModulesJson(const std::vector<LiveModuleInfo>& modules);
