// A parameter value that is not finite never enters a record through a field, and a record that
// holds one is never saved: the file would hold "nan" or "inf", which loading refuses.
#include "params/core/param_fields.h"
#include "params/core/param_file.h"
#include "tests/support/temp_folder.h"

#include "device/common/base_string.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace {

const double kNan = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(ParamFinite, AFieldRefusesWhatIsNotFinite)
{
    struct Case {
        const char* attribute;
        double value;
        bool taken;
    } cases[] = {
        {"DetectRangeMax", kNan, false},
        {"DetectRangeMax", -kNan, false},
        {"DetectRangeMax", 5.5, true},
        {"TriggerGate3Threshold", kInf, false},
        {"HoldGate15Threshold", -kInf, false},
        {"MotionlessHoldGate0Threshold", 40, true},
        {"ObjectDisappearDelayTime", kNan, false},
        {"ObjectDisappearDelayTime", 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + std::to_string(c.value));
        const ParamField* field = nullptr;
        for (const ParamField& f : ParamFields())
            if (f.attribute == c.attribute) field = &f;
        ASSERT_NE(field, nullptr);
        RadarOperatorConfig config;
        const double before = field->Get(config);
        EXPECT_EQ(field->Set(config, c.value), c.taken);
        EXPECT_EQ(field->Get(config), c.taken ? c.value : before);
    }
}

TEST(ParamFinite, ARecordHoldingOneIsNotSavedAndAnEarlierFileStays)
{
    TempFolder dir;
    const std::string path = (dir / "p.xml").string();
    std::ofstream(path) << "<RadarParam DetectRangeMax=\"4.0\"/>";
    struct Case {
        const char* name;
        void (*spoil)(RadarOperatorConfig&);
        const char* attribute;
    } cases[] = {
        {"range", [](RadarOperatorConfig& c) { c.DetectRangeMax = -kNan; }, "DetectRangeMax"},
        {"hold gate", [](RadarOperatorConfig& c) { c.HoldGateThreshold[7] = kInf; }, "HoldGate7Threshold"},
        {"resolution", [](RadarOperatorConfig& c) { c.RangeResolution = kNan; }, "RangeResolution"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RadarOperatorConfig config;
        c.spoil(config);
        EXPECT_EQ(NonFiniteParam(config), c.attribute);
        std::string error;
        EXPECT_EQ(SaveParamFile(Utf8ToWide(path).c_str(), config, &error), ParamFileResult::WriteFailed);
        EXPECT_NE(error.find(c.attribute), std::string::npos) << error;
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "<RadarParam DetectRangeMax=\"4.0\"/>");
    }
    // A finite record is saved and loads again.
    RadarOperatorConfig config;
    config.DetectRangeMax = 6.5;
    EXPECT_EQ(NonFiniteParam(config), "");
    ASSERT_EQ(SaveParamFile(Utf8ToWide(path).c_str(), config), ParamFileResult::Ok);
    RadarOperatorConfig loaded;
    ASSERT_EQ(LoadParamFile(Utf8ToWide(path).c_str(), loaded), ParamFileResult::Ok);
    EXPECT_EQ(loaded.DetectRangeMax, 6.5);
}

}  // namespace
