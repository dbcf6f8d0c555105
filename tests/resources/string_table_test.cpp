#include "resources/string_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// The printf conversions of a format, each as written ("%3d", "%.2f", "0x%08x" gives "%08x");
// "%%" is text, not a conversion. nullopt when a '%' does not start a complete conversion.
std::optional<std::vector<std::string>> ParseConversions(const char* fmt)
{
    std::vector<std::string> out;
    for (const char* p = fmt; *p; ++p) {
        if (*p != '%') continue;
        const char* start = p++;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        while (*p && std::strchr("hlLqjzt", *p)) ++p;
        if (!*p || !std::strchr("diouxXeEfFgGaAcsp", *p)) return std::nullopt;
        out.emplace_back(start, p + 1);
    }
    return out;
}

std::string Format(int id, UiLanguage lang, auto... args)
{
    char buf[1024];
    std::snprintf(buf, sizeof buf, LoadStringUtf8(id, lang), args...);
    return buf;
}

TEST(StringTable, HoldsExactlyTheProgramsIds)
{
    // The module-facing texts keep their fixed ids; the tool's own additions live in 10500-10999.
    std::vector<int> ids;
    std::vector<int> added;
    for (const auto& e : AllStrings()) (e.id >= 10500 ? added : ids).push_back(e.id);
    const std::vector<int> expected = {
        102, 10000, 10001, 10002, 10003, 10004, 10005, 10100, 10101, 10102, 10103, 10104, 10106,
        10107, 10120, 10121, 10150, 10151, 10152, 10153, 10154, 10155, 10200, 10201, 10210, 10212,
        10213, 10214, 10216, 10217, 10220, 10222, 10223, 10224, 10225, 10226, 10230, 10231, 10232,
        10233, 10300, 10301, 10302, 10303, 10304, 10310, 10313, 10314, 10316, 10317, 10320, 10323,
        10324, 10325, 10326, 10327, 10330, 10331, 10332, 10333, 10350, 10351, 10352, 10353, 10354,
        10355, 10370, 10371, 10372, 10373, 10374, 10375, 10402, 10403, 10404, 10405, 10406, 10407,
        10408, 10409, 10410, 10411, 10412, 10413, 10414, 10415, 10416, 10417, 10418, 10419, 10420,
        10421, 10422, 10423, 10431, 10432, 10433, 10434, 10440};
    EXPECT_EQ(ids, expected);
    for (int id : added) EXPECT_LE(id, 10999) << id;
}

TEST(StringTable, EveryEntryHasBothLanguagesAndIsFoundByLookup)
{
    for (const auto& e : AllStrings()) {
        SCOPED_TRACE(e.id);
        ASSERT_NE(e.en, nullptr);
        ASSERT_NE(e.zh, nullptr);
        EXPECT_GT(std::strlen(e.en), 0u);
        EXPECT_GT(std::strlen(e.zh), 0u);
        EXPECT_TRUE(HasString(e.id));
        EXPECT_STREQ(LoadStringUtf8(e.id, UiLanguage::English), e.en);
        EXPECT_STREQ(LoadStringUtf8(e.id, UiLanguage::Chinese), e.zh);
    }
}

TEST(StringTable, UnknownIdsGiveAnEmptyTextNeverNull)
{
    for (int id : {0, -1, 101, 103, 9999, 10105, 10441, 2000000000}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(HasString(id));
        ASSERT_NE(LoadStringUtf8(id, UiLanguage::English), nullptr);
        EXPECT_STREQ(LoadStringUtf8(id, UiLanguage::English), "");
        EXPECT_STREQ(LoadStringUtf8(id, UiLanguage::Chinese), "");
        EXPECT_STREQ(LoadStringUtf8(id), "");
    }
}

TEST(StringTable, ConversionsMatchBetweenLanguages)
{
    int withConversions = 0;
    for (const auto& e : AllStrings()) {
        SCOPED_TRACE(e.id);
        const auto en = ParseConversions(e.en);
        const auto zh = ParseConversions(e.zh);
        ASSERT_TRUE(en.has_value()) << e.en;
        ASSERT_TRUE(zh.has_value()) << e.zh;
        EXPECT_EQ(*en, *zh);
        if (e.id < 10500) withConversions += en->empty() ? 0 : 1;
    }
    // The formats among the fixed entries; a conversion lost from both languages shows here.
    EXPECT_EQ(withConversions, 24);
}

TEST(StringTable, ConversionParserCatchesWhatTheTableMustNotHold)
{
    EXPECT_EQ(ParseConversions("a %3d%% b"), (std::vector<std::string>{"%3d"}));
    EXPECT_EQ(ParseConversions("0x%08x %.2fKBps %s"), (std::vector<std::string>{"%08x", "%.2f", "%s"}));
    EXPECT_FALSE(ParseConversions("100%").has_value());
    EXPECT_FALSE(ParseConversions("%n").has_value());
    EXPECT_FALSE(ParseConversions("%.1").has_value());
}

// The texts exactly as the program shows them, formatted where they are formats.
TEST(StringTable, QuotedTextsFormatAsShown)
{
    struct Case {
        std::string got, want;
    };
    const Case cases[] = {
        {LoadStringUtf8(strid::kStart, UiLanguage::Chinese), "开始"},
        {LoadStringUtf8(strid::kPause, UiLanguage::Chinese), "暂停"},
        {LoadStringUtf8(strid::kStart, UiLanguage::English), "Start"},
        {LoadStringUtf8(strid::kPause, UiLanguage::English), "Pause"},
        {LoadStringUtf8(strid::kDisconn, UiLanguage::English), "Disconn."},
        {LoadStringUtf8(strid::kFailedToSetDataTransfer, UiLanguage::English), "Failed to set data transfer mode "},
        {Format(10333, UiLanguage::Chinese, 8.6, 2.1), "第8.6s 距离: 2.1米"},
        {Format(10333, UiLanguage::English, 8.6, 2.1), "No. 8.6s Range: 2.1 m"},
        {Format(10233, UiLanguage::English, 12.0, 4.2), "No.12.0s Range: 4.2 m"},
        {Format(10216, UiLanguage::Chinese, 12.0, 35.0), "第12.0s 目标能量: 35.0dB"},
        {Format(10316, UiLanguage::English, 1.4, 40.0), "Range 1.4 m Target Energy: 40.0 dB"},
        {Format(10300, UiLanguage::Chinese, 2.1), "目标距离: 2.10米\r\n"},
        {Format(10355, UiLanguage::Chinese, 37), "生成进度:  37%"},
        {Format(10355, UiLanguage::English, 100), "Generate progress: 100%"},
        {Format(10419, UiLanguage::English, 12.5), "Download Progress: 12.50%\r\n"},
        {Format(10418, UiLanguage::Chinese, 0xABCDu), "校验和：0x0000abcd\r\n"},
        {Format(10414, UiLanguage::Chinese, 7, 3), "下载失败, 包序号：7，错误代码：3\r\n"},
        {Format(10434, UiLanguage::English, 42, 3.14159), "Download Progress: 42, Speed: 3.14KBps"},
        {Format(10440, UiLanguage::Chinese, "v1.3.0"), "发现新版本（v1.3.0），请点击【更新固件】下载"},
        {Format(10121, UiLanguage::English, "3.39 MB"),
         "Data storage is enabled. The estimated data storage speed is 3.39 MB bytes per hour. "
         "Please ensure there is sufficient disk space."},
        {Format(10351, UiLanguage::Chinese, "0.0,1.4"),
         "门限生成时环境中在距离雷达 0.0,1.4 米处存在干扰，建议排查干扰源后，重新生成门限"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StringTable, InterferenceHintCarriesTheFrequencyInBrackets)
{
    const std::string zh = Format(10304, UiLanguage::Chinese, 150);
    EXPECT_EQ(zh.rfind("干扰频率【150】kHZ\r\n\r\n【建议】\r\n", 0), 0u) << zh;
    const std::string en = Format(10304, UiLanguage::English, 150);
    EXPECT_EQ(en.rfind("Interference frequency [150] kHz.\r\n\r\n【Recommendation】:\r\n", 0), 0u) << en;
    // Both list three remedies, one a line.
    for (const std::string& s : {zh, en}) {
        int lines = 0;
        for (std::size_t p = 0; (p = s.find("\r\n  ", p)) != std::string::npos; ++p) ++lines;
        EXPECT_EQ(lines, 3) << s;
    }
}

TEST(StringTable, LineBreaksAreCarriageReturnLineFeedPairs)
{
    for (const auto& e : AllStrings()) {
        for (const char* s : {e.en, e.zh}) {
            for (const char* p = s; *p; ++p) {
                if (*p == '\n') {
                    EXPECT_TRUE(p > s && p[-1] == '\r') << e.id;
                }
                if (*p == '\r') {
                    EXPECT_EQ(p[1], '\n') << e.id;
                }
                EXPECT_NE(*p, '\\') << e.id << ": an escape left unexpanded";
            }
        }
    }
}

}  // namespace
