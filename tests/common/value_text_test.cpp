#include "device/common/value_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Preset into the destination before a conversion. No case expects this value, so a write by a
// failed call is noticed.
constexpr int32_t kSentinel = 0x5a5a5a5a;

struct IntCase {
    // A std::string because one case has a NUL byte inside its counted length.
    std::string text;
    int type;
    bool ok;
    // 64 bits wide, so that both -2147483648 and 4294967295 fit in one table.
    int64_t value;  // as int32 for FLAG/INT32, as uint32 for UINT32
};

TEST(DigtalStringToValue, IntegerTypes)
{
    // Hex is limited by value, not by digit count: "0x0000000001" passes and "0x100000000" does
    // not. For INT32 it gives the bit pattern, so "0xffffffff" is -1, while the decimal
    // "2147483648" is out of range. A sign is accepted before decimal digits only. FLAG turns any
    // nonzero number into 1, even 99999999999, which does not fit 32 bits.
    const IntCase cases[] = {
        // INT32
        {"123", DIGITAL_TYPE_INT32, true, 123},
        {"  -45 ", DIGITAL_TYPE_INT32, true, -45},
        {"\t+7\r\n", DIGITAL_TYPE_INT32, true, 7},
        {"0x0000000a", DIGITAL_TYPE_INT32, true, 10},
        {"0XFF000000", DIGITAL_TYPE_INT32, true, static_cast<int32_t>(0xff000000u)},
        {"0xffffffff", DIGITAL_TYPE_INT32, true, -1},
        {"0x0000000001", DIGITAL_TYPE_INT32, true, 1},
        {"2147483647", DIGITAL_TYPE_INT32, true, 2147483647},
        {"-2147483648", DIGITAL_TYPE_INT32, true, -2147483648LL},
        {"2147483648", DIGITAL_TYPE_INT32, false, 0},
        {"-2147483649", DIGITAL_TYPE_INT32, false, 0},
        {"99999999999999999999999", DIGITAL_TYPE_INT32, false, 0},
        {"0x100000000", DIGITAL_TYPE_INT32, false, 0},
        {"12abc", DIGITAL_TYPE_INT32, false, 0},
        {"1 2", DIGITAL_TYPE_INT32, false, 0},
        {"5.0", DIGITAL_TYPE_INT32, false, 0},
        {"0x", DIGITAL_TYPE_INT32, false, 0},
        {"0xg1", DIGITAL_TYPE_INT32, false, 0},
        {"-0x1", DIGITAL_TYPE_INT32, false, 0},
        {"--1", DIGITAL_TYPE_INT32, false, 0},
        {"+", DIGITAL_TYPE_INT32, false, 0},
        {"", DIGITAL_TYPE_INT32, false, 0},
        {"   ", DIGITAL_TYPE_INT32, false, 0},
        {std::string("4\0", 2), DIGITAL_TYPE_INT32, false, 0},
        // UINT32
        {"4294967295", DIGITAL_TYPE_UINT32, true, 4294967295LL},
        {"0xff000000", DIGITAL_TYPE_UINT32, true, 0xff000000LL},
        {"-0", DIGITAL_TYPE_UINT32, true, 0},
        {"4294967296", DIGITAL_TYPE_UINT32, false, 0},
        {"-1", DIGITAL_TYPE_UINT32, false, 0},
        // FLAG
        {"0", DIGITAL_TYPE_FLAG, true, 0},
        {"1", DIGITAL_TYPE_FLAG, true, 1},
        {"5", DIGITAL_TYPE_FLAG, true, 1},
        {"-3", DIGITAL_TYPE_FLAG, true, 1},
        {"99999999999", DIGITAL_TYPE_FLAG, true, 1},
        {"0x00000000", DIGITAL_TYPE_FLAG, true, 0},
        {"true", DIGITAL_TYPE_FLAG, false, 0},
        // unknown type
        {"1", 7, false, 0},
    };
    for (const IntCase& c : cases) {
        int32_t dest = kSentinel;
        // The length is passed explicitly so that the NUL in "4\0" reaches the parser and is
        // refused. With -1, as used for plain C strings further down, the text would end after the
        // "4".
        int rc = DigtalStringToValueA(c.text.data(), static_cast<int>(c.text.size()), &dest, c.type);
        EXPECT_EQ(rc != 0, c.ok) << "'" << c.text << "' type " << c.type;
        if (!c.ok) {
            EXPECT_EQ(dest, kSentinel) << "dest touched by failed '" << c.text << "'";
        } else if (c.type == DIGITAL_TYPE_UINT32) {
            uint32_t u;
            // Reads the same four bytes as unsigned; taken as int32_t, 0xff000000 would be
            // negative.
            std::memcpy(&u, &dest, sizeof u);
            EXPECT_EQ(u, static_cast<uint32_t>(c.value)) << c.text;
        } else {
            EXPECT_EQ(dest, static_cast<int32_t>(c.value)) << c.text;
        }
    }
}

TEST(DigtalStringToValue, Doubles)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"7.000000", true, 7.0},
        {"0.7", true, 0.7},
        {"-12.25", true, -12.25},
        {"+3.5", true, 3.5},
        {"1e-3", true, 0.001},
        {"20", true, 20.0},
        {".5", true, 0.5},
        {" -.5 ", true, -0.5},
        {"7,000000", true, 7.0},
        {"1,5,0", false, 0},
        {"1.5,0", false, 0},
        {"inf", false, 0},
        {"-inf", false, 0},
        {"nan", false, 0},
        {"1e400", false, 0},
        {"0x10", false, 0},
        {"1.5x", false, 0},
        {".", false, 0},
        {"", false, 0},
        {"e5", false, 0},
    };
    for (const Case& c : cases) {
        double dest = -999.0;
        int rc = DigtalStringToValueA(c.text, -1, &dest, DIGITAL_TYPE_DOUBLE);
        EXPECT_EQ(rc != 0, c.ok) << c.text;
        EXPECT_DOUBLE_EQ(dest, c.ok ? c.value : -999.0) << c.text;
    }
}

TEST(DigtalStringToValue, LengthAndNullArguments)
{
    int32_t v = kSentinel;
    // Only the first three characters count, so "123456" gives 123.
    EXPECT_NE(DigtalStringToValueA("123456", 3, &v, DIGITAL_TYPE_INT32), 0);
    EXPECT_EQ(v, 123);
    // Length 0 means an empty text; only -1 asks for reading up to the NUL.
    EXPECT_EQ(DigtalStringToValueA("123", 0, &v, DIGITAL_TYPE_INT32), 0);
    EXPECT_EQ(DigtalStringToValueA(nullptr, -1, &v, DIGITAL_TYPE_INT32), 0);
    EXPECT_EQ(DigtalStringToValueA("1", -1, nullptr, DIGITAL_TYPE_INT32), 0);
    // Still the result of the first call, so none of the failed calls wrote to v.
    EXPECT_EQ(v, 123);
}

TEST(DigtalStringToValue, ReadsBackWhatTheWritersProduce)
{
    char buf[64];
    for (long long n : {0LL, 20LL, -1LL, 86400LL, 2147483647LL}) {
        std::snprintf(buf, sizeof buf, "%lld", n);
        int32_t v = 0;
        ASSERT_NE(DigtalStringToValueA(buf, -1, &v, DIGITAL_TYPE_INT32), 0) << buf;
        EXPECT_EQ(v, n);
    }
    // Eight hex digits with leading zeros; the values above 0x7fffffff need the unsigned type to
    // come back as the same number.
    for (uint32_t u : {0u, 0xff000000u, 0xffffffffu, 0x00c0c0c0u}) {
        std::snprintf(buf, sizeof buf, "0x%08x", u);
        uint32_t v = 0;
        ASSERT_NE(DigtalStringToValueA(buf, -1, &v, DIGITAL_TYPE_UINT32), 0) << buf;
        EXPECT_EQ(v, u);
    }
    for (const char* fmt : {"%f", "%.1f", "%.2f"}) {
        for (double d : {7.0, 0.7, 55.25, -3.5, 123456.78}) {
            std::snprintf(buf, sizeof buf, fmt, d);
            double v = 0;
            ASSERT_NE(DigtalStringToValueA(buf, -1, &v, DIGITAL_TYPE_DOUBLE), 0) << buf;
            // Compared with the printed text, not with d, because printing may round: 123456.78
            // under "%.1f" becomes "123456.8". The match is exact, so the parser must round just
            // as strtod does.
            EXPECT_EQ(v, std::strtod(buf, nullptr)) << buf;
        }
    }
}

TEST(DisplayFormat, FewestDecimalsThatShowTheValue)
{
    struct Case {
        double value;
        // Negative limits count as 0. The upper clamp matters for 0.1: beyond 15 decimals its
        // binary error would appear, from the 18th place on, and the zeros before it could no
        // longer be dropped.
        int maxDecimals;
        const wchar_t* expected;
    } cases[] = {
        {2.5, 2, L"%.1f"},
        {3.0, 2, L"%.0f"},
        {1.234, 2, L"%.2f"},
        {1.999, 2, L"%.0f"},  // shows as 2.00
        {-0.25, 2, L"%.2f"},
        {0.125, 5, L"%.3f"},
        {12.75, 0, L"%.0f"},
        {1.5, -3, L"%.0f"},
        {0.1, 40, L"%.1f"},  // clamped to 15 decimals
        {1e300, 2, L"%.0f"},
        {std::numeric_limits<double>::quiet_NaN(), 2, L"%.0f"},
        {-std::numeric_limits<double>::infinity(), 2, L"%.0f"},
    };
    // The expected format is what remains after rounding to the limit and dropping trailing zeros:
    // 2.5 at two decimals is 2.50, so one decimal is enough. 1e300 has 301 digits before the
    // point, and NaN and infinity must still yield a usable format.
    for (const Case& c : cases) {
        CBaseStringW out;
        GetDoubleSuitableDisplayFormatW(c.value, c.maxDecimals, out);
        EXPECT_EQ(out.str(), c.expected) << c.value << " max " << c.maxDecimals;
    }
}

TEST(DisplayFormat, IndependentOfTheNumericLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the string belongs to the C library and a later setlocale call may overwrite
    // it.
    std::string saved = old ? old : "C";
    // setlocale returns null and changes nothing if a locale is not installed, so the second name
    // is tried only then, and a skip leaves the old locale in force.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    CBaseStringW out;
    GetDoubleSuitableDisplayFormatW(2.5, 2, out);
    double d = 0;
    // In a locale with a decimal comma, plain strtod would stop at the point and read 2.
    int rc = DigtalStringToValueA("2.75", -1, &d, DIGITAL_TYPE_DOUBLE);
    // The locale applies to the whole process, so it is restored before the checks and before any
    // later test.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(out.str(), L"%.1f");
    EXPECT_NE(rc, 0);
    EXPECT_EQ(d, 2.75);
}

TEST(FormatFileSize, ByteCountWithGroupedDigits)
{
    struct Case {
        uint64_t bytes;
        const wchar_t* expected;
    } cases[] = {
        {0, L"0"},
        {512, L"512"},
        {999, L"999"},
        {1000, L"1,000"},
        {1024, L"1,024"},
        {3553200, L"3,553,200"},  // the storage estimate at the default 7 records a second
        {100000, L"100,000"},
        {1000000, L"1,000,000"},
        {std::numeric_limits<uint64_t>::max(), L"18,446,744,073,709,551,615"},
    };
    // Groups of three are counted from the right, so the first comma appears at 1000. The count
    // stays in bytes: 1024 gives "1,024", not a larger unit.
    for (const Case& c : cases) {
        // Starts with some text to show that the result replaces it and is not appended.
        CBaseStringW out(L"old");
        FormatFileSizeW(c.bytes, out);
        EXPECT_EQ(out.str(), c.expected) << c.bytes;
    }
}

}  // namespace
