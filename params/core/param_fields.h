// The fields of the parameter record that the module holds, one entry per file attribute in
// the file's order, with their units; and the comparison of a file's values with what the
// module holds, which allows for the module's own resolution (tenths of a metre, whole linear
// threshold steps) but not for values it cannot hold at all (negative, beyond its field).
#pragma once

#include "radar_operator_config.h"

#include <string>
#include <utility>
#include <vector>

enum class ParamFieldKind {
    Metres,  // DetectRangeMax: tenths of a metre on the module
    Seconds,  // ObjectDisappearDelayTime: whole seconds
    Db,  // gate thresholds: linear on the module, dB in the record
};

struct ParamField {
    std::string attribute;  // "DetectRangeMax", "TriggerGate0Threshold", ...
    ParamFieldKind kind;
    int index;  // 0 range, 1 delay, 2.. trigger, hold, motionless thresholds by gate

    double Get(const RadarOperatorConfig& c) const;
    // False, and the field unchanged, for a value that is not finite (no field holds one, and
    // a file could not be loaded again with it).
    bool Set(RadarOperatorConfig& c, double v) const;
    const char* Unit() const;  // "m", "s", "dB"
};

// DetectRangeMax, ObjectDisappearDelayTime, then 16 trigger, 16 hold, 16 motionless thresholds.
const std::vector<ParamField>& ParamFields();

// True when the module, holding moduleValue, holds the file's value as closely as it can.
bool ParamValueHeld(const ParamField& field, double fileValue, double moduleValue);

// The attribute of the first field of the record (RangeResolution included) whose value is not
// finite; empty when every value is.
std::string NonFiniteParam(const RadarOperatorConfig& c);

// One field of a comparison: its value on the page (or in a file) and on the module.
struct ParamComparisonRow {
    std::string attribute;
    std::string unit;
    double page = 0;
    double module = 0;
    bool differs = false;  // the module does not hold the page's value (ParamValueHeld)
};

// Every field named in attributes (every field when null), in the file's order: the one
// comparison of the page's "Compare with module", its markings and `params diff`.
std::vector<ParamComparisonRow> CompareParams(const RadarOperatorConfig& page, const RadarOperatorConfig& module,
                                              const std::vector<std::string>* attributes = nullptr);

struct ParamDifference {
    std::string attribute;
    std::string unit;
    double file = 0;
    double module = 0;
};

// The rows of CompareParams that differ.
std::vector<ParamDifference> DiffParams(const RadarOperatorConfig& file, const RadarOperatorConfig& module,
                                        const std::vector<std::string>* attributes = nullptr);

// A value as the comparisons print it, without its unit: two decimals (seconds whole), and
// values too large for that (a file's 1e308) in exponent form.
std::string ParamValueText(double value, const std::string& unit, int decimals = 2);
// Two values that differ, in as few decimals (from two) as tell them apart: the module's
// 40.0004 dB against a file's 40 is "40.0004" and "40.0000", not twice "40.00".
std::pair<std::string, std::string> ParamValueTexts(double a, double b, const std::string& unit);

// The attribute names of ParamFields that are not in attributes.
std::vector<std::string> OtherParamAttributes(const std::vector<std::string>& attributes);

// Copies the named attributes' fields (those of ParamFields and RangeResolution): a file read
// once (ParamReadReport::present) applied over another record.
void CopyNamedParams(const RadarOperatorConfig& from, const std::vector<std::string>& attributes, RadarOperatorConfig& to);

// Copies the fields the module holds (those of ParamFields, and the power interference state
// and frequency) from one record to another; the rest (RangeResolution, DataType) stays.
void CopyModuleFields(const RadarOperatorConfig& from, RadarOperatorConfig& to);
