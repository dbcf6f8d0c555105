#include "device/common/regular_file.h"
#include "device/common/safe_file_writer.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

bool Put(const fs::path& path, const std::string& text, std::string* error = nullptr)
{
    return ReplaceFileContent(path, text.data(), text.size(), error);
}

size_t EntriesIn(const fs::path& dir)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

#if !defined(_WIN32)

class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : m_old(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_old); }

private:
    mode_t m_old;
};

mode_t ModeOf(const fs::path& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A new file gets what the umask leaves of rw-rw-rw-; a replaced file keeps its own bits,
// whatever the umask says.
TEST(SafeFileWriter, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode)
{
    TempFolder dir;
    struct Case {
        mode_t umask;
        mode_t existing;  // 0: a new name
        mode_t expected;
    } cases[] = {
        {022, 0, 0644},
        {027, 0, 0640},
        {077, 0, 0600},
        {077, 0664, 0664},
        {022, 0600, 0600},
        {0, 0640, 0640},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        const fs::path path = dir.Path() / ("f" + std::to_string(i++) + ".xml");
        if (c.existing) {
            ASSERT_TRUE(Put(path, "old"));
            ASSERT_EQ(::chmod(path.c_str(), c.existing), 0);
        }
        const UmaskScope mask(c.umask);
        std::string error;
        ASSERT_TRUE(Put(path, "new", &error)) << error;
        EXPECT_EQ(ReadText(path), "new");
        EXPECT_EQ(ModeOf(path), c.expected);
    }
    EXPECT_EQ(EntriesIn(dir.Path()), std::size(cases));  // no temporary files left
}

// A symbolic link stays a link; the file it names gets the content (also when it is new). A
// FIFO is written through to its reader, and one without a reader is an error, not a wait.
TEST(SafeFileWriter, LinksAreFollowedAndFifosWrittenThrough)
{
    TempFolder dir;
    fs::create_directories(dir.Path() / "real");
    const fs::path target = dir.Path() / "real" / "settings.xml";
    ASSERT_TRUE(Put(target, "old"));
    fs::create_symlink(target, dir.Path() / "link.xml");
    fs::create_symlink(dir.Path() / "real" / "later.xml", dir.Path() / "dangling.xml");
    for (const char* link : {"link.xml", "dangling.xml"}) {
        SCOPED_TRACE(link);
        std::string error;
        ASSERT_TRUE(Put(dir.Path() / link, "through the link", &error)) << error;
        EXPECT_TRUE(fs::is_symlink(dir.Path() / link));
        EXPECT_EQ(ReadText(fs::read_symlink(dir.Path() / link)), "through the link");
    }

    const fs::path fifo = dir.Path() / "out.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        std::string error;
        EXPECT_FALSE(Put(fifo, "nobody reads", &error));
        EXPECT_NE(error.find("nothing reads"), std::string::npos) << error;
    }
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CSafeFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(fifo, &error)) << error;
    EXPECT_TRUE(writer.WritesThrough());
    EXPECT_TRUE(writer.Write("a,b\n1,2\n", 8));
    ASSERT_TRUE(writer.Commit(&error)) << error;
    char buffer[32] = {};
    EXPECT_EQ(::read(reader, buffer, sizeof buffer), 8);
    EXPECT_EQ(std::string(buffer), "a,b\n1,2\n");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A name the tool chose in its own folder takes only a regular file or a free name: whatever
// else is found there was planted, and nothing outside the folder may change through it.
TEST(SafeFileWriter, ToolChosenNamesRefuseLinksDevicesAndFifos)
{
    TempFolder dir;
    const fs::path own = dir.Path() / "own";
    fs::create_directories(own);
    const fs::path outside = dir.Path() / "outside.txt";
    ASSERT_TRUE(Put(outside, "outside"));
    ASSERT_TRUE(Put(own / "old.zip", "old"));
    fs::create_symlink(outside, own / "link.zip");
    fs::create_symlink(dir.Path() / "new-outside.txt", own / "dangling.zip");
    ASSERT_EQ(::mkfifo((own / "fifo.zip").c_str(), 0600), 0);
    fs::create_directories(own / "folder.zip");
    fs::create_symlink("/dev/null", own / "null.zip");
    const struct Case {
        const char* name;
        bool written;
        const char* reason;  // part of the error when refused
    } cases[] = {
        {"new.zip", true, ""},
        {"old.zip", true, ""},
        {"link.zip", false, "symbolic link"},
        {"dangling.zip", false, "symbolic link"},
        {"null.zip", false, "symbolic link"},
        {"fifo.zip", false, "not a regular file"},
        {"folder.zip", false, "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(ReplaceFileContent(own / c.name, "data", 4, &error, FileNaming::ByTool), c.written) << error;
        if (c.written) EXPECT_EQ(ReadText(own / c.name), "data");
        else EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    EXPECT_EQ(ReadText(outside), "outside");
    EXPECT_FALSE(fs::exists(dir.Path() / "new-outside.txt"));
    EXPECT_TRUE(fs::is_symlink(own / "link.zip"));
    EXPECT_TRUE(fs::is_fifo(own / "fifo.zip"));
    EXPECT_EQ(EntriesIn(own), std::size(cases));  // no temporary files left
}

// Reading takes a regular file or a link to one, and refuses the rest without blocking: a
// FIFO with no writer would hang an ordinary open.
TEST(RegularFile, OnlyRegularFilesAreOpenedForReading)
{
    TempFolder dir;
    ASSERT_TRUE(Put(dir.Path() / "plain.txt", "plain"));
    fs::create_symlink(dir.Path() / "plain.txt", dir.Path() / "link.txt");
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    const struct Case {
        fs::path path;
        RegularFileOpen status;
        const char* reason;
    } cases[] = {
        {dir.Path() / "plain.txt", RegularFileOpen::Opened, ""},
        {dir.Path() / "link.txt", RegularFileOpen::Opened, ""},
        {dir.Path() / "missing.txt", RegularFileOpen::Missing, "no such file"},
        {dir.Path() / "plain.txt" / "below", RegularFileOpen::Missing, "no such file"},
        {dir.Path() / "fifo", RegularFileOpen::NotRegular, "not a regular file"},
        {dir.Path(), RegularFileOpen::NotRegular, "not a regular file"},
        {"/dev/zero", RegularFileOpen::NotRegular, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        RegularFileOpen status = RegularFileOpen::Failed;
        std::string error;
        std::FILE* f = OpenRegularFileForReading(c.path, &status, &error);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(f != nullptr, c.status == RegularFileOpen::Opened);
        if (f) {
            char text[16] = {};
            EXPECT_EQ(std::fread(text, 1, sizeof text, f), 5u);
            EXPECT_EQ(std::string(text), "plain");
            std::fclose(f);
        } else {
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

#endif

// What was written goes in place only at Commit: an abandoned or failed write leaves the old
// file as it was and no temporary file beside it. A folder is no file to write.
TEST(SafeFileWriter, OnlyACommitReplacesTheOldContent)
{
    TempFolder dir;
    const fs::path path = dir.Path() / "param.xml";
    ASSERT_TRUE(Put(path, "kept"));
    {
        CSafeFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        EXPECT_FALSE(writer.WritesThrough());
        writer.Write("half", 4);
    }  // destroyed without a commit
    EXPECT_EQ(ReadText(path), "kept");
    {
        CSafeFileWriter writer;
        ASSERT_TRUE(writer.Open(path));
        writer.Write("gone", 4);
        writer.Abandon();
        std::string error;
        EXPECT_FALSE(writer.Commit(&error));
    }
    EXPECT_EQ(ReadText(path), "kept");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    std::string error;
    EXPECT_FALSE(Put(dir.Path(), "x", &error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
}
