/*
 * Checks which folder the program uses for its data: one set by SetProgramHome first, then
 * HALVEX8K_HOME, then the executable's own folder, with the user data folder as fallback when the
 * chosen one cannot be created. These choices are process-wide, so the fixture clears them around
 * each test. The tests set the option and environment first and then ask through ProgramFolder(),
 * which also creates a missing home.
 */
#include "device/common/dbg_output.h"
#include "device/common/file_utils.h"
#include "tests/support/temp_folder.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Process id 0 means this process. EXPECT is used because ASSERT cannot leave a function that
// returns a value.
std::string ProgramFolder()
{
    CBaseStringA out;
    EXPECT_NE(GetProgramPathA(0, out), 0);
    return out.str();
}

// Each call adds one element, so the size of the vector is the number of messages.
void Collect(void* ctx, const char* data, int len)
{
    static_cast<std::vector<std::string>*>(ctx)->emplace_back(data, static_cast<size_t>(len));
}

// Restores the process-wide choices every test here changes.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedXdg = qgetenv("XDG_DATA_HOME");
        // qgetenv returns an empty array both for an unset and for an empty variable, so this flag
        // is needed to restore the right one.
        m_hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qunsetenv("HALVEX8K_HOME");
        SetProgramHome("");
    }
    void TearDown() override
    {
        qunsetenv("HALVEX8K_HOME");
        if (m_hadXdg) qputenv("XDG_DATA_HOME", m_savedXdg);
        else qunsetenv("XDG_DATA_HOME");
        SetProgramHome("");
    }

private:
    QByteArray m_savedXdg;
    bool m_hadXdg = false;
};

TEST_F(ProgramFolderTest, DefaultsToTheExecutablesFolder)
{
    std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(folder) / "hx_common_tests"));
    CBaseStringA exeFolder;
    ASSERT_NE(GetExecutableFolderA(exeFolder), 0);
    EXPECT_EQ(exeFolder.str(), folder);

    CBaseStringW wide;
    ASSERT_NE(GetProgramPathW(static_cast<int>(QCoreApplication::applicationPid()), wide), 0);
    EXPECT_EQ(WideToUtf8(wide.str()), folder);
    EXPECT_EQ(GetProgramPathW(static_cast<int>(QCoreApplication::applicationPid()) + 1, wide), 0);
}

TEST_F(ProgramFolderTest, HomeOptionBeatsEnvironmentWhichBeatsExecutable)
{
    TempFolder fromOption, fromEnv;
    // Read while option and variable are both cleared by SetUp, so this is the plain default.
    std::string exe = ProgramFolder();
    struct Case {
        bool option, env;
        std::string expected;
    } cases[] = {
        {true, true, fromOption.str()},
        {false, true, fromEnv.str()},
        {true, false, fromOption.str()},
        {false, false, exe},
    };
    for (const Case& c : cases) {
        SetProgramHome(c.option ? fromOption.str() + "/" : "");  // a trailing separator is dropped
        if (c.env) qputenv("HALVEX8K_HOME", QByteArray::fromStdString(fromEnv.str()));
        else qunsetenv("HALVEX8K_HOME");
        EXPECT_EQ(ProgramFolder(), c.expected) << "option " << c.option << " env " << c.env;
        EXPECT_EQ(GetProgramPathNotice(), "");
    }
}

TEST_F(ProgramFolderTest, MissingHomeIsCreated)
{
    TempFolder t;
    std::string home = t / "portable/install";
    SetProgramHome(home);
    EXPECT_EQ(ProgramFolder(), home);
    EXPECT_TRUE(fs::is_directory(home));
}

TEST_F(ProgramFolderTest, UnwritableHomeFallsBackToTheUserDataFolderAndSaysSo)
{
    TempFolder t, data;
    // A file as parent makes the home impossible to create even for root, which permission bits
    // would not.
    t.Write("blocker", "a file where a folder should be");
    std::string impossible = t / "blocker/home";
    // Keeps the fallback inside a temporary folder instead of the real user's data.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.str()));
    std::vector<std::string> lines;
    DbgOutputAddCallback(&Collect, &lines);
    SetProgramHome(impossible);
    std::string folder = ProgramFolder();
    // Removed before the first ASSERT, which could leave the test while the callback still points
    // at the local vector.
    DbgOutputDelCallback(&Collect);

    EXPECT_EQ(folder, data / "halvex8k");
    EXPECT_TRUE(fs::is_directory(folder));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(impossible), std::string::npos);
    EXPECT_NE(lines[0].find(folder), std::string::npos);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 2), "\r\n");
    EXPECT_EQ(GetProgramPathNotice(), lines[0]);

    // Once a usable folder is chosen again the notice is gone.
    SetProgramHome(t.str());
    EXPECT_EQ(ProgramFolder(), t.str());
    EXPECT_EQ(GetProgramPathNotice(), "");
}

}  // namespace
