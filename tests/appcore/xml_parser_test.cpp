#include "tests/support/temp_folder.h"
#include "device/common/value_text.h"
#include "device/appdata/xml_parser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/resource.h>
#endif

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. The returned node
// works on the parser's tree, so the parser must outlive it.
XMLNode LoadText(XMLParser& parser, const std::string& text)
{
    EXPECT_EQ(parser.LoadFromMemory(text.data(), text.size()), XMLLoadResult::Ok) << text;
    return parser.GetDocument();
}

TEST(AppCoreXml, LookupIgnoresLetterCase)
{
    XMLParser p;
    XMLNode doc = LoadText(p, "<appconfig LANGUAGE=\"chs\" baudRate=\"9600\"><PARAMSETTING a=\"1\"/></appconfig>");
    // "BaudRateX" and "AppConfi" are one letter longer and shorter than real names, so a prefix
    // match would be caught. The last row also shows that a failed FindChild gives an empty node
    // on which GetAttribute returns null, which is what makes chained lookups possible.
    struct Case {
        const char* element;
        const char* attribute;
        const char* expected;  // null: absent
    } cases[] = {
        {"AppConfig", "Language", "chs"},
        {"APPCONFIG", "baudrate", "9600"},
        {"AppConfig", "BaudRateX", nullptr},
        {"AppConfi", "Language", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = doc.FindChild(c.element).GetAttribute(c.attribute);
        if (c.expected) {
            ASSERT_NE(got, nullptr) << c.element << "/" << c.attribute;
            EXPECT_STREQ(got, c.expected);
        } else {
            EXPECT_EQ(got, nullptr) << c.element << "/" << c.attribute;
        }
    }
    EXPECT_STREQ(doc.FindChild("AppConfig").FindChild("ParamSetting").GetAttribute("A"), "1");
    // Lookups alone must not mark the document as changed.
    EXPECT_EQ(p.Modified, 0);
}

TEST(AppCoreXml, EmptyAttributeIsNotAbsent)
{
    XMLParser p;
    XMLNode e = LoadText(p, "<A empty=\"\"/>").FindChild("a");
    ASSERT_NE(e.GetAttribute("empty"), nullptr);
    EXPECT_STREQ(e.GetAttribute("empty"), "");
    EXPECT_EQ(e.GetAttribute("missing"), nullptr);
    // The 5 is a marker. For a numeric read an empty attribute counts as Absent, although
    // GetAttribute finds it, and the caller's default has to stay in place.
    int32_t v = 5;
    EXPECT_EQ(e.ReadAttributeValue("empty", &v, DIGITAL_TYPE_INT32), XMLValueResult::Absent);
    EXPECT_EQ(v, 5);
}

TEST(AppCoreXml, SetAttributeRaisesModifiedOnlyOnRealChange)
{
    struct Case {
        const char* name;
        const char* newText;
        const char* stored;
        int modified;
    } cases[] = {
        {"Text", "abc", "abc", 0},  // same text
        {"Text", "ABC", "abc", 0},  // differs only in case: stored text kept
        {"text", "abd", "abd", 1},  // real change, found in other case
        {"New", "x", "x", 1},  // appended
        {"New", "", "", 1},  // appended without text still changes the tree
        {"Empty", "", "", 0},
        {"Color", "0xff000000", "0xFF000000", 0},
    };
    for (const Case& c : cases) {
        XMLParser p;
        XMLNode e = LoadText(p, "<E Text=\"abc\" Empty=\"\" Color=\"0xFF000000\"/>").FindChild("E");
        EXPECT_EQ(e.SetAttribute(c.name, c.newText), 1);
        EXPECT_STREQ(e.GetAttribute(c.name), c.stored) << c.name << " <- " << c.newText;
        EXPECT_EQ(p.Modified, c.modified) << c.name << " <- " << c.newText;
    }
}

TEST(AppCoreXml, NumericSettersFormat)
{
    XMLParser p;
    XMLNode e = LoadText(p, "<E/>").FindChild("E");
    // The argument type picks the overload: signed integers are written in decimal, unsigned ones
    // as hexadecimal with "0x", and doubles through the given format.
    e.SetAttribute("I", static_cast<int64_t>(-5));
    e.SetAttribute("Big", static_cast<int64_t>(9000000000LL));
    e.SetAttribute("Flag", 1);
    e.SetAttribute("Color", 0xbfc3c3c3u);
    e.SetAttribute("Fps", 7.0, "%f");
    e.SetAttribute("Thr", 30.0, "%.2f");
    // "%f" gives 21 digits, the point and 6 decimals here, 28 characters in all.
    e.SetAttribute("Huge", 1e20, "%f");  // longer than any fixed small buffer
    EXPECT_STREQ(e.GetAttribute("I"), "-5");
    EXPECT_STREQ(e.GetAttribute("Big"), "9000000000");
    EXPECT_STREQ(e.GetAttribute("Flag"), "1");
    EXPECT_STREQ(e.GetAttribute("Color"), "0xbfc3c3c3");
    EXPECT_STREQ(e.GetAttribute("Fps"), "7.000000");
    EXPECT_STREQ(e.GetAttribute("Thr"), "30.00");
    EXPECT_STREQ(e.GetAttribute("Huge"), "100000000000000000000.000000");
}

TEST(AppCoreXml, NodeKindsThatTakeNoAttributeOrChild)
{
    XMLParser p;
    XMLNode doc = LoadText(p, "<E>text</E>");
    XMLNode empty;
    // Setting on an empty node does nothing yet still returns 1, so a caller gets no warning that
    // the value went nowhere.
    EXPECT_EQ(empty.SetAttribute("a", "1"), 1);
    EXPECT_TRUE(empty.GetOrCreateChild("X").IsEmpty());
    EXPECT_EQ(empty.GetAttribute("a"), nullptr);
    doc.SetAttribute("a", "1");  // the document node has no attributes
    // The first child of E is its text node, wrapped by hand because FirstChildElement is meant
    // for elements.
    XMLNode text(doc.FindChild("E").Handle().first_child(), &p);
    text.SetAttribute("a", "1");
    EXPECT_TRUE(text.GetOrCreateChild("X").IsEmpty());
    EXPECT_EQ(p.Modified, 0);
    // The saved text confirms that none of the calls above left a trace; the declaration is added
    // by the save itself.
    EXPECT_EQ(p.SaveToString(), "<?xml version=\"1.0\"?>\n<E>text</E>\n");
}

TEST(AppCoreXml, GetOrCreateChildFindsOrAppends)
{
    XMLParser p;
    XMLNode doc = LoadText(p, "<appconfig><objectinfo/></appconfig>");
    XMLNode app = doc.GetOrCreateChild("AppConfig");
    XMLNode info = app.GetOrCreateChild("ObjectInfo");
    // The existing element was matched in another case and keeps the spelling from the file. Only
    // a newly created child takes the caller's spelling.
    EXPECT_STREQ(info.GetName(), "objectinfo");
    EXPECT_EQ(p.Modified, 0);
    XMLNode created = app.GetOrCreateChild("DataProcess");
    EXPECT_STREQ(created.GetName(), "DataProcess");
    EXPECT_EQ(p.Modified, 1);
    std::vector<std::string> names;
    for (XMLNode c = app.FirstChildElement(); c; c = c.NextSiblingElement()) names.emplace_back(c.GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"objectinfo", "DataProcess"}));
}

TEST(AppCoreXml, SavedTextHasDeclarationAndNoIndentation)
{
    XMLParser p;
    // The input has a byte-order mark, spaces and a tab between tags. None of them may reach the
    // saved text, where each tag gets its own line.
    XMLNode doc = LoadText(p, "\xEF\xBB\xBF<AppConfig>\n    <ParamSetting A=\"1\">\n\t<Deep B=\"2\"/></ParamSetting>\n</AppConfig>");
    doc.FindChild("AppConfig").GetOrCreateChild("ObjectInfo").SetAttribute("SaveRadarData", 1);
    EXPECT_EQ(p.SaveToString(),
              "<?xml version=\"1.0\"?>\n"
              "<AppConfig>\n"
              "<ParamSetting A=\"1\">\n"
              "<Deep B=\"2\" />\n"
              "</ParamSetting>\n"
              "<ObjectInfo SaveRadarData=\"1\" />\n"
              "</AppConfig>\n");
    // A leading declaration is not doubled.
    XMLParser q;
    XMLNode qdoc = LoadText(q, "<A/>");
    // Added through the pugixml handle, which bypasses the wrapper, so the Modified checked below
    // comes from SetAttribute alone.
    XMLNode decl(qdoc.Handle().prepend_child(pugi::node_declaration), &q);
    decl.SetAttribute("version", "1.0");  // declarations take attributes too
    EXPECT_EQ(q.Modified, 1);
    EXPECT_EQ(q.SaveToString(), "<?xml version=\"1.0\"?>\n<A />\n");
}

TEST(AppCoreXml, EncodingIsDetected)
{
    // "<A T="é"/>" in UTF-16 LE with a byte-order mark, and in UTF-8 with one.
    std::string utf16 = "\xFF\xFE";
    // In UTF-16 LE an ASCII character is its own byte followed by a zero, so '<' becomes 3C 00.
    // The é is E9 00 and is added separately.
    for (char c : std::string("<A T=\"")) utf16 += {c, '\0'};
    utf16 += "\xE9";
    utf16 += '\0';
    for (char c : std::string("\"/>")) utf16 += {c, '\0'};
    // Both inputs must end up as the same UTF-8 tree, and both are saved as UTF-8 without a
    // byte-order mark.
    for (const std::string& text : {utf16, std::string("\xEF\xBB\xBF<A T=\"\xC3\xA9\"/>")}) {
        XMLParser p;
        XMLNode doc = LoadText(p, text);
        EXPECT_STREQ(doc.FindChild("a").GetAttribute("t"), "\xC3\xA9");
        EXPECT_EQ(p.SaveToString(), "<?xml version=\"1.0\"?>\n<A T=\"\xC3\xA9\" />\n");
    }
}

TEST(AppCoreXml, LoadReportsWhatWentWrong)
{
    TempFolder dir;
    WriteText(dir / "bad.xml", "<AppConfig a=\"1\"><ParamSetting></AppConfig>");
    WriteText(dir / "empty.xml", "");
    WriteText(dir / "good.xml", "<AppConfig a=\"1\"/>");
    std::filesystem::create_directory(dir / "folder.xml");  // exists, cannot be read as a file
    struct Case {
        const char* name;
        XMLLoadResult result;
    } cases[] = {
        {"good.xml", XMLLoadResult::Ok},
        {"missing.xml", XMLLoadResult::Missing},
        {"folder.xml", XMLLoadResult::Unreadable},
        {"bad.xml", XMLLoadResult::Malformed},
        {"empty.xml", XMLLoadResult::Malformed},
    };
    for (const Case& c : cases) {
        XMLParser p;
        // Set beforehand to show that Load clears it on failure as well as on success.
        p.Modified = 1;
        EXPECT_EQ(p.Load(Wide(dir / c.name).c_str()), c.result) << c.name;
        EXPECT_EQ(p.Modified, 0) << c.name;
        // The error text is empty exactly when the result is Ok, so a message from an earlier load
        // cannot be mistaken for a current one.
        EXPECT_EQ(p.GetLastError().empty(), c.result == XMLLoadResult::Ok) << c.name << ": " << p.GetLastError();
    }
    // What the parser kept before the error stays readable.
    XMLParser p;
    // The error lies at the closing tag that does not match ParamSetting. By then AppConfig and
    // its attribute are already in the tree.
    p.Load(Wide(dir / "bad.xml").c_str());
    EXPECT_STREQ(p.GetDocument().FindChild("appconfig").GetAttribute("a"), "1");
}

TEST(AppCoreXml, SaveKeepsForeignContentAndClearsModified)
{
    TempFolder dir;
    auto path = dir / "appConfig.xml";
    WriteText(path, "<AppConfig Foreign=\"keep\"><Vendor><X y=\"&amp;&lt;\"/></Vendor></AppConfig>");
    XMLParser p;
    ASSERT_EQ(p.Load(Wide(path).c_str()), XMLLoadResult::Ok);
    p.GetDocument().FindChild("AppConfig").SetAttribute("BaudRate", static_cast<int64_t>(115200));
    ASSERT_TRUE(p.Save(Wide(path).c_str())) << p.GetLastError();
    EXPECT_EQ(p.Modified, 0);
    EXPECT_EQ(ReadText(path),
              "<?xml version=\"1.0\"?>\n<AppConfig Foreign=\"keep\" BaudRate=\"115200\">\n<Vendor>\n"
              "<X y=\"&amp;&lt;\" />\n</Vendor>\n</AppConfig>\n");
    // The only entry in the folder must be the saved file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator{}), 1);  // no temporary left
}

#if !defined(_WIN32)
// Renaming a new file over the link's own path would turn the link into a plain file and leave
// real.xml with the old text. The save therefore has to write to the place the link points to.
TEST(AppCoreXml, SaveThroughALinkReplacesItsDestination)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "shared");
    WriteText(dir / "shared" / "real.xml", "<AppConfig/>");
    std::filesystem::create_symlink(dir / "shared" / "real.xml", dir / "appConfig.xml");
    XMLParser p;
    ASSERT_EQ(p.Load(Wide(dir / "appConfig.xml").c_str()), XMLLoadResult::Ok);
    p.GetDocument().FindChild("AppConfig").SetAttribute("BaudRate", 9600);
    ASSERT_TRUE(p.Save(Wide(dir / "appConfig.xml").c_str())) << p.GetLastError();
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "appConfig.xml"));
    EXPECT_EQ(ReadText(dir / "shared" / "real.xml"), "<?xml version=\"1.0\"?>\n<AppConfig BaudRate=\"9600\" />\n");
}
#endif

TEST(AppCoreXml, FailedSaveLeavesThePreviousFile)
{
    TempFolder dir;
    const std::string old = "<AppConfig Old=\"1\"/>";
    XMLParser p;
    // The 4096-character value makes the saved text larger than the 1024-byte limit set further
    // down, so that write breaks off part-way.
    LoadText(p, "<AppConfig/>").FindChild("AppConfig").SetAttribute("Big", std::string(4096, 'x').c_str());

    // Target in a folder that does not exist, and a target that is a folder.
    EXPECT_FALSE(p.Save(Wide(dir / "nowhere" / "appConfig.xml").c_str()));
    EXPECT_FALSE(p.GetLastError().empty());
    std::filesystem::create_directory(dir / "isfolder.xml");
    EXPECT_FALSE(p.Save(Wide(dir / "isfolder.xml").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "isfolder.xml"));
    // After a failed save the change is still pending, so Modified stays raised and the caller can
    // try again.
    EXPECT_EQ(p.Modified, 1);

#if !defined(_WIN32)
    // A write that runs out of room half-way (file size limit standing in for a full disk).
    auto path = dir / "appConfig.xml";
    WriteText(path, old);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write returns an error instead.
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be put back
    // without special rights.
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool saved_ok = p.Save(Wide(path).c_str());
    // Limit and handler are restored before any check, so that a failing check cannot leave later
    // tests running under the small limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(p.Modified, 1);
    size_t files = 0;
    // isfolder.xml from above is a directory and adds 0, so the count covers just appConfig.xml
    // and any leftover temporary.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // the partial temporary was removed
#endif
}

// The page promises to keep a file's other content: a commented file with processing
// instructions comes back with them where they were, the changed attribute aside.
TEST(AppCoreXml, CommentsAndProcessingInstructionsSurviveARewrite)
{
    TempFolder dir;
    auto path = dir / "RadarParamConfig.xml";
    // Kept are the comments, the processing instruction and their order. The declaration is
    // written anew without its encoding, and the inner comment moves to a line of its own.
    WriteText(path,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!-- site 4, hall B -->\n"
              "<?site-tool revision=\"7\"?>\n"
              "<RadarParam DetectRangeMax=\"6.0\"><!-- tuned 2026-03 --></RadarParam>\n"
              "<!-- end -->\n");
    XMLParser p;
    ASSERT_EQ(p.Load(Wide(path).c_str()), XMLLoadResult::Ok);
    p.GetDocument().FindChild("RadarParam").SetAttribute("DetectRangeMax", "7.5");
    ASSERT_TRUE(p.Save(Wide(path).c_str())) << p.GetLastError();
    EXPECT_EQ(ReadText(path),
              "<?xml version=\"1.0\"?>\n"
              "<!-- site 4, hall B -->\n"
              "<?site-tool revision=\"7\"?>\n"
              "<RadarParam DetectRangeMax=\"7.5\">\n"
              "<!-- tuned 2026-03 -->\n"
              "</RadarParam>\n"
              "<!-- end -->\n");
    // A second round trip is stable.
    XMLParser again;
    ASSERT_EQ(again.Load(Wide(path).c_str()), XMLLoadResult::Ok);
    // The rewritten layout is a fixed point: loading it and saving it again changes no byte.
    EXPECT_EQ(again.SaveToString(), ReadText(path));
}

// A file the user made read-only stays as it is, even though its folder would let the rename
// replace it. The mode bits decide, so the case holds when the tests run as root, for whom
// open() would still succeed on a 0444 file.
#if !defined(_WIN32)
TEST(AppCoreXml, ReadOnlyFileIsNotReplaced)
{
    TempFolder dir;
    auto path = dir / "appConfig.xml";
    const std::string old = "<AppConfig Old=\"1\"/>";
    XMLParser p;
    LoadText(p, "<AppConfig/>").FindChild("AppConfig").SetAttribute("New", 1);
    // The modes are 0444 and 0400, so the refusal must not depend on what group and others may do.
    for (auto mode : {std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                          std::filesystem::perms::others_read,
                      std::filesystem::perms::owner_read}) {
        WriteText(path, old);
        std::filesystem::permissions(path, mode);
        EXPECT_FALSE(p.Save(Wide(path).c_str()));
        EXPECT_NE(p.GetLastError().find("read-only"), std::string::npos) << p.GetLastError();
        EXPECT_EQ(ReadText(path), old);
        EXPECT_EQ(std::filesystem::status(path).permissions(), mode);
        // The same parser serves both rounds and the final save, which works only because each
        // refused save leaves the change pending.
        EXPECT_EQ(p.Modified, 1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator{}), 1);
        // Removed so that the next WriteText creates a fresh writable file; without root rights,
        // opening the read-only one for writing would fail.
        std::filesystem::remove(path);
    }
    // Writable by its owner only: replaced, mode kept.
    WriteText(path, old);
    // Mode 0600 also shows that the new file takes over the old one's rights instead of the
    // default ones for a new file.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ASSERT_TRUE(p.Save(Wide(path).c_str())) << p.GetLastError();
    EXPECT_EQ(ReadText(path), "<?xml version=\"1.0\"?>\n<AppConfig New=\"1\" />\n");
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}
#endif

// Beyond 16 MB a file is refused before it is read (a tree takes many times its file's size).
TEST(AppCoreXml, OversizedFileIsRefusedUnread)
{
    TempFolder dir;
    auto path = dir / "big.xml";
    WriteText(path, "<AppConfig/>");
    // Growing the file pads it with zero bytes after the 12 of "<AppConfig/>", ending one byte
    // past the limit.
    std::filesystem::resize_file(path, kMaxXmlFileBytes + 1);  // sparse: costs no disk
    XMLParser p;
    EXPECT_EQ(p.Load(Wide(path).c_str()), XMLLoadResult::TooLarge);
    EXPECT_EQ(p.GetLastError(), "the file is larger than 16 MB");
    // After the refusal the document must be empty, as nothing was parsed.
    EXPECT_TRUE(p.GetDocument().FindChild("AppConfig").IsEmpty());
    // The padding is still there, so the checks below ask only that the size is accepted and the
    // element is found, not that the result is Ok.
    std::filesystem::resize_file(path, kMaxXmlFileBytes);  // the limit itself still loads
    EXPECT_NE(p.Load(Wide(path).c_str()), XMLLoadResult::TooLarge);
    EXPECT_FALSE(p.GetDocument().FindChild("AppConfig").IsEmpty());
}

TEST(AppCoreXml, DecimalPointDoesNotFollowTheLocale)
{
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "German_Germany.1252"};
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* chosen = nullptr;
    for (const char* l : commaLocales) {
        // setlocale returns null and changes nothing when a locale is not installed. The names
        // differ between platforms, so the first one accepted is used.
        if (std::setlocale(LC_NUMERIC, l)) {
            chosen = l;
            break;
        }
    }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma installed";
    XMLParser p;
    XMLNode e = LoadText(p, "<E/>").FindChild("E");
    // A plain printf under the chosen locale would give "10,5", which would make the settings file
    // depend on the user's language.
    e.SetAttribute("V", 10.5, "%.1f");
    // Restored before the check, so the comma locale cannot leak into later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_STREQ(e.GetAttribute("V"), "10.5");
}

}  // namespace
