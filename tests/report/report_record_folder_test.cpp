// Record folders' names and their taking: a serial from a module never leaves the parent folder
// or names it, and two runs of one moment get two folders.
#include "report/report_record.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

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
