#include "device/common/data_folder.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

// Build tree: Skin/ beside the executable. Installed: bin/ and share/halvex8k/Skin. Neither:
// the executable's folder, so the missing skin is reported by its full path there.
TEST(DataFolder, BuildTreeInstalledTreeAndNeither)
{
    TempFolder t;
    fs::create_directories(t.path() / "build" / "Skin");
    EXPECT_EQ(DataFolderForExecutableFolder(t / "build"), t / "build");

    fs::create_directories(t.path() / "prefix" / "bin");
    fs::create_directories(t.path() / "prefix" / "share" / "halvex8k" / "Skin");
    EXPECT_EQ(fs::path(DataFolderForExecutableFolder(t / "prefix/bin")),
              (t.path() / "prefix" / "share" / "halvex8k").lexically_normal());

    fs::create_directories(t.path() / "bare");
    EXPECT_EQ(DataFolderForExecutableFolder(t / "bare"), t / "bare");
}

// A build-tree Skin/ wins over an installed one (running from the build tree of an install).
TEST(DataFolder, ExecutableFolderWinsWhenBothHoldSkins)
{
    TempFolder t;
    fs::create_directories(t.path() / "bin" / "Skin");
    fs::create_directories(t.path() / "share" / "halvex8k" / "Skin");
    EXPECT_EQ(DataFolderForExecutableFolder(t / "bin"), t / "bin");
}

TEST(DataFolder, WideAndNarrowFormsAgree)
{
    CBaseStringA a;
    CBaseStringW w;
    ASSERT_NE(GetDataFolderA(a), 0);
    ASSERT_NE(GetDataFolderW(w), 0);
    EXPECT_EQ(Utf8ToWide(a.str()), w.str());
    EXPECT_FALSE(a.str().empty());
}
