#include "cli_stream_line.h"

#include "cli_json.h"

#include <cstdio>

namespace {

// The low four bits of the target state, as the realtime page tells them apart.
const char* StateName(int state)
{
    switch (state) {
    case 0: return "none";
    case 1: return "moving";
    case 2: return "motionless";
    default: return "unknown";
    }
}

std::string Printf(const char* format, auto... values)
{
    char text[96];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Time, state and range: the first columns of both text lines.
std::string Lead(double seconds, const RealtimeRecord& r)
{
    return Printf("%9.3f  %-10s  %7.2f ", seconds, StateName(PresenceState(r.targetState)), RangeMetres(r));
}

}  // namespace

StrongestGate FindStrongestGate(const double (&movingDb)[kRealtimeGates], const double (&motionlessDb)[kRealtimeGates],
                                const RadarOperatorConfig& thresholds)
{
    StrongestGate best{0, false, movingDb[0] - thresholds.TriggerGateThreshold[0]};
    for (int g = 0; g < kRealtimeGates; ++g) {
        const double moving = movingDb[g] - thresholds.TriggerGateThreshold[g];
        const double motionless = motionlessDb[g] - thresholds.MotionlessHoldGateThreshold[g];
        if (moving > best.marginDb) best = {g, false, moving};
        if (motionless > best.marginDb) best = {g, true, motionless};
    }
    return best;
}

std::string StreamHeaderLine(StreamLineKind kind)
{
    if (kind == StreamLineKind::Json) return {};
    std::string text = Printf("%9s  %-10s  %7s ", "time_s", "state", "range_m");
    if (kind == StreamLineKind::Compact) return text + Printf(" %-9s  %9s\n", "strongest", "margin_db");
    for (int g = 0; g < kRealtimeGates; ++g) text += Printf(" %5s", ("mov" + std::to_string(g)).c_str());
    text += "  |";
    for (int g = 0; g < kRealtimeGates; ++g) text += Printf(" %5s", ("mtl" + std::to_string(g)).c_str());
    return text + "\n";
}

std::string StreamRecordLine(StreamLineKind kind, double seconds, const RealtimeRecord& r,
                             const RadarOperatorConfig& thresholds)
{
    double moving[kRealtimeGates];
    double motionless[kRealtimeGates];
    EnergiesToDb(r.moving, moving);
    EnergiesToDb(r.motionless, motionless);
    switch (kind) {
    case StreamLineKind::Json: {
        std::string j = "{\"time_s\":" + JsonNumber(seconds, 3) + ",\"state\":" +
                        std::to_string(PresenceState(r.targetState)) + ",\"flag\":" +
                        std::to_string(r.targetState >> 4) + ",\"range_m\":" + JsonNumber(RangeMetres(r), 2) +
                        ",\"moving_db\":[";
        for (int g = 0; g < kRealtimeGates; ++g) j += (g ? "," : "") + JsonNumber(moving[g], 2);
        j += "],\"motionless_db\":[";
        for (int g = 0; g < kRealtimeGates; ++g) j += (g ? "," : "") + JsonNumber(motionless[g], 2);
        return j + "]}\n";
    }
    case StreamLineKind::Compact: {
        const StrongestGate s = FindStrongestGate(moving, motionless, thresholds);
        const std::string gate = (s.motionless ? "mtl" : "mov") + std::to_string(s.gate);
        return Lead(seconds, r) + Printf(" %-9s  %+9.1f\n", gate.c_str(), s.marginDb);
    }
    case StreamLineKind::Wide: break;
    }
    std::string text = Lead(seconds, r);
    for (int g = 0; g < kRealtimeGates; ++g) text += Printf(" %5.1f", moving[g]);
    text += "  |";
    for (int g = 0; g < kRealtimeGates; ++g) text += Printf(" %5.1f", motionless[g]);
    return text + "\n";
}
