// Record folders' names and their taking: a serial from a module never leaves the parent folder
// or names it, and two runs of one moment get two folders.
#include "report/report_record.h"
#include "tests/support/temp_folder.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>

#include <filesystem>

namespace fs = std::filesystem;

TEST(ReportRecordFolder, ASerialIsOnlyEverOneNamePart)
{
    const struct {
        const char* serial;
        const char* name;
    } cases[] = {
        {"HX8K-000123", "HX8K-000123_20270104T223012Z"},
        {"", "unknown_20270104T223012Z"},
        {"..", "unknown_20270104T223012Z"},
        {"../../etc/passwd", ".._.._etc_passwd_20270104T223012Z"},
        {"a b\\c:d", "a_b_c_d_20270104T223012Z"},
        {"\xe5\xba\x8f", "____20270104T223012Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(RecordFolderName(c.serial, "20270104T223012Z"), c.name) << c.serial;
}

TEST(ReportRecordFolder, RunsOfOneMomentGetFoldersOfTheirOwnMarkedUntilComplete)
{
    TempFolder dir;
    std::string error;
    CReportRecord a, b;
    ASSERT_TRUE(a.Create(dir.str(), "r_", "HX8K-1", "20270104T223012Z", &error)) << error;
    ASSERT_TRUE(b.Create(dir.str(), "r_", "HX8K-1", "20270104T223012Z", &error)) << error;
    EXPECT_EQ(fs::path(a.Folder()).filename(), "r_HX8K-1_20270104T223012Z");
    EXPECT_EQ(fs::path(b.Folder()).filename(), "r_HX8K-1_20270104T223012Z-2");
    EXPECT_TRUE(fs::exists(a.PathOf(kRecordIncomplete)));
    // A serial learnt later renames the folder, never onto another run's.
    CReportRecord c;
    ASSERT_TRUE(c.Create(dir.str(), "r_", "", "20270104T223012Z", &error)) << error;
    ASSERT_TRUE(c.Rename("HX8K-1", &error)) << error;
    EXPECT_EQ(fs::path(c.Folder()).filename(), "r_HX8K-1_20270104T223012Z-3");

    ASSERT_TRUE(a.Complete({"%PDF-1.4 x", "{}\n"}, &error)) << error;
    EXPECT_FALSE(fs::exists(a.PathOf(kRecordIncomplete)));
    std::vector<std::string> problems;
    EXPECT_TRUE(VerifyReportRecord(a.Folder(), &problems)) << ::testing::PrintToString(problems);
    b.MarkIncomplete("stopped");
    EXPECT_FALSE(VerifyReportRecord(b.Folder(), &problems));
    EXPECT_NE(ReadText(b.PathOf(kRecordIncomplete)).find("stopped"), std::string::npos);
    // A manifest naming a file outside the folder is refused, not followed.
    WriteText(a.PathOf(kRecordManifest), std::string(64, 'a') + "  ../outside\n");
    EXPECT_FALSE(VerifyReportRecord(a.Folder(), &problems));
    EXPECT_NE(::testing::PrintToString(problems).find("not a file of the folder"), std::string::npos);
}

TEST(ReportRecordFolder, ACopyEndsAtAStopAndLeavesNothing)
{
    TempFolder dir;
    dir.Write("big.dat", std::string(3 << 16, 'x'));
    std::string error;
    CReportRecord a;
    ASSERT_TRUE(a.Create(dir.str(), "", "HX8K-1", "20270104T223012Z", &error)) << error;
    std::atomic<int> stop{1};
    EXPECT_FALSE(a.AddCopy(dir / "big.dat", "empty/001_big.dat", &error, &stop));
    EXPECT_EQ(error, "interrupted");
    EXPECT_FALSE(fs::exists(a.PathOf("empty/001_big.dat")));
    stop = 0;
    ASSERT_TRUE(a.AddCopy(dir / "big.dat", "empty/001_big.dat", &error, &stop)) << error;
    EXPECT_EQ(fs::file_size(a.PathOf("empty/001_big.dat")), 3u << 16);
}

TEST(ReportRecordFolder, AWriteErrorNamesItsFileOnce)
{
    TempFolder dir;
    fs::create_directories(dir / "taken.pdf");
    std::string error;
    EXPECT_FALSE(WriteReportFile(dir / "taken.pdf", "%PDF-1.4 x", &error));
    EXPECT_EQ(QString::fromStdString(error).count("cannot write"), 1) << error;
    EXPECT_NE(error.find(dir / "taken.pdf"), std::string::npos) << error;
    const struct {
        const char* why;
        const char* said;
    } cases[] = {
        {"", "cannot write /r/x.pdf"},
        {"cannot write /r/x.pdf: No space left on device", "cannot write /r/x.pdf: No space left on device"},
        {"No space left on device", "cannot write /r/x.pdf: No space left on device"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportWriteError("/r/x.pdf", c.why), c.said) << c.why;
}

TEST(ReportRecordFolder, AnEmptyIncompleteMarkIsSaidWithoutEmptyBrackets)
{
    TempFolder dir;
    std::string error;
    CReportRecord a;
    ASSERT_TRUE(a.Create(dir.str(), "", "HX8K-1", "20270104T223012Z", &error)) << error;
    ASSERT_TRUE(a.Complete({"%PDF-1.4 x", "{}\n"}, &error)) << error;
    const struct {
        const char* mark;
        const char* problem;
    } cases[] = {
        {"", "the record is marked incomplete"},
        {"stopped\n", "the record is marked incomplete (stopped)"},
    };
    for (const auto& c : cases) {
        WriteText(a.PathOf(kRecordIncomplete), c.mark);
        std::vector<std::string> problems;
        EXPECT_FALSE(VerifyReportRecord(a.Folder(), &problems));
        ASSERT_FALSE(problems.empty());
        EXPECT_EQ(problems.front(), c.problem);
    }
}
