#include "live_json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

const char* LiveStateName(uint8_t targetState)
{
    switch (PresenceState(targetState)) {
    case 1: return "moving";
    case 2: return "motionless";
    case 3: return "both";
    default: return "none";
    }
}

bool LiveThresholds::operator==(const LiveThresholds& o) const
{
    for (int g = 0; g < kRealtimeGates; ++g)
        if (moving[g] != o.moving[g] || motionless[g] != o.motionless[g]) return false;
    return true;
}

namespace {

void AppendArray(std::string& out, const double (&values)[kRealtimeGates])
{
    out += '[';
    for (int g = 0; g < kRealtimeGates; ++g) {
        if (g) out += ',';
        out += JsonNumber(values[g], 2);
    }
    out += ']';
}

}  // namespace

std::string LiveRecordJson(const std::string& serial, int64_t epochMs, const RealtimeRecord& record)
{
    double moving[kRealtimeGates];
    double motionless[kRealtimeGates];
    EnergiesToDb(record.moving, moving);
    EnergiesToDb(record.motionless, motionless);
    std::string out;
    out.reserve(400);
    out += "{\"serial\":" + JsonQuote(serial) + ",\"t\":" + std::to_string(epochMs) + ",\"state\":\"" +
           LiveStateName(record.targetState) + "\",\"range_m\":" + JsonNumber(RangeMetres(record), 2) +
           ",\"moving\":";
    AppendArray(out, moving);
    out += ",\"motionless\":";
    AppendArray(out, motionless);
    out += '}';
    return out;
}

std::string LiveThresholdsJson(const std::string& serial, const LiveThresholds& thresholds)
{
    std::string out = "{\"serial\":" + JsonQuote(serial) + ",\"thresholds\":{\"moving\":";
    AppendArray(out, thresholds.moving);
    out += ",\"motionless\":";
    AppendArray(out, thresholds.motionless);
    return out + "}}";
}

const char* LiveLinkName(LiveLink link)
{
    switch (link) {
    case LiveLink::Connected: return "connected";
    case LiveLink::Lost: return "lost";
    case LiveLink::Reconnecting: return "reconnecting";
    }
    return "lost";
}

std::string LiveModulesJson(const std::vector<LiveModuleInfo>& modules)
{
    std::string out = "[";
    for (size_t i = 0; i < modules.size(); ++i) {
        const LiveModuleInfo& m = modules[i];
        if (i) out += ',';
        out += "{\"serial\":" + JsonQuote(m.serial) + ",\"name\":" + JsonQuote(m.name) +
               ",\"port\":" + JsonQuote(m.port) + ",\"version\":" + JsonQuote(m.version) + ",\"link\":\"" +
               LiveLinkName(m.link) + "\",\"records\":" + std::to_string(m.records) +
               ",\"gate_m\":" + JsonNumber(m.gateMetres, 3) + ",\"counters\":{\"other_length_frames\":" +
               std::to_string(m.otherLengthFrames) + ",\"bad_tailers\":" + std::to_string(m.badTailers) +
               ",\"bytes_skipped\":" + std::to_string(m.bytesSkipped) + ",\"frames_dropped\":" +
               std::to_string(m.framesDropped) + ",\"reconnects\":" + std::to_string(m.reconnects) + "}}";
    }
    return out + "]";
}
