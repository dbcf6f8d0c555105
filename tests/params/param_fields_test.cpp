// Whether the module holds a file's value (to its own resolution, not beyond what its fields
// can hold), the page's limits, and a file applied over a record by attribute name.
#include "params/core/param_fields.h"
#include "params/core/param_limits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const ParamField& Field(const std::string& name)
{
    for (const auto& f : ParamFields())
        if (f.attribute == name) return f;
    throw std::runtime_error(name);
}

TEST(ParamFields, HeldToTheModulesResolutionOnly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* attribute;
        double file, module;
        bool held;
    };
    const Case cases[] = {
        {"DetectRangeMax", 5.5, 5.5, true},
        {"DetectRangeMax", 5.55, 5.6, true},  // rounded to tenths by the module
        {"DetectRangeMax", 5.5, 5.6, false},
        {"DetectRangeMax", 1e308, 429496729.5, false},  // clamped to the field
        {"DetectRangeMax", -1, 0, false},
        {"DetectRangeMax", nan, 0, false},
        {"TriggerGate0Threshold", 20.5, 10 * std::log10(112.0), true},  // 112 linear
        {"TriggerGate0Threshold", 20.5, 10 * std::log10(113.0), false},
        {"TriggerGate0Threshold", 200, 10 * std::log10(4294967295.0), false},
        {"TriggerGate0Threshold", 96.32, 10 * std::log10(4285485204.0), true},
        {"MotionlessHoldGate15Threshold", 30, 30, true},
        {"ObjectDisappearDelayTime", 20, 20, true},
        {"ObjectDisappearDelayTime", 20, 21, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + std::to_string(c.file));
        EXPECT_EQ(c.held, ParamValueHeld(Field(c.attribute), c.file, c.module));
    }
    EXPECT_EQ(50u, ParamFields().size());
}

TEST(ParamFields, DiffLimitsAndCopyByName)
{
    RadarOperatorConfig file, module;
    file.DetectRangeMax = 20;  // beyond the page's 12 m
    file.HoldGateThreshold[3] = -1;  // below 0
    file.TriggerGateThreshold[0] = 40;  // differs but is not named below
    module.DetectRangeMax = 10.5;
    const std::vector<std::string> named = {"DetectRangeMax", "HoldGate3Threshold", "RangeResolution"};

    const auto diffs = DiffParams(file, module, &named);
    ASSERT_EQ(2u, diffs.size());
    EXPECT_EQ("DetectRangeMax", diffs[0].attribute);
    EXPECT_EQ("m", diffs[0].unit);
    EXPECT_EQ(20, diffs[0].file);
    EXPECT_EQ(10.5, diffs[0].module);
    EXPECT_EQ("HoldGate3Threshold", diffs[1].attribute);
    EXPECT_EQ(3u, DiffParams(file, module).size());

    const auto v = FindParamLimitViolations(file, &named);
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("DetectRangeMax", v[0].attribute);
    EXPECT_EQ(PARAM_RANGE_MAX_METRES, v[0].max);
    EXPECT_EQ("HoldGate3Threshold", v[1].attribute);
    EXPECT_EQ(PARAM_THRESHOLD_MAX_DB, v[1].max);
    file.DetectRangeMax = 12.0;
    file.HoldGateThreshold[3] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_EQ(1u, FindParamLimitViolations(file).size());  // 12 m is allowed, NaN is not

    file.RangeResolution = 0.5;
    RadarOperatorConfig target;
    CopyNamedParams(file, named, target);
    EXPECT_EQ(12.0, target.DetectRangeMax);
    EXPECT_EQ(0.5, target.RangeResolution);
    EXPECT_EQ(30.0, target.TriggerGateThreshold[0]);  // not named: kept
}

}  // namespace
