#include "report_json.h"

#include "report_output.h"
#include "analysis/capture_stats_json.h"

#include <cstdio>

namespace {

std::string Quote(const std::string& s)
{
    std::string o = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '"': o += "\\\""; break;
        case '\\': o += "\\\\"; break;
        case '\n': o += "\\n"; break;
        case '\r': o += "\\r"; break;
        case '\t': o += "\\t"; break;
        default:
            if (c < 0x20) {
                char b[8];
                std::snprintf(b, sizeof b, "\\u%04x", c);
                o += b;
            } else {
                o += static_cast<char>(c);
            }
        }
    }
    return o + "\"";
}

std::string N(double v) { return JsonNumber(v); }

std::string TextOrNull(const std::string& s) { return s.empty() ? std::string("null") : Quote(s); }

// The value (null when not known) and where it came from.
std::string Identity(const char* key, const ReportIdentityValue& v)
{
    const bool known = v.source != ReportValueSource::NotKnown && !v.text.empty();
    const char* source = !known ? "null" : v.source == ReportValueSource::Given ? "\"given\""
                                                                                : "\"module\"";
    return std::string(",\"") + key + "\":" + (known ? Quote(v.text) : std::string("null")) + ",\"" + key +
           "_source\":" + source;
}

}  // namespace

std::string CommissioningReportJson(const CommissioningReport& r)
{
    std::string params = "[";
    bool first = true;
    for (const ParamField& f : ParamFields()) {
        params += std::string(first ? "" : ",") + "{\"attribute\":" + Quote(f.attribute) + ",\"value\":" +
                  N(f.Get(r.params)) + ",\"unit\":" + Quote(f.Unit()) + "}";
        first = false;
    }
    params += "]";
    std::string reference = "null";
    if (!r.referencePath.empty()) {
        reference = "{\"path\":" + Quote(r.referencePath) + ",\"differences\":[";
        for (size_t i = 0; i < r.differences.size(); ++i) {
            const ParamDifference& d = r.differences[i];
            reference += std::string(i ? "," : "") + "{\"attribute\":" + Quote(d.attribute) + ",\"unit\":" +
                         Quote(d.unit) + ",\"reference\":" + N(d.file) + ",\"value\":" + N(d.module) + "}";
        }
        reference += "]}";
    }
    std::string margins = "[";
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        const ReportGateMargin& m = r.margins[g];
        margins += std::string(g ? "," : "") + "{\"gate\":" + std::to_string(g) + ",\"trigger\":" + N(m.trigger) +
                   ",\"moving_max\":" + N(m.movingMax) + ",\"moving_mean\":" + N(m.movingMean) +
                   ",\"trigger_margin\":" + N(m.triggerMargin) + ",\"motionless\":" + N(m.motionless) +
                   ",\"motionless_max\":" + N(m.motionlessMax) + ",\"motionless_mean\":" + N(m.motionlessMean) +
                   ",\"motionless_margin\":" + N(m.motionlessMargin) + ",\"low_moving\":" + (m.lowMoving ? "true" : "false") +
                   ",\"low_motionless\":" + (m.lowMotionless ? "true" : "false") + ",\"low\":" + (m.low ? "true" : "false") +
                   ",\"from_m\":" + N(m.fromMetres) + ",\"to_m\":" + N(m.toMetres) +
                   ",\"in_detection_range\":" + (m.inDetectionRange ? "true" : "false") +
                   ",\"false_triggers\":" + std::to_string(m.falseTriggers) +
                   ",\"walk_triggers\":" + (r.haveWalk ? std::to_string(m.walkTriggers) : std::string("null")) +
                   ",\"walk_detected\":" + (r.haveWalk ? (m.walkDetected ? "true" : "false") : "null") +
                   ",\"pass\":" + (m.pass ? "true" : "false") + "}";
    }
    margins += "]";
    auto files = [](const std::vector<ReportCaptureFile>& list) {
        std::string j = "[";
        for (size_t i = 0; i < list.size(); ++i) {
            const ReportCaptureFile& c = list[i];
            j += std::string(i ? "," : "") + "{\"file\":" + Quote(c.name) + ",\"path\":" + Quote(c.path) +
                 ",\"sha256\":" + Quote(c.sha256) + ",\"bytes\":" + std::to_string(c.bytes) + "}";
        }
        return j + "]";
    };
    const std::string captures = files(r.captures);
    const std::string walk = !r.haveWalk ? std::string("null")
                                         : "{\"recorded_seconds\":" + N(r.walkSeconds) + ",\"captures\":" +
                                               files(r.walkCaptures) + ",\"statistics\":" + CaptureStatsJson(r.walkStats) + "}";
    std::string comparison = "null";
    if (r.haveComparison) {
        const ReportComparison& c = r.comparison;
        comparison = "{\"path\":" + Quote(c.path) + ",\"created\":" + Quote(c.created) + ",\"serial_before\":" +
                     TextOrNull(c.serialBefore) + ",\"firmware_before\":" + TextOrNull(c.firmwareBefore) +
                     ",\"firmware_after\":" + TextOrNull(c.firmwareAfter) + ",\"firmware_changed\":" +
                     (c.firmwareChanged ? "true" : "false") + ",\"verdict_before\":" +
                     (c.hadVerdict ? (c.passBefore ? "\"PASS\"" : "\"FAIL\"") : "null") + ",\"parameters\":[";
        for (size_t i = 0; i < c.parameters.size(); ++i) {
            const auto& p = c.parameters[i];
            comparison += std::string(i ? "," : "") + "{\"attribute\":" + Quote(p.attribute) + ",\"unit\":" + Quote(p.unit) +
                          ",\"before\":" + N(p.before) + ",\"after\":" + N(p.after) + "}";
        }
        comparison += "],\"margins\":[";
        for (size_t g = 0; g < c.gates.size(); ++g) {
            const auto& m = c.gates[g];
            comparison += std::string(g ? "," : "") + "{\"gate\":" + std::to_string(g) + ",\"trigger_before\":" +
                          N(m.triggerBefore) + ",\"trigger_after\":" + N(m.triggerAfter) + ",\"trigger_margin_before\":" +
                          N(m.triggerMarginBefore) + ",\"trigger_margin_after\":" + N(m.triggerMarginAfter) +
                          ",\"motionless_before\":" + N(m.motionlessBefore) + ",\"motionless_after\":" +
                          N(m.motionlessAfter) + ",\"motionless_margin_before\":" + N(m.motionlessMarginBefore) +
                          ",\"motionless_margin_after\":" + N(m.motionlessMarginAfter) + "}";
        }
        comparison += "]}";
    }
    const std::string verdict = std::string("{\"pass\":") + (r.pass ? "true" : "false") +
                                ",\"failed_gates\":" + std::to_string(r.failedGates) + ",\"margin_db\":" +
                                N(r.marginDb) + ",\"walk_checked\":" + (r.haveWalk ? "true" : "false") + "}";
    const ReportCustomer& c = r.customer;
    return std::string("{\"format\":") + Quote(kReportJsonFormat) + ",\"created\":" + Quote(r.created) + ",\"tool_version\":" + Quote(r.toolVersion) +
           ",\"language\":" + Quote(r.chinese ? "zh" : "en") + ",\"source\":" + Quote(r.live ? "module" : "captures") +
           ",\"port\":" + (r.live ? Quote(r.port) : std::string("null")) +
           Identity("firmware_version", r.firmwareVersion) + Identity("running_partition", r.runningPartition) +
           Identity("serial", r.serialNumber) + ",\"site\":" + TextOrNull(c.site) + ",\"customer\":" +
           TextOrNull(c.customer) + ",\"technician\":" + TextOrNull(c.technician) + ",\"report_id\":" +
           TextOrNull(c.id) + ",\"recording_started\":" + TextOrNull(r.recordingStarted) +
           ",\"recording_ended\":" + TextOrNull(r.recordingEnded) + ",\"parameters_source\":" + Quote(r.paramsSource) +
           ",\"parameters\":" + params + ",\"reference\":" + reference +
           ",\"power_interference\":" +
           (r.powerMeasured ? "{\"state\":" + std::to_string(r.params.PowerInterferenceState) +
                                  ",\"frequency_khz\":" + std::to_string(r.params.PowerInterferenceFrequency) + "}"
                            : std::string("null")) +
           ",\"recorded_seconds\":" + N(r.recordedSeconds) + ",\"captures\":" + captures +
           ",\"verdict\":" + verdict + ",\"low_margin_db\":" + N(r.marginDb) + ",\"low_margin_gates\":" + std::to_string(r.lowMarginGates) +
           ",\"margins\":" + margins + ",\"statistics\":" + CaptureStatsJson(r.stats) + ",\"walk\":" + walk + ",\"comparison\":" + comparison + "}";
}
