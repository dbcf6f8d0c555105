#include "tests/support/temp_folder.h"
#include "device/common/unzipper.h"

#include <zip.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tests fill this by position, so the field order matters: a third value sets symlink and a
// fourth sets stored.
struct ZipEntry {
    std::string name;
    std::string content;  // ignored for folders (names ending in '/')
    bool symlink = false;
    bool stored = false;  // uncompressed, so a test can damage the bytes in place
};

// Writes a zip archive with libzip; names are taken as given, however hostile.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // A failing ASSERT leaves only this helper; the calling test carries on and then fails on the
    // missing archive.
    ASSERT_NE(z, nullptr);
    for (const ZipEntry& e : entries) {
        zip_int64_t idx;
        if (!e.name.empty() && e.name.back() == '/') {
            idx = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip keeps a pointer to the content instead of a copy and reads it in zip_close,
            // so entries must stay alive and unchanged until then.
            zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
            ASSERT_NE(src, nullptr);
            idx = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            // zip_file_add takes over the source only on success; after a failure it still belongs
            // to the caller.
            if (idx < 0) zip_source_free(src);
        }
        ASSERT_GE(idx, 0) << e.name << ": " << zip_strerror(z);
        if (e.symlink) {
            // The upper 16 bits hold the Unix file mode: octal 0120000 marks a symbolic link and
            // 0777 is its permissions. The entry's content is the link target.
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
        }
        if (e.stored) zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Gives an empty list both for a missing root and for an empty one. The result is sorted because
// directory iteration has no fixed order.
std::vector<std::string> TreeOf(const fs::path& root)
{
    std::vector<std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Unzipper, ExtractsFilesAndFolders)
{
    TempFolder t;
    MakeZip(t / "download.zip", {{"APP1.bin", "image one"},
                                 {"docs/", ""},
                                 {"nested/deeper/APP2.bin", std::string("\x00\x01\x02", 3)},
                                 {"./dot/readme.txt", "hi"}});
    CUnzipper unzipper;
    std::string dest = t / "FW_Image/v1.3.0";  // missing: created
    ASSERT_TRUE(unzipper.Unzip((t / "download.zip").c_str(), dest.c_str(), true)) << unzipper.GetLastError();
    // "nested" and "nested/deeper" have no entries of their own and must be created for the file,
    // while the leading "./" disappears from the path.
    EXPECT_EQ(TreeOf(dest), (std::vector<std::string>{"APP1.bin", "docs", "dot", "dot/readme.txt", "nested",
                                                      "nested/deeper", "nested/deeper/APP2.bin"}));
    EXPECT_EQ(ReadAll(fs::path(dest) / "APP1.bin"), "image one");
    // The length is given because the content starts with a NUL byte, which would end a plain
    // literal at once.
    EXPECT_EQ(ReadAll(fs::path(dest) / "nested/deeper/APP2.bin"), std::string("\x00\x01\x02", 3));
    EXPECT_TRUE(unzipper.GetLastError().empty());
}

TEST(Unzipper, OverwriteDecidesWhetherExistingFilesAreReplaced)
{
    TempFolder t;
    MakeZip(t / "a.zip", {{"APP1.bin", "new"}, {"fresh.bin", "fresh"}});
    struct Case {
        bool overwrite;
        std::string expected;
    } cases[] = {{false, "old"}, {true, "new"}};
    for (const Case& c : cases) {
        // A new destination per case, so that a file replaced in one case cannot affect the next.
        TempFolder dest;
        dest.Write("APP1.bin", "old");
        CUnzipper unzipper;
        // An existing file that may not be overwritten is skipped, not treated as an error: the
        // call succeeds and fresh.bin is still extracted.
        ASSERT_TRUE(unzipper.Unzip((t / "a.zip").c_str(), dest.str().c_str(), c.overwrite));
        EXPECT_EQ(ReadAll(dest.path() / "APP1.bin"), c.expected);
        EXPECT_EQ(ReadAll(dest.path() / "fresh.bin"), "fresh");
    }
}

TEST(Unzipper, RefusesEntriesThatLeaveTheDestination)
{
    const ZipEntry hostile[] = {
        {"../evil.txt", "x"},
        {"a/../../evil.txt", "x"},
        {"/tmp/hx_unzip_absolute_evil.txt", "x"},
        {"..\\evil.txt", "x"},
        {"a\\..\\..\\evil.txt", "x"},
        {"C:/evil.txt", "x"},
        {"c:evil.txt", "x"},
        {"link", "/etc", true},
        {"..", "x"},
        {"docs/C:evil.txt", "x"},  // a drive inside the path: Windows joins it as a new root
        {"APP1.bin:stream", "x"},
        {"a/.../evil.txt", "x"},  // Windows strips trailing dots and blanks
        {"a/.. /evil.txt", "x"},
    };
    for (const ZipEntry& bad : hostile) {
        TempFolder t;
        // A harmless entry before the bad one: the whole archive must still fail untouched.
        MakeZip(t / "bad.zip", {{"good.txt", "good"}, bad, {"after.txt", "after"}});
        std::string dest = t / "out";
        CUnzipper unzipper;
        EXPECT_FALSE(unzipper.Unzip((t / "bad.zip").c_str(), dest.c_str(), true)) << bad.name;
        EXPECT_FALSE(unzipper.GetLastError().empty());
        EXPECT_TRUE(TreeOf(dest).empty()) << bad.name;
        EXPECT_EQ(TreeOf(t.path()), std::vector<std::string>{"bad.zip"}) << bad.name;
    }
    EXPECT_FALSE(fs::exists("/tmp/hx_unzip_absolute_evil.txt"));
}

TEST(Unzipper, RefusesToWriteThroughALinkInTheDestination)
{
    TempFolder t, outside;
    fs::create_directories(t.path() / "dest");
    fs::create_directory_symlink(outside.path(), t.path() / "dest/sub");
    outside.Write("y.bin", "outside");
    fs::create_symlink(outside.path() / "y.bin", t.path() / "dest/y.bin");
    for (const char* name : {"sub/x.bin", "y.bin"}) {
        SCOPED_TRACE(name);
        MakeZip(t / "a.zip", {{name, "x"}});
        CUnzipper unzipper;
        EXPECT_FALSE(unzipper.Unzip((t / "a.zip").c_str(), (t / "dest").c_str(), true));
        EXPECT_EQ(TreeOf(outside.path()), std::vector<std::string>{"y.bin"});
        EXPECT_EQ(ReadAll(outside.path() / "y.bin"), "outside");
    }
}

TEST(Unzipper, MissingCorruptOrDamagedArchivesFail)
{
    TempFolder t;
    // Stored uncompressed, so "marker" can be found and changed in the file without touching the
    // zip structure.
    MakeZip(t / "good.zip", {{"APP1.bin", std::string(4000, 'A') + "marker" + std::string(4000, 'B'), false, true}});
    std::string bytes = ReadAll(t.path() / "good.zip");

    t.Write("random.zip", "this is not a zip archive at all, just text");
    t.Write("empty.zip", "");
    // A zip keeps its central directory at the end, so the first half has lost it.
    t.Write("truncated.zip", bytes.substr(0, bytes.size() / 2));
    std::string damaged = bytes;
    size_t at = damaged.find("marker");
    ASSERT_NE(at, std::string::npos);
    damaged[at] = 'M';  // the stored data no longer matches its CRC
    // This archive still opens normally and lists its entry. The damage shows only when the data
    // is read, possibly after output has begun, which is what makes the check for leftovers
    // matter.
    t.Write("damaged.zip", damaged);

    for (const char* name : {"missing.zip", "random.zip", "empty.zip", "truncated.zip", "damaged.zip"}) {
        std::string dest = t / (std::string("out_") + name);
        CUnzipper unzipper;
        EXPECT_FALSE(unzipper.Unzip((t / name).c_str(), dest.c_str(), true)) << name;
        EXPECT_FALSE(unzipper.GetLastError().empty()) << name;
        EXPECT_TRUE(TreeOf(dest).empty()) << name << ": no partial file is left";
    }
    CUnzipper unzipper;
    EXPECT_FALSE(unzipper.Unzip(nullptr, (t / "x").c_str(), true));
    // Uses the good archive, so the empty destination is the only reason to fail.
    EXPECT_FALSE(unzipper.Unzip((t / "good.zip").c_str(), "", true));
}

}  // namespace
