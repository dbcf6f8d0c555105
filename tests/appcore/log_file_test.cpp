#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "device/appdata/log_file.h"
#include "device/appdata/platform_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

// The lines of a log text with their "YYYY-MM-DD HH:MM:SS.mmm " stamps checked and removed.
std::vector<std::string> UnstampedLines(const std::string& text)
{
    // A '0' here stands for any decimal digit, while the other characters must match themselves.
    // Only the shape is tested, so a month of 99 would pass.
    const std::string shape = "0000-00-00 00:00:00.000 ";
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Steps over the two bytes of "\r\n". A last piece without a line end still counts as a
        // line and ends the loop.
        at = end == std::string::npos ? text.size() : end + 2;
        // The length test comes first because the loop below indexes line[i] up to the full stamp
        // length.
        bool stamped = line.size() >= shape.size();
        for (size_t i = 0; stamped && i < shape.size(); ++i)
            stamped = shape[i] == '0' ? (line[i] >= '0' && line[i] <= '9') : line[i] == shape[i];
        // A line with a bad stamp is kept under a prefix, so the list comparison fails and shows
        // the offending text.
        lines.push_back(stamped ? line.substr(shape.size()) : "unstamped: " + line);
    }
    return lines;
}

class AppCoreLog : public ::testing::Test {
protected:
    void SetUp() override { SetProgramHome(m_dir.Path().string()); }
    // Runs before m_dir is destroyed, so the program home no longer names the folder when it is
    // deleted.
    void TearDown() override { SetProgramHome(""); }

    TempFolder m_dir;
};

TEST_F(AppCoreLog, RunWritesWholeLinesIntoANewDateNamedFile)
{
    std::filesystem::create_directory(m_dir / "Log");
    WriteText(m_dir / "Log" / "Halvex8K_TOOL_earlier.log", "old run");

    CLogFile log;
    DbgOutputA(2, "before open\r\n");
    ASSERT_TRUE(log.Open());
    const std::string longText(100000, 'z');
    DbgOutputA(2, "Start Realtime data show.\r\n");
    DbgOutputA(2, "%s, result: %s\r\n", "WriteSetting_RadarOperatorConfig", "Success");
    DbgOutputA(2, "%s\r\n", longText.c_str());
    log.Close();
    DbgOutputA(2, "after close\r\n");

    std::filesystem::path path = std::filesystem::u8path(log.GetPath());
    EXPECT_EQ(path.parent_path(), m_dir / "Log");
    const std::string name = path.filename().string();
    EXPECT_EQ(name.rfind("Halvex8K_TOOL_", 0), 0u) << name;
    EXPECT_TRUE(name.ends_with(".log") && name.size() > 18) << name;
    EXPECT_EQ(ReadText(m_dir / "Log" / "Halvex8K_TOOL_earlier.log"), "old run");

    std::string text = ReadText(path);
    EXPECT_TRUE(text.ends_with("\r\n"));
    EXPECT_EQ(UnstampedLines(text), (std::vector<std::string>{"Start Realtime data show.",
                                                              "WriteSetting_RadarOperatorConfig, result: Success",
                                                              longText}));
}

TEST_F(AppCoreLog, OtherWritersAreDenied)
{
    CLogFile log;
    ASSERT_TRUE(log.Open());
    DbgOutputA(2, "held\r\n");
    std::filesystem::path path = std::filesystem::u8path(log.GetPath());
    // A second writer neither opens nor truncates the file in use.
    EXPECT_EQ(OpenFileDenyWriters(path), nullptr);
    log.Close();
    EXPECT_NE(ReadText(path).find("held\r\n"), std::string::npos);
    FILE* again = OpenFileDenyWriters(path);  // free once closed
    ASSERT_NE(again, nullptr);
    std::fclose(again);
}

#if !defined(_WIN32)
// The log's name is the tool's own: a link or FIFO planted there is neither followed nor
// waited on, and what a link names keeps its content.
TEST_F(AppCoreLog, PlantedLinksAndFifosAreNotOpened)
{
    const std::filesystem::path outside = m_dir / "outside.txt";
    WriteText(outside, "outside");
    std::filesystem::create_symlink(outside, m_dir / "link.log");
    std::filesystem::create_symlink(m_dir / "new.txt", m_dir / "dangling.log");
    ASSERT_EQ(::mkfifo((m_dir / "fifo.log").c_str(), 0600), 0);
    for (const char* name : {"link.log", "dangling.log", "fifo.log"}) {
        SCOPED_TRACE(name);
        FILE* f = OpenFileDenyWriters(m_dir / name);
        EXPECT_EQ(f, nullptr);
        if (f) std::fclose(f);
    }
    EXPECT_EQ(ReadText(outside), "outside");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "new.txt"));
}
#endif

TEST_F(AppCoreLog, WithoutAFileLinesAreDropped)
{
    // A plain file named Log stops the folder from being created, which forces Open to fail.
    WriteText(m_dir / "Log", "a file where the folder belongs");
    CLogFile log;
    EXPECT_FALSE(log.Open());
    EXPECT_FALSE(log.IsOpen());
    DbgOutputA(2, "dropped\r\n");
    log.Close();
    EXPECT_EQ(ReadText(m_dir / "Log"), "a file where the folder belongs");
    LogFileCallback(nullptr, "x", 1);  // a null stream is a no-op
}

}  // namespace
