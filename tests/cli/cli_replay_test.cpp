// halvex8k replay on what a user may name: endless or blocking inputs are refused, Ctrl+C
// leaves nothing behind, an empty capture says so, and --csv never replaces a device, FIFO or
// link with a regular file.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

#include "realtime/core/realtime_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using hxtest::Cli;
using hxtest::CliRun;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Appends the encoded frames back to back with no separator. The range counts up from 100, so
// neighbouring records differ: Frames(5) gives 100 to 104, and the 2000 records of the largest
// capture here end at 2099, well inside uint16_t.
std::string Frames(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i) {
        RealtimeRecord r;
        r.targetState = 1;
        r.targetRange = static_cast<uint16_t>(100 + i);
        for (int g = 0; g < kRealtimeGates; ++g) r.moving[g] = 1000 + g;
        const auto frame = BuildReportFrame(EncodeRealtimeRecord(r));
        bytes.append(frame.begin(), frame.end());
    }
    return bytes;
}

std::string FileText(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Files named after out beside it: what a write left behind (a temporary file).
int LeftBeside(const fs::path& out)
{
    int n = 0;
    for (const auto& e : fs::directory_iterator(out.parent_path()))
        n += e.path().filename().string().rfind(out.filename().string() + ".", 0) == 0;
    return n;
}

class CliReplay : public ::testing::Test {
protected:
    // The flag is set outside the command and outlives a test. Clearing it on both sides keeps the
    // test that raises it from interrupting the ones after it, even when that test fails half way.
    void SetUp() override { SetCliInterrupted(false); }
    void TearDown() override { SetCliInterrupted(false); }
    std::string Capture(const std::string& name, int records)
    {
        dir.Write(name, Frames(records));
        return (dir / name).string();
    }
    TempFolder dir;
};

TEST_F(CliReplay, OnlyRegularInputsAreRead)
{
    const std::string fifo = (dir / "pipe.dat").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& input : {std::string("/dev/zero"), fifo, dir.str()}) {
        SCOPED_TRACE(input);
        const CliRun r = Cli({"replay", input, "--csv", (dir / "out.csv").string()});
        EXPECT_EQ(r.code, CLI_FILE_ERROR) << r.err;
        EXPECT_TRUE(Has(r.err, "not a regular file")) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
        EXPECT_EQ(LeftBeside(dir / "out.csv"), 0);
    }
}

TEST_F(CliReplay, InterruptStopsAtOnceAndLeavesTheEarlierCsv)
{
    const std::string in = Capture("big.dat", 2000);
    dir.Write("out.csv", "earlier\n");
    SetCliInterrupted(true);  // Ctrl+C has come
    const CliRun r = Cli({"replay", in, in, in, "--csv", (dir / "out.csv").string()});
    EXPECT_EQ(r.code, CLI_INTERRUPTED) << r.err;
    EXPECT_TRUE(Has(r.err, "interrupted")) << r.err;
    EXPECT_EQ(FileText(dir / "out.csv"), "earlier\n");
    EXPECT_EQ(LeftBeside(dir / "out.csv"), 0);
}

TEST_F(CliReplay, ACaptureWithoutRecordsSaysSo)
{
    dir.Write("empty.dat", "");
    // 5000 bytes that contain no frame. Unlike the empty file there is something to read and
    // search through, yet both must end with the same message.
    dir.Write("noise.dat", std::string(5000, '\x55'));
    for (const char* name : {"empty.dat", "noise.dat"}) {
        SCOPED_TRACE(name);
        CliRun r = Cli({"replay", (dir / name).string()});
        EXPECT_EQ(r.code, CLI_FILE_ERROR) << r.err;
        EXPECT_TRUE(Has(r.err, "the file holds no records")) << r.err;
        // With --csv the exit code stays the same, but the message must also tell the user that
        // the output was not made.
        r = Cli({"replay", (dir / name).string(), "--csv", (dir / "out.csv").string()});
        EXPECT_EQ(r.code, CLI_FILE_ERROR) << r.err;
        EXPECT_TRUE(Has(r.err, "no CSV was written")) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.csv"));
    }
}

TEST_F(CliReplay, AnOutputThatCannotTakeTheCsvIsAFileErrorThatSaysWhy)
{
    const std::string in = Capture("big.dat", 2000);  // far more CSV than the limit below
    const std::string out = (dir / "out.csv").string();
    struct Case {
        std::string csv;
        rlim_t limit;  // 0: none
        std::string err;
    } cases[] = {
        {"/dev/full", 0, "halvex8k: cannot write /dev/full: No space left on device\n"},
        {out, 4096, "halvex8k: cannot write " + out + ": File too large\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.csv);
        CliRun r;
        {
            std::unique_ptr<hxtest::FileSizeLimit> limit;
            if (c.limit) limit = std::make_unique<hxtest::FileSizeLimit>(c.limit);
            r = Cli({"replay", in, "--csv", c.csv});
        }
        EXPECT_EQ(r.code, CLI_FILE_ERROR) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(LeftBeside(out), 0);
    }
}

TEST_F(CliReplay, CsvIntoAPipeThatClosesEndsAsAnInterruption)
{
    // The real program, as a shell runs it: the reader of the pipe goes after three lines.
    const std::string in = Capture("big.dat", 2000);
    const std::string command = "bash -c 'set -o pipefail; \"" HX_CLI_BINARY "\" replay \"" + in + "\" --csv - 2>\"" +
                                (dir / "err.txt").string() + "\" | head -3 >/dev/null'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), CLI_INTERRUPTED);
    EXPECT_EQ(FileText(dir / "err.txt"), "");
}

TEST_F(CliReplay, CsvIsWrittenThroughDevicesFifosAndLinks)
{
    const std::string in = Capture("one.dat", 5);
    // A link is followed: the target gets the rows, the link stays a link.
    dir.Write("target.csv", "old\n");
    fs::create_symlink(dir / "target.csv", dir / "link.csv");
    CliRun r = Cli({"replay", in, "--csv", (dir / "link.csv").string()});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_EQ(FileText(dir / "target.csv").rfind("index,time_s,state,", 0), 0u);
    // A dangling link: its target is created.
    fs::create_symlink(dir / "new.csv", dir / "dangling.csv");
    r = Cli({"replay", in, "--csv", (dir / "dangling.csv").string()});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));
    EXPECT_TRUE(fs::is_regular_file(dir / "new.csv"));

    // A FIFO with a reader is written through and stays a FIFO (the rows fit its buffer, so
    // the reader may read them after the command has ended).
    const std::string fifo = (dir / "rows.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    r = Cli({"replay", in, "--csv", fifo});
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, static_cast<size_t>(n));
    ::close(reader);
    EXPECT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_EQ(std::count(got.begin(), got.end(), '\n'), 6) << got;
    struct stat st {};
    ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(LeftBeside(fifo), 0);

    // Without a reader: refused at once, not a hang.
    r = Cli({"replay", in, "--csv", fifo});
    EXPECT_EQ(r.code, CLI_FILE_ERROR);
    EXPECT_TRUE(Has(r.err, "nothing reads from it")) << r.err;
}

// A relative link names its target from the link's own folder, never from the working folder:
// the rows go there, the link stays, and nothing appears where the command was started.
TEST_F(CliReplay, ARelativeLinkIsResolvedFromItsOwnFolder)
{
    const std::string in = Capture("one.dat", 4);
    fs::create_directories(dir / "links");
    fs::create_directories(dir / "rows");
    fs::create_directories(dir / "cwd" / "rows");  // where a link read from the working folder would lead
    const fs::path before = fs::current_path();
    fs::current_path(dir / "cwd" / "rows");
    struct Case {
        const char* name;
        const char* link;  // in links/
        const char* target;  // as written in the link
        const char* written;  // relative to the test folder
        bool existed;
    } cases[] = {
        {"up and across", "a.csv", "../rows/a.csv", "rows/a.csv", true},
        {"beside the link", "b.csv", "b-target.csv", "links/b-target.csv", true},
        {"dangling, up and across", "c.csv", "../rows/new.csv", "rows/new.csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existed) dir.Write(c.written, "old\n");
        fs::create_symlink(c.target, dir / "links" / c.link);
        const CliRun r = Cli({"replay", in, "--csv", (dir / "links" / c.link).string()});
        EXPECT_EQ(r.code, CLI_OK) << r.err;
        EXPECT_TRUE(fs::is_symlink(dir / "links" / c.link));
        EXPECT_EQ(fs::read_symlink(dir / "links" / c.link), fs::path(c.target)) << "the link is not rewritten";
        const std::string rows = FileText(dir / c.written);
        EXPECT_EQ(rows.rfind("index,time_s,state,", 0), 0u) << rows;
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 5) << rows;
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::is_empty(dir / "cwd" / "rows"));
    EXPECT_FALSE(fs::exists(dir / "cwd" / "new.csv"));
}

TEST_F(CliReplay, ReplacedCsvKeepsItsModeAndANewOneFollowsTheUmask)
{
    const std::string in = Capture("one.dat", 2);
    dir.Write("kept.csv", "old\n");
    fs::permissions(dir / "kept.csv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The umask belongs to the whole process, so it is put back before the first assertion can
    // leave the test. With 027 a new file gets 0666 & ~027 = 0640.
    const mode_t old = ::umask(027);
    CliRun kept = Cli({"replay", in, "--csv", (dir / "kept.csv").string()});
    CliRun fresh = Cli({"replay", in, "--csv", (dir / "fresh.csv").string()});
    ::umask(old);
    ASSERT_EQ(kept.code, CLI_OK) << kept.err;
    ASSERT_EQ(fresh.code, CLI_OK) << fresh.err;
    EXPECT_EQ(fs::status(dir / "kept.csv").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::status(dir / "fresh.csv").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Keeping the mode is not enough: this shows that the content really was replaced.
    EXPECT_NE(FileText(dir / "kept.csv"), "old\n");
}

}  // namespace
