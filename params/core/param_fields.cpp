#include "param_fields.h"

#include "param_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kFirstGateField = 2;

// Turns an index into the address of a double in the record. With 16 gates, index 20 gives g = 18,
// which is past the trigger run and so means hold gate 2. Index 1 must not come here: g would be
// -1, before the array.
double* Slot(RadarOperatorConfig& c, int index)
{
    if (index == 0) return &c.DetectRangeMax;
    const int g = index - kFirstGateField;
    if (g < RADAR_GATE_COUNT) return &c.TriggerGateThreshold[g];
    if (g < 2 * RADAR_GATE_COUNT) return &c.HoldGateThreshold[g - RADAR_GATE_COUNT];
    return &c.MotionlessHoldGateThreshold[g - 2 * RADAR_GATE_COUNT];
}

// What the module's field receives for v, and whether v lies outside what it can hold.
uint32_t Encode(ParamFieldKind kind, double v, bool* outside)
{
    const double scaled = kind == ParamFieldKind::Metres ? v * 10.0 : kind == ParamFieldKind::Db ? std::pow(10.0, v / 10.0)
                                                                                                 : v;
    *outside = !(v >= 0.0) || !(scaled < static_cast<double>(UINT32_MAX) + 0.5);
    switch (kind) {
    case ParamFieldKind::Metres: return MetresToDecimetres(v);
    case ParamFieldKind::Db: return DbThresholdToLinear(v);
    case ParamFieldKind::Seconds: break;
    }
    return *outside ? 0 : static_cast<uint32_t>(std::llround(v));
}

}  // namespace

double ParamField::Get(const RadarOperatorConfig& c) const
{
    if (index == 1) return static_cast<double>(c.ObjectDisappearDelayTime);
    // The cast lets Get share Slot with Set; the record is only read here.
    return *Slot(const_cast<RadarOperatorConfig&>(c), index);
}

bool ParamField::Set(RadarOperatorConfig& c, double v) const
{
    if (!std::isfinite(v)) return false;
    if (index == 1) {
        c.ObjectDisappearDelayTime = static_cast<uint32_t>(std::clamp(v, 0.0, static_cast<double>(UINT32_MAX)));
        return true;
    }
    *Slot(c, index) = v;
    return true;
}

std::string NonFiniteParam(const RadarOperatorConfig& c)
{
    if (!std::isfinite(c.RangeResolution)) return "RangeResolution";
    for (const ParamField& f : ParamFields())
        if (!std::isfinite(f.Get(c))) return f.attribute;
    return {};
}

const char* ParamField::Unit() const
{
    switch (kind) {
    case ParamFieldKind::Metres: return "m";
    case ParamFieldKind::Seconds: return "s";
    case ParamFieldKind::Db: break;
    }
    return "dB";
}

const std::vector<ParamField>& ParamFields()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<ParamField> fields = [] {
        std::vector<ParamField> f;
        f.push_back({"DetectRangeMax", ParamFieldKind::Metres, 0});
        f.push_back({"ObjectDisappearDelayTime", ParamFieldKind::Seconds, 1});
        const char* patterns[] = {"TriggerGate%dThreshold", "HoldGate%dThreshold", "MotionlessHoldGate%dThreshold"};
        // Runs on across the three patterns without a reset: with 16 gates, trigger starts at 2,
        // hold at 18 and motionless at 34. The patterns must keep the order Slot expects.
        int index = kFirstGateField;
        for (const char* pattern : patterns) {
            for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
                char name[40];
                std::snprintf(name, sizeof name, pattern, g);
                f.push_back({name, ParamFieldKind::Db, index++});
            }
        }
        return f;
    }();
    return fields;
}

bool ParamValueHeld(const ParamField& field, double fileValue, double moduleValue)
{
    bool fileOutside = false, moduleOutside = false;
    const uint32_t sent = Encode(field.kind, fileValue, &fileOutside);
    const uint32_t held = Encode(field.kind, moduleValue, &moduleOutside);
    // Compares what the module would store, so 5.4 s in a file matches 5 s. The outside test is
    // needed because -1 s also encodes to 0 and would otherwise match a module holding 0.
    return !fileOutside && sent == held;
}

std::vector<ParamComparisonRow> CompareParams(const RadarOperatorConfig& page, const RadarOperatorConfig& module,
                                              const std::vector<std::string>* attributes)
{
    std::vector<ParamComparisonRow> out;
    for (const ParamField& f : ParamFields()) {
        // A null list takes every field, but an empty list gives no rows. Names that are not in
        // the table are ignored.
        if (attributes && std::find(attributes->begin(), attributes->end(), f.attribute) == attributes->end()) continue;
        const double a = f.Get(page), b = f.Get(module);
        out.push_back({f.attribute, f.Unit(), a, b, !ParamValueHeld(f, a, b)});
    }
    return out;
}

std::vector<ParamDifference> DiffParams(const RadarOperatorConfig& file, const RadarOperatorConfig& module,
                                        const std::vector<std::string>* attributes)
{
    std::vector<ParamDifference> out;
    for (const ParamComparisonRow& r : CompareParams(file, module, attributes))
        if (r.differs) out.push_back({r.attribute, r.unit, r.page, r.module});
    return out;
}

std::string ParamValueText(double value, const std::string& unit, int decimals)
{
    char text[64];
    if (unit == "s") std::snprintf(text, sizeof text, "%.0f", value);
    else if (std::fabs(value) < 1e12) std::snprintf(text, sizeof text, "%.*f", decimals, value);
    else std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

std::pair<std::string, std::string> ParamValueTexts(double a, double b, const std::string& unit)
{
    constexpr int kMostDecimals = 6;
    for (int decimals = 2;; ++decimals) {
        std::pair<std::string, std::string> t{ParamValueText(a, unit, decimals), ParamValueText(b, unit, decimals)};
        // For 1.001 and 1, two decimals give "1.00" twice and three tell them apart. Equal values
        // stop at two decimals, and the limit ends the loop for values that differ by less than
        // six can show.
        if (t.first != t.second || decimals == kMostDecimals || a == b) return t;
    }
}

std::vector<std::string> OtherParamAttributes(const std::vector<std::string>& attributes)
{
    std::vector<std::string> out;
    for (const ParamField& f : ParamFields())
        if (std::find(attributes.begin(), attributes.end(), f.attribute) == attributes.end()) out.push_back(f.attribute);
    return out;
}

void CopyModuleFields(const RadarOperatorConfig& from, RadarOperatorConfig& to)
{
    for (const ParamField& f : ParamFields()) f.Set(to, f.Get(from));
    // The interference fields have no entry in the table, so the loop above does not reach them.
    to.PowerInterferenceState = from.PowerInterferenceState;
    to.PowerInterferenceFrequency = from.PowerInterferenceFrequency;
}

void CopyNamedParams(const RadarOperatorConfig& from, const std::vector<std::string>& attributes, RadarOperatorConfig& to)
{
    const auto named = [&](const std::string& a) { return std::find(attributes.begin(), attributes.end(), a) != attributes.end(); };
    // RangeResolution is not in ParamFields and needs its own test; the loop alone would drop it.
    if (named("RangeResolution")) to.RangeResolution = from.RangeResolution;
    for (const ParamField& f : ParamFields()) {
        if (named(f.attribute)) f.Set(to, f.Get(from));
    }
}
