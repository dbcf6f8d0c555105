#include "device/common/json_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

// A Qt application object switches the C locale to the user's; JSON keeps its decimal point.
class DecimalCommaLocale {
public:
    DecimalCommaLocale() : m_old(std::setlocale(LC_NUMERIC, nullptr))
    {
        m_active = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    ~DecimalCommaLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    bool Active() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

TEST(JsonText, NumbersAndStringsAsJsonHasThemWhateverTheLocale)
{
    DecimalCommaLocale comma;
    if (!comma.Active()) GTEST_SKIP() << "no de_DE.UTF-8 locale (tools/bootstrap makes one)";
    const struct {
        double value;
        int decimals;
        const char* text;
    } numbers[] = {
        {3.25, 2, "3.25"},
        {20.0, 2, "20"},
        {96.334, 2, "96.33"},
        {-0.001, 2, "0"},
        {10.5, 1, "10.5"},
        {1700000000123.0, 0, "1700000000123"},
        {std::nan(""), 2, "null"},
        {std::numeric_limits<double>::infinity(), 2, "null"},
    };
    for (const auto& n : numbers) EXPECT_EQ(JsonNumber(n.value, n.decimals), n.text) << n.value;
    EXPECT_EQ(JsonQuote("a\"b\\c\n\x01\x7f"
                        "门限"),
              "\"a\\\"b\\\\c\\n\\u0001\\u007f门限\"");
}

}  // namespace
