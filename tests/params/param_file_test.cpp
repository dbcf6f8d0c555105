#include "device/common/file_utils.h"
#include "params/core/param_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// Field by field (padding makes memcmp unreliable); 1e-9 absorbs the text round trip.
bool SameRecord(const RadarOperatorConfig& a, const RadarOperatorConfig& b)
{
    // A NaN on either side makes the comparison false, so a record holding one never counts as the
    // same, not even as itself.
    auto near = [](double x, double y) { return std::fabs(x - y) < 1e-9; };
    bool same = a.DataType == b.DataType && near(a.RangeResolution, b.RangeResolution) &&
                near(a.DetectRangeMax, b.DetectRangeMax) && a.ObjectDisappearDelayTime == b.ObjectDisappearDelayTime &&
                a.PowerInterferenceState == b.PowerInterferenceState &&
                a.PowerInterferenceFrequency == b.PowerInterferenceFrequency;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        same = same && near(a.TriggerGateThreshold[g], b.TriggerGateThreshold[g]) &&
               near(a.HoldGateThreshold[g], b.HoldGateThreshold[g]) &&
               near(a.MotionlessHoldGateThreshold[g], b.MotionlessHoldGateThreshold[g]);
    }
    return same;
}

// Builds the attributes in the order a save writes them: three single values, then all trigger
// gates, all hold gates and all motionless gates. Tests use it both as expected output and as
// input, so order and decimals must match the writer exactly.
std::string DefaultAttributes()
{
    std::string s = "RangeResolution=\"0.7\" DetectRangeMax=\"10.5\" ObjectDisappearDelayTime=\"20\"";
    for (const char* row : {"TriggerGate", "HoldGate", "MotionlessHoldGate"})
        for (int g = 0; g < RADAR_GATE_COUNT; ++g) s += " " + std::string(row) + std::to_string(g) + "Threshold=\"30.00\"";
    return s;
}

class ParamFile : public ::testing::Test {
protected:
    // Program-wide state: paths that fall back on the program folder end up in this test's own
    // folder. TearDown resets it while m_dir still exists, as members are destroyed later.
    void SetUp() override { SetProgramHome(m_dir.Path().string()); }
    void TearDown() override { SetProgramHome(""); }
    std::wstring File(const std::string& name) const { return Wide(m_dir / name); }

    TempFolder m_dir;
};

// The other tests lean on these values, because an attribute absent from a file leaves the field
// at its default.
TEST(RadarOperatorConfigRecord, FreshRecordHoldsTheModulesDefaults)
{
    const RadarOperatorConfig c;
    EXPECT_EQ(c.DataType, 0u);
    EXPECT_EQ(c.RangeResolution, 0.7);
    EXPECT_EQ(c.DetectRangeMax, 10.5);
    EXPECT_EQ(c.ObjectDisappearDelayTime, 20u);
    EXPECT_EQ(c.PowerInterferenceState, 0);
    EXPECT_EQ(c.PowerInterferenceFrequency, 0);
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        EXPECT_EQ(c.TriggerGateThreshold[g], 30.0) << g;
        EXPECT_EQ(c.HoldGateThreshold[g], 30.0) << g;
        EXPECT_EQ(c.MotionlessHoldGateThreshold[g], 30.0) << g;
    }
}

TEST_F(ParamFile, DefaultsSaveAsOneElementLine)
{
    RadarOperatorConfig config;
    ASSERT_EQ(SaveParamFile(File("RadarParamConfig.xml").c_str(), config), ParamFileResult::Ok);
    EXPECT_EQ(ReadText(m_dir / "RadarParamConfig.xml"),
              "<?xml version=\"1.0\"?>\n<RadarParam " + DefaultAttributes() + " />\n");
    // Saving the same record again changes nothing, so the file is not rewritten.
    EXPECT_EQ(SaveParamFile(File("RadarParamConfig.xml").c_str(), config), ParamFileResult::Unchanged);
}

TEST_F(ParamFile, RecordRoundTripsThroughAFile)
{
    RadarOperatorConfig out;
    out.RangeResolution = 0.2;
    out.DetectRangeMax = 7.5;
    // Above the int32 maximum of 2147483647, so a signed conversion on either side would turn it
    // negative.
    out.ObjectDisappearDelayTime = 4000000000u;  // beyond int32: written as the unsigned value
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        // The thresholds in these three rows have at most two decimals, the precision they are
        // written with, so the text loses nothing and the records can be compared afterwards.
        out.TriggerGateThreshold[g] = g * 1.25;
        out.HoldGateThreshold[g] = 96.32 - g;
        out.MotionlessHoldGateThreshold[g] = 0.01 * g;
    }
    ASSERT_EQ(SaveParamFile(File("site1.xml").c_str(), out), ParamFileResult::Ok);
    EXPECT_NE(ReadText(m_dir / "site1.xml").find("ObjectDisappearDelayTime=\"4000000000\""), std::string::npos);
    RadarOperatorConfig in;
    in.DataType = out.DataType = 3;  // not stored: both keep their own
    ParamReadReport report;
    ASSERT_EQ(LoadParamFile(File("site1.xml").c_str(), in, &report), ParamFileResult::Ok);
    // Three single values and three rows of 16 gates make 3 + 48 = 51. DataType and the two
    // interference fields are not among them.
    EXPECT_EQ(report.applied, 51);
    EXPECT_TRUE(report.rejected.empty());
    EXPECT_TRUE(SameRecord(in, out));
}

// Attribute and element names match in any case. An empty value is skipped without changing the
// field, 0x10 is read as 16, and spaces around a number are ignored. Gates run from 0 to 15, so
// TriggerGate16Threshold matches no field and has no effect.
TEST_F(ParamFile, PartialFilesChangeOnlyWhatTheyHold)
{
    struct Case {
        const char* attributes;
        // Lambdas without captures convert to plain function pointers, so each case can carry its
        // own edit of the default record.
        void (*expect)(RadarOperatorConfig&);
    } cases[] = {
        {"detectrangemax=\"6.3\"", [](RadarOperatorConfig& c) { c.DetectRangeMax = 6.3; }},
        {"TRIGGERGATE15THRESHOLD=\"12.5\" HoldGate0Threshold=\"\"", [](RadarOperatorConfig& c) { c.TriggerGateThreshold[15] = 12.5; }},
        {"ObjectDisappearDelayTime=\"0x10\" RangeResolution=\" 0.75 \"",
         [](RadarOperatorConfig& c) { c.ObjectDisappearDelayTime = 16; c.RangeResolution = 0.75; }},
        {"MotionlessHoldGate7Threshold=\"-3\" TriggerGate16Threshold=\"1\"",
         [](RadarOperatorConfig& c) { c.MotionlessHoldGateThreshold[7] = -3; }},  // not validated on loading
    };
    for (const Case& c : cases) {
        WriteText(m_dir / "p.xml", std::string("<radarparam ") + c.attributes + "/>");
        RadarOperatorConfig got, expected;
        c.expect(expected);
        EXPECT_EQ(LoadParamFile(File("p.xml").c_str(), got), ParamFileResult::Ok) << c.attributes;
        EXPECT_TRUE(SameRecord(got, expected)) << c.attributes;
    }
}

// A bad value does not fail the load: the result is still Ok, the other attributes are applied and
// the report lists the names left out. -1 is refused for the unsigned delay and not wrapped to
// 4294967295, and 1e400 is beyond the range of a double.
TEST_F(ParamFile, UnconvertibleValuesAreNamedAndLeftAlone)
{
    WriteText(m_dir / "p.xml", "<RadarParam DetectRangeMax=\"far\" ObjectDisappearDelayTime=\"-1\" "
                               "TriggerGate3Threshold=\"1e400\" HoldGate2Threshold=\"40\"/>");
    RadarOperatorConfig got, expected;
    expected.HoldGateThreshold[2] = 40;
    ParamReadReport report;
    ASSERT_EQ(LoadParamFile(File("p.xml").c_str(), got, &report), ParamFileResult::Ok);
    EXPECT_TRUE(SameRecord(got, expected));
    EXPECT_EQ(report.applied, 1);
    EXPECT_EQ(report.rejected, (std::vector<std::string>{"DetectRangeMax", "ObjectDisappearDelayTime", "TriggerGate3Threshold"}));
}

TEST_F(ParamFile, UnusableFilesLeaveTheRecord)
{
    // The 3.0 in these files differs from the default 10.5, so any value taken from an unusable
    // file would show in the comparison.
    WriteText(m_dir / "bad.xml", "<RadarParam DetectRangeMax=\"3.0\"><x></RadarParam>");
    WriteText(m_dir / "other.xml", "<ParamSetting DetectRangeMax=\"3.0\"/>");
    WriteText(m_dir / "nested.xml", "<Root><RadarParam DetectRangeMax=\"3.0\"/></Root>");
    std::filesystem::create_directory(m_dir / "folder.xml");
    struct Case {
        const char* name;
        ParamFileResult result;
    } cases[] = {
        {"missing.xml", ParamFileResult::Missing},
        {"folder.xml", ParamFileResult::Unreadable},
        {"bad.xml", ParamFileResult::Malformed},  // even what parsed before the error is not taken
        {"other.xml", ParamFileResult::NoElement},
        {"nested.xml", ParamFileResult::NoElement},  // only a top-level element counts
    };
    for (const Case& c : cases) {
        // A new record for each case keeps a change made by one file from being blamed on the
        // next.
        RadarOperatorConfig got;
        EXPECT_EQ(LoadParamFile(File(c.name).c_str(), got), c.result) << c.name;
        EXPECT_TRUE(SameRecord(got, RadarOperatorConfig{})) << c.name;
    }
}

TEST_F(ParamFile, SavingOverAFileKeepsItsOtherContent)
{
    const std::string indented =
        "<Doc>\n  <Vendor id=\"7\"/>\n</Doc>\n<radarparam Note=\"site 1\" DetectRangeMax=\"3.0\"/>\n";
    WriteText(m_dir / "p.xml", indented);
    RadarOperatorConfig config;
    ASSERT_EQ(SaveParamFile(File("p.xml").c_str(), config), ParamFileResult::Ok);
    std::string attrs = DefaultAttributes();
    attrs.replace(attrs.find("DetectRangeMax=\"10.5\" "), 22, "");
    EXPECT_EQ(ReadText(m_dir / "p.xml"), "<?xml version=\"1.0\"?>\n<Doc>\n<Vendor id=\"7\" />\n</Doc>\n"
                                         "<radarparam Note=\"site 1\" DetectRangeMax=\"10.5\" " +
                                             attrs + " />\n");

    // A file already holding exactly these texts (other spacing, names in other case) stays byte for byte.
    std::string same = "<radarparam\n  " + DefaultAttributes() + "\n/>";
    same.replace(same.find("RangeResolution"), 15, "rangeresolution");
    WriteText(m_dir / "same.xml", same);
    EXPECT_EQ(SaveParamFile(File("same.xml").c_str(), config), ParamFileResult::Unchanged);
    EXPECT_EQ(ReadText(m_dir / "same.xml"), same);
}

TEST_F(ParamFile, SaveFailuresAndBrokenTargets)
{
    RadarOperatorConfig config;
    std::string error;
    // The parent folder does not exist. Saving does not create it, and the failure comes with a
    // message for the user.
    EXPECT_EQ(SaveParamFile(Wide(m_dir / "nowhere" / "p.xml").c_str(), config, &error), ParamFileResult::WriteFailed);
    EXPECT_FALSE(error.empty());
    // A target that is not XML at all is replaced by a fresh parameter file.
    WriteText(m_dir / "junk.xml", "<RadarParam DetectRangeMax=\"1.0\"><unclosed>");
    ASSERT_EQ(SaveParamFile(File("junk.xml").c_str(), config), ParamFileResult::Ok);
    EXPECT_EQ(ReadText(m_dir / "junk.xml"), "<?xml version=\"1.0\"?>\n<RadarParam " + DefaultAttributes() + " />\n");
}

TEST_F(ParamFile, SettingsElementReadAndWrittenBack)
{
    XMLParser tree;
    std::string text = "<AppConfig><paramsetting " + DefaultAttributes() + "/></AppConfig>";
    // The attribute with its quoted value is 29 characters long. The new value has one decimal,
    // which the write below turns into two.
    text.replace(text.find("TriggerGate2Threshold=\"30.00\""), 29, "TriggerGate2Threshold=\"45.5\"");
    ASSERT_EQ(tree.LoadFromMemory(text.data(), text.size()), XMLLoadResult::Ok);
    XMLNode app = tree.GetDocument().FindChild("AppConfig");
    RadarOperatorConfig config;
    EXPECT_EQ(ReadParamSetting(app, config).applied, 51);
    EXPECT_EQ(config.TriggerGateThreshold[2], 45.5);
    WriteParamSetting(app, config);
    EXPECT_EQ(tree.Modified, 1);  // "45.5" becomes "45.50"
    // The mark is not reset by writing, so it is cleared by hand to show that a second write of
    // the same record changes nothing.
    tree.Modified = 0;
    WriteParamSetting(app, config);
    EXPECT_EQ(tree.Modified, 0);

    XMLParser fresh;
    fresh.LoadFromMemory("<AppConfig/>", 12);
    RadarOperatorConfig untouched;
    // Reading is not free of side effects: a missing ParamSetting element is created empty, which
    // marks the tree as modified although no value was applied.
    EXPECT_EQ(ReadParamSetting(fresh.GetDocument().FindChild("AppConfig"), untouched).applied, 0);
    EXPECT_EQ(fresh.Modified, 1);  // ParamSetting created
    EXPECT_FALSE(fresh.GetDocument().FindChild("AppConfig").FindChild("ParamSetting").IsEmpty());
}

TEST_F(ParamFile, DialogStartNameComesFromTheLastFileName)
{
    struct Case {
        const char* stored;  // null: attribute absent
        const char* expectedName;
    } cases[] = {
        {nullptr, "RadarParamConfig.xml"},
        {"site1.xml", "site1.xml"},
        {"", "RadarParamConfig.xml"},
        {"../../etc/passwd", "passwd"},  // a name only: never a way out of the program folder
        {"C:\\data\\site2.xml", "site2.xml"},
        {"..", "RadarParamConfig.xml"},
    };
    for (const Case& c : cases) {
        XMLParser tree;
        tree.LoadFromMemory("<AppConfig/>", 12);
        XMLNode app = tree.GetDocument().FindChild("AppConfig");
        // The null case skips this call, which makes an absent attribute different from one that
        // is present but empty.
        if (c.stored) app.SetAttribute("RadarConfigFile", c.stored);
        // Only the part after the last separator counts, and both kinds of slash are separators on
        // every platform. A stored \"..\" is no file name, so the default name is used.
        EXPECT_EQ(GetParamFileStartPath(app), Wide(m_dir / c.expectedName)) << (c.stored ? c.stored : "absent");
    }

    XMLParser tree;
    const std::string xml = "<AppConfig RadarConfigFile=\"Site1.XML\" RadarConfigFolder=\"C:\\data\"/>";
    tree.LoadFromMemory(xml.data(), xml.size());
    XMLNode app = tree.GetDocument().FindChild("AppConfig");
    // Names are compared without regard to case. The folder is the same too, so the old spelling
    // stays and the tree is not marked.
    StoreParamFileName(app, L"C:\\data\\site1.xml");
    EXPECT_STREQ(app.GetAttribute("RadarConfigFile"), "Site1.XML");  // same name but for case
    EXPECT_STREQ(app.GetAttribute("RadarConfigFolder"), "C:\\data");
    EXPECT_EQ(tree.Modified, 0);
    // The folder last used is where the next dialog starts, while it is a folder.
    std::filesystem::create_directories(m_dir / "sub");
    StoreParamFileName(app, Wide(m_dir / "sub" / "site3.xml").c_str());
    EXPECT_STREQ(app.GetAttribute("RadarConfigFile"), "site3.xml");
    // Both the name and the folder changed, yet Modified is 1, so it works as a mark and not as a
    // count.
    EXPECT_EQ(tree.Modified, 1);
    EXPECT_EQ(GetParamFileStartPath(app), Wide(m_dir / "sub" / "site3.xml"));
    // With the folder gone only the folder part is dropped, and the stored name is still offered.
    std::filesystem::remove_all(m_dir / "sub");
    EXPECT_EQ(GetParamFileStartPath(app), Wide(m_dir / "site3.xml")) << "gone: the program folder";
    StoreParamFileName(app, L"/top.xml");
    // For a file in the root the folder keeps its slash. Cutting at the last separator alone would
    // leave nothing.
    EXPECT_STREQ(app.GetAttribute("RadarConfigFolder"), "/");
    // The path has 1 + 300 + 4 = 305 characters, so the cut also removes the extension.
    std::wstring longPath = L"/" + std::wstring(300, L'a') + L".xml";
    StoreParamFileName(app, longPath.c_str());
    EXPECT_EQ(std::strlen(app.GetAttribute("RadarConfigFile")), 258u);  // path cut to 259, leading '/' dropped
}

#if !defined(_WIN32)
TEST_F(ParamFile, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode)
{
    auto mode = [](const std::wstring& path) {
        struct stat st {};
        EXPECT_EQ(::stat(std::filesystem::path(path).c_str(), &st), 0);
        // Keeps the permission bits, including the three special ones, and drops the file type
        // that st_mode also carries.
        return st.st_mode & 07777;
    };
    // The umask belongs to the whole process, so the old value is kept and put back at the end.
    // The checks in between use EXPECT, which carries on after a failure, so the restore is still
    // reached.
    const mode_t previous = ::umask(022);
    RadarOperatorConfig config;
    EXPECT_EQ(SaveParamFile(File("new.xml").c_str(), config), ParamFileResult::Ok);
    // A new file gets 0666 without the umask bits: 0644 for 022, and 0600 for the stricter 077
    // further down.
    EXPECT_EQ(mode(File("new.xml")), 0644u) << "never world-writable";

    m_dir.Write("private.xml", "<RadarParam DetectRangeMax=\"1.0\"/>");
    // With mode 0600 under a umask of 022, a replacement that was simply created anew would come
    // out as 0644 and be noticed.
    std::filesystem::permissions(m_dir / "private.xml", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(SaveParamFile(File("private.xml").c_str(), config), ParamFileResult::Ok);
    EXPECT_NE(ReadText(m_dir / "private.xml").find("DetectRangeMax=\"10.5\""), std::string::npos);
    EXPECT_EQ(mode(File("private.xml")), 0600u) << "a replaced file keeps its mode";

    ::umask(077);
    EXPECT_EQ(SaveParamFile(File("strict.xml").c_str(), config), ParamFileResult::Ok);
    EXPECT_EQ(mode(File("strict.xml")), 0600u);
    ::umask(previous);
}
#endif

}  // namespace
