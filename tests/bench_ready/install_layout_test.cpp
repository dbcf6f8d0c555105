// The installed layout decides where settings and data go; the packaged udev rule decides
// which adapters re-plugging fixes.
#include "cli/cli_commands.h"
#include "device/common/file_utils.h"
#include "device/common/serial_access.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Scratch {
    Scratch()
    {
        std::random_device rd;
        root = fs::temp_directory_path() / ("hx_layout_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root);
    }
    ~Scratch()
    {
        // A destructor must not let an exception out, so removal errors go into ec and are
        // dropped.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

// A file that cannot be opened gives an empty string, not an error, so a caller that needs the
// content has to check for that.
std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(InstallLayout, OnlyABinFolderBesideShareHalvex8kCounts)
{
    Scratch s;
    fs::create_directories(s.root / "usr/bin");
    fs::create_directories(s.root / "usr/share/halvex8k");
    fs::create_directories(s.root / "opt/bin");
    fs::create_directories(s.root / "build/app");
    fs::create_directories(s.root / "build/share/halvex8k");
    const struct {
        fs::path folder;
        bool installed;
    } cases[] = {
        {s.root / "usr/bin", true},
        {s.root / "usr/bin/", true},
        {s.root / "opt/bin", false},  // no share/halvex8k beside it
        {s.root / "build/app", false},  // a build tree, even with share/ next door
        {fs::path(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        EXPECT_EQ(IsInstalledExecutableFolder(c.folder.string()), c.installed);
    }
}

TEST(UdevRule, ThePackagedRuleCoversTheCommonBridgesOnly)
{
    const std::string rule = ReadText(fs::path(HX_SOURCE_DIR) / "packaging/70-halvex8k-serial.rules");
    ASSERT_FALSE(rule.empty());
    const struct {
        uint16_t vid, pid;
        bool covered;
    } cases[] = {
        {0x10c4, 0xea60, true},  // CP2102
        {0x1a86, 0x7523, true},  // CH340
        {0x0403, 0x6001, true},  // FT232R
        {0x067b, 0x2303, true},  // PL2303
        {0x10c4, 0x1234, false},  // another product of a listed maker
        {0x2341, 0x0043, false},  // not a bridge of the list
        {0, 0, false},  // not a USB adapter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vid * 65536 + c.pid);
        EXPECT_EQ(UdevRuleCoversAdapter(rule, c.vid, c.pid), c.covered);
    }
    // Comments and rules without uaccess grant nothing; letter case of the ids does not matter.
    EXPECT_FALSE(UdevRuleCoversAdapter("# ATTRS{idVendor}==\"abcd\", TAG+=\"uaccess\"\n", 0xabcd, 1));
    EXPECT_FALSE(UdevRuleCoversAdapter("ATTRS{idVendor}==\"abcd\", MODE=\"0660\"\n", 0xabcd, 1));
    EXPECT_TRUE(UdevRuleCoversAdapter("SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"ABCD\", TAG+=\"uaccess\"\n", 0xabcd, 7));
}

TEST(UdevRule, TheFixNamesTheInstalledRuleOnlyWhenItCoversTheAdapter)
{
    Scratch s;
    const fs::path rule = s.root / "70-halvex8k-serial.rules";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // rule is read.
    std::ofstream(rule) << "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"10c4\", ATTRS{idProduct}==\"ea60\", TAG+=\"uaccess\"\n";
    SerialPortEntry cp2102;
    cp2102.name = "ttyUSB0";
    // The path does not exist, so no group can be read from the device and the fallback name is
    // used.
    cp2102.systemPath = (s.root / "no-such-device").string();
    cp2102.vendorId = 0x10c4;
    cp2102.productId = 0xea60;
    // The first rule file is absent and must be passed over, not end the search.
    SerialAccessFix fix = SerialAccessFixFor(cp2102, {(s.root / "missing.rules").string(), rule.string()});
    EXPECT_EQ(fix.udevRule, rule.string());
    EXPECT_EQ(fix.group, "dialout");  // the device's group unknown: Debian's serial group

    SerialPortEntry onboard = cp2102;
    // With both ids zero the rule file is still there but does not cover the port, so the fix
    // offers the group alone.
    onboard.vendorId = onboard.productId = 0;
    fix = SerialAccessFixFor(onboard, {rule.string()});
    EXPECT_TRUE(fix.udevRule.empty());
    EXPECT_EQ(fix.group, "dialout");
}

TEST(CliVersion, PrintsTheProjectVersion)
{
    for (const char* flag : {"--version", "-V"}) {
        std::ostringstream out, err;
        EXPECT_EQ(RunCli({flag}, out, err), 0);
        EXPECT_EQ(out.str(), std::string("halvex8k ") + HX_PROJECT_VERSION + "\n");
        EXPECT_TRUE(err.str().empty());
    }
    std::ostringstream out, err;
    // The exit code tells the outcomes apart: 0 for a printed version, 1 for a usage error.
    EXPECT_EQ(RunCli({"--version", "extra"}, out, err), 1) << "stray words are a usage error";
}
