#include "device/common/file_utils.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// text == head + "YYYYMMDD_HHMMSS_mmm" + tail, with digits where the stamp has them.
bool IsStampedName(const std::wstring& wide, const std::string& head, const std::string& tail)
{
    std::string text = WideToUtf8(wide);
    // A 'd' stands for one digit and other characters must match as they are, so the underscores
    // belong at positions 8 and 15 of the 19.
    const std::string shape = "dddddddd_dddddd_ddd";
    // The exact length is checked first: without it, text.size() - tail.size() could wrap below
    // zero and the index in the loop could run past the end.
    if (text.size() != head.size() + shape.size() + tail.size()) return false;
    if (text.compare(0, head.size(), head) != 0 || text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        char c = text[head.size() + i];
        if (shape[i] == 'd' ? (c < '0' || c > '9') : c != shape[i]) return false;
    }
    return true;
}

std::vector<std::string> Texts(CPtrListCtrl& list)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(static_cast<CBaseStringA*>(list.GetAt(i))->str());
    return out;
}

TEST(CombinePathName, JoinsWithOneSeparator)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    } cases[] = {
        {"a", "b", "a/b"},
        {"a/", "b", "a/b"},
        {"a//", "/b", "a/b"},
        {"", "b", "b"},
        {nullptr, "b", "b"},
        {"a", "", "a"},
        {"/", "b", "/b"},
        {"/x/y", "SaveData", "/x/y/SaveData"},
    };
    for (const Case& c : cases) {
        CBaseStringA out;
        CombinePathNameA(out, c.folder, c.name);
        EXPECT_EQ(out.str(), c.expected) << (c.folder ? c.folder : "(null)") << " + " << c.name;
    }
    CBaseStringW w;
    CombinePathNameW(w, L"/data/\u9ed1\u4f53/", L"RadarData_1.dat");
    EXPECT_EQ(w.str(), L"/data/\u9ed1\u4f53/RadarData_1.dat");
}

TEST(RecursiveCreateDirectory, MakesParentsAndReportsFailures)
{
    TempFolder t;
    t.Write("file", "x");
    // Nonzero means that the folder exists when the call returns, whether or not it had to be
    // made, so repeating the call below succeeds as well.
    EXPECT_NE(RecursiveCreateDirectoryA((t / "a/b/c").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(t / "a/b/c"));
    EXPECT_NE(RecursiveCreateDirectoryA((t / "a/b/c").c_str()), 0);  // already there
    EXPECT_NE(RecursiveCreateDirectoryW(Utf8ToWide(t / "\u6570\u636e/SaveData").c_str()), 0);
    // u8path makes the library read the bytes as UTF-8, whatever the platform's narrow encoding
    // is.
    EXPECT_TRUE(fs::is_directory(fs::u8path((t / "\u6570\u636e/SaveData").string())));
    EXPECT_EQ(RecursiveCreateDirectoryA((t / "file/sub").c_str()), 0);  // a file is in the way
    // The path exists, but as a file, and existence alone must not count as success.
    EXPECT_EQ(RecursiveCreateDirectoryA((t / "file").c_str()), 0);
    EXPECT_EQ(RecursiveCreateDirectoryA(""), 0);
    EXPECT_EQ(RecursiveCreateDirectoryW(nullptr), 0);
}

TEST(GetFileNameByDate, PatternAndStrictOrderWithinOneMillisecond)
{
    CBaseStringW name;
    GetFileNameByDateW(name, L".dat", L"RadarData_", L"", 0, 1, 0);
    EXPECT_TRUE(IsStampedName(name.str(), "RadarData_", ".dat")) << WideToUtf8(name.str());
    // The extension may come with or without its dot: "png" here and ".dat" above both give
    // exactly one. Null for the extension, prefix and suffix, as below, leaves the bare stamp.
    GetFileNameByDateW(name, L"png", L"Temp_", L"_x", 0, 1, 0);
    EXPECT_TRUE(IsStampedName(name.str(), "Temp_", "_x.png")) << WideToUtf8(name.str());
    GetFileNameByDateW(name, nullptr, nullptr, nullptr, 0, 0, 0);
    EXPECT_TRUE(IsStampedName(name.str(), "", "")) << WideToUtf8(name.str());

    // Far more names than milliseconds pass: each must still sort after the one before.
    std::vector<std::wstring> names;
    // The clock alone would repeat within such a tight loop. The strict comparison below rules out
    // duplicates as well as wrong order, and plain text order works because the names have equal
    // length.
    for (int i = 0; i < 300; ++i) {
        GetFileNameByDateW(name, L".dat", L"RadarData_", L"", 0, 1, 0);
        names.push_back(name.str());
    }
    for (size_t i = 1; i < names.size(); ++i) ASSERT_LT(names[i - 1], names[i]) << i;
}

TEST(ReadFileData, WholeFileEmptyFileAndFailures)
{
    TempFolder t;
    // The length is passed because the data starts with a zero byte, at which a plain C string
    // would end. The bytes 0x00, 0xff and CR LF also show up any text-mode conversion.
    std::string binary("\x00\x01\xff\r\n\x00z", 7);
    t.Write("image.bin", binary);
    t.Write("empty.bin", "");
    fs::create_directories(t.path() / "folder");
    t.Write("\u56fa\u4ef6.bin", "fw");

    struct Case {
        std::string path;
        int64_t size;
        std::string content;
    } cases[] = {
        {t / "image.bin", 7, binary},
        {t / "empty.bin", 0, ""},
        {t / "\u56fa\u4ef6.bin", 2, "fw"},
        {t / "missing.bin", 0, ""},
        {t / "folder", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        // Starts as a non-null address, so a null afterwards can only have been stored by the
        // function.
        uint8_t* data = reinterpret_cast<uint8_t*>(&data);  // must be overwritten
        int64_t n = ReadFileDataW(Utf8ToWide(c.path).c_str(), &data);
        EXPECT_EQ(n, c.size) << c.path;
        // Callers test the size against 0: nothing to read means no buffer at all.
        if (c.size == 0) {
            EXPECT_EQ(data, nullptr) << c.path;
        } else {
            // Stops the test before a string is built from a null buffer.
            ASSERT_NE(data, nullptr) << c.path;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(n)), c.content);
        }
        // Runs for the null results too, so releasing nothing has to be harmless.
        ReleaseFileData(data);
    }
    EXPECT_EQ(ReadFileDataW(L"x", nullptr), 0);
}

TEST(GetFileVersion, OwnExecutableOnly)
{
    CBaseStringA exeFolder;
    ASSERT_NE(GetExecutableFolderA(exeFolder), 0);
    // The name of the test program is fixed here; if the build target is renamed, this has to
    // follow.
    std::wstring exe = Utf8ToWide(exeFolder.str() + "/hx_common_tests");
    wchar_t out[260];
    ASSERT_NE(GetFileVersionW(exe.c_str(), out, 260), 0);
    EXPECT_EQ(WideToUtf8(out), HX_PROJECT_VERSION);

    TempFolder t;
    t.Write("other.exe", "MZ");
    // A mark that must be gone after the failed call: a caller that ignores the return value finds
    // an empty text, not an old version.
    out[0] = L'x';
    EXPECT_EQ(GetFileVersionW(Utf8ToWide(t / "other.exe").c_str(), out, 260), 0);
    EXPECT_EQ(out[0], L'\0');
    EXPECT_EQ(GetFileVersionW(Utf8ToWide(t / "missing.exe").c_str(), out, 260), 0);
    EXPECT_EQ(GetFileVersionW(exe.c_str(), out, 2), 0);  // too small for the text and its zero
    EXPECT_EQ(out[0], L'\0');
    EXPECT_EQ(GetFileVersionW(exe.c_str(), nullptr, 260), 0);
}

// The program home is shared by the whole process. TearDown resets it before m_home is destroyed,
// so later tests do not resolve paths against a folder that has been removed.
class ProgramRelativePaths : public ::testing::Test {
protected:
    void SetUp() override { SetProgramHome(m_home.str()); }
    void TearDown() override { SetProgramHome(""); }
    TempFolder m_home;
};

TEST_F(ProgramRelativePaths, RelativeForm)
{
    const std::string h = m_home.str();
    // Paths are normalised before they are compared: home/x/../SaveData becomes SaveData although
    // x does not exist, and a trailing separator is dropped. Paths outside the home come back
    // unchanged.
    struct Case {
        std::string in, expected;
    } cases[] = {
        {h + "/CaptureData", "CaptureData"},
        {h + "/CaptureData/day1/", "CaptureData/day1"},
        {h + "/x/../SaveData", "SaveData"},
        {h, "."},
        {h + "2/CaptureData", h + "2/CaptureData"},  // a sibling sharing the prefix is outside
        {"/elsewhere/data", "/elsewhere/data"},
        {"CaptureData", "CaptureData"},  // already relative
        {"", ""},
    };
    for (const Case& c : cases) {
        CBaseStringA out;
        GetFileRelativePathA(out, c.in.c_str());
        EXPECT_EQ(out.str(), c.expected) << c.in;
    }
}

TEST_F(ProgramRelativePaths, AbsoluteFormAndRoundTrip)
{
    const std::string h = m_home.str();
    // Both "." and an empty path mean the home itself. The relative form leaves an empty path
    // empty, so that one input does not survive a round trip, while "." does.
    struct Case {
        std::string in, expected;
    } cases[] = {
        {"CaptureData", h + "/CaptureData"},
        {"./a/b/", h + "/a/b"},
        {".", h},
        {"", h},
        {"/elsewhere/data", "/elsewhere/data"},
    };
    for (const Case& c : cases) {
        CBaseStringA out;
        GetFileAbsolutePathA(out, c.in.c_str());
        EXPECT_EQ(out.str(), c.expected) << c.in;
    }
    CBaseStringA rel, back;
    GetFileRelativePathA(rel, (h + "/CaptureData").c_str());
    GetFileAbsolutePathA(back, rel.GetString());
    EXPECT_EQ(back.str(), h + "/CaptureData");
}

TEST(GetLocalFolderFileList, FilesWithTheExtensionSortedByName)
{
    TempFolder t;
    // Three of these match ".bin": letter case is ignored, so APP1.BIN counts, but v1.1.bin.bak
    // ends in another extension and ".bin" is a bare dot name without one. The folder made below
    // is skipped despite its name.
    for (const char* name : {"v1.3.bin", "APP1.BIN", "notes.txt", "v1.1.bin.bak", ".bin", "v1.2.bin"}) t.Write(name, "x");
    fs::create_directories(t.path() / "folder.bin");
    t.Write("sub/v9.bin", "x");  // not listed: the listing is not recursive

    CPtrListCtrl list;
    EXPECT_EQ(GetLocalFolderFileListA(t.str().c_str(), 0, list, ".bin", 0, 0), 3);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"APP1.BIN", "v1.2.bin", "v1.3.bin"}));
    FreeFileListW(list);
    EXPECT_EQ(list.GetCount(), 0);

    // Entries already in the list must stay. The return value counts only what was added, so it is
    // 1 although the list then holds two.
    list.Add(new CBaseStringA("kept"));
    EXPECT_EQ(GetLocalFolderFileListA(t.str().c_str(), 0, list, "txt", 1, 0), 1);  // appended, full path
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"kept", t / "notes.txt"}));
    FreeFileListW(list);

    // A missing folder, a file in place of a folder and a null path each give 0 and add nothing to
    // the list.
    EXPECT_EQ(GetLocalFolderFileListA((t / "missing").c_str(), 0, list, ".bin", 0, 0), 0);
    EXPECT_EQ(GetLocalFolderFileListA((t / "notes.txt").c_str(), 0, list, ".bin", 0, 0), 0);
    EXPECT_EQ(GetLocalFolderFileListA(nullptr, 0, list, ".bin", 0, 0), 0);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(SetFileExtName, ReplacesOrRemovesTheLastComponentsExtension)
{
    // Null and "" both remove the extension, and a missing dot is supplied, so "bin" acts like
    // ".bin". Only the last extension goes, which keeps the dots of v1.2.0, and a leading dot
    // starts a name: .profile with .bak becomes .profile.bak.
    struct Case {
        const char* path;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"Halvex8K_v1.2.0.bin", "", "Halvex8K_v1.2.0"},
        {"Firmware/APP1.bin", nullptr, "Firmware/APP1"},
        {"a.d/file", "", "a.d/file"},  // the dot belongs to the folder
        {"file", ".bin", "file.bin"},
        {"file.txt", "bin", "file.bin"},
        {".profile", "", ".profile"},
        {"dir/.profile", ".bak", "dir/.profile.bak"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        CBaseStringA p(c.path);
        SetFileExtNameA(p, c.ext);
        EXPECT_EQ(p.str(), c.expected) << c.path;
    }
}

TEST(DevideStringByCharList, SplitsAtAnyListedCharacter)
{
    // The separators are a set of single characters, not one string. ";a;;b;" has four of them and
    // so five pieces, three of them empty; skipEmpty decides whether those are dropped. Without
    // separators the text stays whole.
    struct Case {
        const char* text;
        const char* seps;
        int skipEmpty;
        std::vector<std::string> expected;
    } cases[] = {
        {"v1.1.0;v1.2.0;v1.3.0", ";", 1, {"v1.1.0", "v1.2.0", "v1.3.0"}},
        {";a;;b;", ";", 1, {"a", "b"}},
        {";a;;b;", ";", 0, {"", "a", "", "b", ""}},
        {"a,b;c d", ",; ", 1, {"a", "b", "c", "d"}},
        {"whole", ";", 1, {"whole"}},
        {"whole", nullptr, 1, {"whole"}},
        {"", ";", 1, {}},
    };
    for (const Case& c : cases) {
        CPtrListCtrl list;
        EXPECT_EQ(DevideStringByCharListA(c.text, c.seps, list, c.skipEmpty), static_cast<int>(c.expected.size()));
        EXPECT_EQ(Texts(list), c.expected) << c.text;
        // Each round fills a new list with heap strings, which have to be freed before the list
        // goes out of scope.
        FreeStringListA(list);
    }
    CPtrListCtrl list;
    EXPECT_EQ(DevideStringByCharListA(nullptr, ";", list), 0);
}

}  // namespace
