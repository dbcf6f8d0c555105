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

std::string LiveJsonQuote(const std::string& text)
{
    std::string out = "\"";
    out.reserve(text.size() + 2);
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string LiveJsonNumber(double value, int decimals)
{
    if (!std::isfinite(value)) return "null";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text(buf, r.ptr);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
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
        out += LiveJsonNumber(values[g], 2);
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
    out += "{\"serial\":" + LiveJsonQuote(serial) + ",\"t\":" + std::to_string(epochMs) + ",\"state\":\"" +
           LiveStateName(record.targetState) + "\",\"range_m\":" + LiveJsonNumber(RangeMetres(record), 2) +
           ",\"moving\":";
    AppendArray(out, moving);
    out += ",\"motionless\":";
    AppendArray(out, motionless);
    out += '}';
    return out;
}

std::string LiveThresholdsJson(const std::string& serial, const LiveThresholds& thresholds)
{
    std::string out = "{\"serial\":" + LiveJsonQuote(serial) + ",\"thresholds\":{\"moving\":";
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
        out += "{\"serial\":" + LiveJsonQuote(m.serial) + ",\"name\":" + LiveJsonQuote(m.name) +
               ",\"port\":" + LiveJsonQuote(m.port) + ",\"version\":" + LiveJsonQuote(m.version) + ",\"link\":\"" +
               LiveLinkName(m.link) + "\",\"records\":" + std::to_string(m.records) +
               ",\"gate_m\":" + LiveJsonNumber(m.gateMetres, 3) + ",\"counters\":{\"other_length_frames\":" +
               std::to_string(m.otherLengthFrames) + ",\"bad_tailers\":" + std::to_string(m.badTailers) +
               ",\"bytes_skipped\":" + std::to_string(m.bytesSkipped) + ",\"frames_dropped\":" +
               std::to_string(m.framesDropped) + ",\"reconnects\":" + std::to_string(m.reconnects) + "}}";
    }
    return out + "]";
}
