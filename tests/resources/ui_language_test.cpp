#include "resources/string_table.h"
#include "resources/ui_language.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Taken before main, so before any test could change it.
const std::vector<std::string> kInitialLanguages = GetProcessPreferredUILanguages();
const UiLanguage kInitialLanguage = CurrentUiLanguage();

class UiLanguageTest : public ::testing::Test {
protected:
    // Runs even after a failed assertion, so a Chinese setting cannot leak into later tests that
    // look up texts without naming a language.
    void TearDown() override { SetProcessPreferredUILanguages({"en-US"}); }
};

TEST_F(UiLanguageTest, DefaultsToEnglishUs)
{
    EXPECT_EQ(kInitialLanguages, (std::vector<std::string>{"en-US"}));
    EXPECT_EQ(kInitialLanguage, UiLanguage::English);
}

TEST_F(UiLanguageTest, FirstEntryChoosesTheResourceLanguage)
{
    struct Case {
        std::vector<std::string> list;
        UiLanguage want;
    };
    const Case cases[] = {
        {{"zh-cn"}, UiLanguage::Chinese},  // from "CHS"
        {{"zh-CN"}, UiLanguage::Chinese},
        {{"ZH-CN"}, UiLanguage::Chinese},
        {{"zh-tw"}, UiLanguage::Chinese},  // from "CHT": the only Chinese tables are Simplified
        {{"zh-CN", "en-US"}, UiLanguage::Chinese},
        {{"en-US", "zh-CN"}, UiLanguage::English},
        {{"en-US"}, UiLanguage::English},
        {{"de-DE"}, UiLanguage::English},
        {{"zh"}, UiLanguage::English},
        {{"zhx"}, UiLanguage::English},
        {{""}, UiLanguage::English},
        {{}, UiLanguage::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.empty() ? std::string("<empty>") : c.list.front());
        SetProcessPreferredUILanguages(c.list);
        EXPECT_EQ(GetProcessPreferredUILanguages(), c.list);
        EXPECT_EQ(CurrentUiLanguage(), c.want);
    }
}

TEST_F(UiLanguageTest, StartPauseTextsFollowTheLanguage)
{
    SetProcessPreferredUILanguages({"zh-cn"});
    EXPECT_STREQ(LoadStringUtf8(strid::kStart), "开始");
    EXPECT_STREQ(LoadStringUtf8(strid::kPause), "暂停");
    SetProcessPreferredUILanguages({"en-US"});
    EXPECT_STREQ(LoadStringUtf8(strid::kStart), "Start");
    EXPECT_STREQ(LoadStringUtf8(strid::kPause), "Pause");
}

// Readers never see a list other than one that was set, nor a language that does not match it.
TEST_F(UiLanguageTest, ConcurrentChangesStayConsistent)
{
    const std::vector<std::string> en{"en-US"}, zh{"zh-CN", "en-US"};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) SetProcessPreferredUILanguages(i % 2 ? zh : en);
        stop = true;
    });
    int bad = 0;
    while (!stop) {
        const auto list = GetProcessPreferredUILanguages();
        if (list != en && list != zh) ++bad;
        const UiLanguage lang = CurrentUiLanguage();
        if (lang != UiLanguage::English && lang != UiLanguage::Chinese) ++bad;
    }
    writer.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(CurrentUiLanguage(), UiLanguage::Chinese);  // the last write was zh
}

}  // namespace
