#include "device/appdata/app_settings.h"
#include "device/common/file_utils.h"
#include "resources/ui_language.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <csignal>
#include <string>
#include <vector>

namespace {

class AppCoreSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language list belongs to the process and tests below change it, so it is saved here
        // and put back in TearDown for whatever runs next.
        m_languages = GetProcessPreferredUILanguages();
        SetProgramHome(m_dir.Path().string());
    }
    void TearDown() override
    {
        SetProgramHome("");
        SetProcessPreferredUILanguages(m_languages);
    }
    std::filesystem::path SettingsFile() const { return m_dir / "appConfig.xml"; }

    TempFolder m_dir;
    std::vector<std::string> m_languages;
};

TEST_F(AppCoreSettings, FirstRunWritesANewFile)
{
    // A missing file still yields a tree, marked as modified, so the first save creates the file.
    // That save clears the mark, and the second one has nothing to do.
    EXPECT_EQ(LoadAppSettings(), XMLLoadResult::Missing);
    EXPECT_EQ(GetAppSettings().Modified, 1);
    EXPECT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Saved);
    EXPECT_EQ(ReadText(SettingsFile()), "<?xml version=\"1.0\"?>\n<AppConfig />\n");
    EXPECT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::NotModified);
}

TEST_F(AppCoreSettings, FileHoldingWhatPagesWriteBackIsNotRewritten)
{
    // The element names differ in case from the ones used below. The lookups must match them
    // regardless, or GetOrCreateChild would add a second node and mark the tree as modified.
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<appconfig BaudRate=\"115200\">\n"
        "  <OBJECTINFO RadarDataFPS=\"7.000000\" MotionWaveWnd_ActiveColor=\"0xFF000000\" SaveRadarData=\"1\"/>\n"
        "</appconfig>\n";
    WriteText(SettingsFile(), text);
    ASSERT_EQ(LoadAppSettings(), XMLLoadResult::Ok);
    XMLNode app = GetAppConfigNode();
    app.SetAttribute("BaudRate", static_cast<int64_t>(115200));
    XMLNode info = app.GetOrCreateChild("ObjectInfo");
    // 7.0 printed with %f is 7.000000, the text already stored; writing an equal value must not
    // count as a change.
    info.SetAttribute("RadarDataFPS", 7.0, "%f");
    info.SetAttribute("MotionWaveWnd_ActiveColor", 0xff000000u);
    info.SetAttribute("SaveRadarData", 1);
    EXPECT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::NotModified);
    // Compared as a whole, so even the XML declaration and the spacing must be untouched.
    EXPECT_EQ(ReadText(SettingsFile()), text);

    // One value that really differs is enough to make the save write.
    info.SetAttribute("SaveRadarData", 0);
    EXPECT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Saved);
    XMLParser reread;
    ASSERT_EQ(reread.Load(Wide(SettingsFile()).c_str()), XMLLoadResult::Ok);
    EXPECT_STREQ(reread.GetDocument().FindChild("AppConfig").FindChild("ObjectInfo").GetAttribute("SaveRadarData"), "0");
}

TEST_F(AppCoreSettings, LanguageSelectsPreferredUiLanguage)
{
    const std::string longName(40, 'q');
    struct Case {
        // The three known codes match in any case and map to a language tag; other texts pass
        // through unchanged, cut to 30 characters, so 40 letters q come back as 30.
        std::string attribute;  // written as Language="..."; "-" writes no attribute
        std::vector<std::string> expected;
    } cases[] = {
        {"ENG", {"en-US"}},
        {"chs", {"zh-cn"}},
        {"Cht", {"zh-tw"}},
        {"de-DE", {"de-DE"}},
        // Only the whole code selects: texts that merely start or end like one pass as they stand.
        {"ENGX", {"ENGX"}},
        {"XENG", {"XENG"}},
        {"CH", {"CH"}},
        {"CHSS", {"CHSS"}},
        {"ZCHT", {"ZCHT"}},
        {"", {"xx-XX"}},
        {"-", {"xx-XX"}},
        {longName, {std::string(30, 'q')}},
    };
    for (const Case& c : cases) {
        // The marker shows whether the load touched the list: an empty or absent attribute must
        // leave it in place.
        SetProcessPreferredUILanguages({"xx-XX"});
        WriteText(SettingsFile(), c.attribute == "-" ? "<AppConfig/>" : "<AppConfig Language=\"" + c.attribute + "\"/>");
        LoadAppSettings();
        EXPECT_EQ(GetProcessPreferredUILanguages(), c.expected) << c.attribute;
        // Reading the language must not mark the settings as modified, or a plain start and exit
        // would rewrite the file.
        EXPECT_EQ(GetAppSettings().Modified, 0) << c.attribute;
    }
    SetProcessPreferredUILanguages({"xx-XX"});
    WriteText(SettingsFile(), "<AppConfig Language=\"CHS\"/>");
    LoadAppSettings();
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Chinese);
}

TEST_F(AppCoreSettings, UnusableFilesStillGiveATreeWithAppConfig)
{
    struct Case {
        // What was parsed before an error is kept: the first text keeps BaudRate 9600 and stays
        // unmodified. Where no AppConfig was found one is added, which sets the mark, even for the
        // well-formed file with another root.
        const char* text;  // null: appConfig.xml is a folder
        XMLLoadResult result;
        int modified;
        const char* baudRate;
    } cases[] = {
        {"<AppConfig BaudRate=\"9600\"><ObjectInfo>", XMLLoadResult::Malformed, 0, "9600"},
        {"not xml at all", XMLLoadResult::Malformed, 1, nullptr},
        {"<Other/>", XMLLoadResult::Ok, 1, nullptr},
        {nullptr, XMLLoadResult::Unreadable, 1, nullptr},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left, since the folder case needs the name to be free.
        std::filesystem::remove_all(SettingsFile());
        if (c.text) WriteText(SettingsFile(), c.text);
        else std::filesystem::create_directory(SettingsFile());
        EXPECT_EQ(LoadAppSettings(), c.result) << (c.text ? c.text : "folder");
        EXPECT_EQ(GetAppSettings().Modified, c.modified) << (c.text ? c.text : "folder");
        ASSERT_FALSE(GetAppSettings().GetDocument().FindChild("AppConfig").IsEmpty());
        const char* baud = GetAppConfigNode().GetAttribute("BaudRate");
        EXPECT_EQ(baud == nullptr, c.baudRate == nullptr);
        if (baud && c.baudRate) {
            EXPECT_STREQ(baud, c.baudRate);
        }
    }
    // The folder standing where the file belongs cannot be replaced: reported, left alone.
    EXPECT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Failed);
    EXPECT_TRUE(std::filesystem::is_directory(SettingsFile()));
}

TEST_F(AppCoreSettings, MalformedFileIsKeptAsideBeforeItIsRewritten)
{
    const std::string broken = "<AppConfig BaudRate=\"9600\"><ObjectInfo SaveRadarData=\"0\"></AppConfig>\n<Tail/>";
    WriteText(SettingsFile(), broken);
    ASSERT_EQ(LoadAppSettings(), XMLLoadResult::Malformed);
    GetAppConfigNode().SetAttribute("BaudRate", static_cast<int64_t>(115200));
    ASSERT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Saved);
    std::filesystem::path aside = SettingsFile();
    aside += ".bad";
    EXPECT_EQ(ReadText(aside), broken);
    XMLParser reread;
    ASSERT_EQ(reread.Load(Wide(SettingsFile()).c_str()), XMLLoadResult::Ok);
    EXPECT_STREQ(reread.GetDocument().FindChild("AppConfig").GetAttribute("BaudRate"), "115200");

    // A well-formed file is rewritten without a copy; the old copy is left as it was.
    std::filesystem::remove(aside);
    ASSERT_EQ(LoadAppSettings(), XMLLoadResult::Ok);
    GetAppConfigNode().SetAttribute("BaudRate", static_cast<int64_t>(9600));
    ASSERT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Saved);
    EXPECT_FALSE(std::filesystem::exists(aside));
}

#if !defined(_WIN32)
// A settings file the user made read-only (0444 in a writable folder) is not written at exit.
TEST_F(AppCoreSettings, ReadOnlyFileIsLeftAsItWas)
{
    const std::string text = "<AppConfig BaudRate=\"9600\"/>";
    WriteText(SettingsFile(), text);
    std::filesystem::permissions(SettingsFile(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    ASSERT_EQ(LoadAppSettings(), XMLLoadResult::Ok);
    GetAppConfigNode().SetAttribute("BaudRate", static_cast<int64_t>(115200));
    EXPECT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Failed);
    EXPECT_EQ(ReadText(SettingsFile()), text);
}

// appConfig.xml is the tool's own name: a link put there is not written through, so the file it
// points to, outside the folder, keeps its content.
TEST_F(AppCoreSettings, ALinkInPlaceOfTheFileIsNotWrittenThrough)
{
    TempFolder outside;
    const std::string text = "<AppConfig BaudRate=\"9600\"/>";
    WriteText(outside / "elsewhere.xml", text);
    std::filesystem::create_symlink(outside / "elsewhere.xml", SettingsFile());
    ASSERT_EQ(LoadAppSettings(), XMLLoadResult::Ok);
    GetAppConfigNode().SetAttribute("BaudRate", static_cast<int64_t>(115200));
    EXPECT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Failed);
    EXPECT_EQ(ReadText(outside / "elsewhere.xml"), text);
    EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile()));
}
#endif

// An oversized file is not read, and the rewrite at exit keeps it aside first.
TEST_F(AppCoreSettings, OversizedFileIsKeptAsideUnread)
{
    WriteText(SettingsFile(), "<AppConfig BaudRate=\"9600\"/>");
    // Growing the file pads it with zero bytes past the limit while its start stays valid XML, so
    // the missing BaudRate below shows that nothing was parsed.
    std::filesystem::resize_file(SettingsFile(), kMaxXmlFileBytes + 100);
    ASSERT_EQ(LoadAppSettings(), XMLLoadResult::TooLarge);
    EXPECT_EQ(GetAppConfigNode().GetAttribute("BaudRate"), nullptr);
    ASSERT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Saved);
    std::filesystem::path aside = SettingsFile();
    aside += ".bad";
    EXPECT_EQ(std::filesystem::file_size(aside), static_cast<std::uintmax_t>(kMaxXmlFileBytes + 100));
    // The new file is written from the small tree in memory and takes over none of the padding.
    EXPECT_LT(std::filesystem::file_size(SettingsFile()), 1000u);
}

// Each bad file is kept under a name of its own: earlier copies stay. On a full disk (here a
// file-size limit below the file's size) no partial copy is left and the file is not
// rewritten, since the rewrite would lose what the parser did not keep.
TEST_F(AppCoreSettings, EveryBadFileIsKeptAsideWholeUnderANewName)
{
    std::vector<std::string> broken;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        // The rates 9600, 19200 and 28800 make the three texts distinct, so an overwritten or
        // swapped copy is noticed.
        broken.push_back("<AppConfig BaudRate=\"" + std::to_string(9600 * (run + 1)) + "\"><Open>");
        WriteText(SettingsFile(), broken.back());
        ASSERT_EQ(LoadAppSettings(), XMLLoadResult::Malformed);
        GetAppConfigNode().SetAttribute("BaudRate", static_cast<int64_t>(115200));
        ASSERT_EQ(SaveAppSettingsIfModified(), SettingsSaveResult::Saved);
    }
    const char* names[] = {"appConfig.xml.bad", "appConfig.xml.bad.1", "appConfig.xml.bad.2"};
    for (size_t i = 0; i < broken.size(); ++i) EXPECT_EQ(ReadText(m_dir / names[i]), broken[i]) << names[i];

#if !defined(_WIN32)
    std::string big = "<AppConfig BaudRate=\"9600\"><Open>";
    // The broken file exceeds the 65536-byte limit set below, while the tree to be saved is tiny.
    // Only the copy can hit the limit, so a save that ignored the failed copy would go on and
    // succeed.
    big.append(200000, ' ');
    WriteText(SettingsFile(), big);
    ASSERT_EQ(LoadAppSettings(), XMLLoadResult::Malformed);
    GetAppConfigNode().SetAttribute("BaudRate", static_cast<int64_t>(115200));
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default SIGXFSZ ends the process; ignored, the write past the limit returns an error that
    // the save can handle.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit drops, so it can be raised again without privileges.
    small.rlim_cur = 65536;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked after limit and handler are restored, so a failed check
    // cannot leave the process limited, nor can the limit cut off the test's own output.
    const SettingsSaveResult result = SaveAppSettingsIfModified();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, SettingsSaveResult::Failed);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "appConfig.xml.bad.3"));
    // With no complete copy, the broken file is the last full record of the settings and must stay
    // as it was.
    EXPECT_EQ(ReadText(SettingsFile()), big);
    for (size_t i = 0; i < broken.size(); ++i) EXPECT_EQ(ReadText(m_dir / names[i]), broken[i]) << names[i];
#endif
}

}  // namespace
