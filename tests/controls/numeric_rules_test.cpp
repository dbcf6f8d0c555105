#include "controls/numeric_rules.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// selectionStart is where ch would go in, counted in characters from the start of text; a minus
// sign is acceptable only at 0.
struct CharCase {
    EditValueType type;
    const char* text;
    int selectionStart;
    char32_t ch;
    bool accept;
    const char* message;  // expected refusal text
};

TEST(NumericRules, CharacterRulesPerType)
{
    const CharCase cases[] = {
        {EDIT_VALUE_DOUBLE, "1", 1, U'.', true, ""},
        {EDIT_VALUE_DOUBLE, "1.5", 3, U'.', false, "Invalid character '.'"},
        {EDIT_VALUE_FLOAT, "", 0, U'.', true, ""},
        {EDIT_VALUE_INT32, "1", 1, U'.', false, "Invalid character '.'"},
        {EDIT_VALUE_UINT64, "1", 1, U'.', false, "Invalid character '.'"},
        {EDIT_VALUE_UINT32, "", 0, U'-', false, "Invalid character '-'"},
        {EDIT_VALUE_UINT64, "5", 0, U'-', false, "Invalid character '-'"},
        {EDIT_VALUE_INT32, "-5", 0, U'-', false, "Invalid character '-'"},
        {EDIT_VALUE_INT64, "12", 1, U'-', false, "'-' can only the first character"},
        {EDIT_VALUE_DOUBLE, "12", 0, U'-', true, ""},
        {EDIT_VALUE_INT32, "7", 1, U'a', false, "Invalid character 'a'"},
        {EDIT_VALUE_INT32, "7", 1, U' ', false, "Invalid character ' '"},
        {EDIT_VALUE_INT32, "7", 1, U'/', false, "Invalid character '/'"},
        {EDIT_VALUE_INT32, "7", 1, U':', false, "Invalid character ':'"},
        {EDIT_VALUE_DOUBLE, "7", 1, U'+', false, "Invalid character '+'"},
        {EDIT_VALUE_DOUBLE, "7", 1, U'e', false, "Invalid character 'e'"},
        {EDIT_VALUE_UINT32, "", 0, U'０', false, "Invalid character '０'"},  // full-width digit
        {EDIT_VALUE_DOUBLE, "1", 1, 0x3002, false, ""},  // silent
        {EDIT_VALUE_UINT32, "", 0, U'0', true, ""},
        {EDIT_VALUE_UINT32, "", 0, U'9', true, ""},
        {EDIT_VALUE_UINT32, "12", 1, 8, true, ""},  // backspace and other control characters
        {EDIT_VALUE_UINT32, "12", 1, 22, true, ""},
    };
    for (const CharCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " text '" << c.text << "' char " << uint32_t(c.ch));
        const CharVerdict v = CheckNumericChar(c.type, c.ch, QString::fromUtf8(c.text), c.selectionStart);
        EXPECT_EQ(v.accept, c.accept);
        EXPECT_EQ(v.message.toStdString(), c.message);
    }
}

TEST(NumericRules, PastedTextMustBeANumberInProgress)
{
    struct Case {
        EditValueType type;
        const char* text;
        bool ok;
    } const cases[] = {
        {EDIT_VALUE_DOUBLE, "", true},
        {EDIT_VALUE_DOUBLE, "-", true},
        {EDIT_VALUE_DOUBLE, "-1.25", true},
        {EDIT_VALUE_DOUBLE, ".5", true},
        {EDIT_VALUE_DOUBLE, "1.2.3", false},
        {EDIT_VALUE_DOUBLE, "1-2", false},
        {EDIT_VALUE_DOUBLE, "1e3", false},
        {EDIT_VALUE_UINT32, "-1", false},
        {EDIT_VALUE_UINT32, "1.0", false},
        {EDIT_VALUE_INT32, "--1", false},
        {EDIT_VALUE_INT64, "-900", true},
        {EDIT_VALUE_UINT64, " 1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNumericTextInProgress(c.type, QString::fromUtf8(c.text)), c.ok) << c.type << " '" << c.text << "'";
}

TEST(NumericRules, ReadsTextAsNumberAndNonNumbersAsZero)
{
    struct Case {
        const char* text;
        double value;
    } const cases[] = {{"13", 13.0}, {"-1", -1.0}, {"12.", 12.0}, {".5", 0.5}, {"", 0.0}, {"-", 0.0}, {".", 0.0}, {"abc", 0.0}, {"7x", 7.0}, {"96.32", 96.32}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadEditNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(NumericRules, LimitPatternsAndTheirTexts)
{
    // The large values test how the pattern is read back: 4000000000 does not fit a signed 32-bit
    // integer and 18000000000000000000 does not fit a signed 64-bit one, so both would print as
    // negative if taken as signed. With an empty format a double prints without trailing zeros, 12
    // and not 12.000.
    struct Case {
        EditValueType type;
        double value;
        const char* format;
        const char* text;
    } const cases[] = {
        {EDIT_VALUE_INT32, -5, "", "-5"},
        {EDIT_VALUE_UINT32, 4000000000.0, "", "4000000000"},
        {EDIT_VALUE_INT64, -9000000000.0, "", "-9000000000"},
        {EDIT_VALUE_UINT64, 18000000000000000000.0, "", "18000000000000000000"},
        {EDIT_VALUE_DOUBLE, 12.0, "", "12"},
        {EDIT_VALUE_DOUBLE, 96.32, "", "96.32"},
        {EDIT_VALUE_DOUBLE, 0.0, "", "0"},
        {EDIT_VALUE_FLOAT, 0.5, "", "0.5"},
        {EDIT_VALUE_DOUBLE, 1.5, "%.3f", "1.500"},
        {EDIT_VALUE_INT32, 7, "%03d", "007"},
    };
    for (const Case& c : cases) {
        // The pattern has a meaning only together with its type, so the same type goes into both
        // calls.
        const uint64_t bits = EditLimitBits(c.type, c.value);
        EXPECT_EQ(FormatEditLimit(c.type, bits, QString::fromUtf8(c.format)).toStdString(), c.text) << c.text;
    }
    // DOUBLE limits carry the double's own bits; FLOAT the float's in the low half.
    double d = 96.32;
    uint64_t dbits = 0;
    // memcpy reads the bits of the double without breaking the aliasing rules, as a pointer cast
    // would.
    std::memcpy(&dbits, &d, sizeof d);
    EXPECT_EQ(EditLimitBits(EDIT_VALUE_DOUBLE, 96.32), dbits);
    EXPECT_EQ(EditLimitBits(EDIT_VALUE_FLOAT, 1.0) >> 32, 0u);
    // 2.25 is exact in a float, so the way there and back loses nothing.
    EXPECT_FLOAT_EQ(static_cast<float>(EditLimitValue(EDIT_VALUE_FLOAT, EditLimitBits(EDIT_VALUE_FLOAT, 2.25))), 2.25f);
}

TEST(NumericRules, LimitCheckAndCorrection)
{
    // Builds a limit whose last member, the format, is empty, so its text takes the default form.
    // The label begins the message, as in "MaxValue Must <= 12".
    auto lim = [](EditValueType t, double v, double tol, const char* label) {
        return EditLimit{t, EditLimitBits(t, v), tol, QString::fromUtf8(label), QString()};
    };
    // Limits are inclusive and widened by the tolerance: 12.05 passes a maximum of 12 with
    // tolerance 0.1, since it is below 12.1. Integer types get 0.5 instead: with a minimum of 5,
    // 4.6 passes and 4.4 fails because the edge is 4.5; with a maximum of 100, exactly 100.5 still
    // passes and 101 does not.
    struct Case {
        EditValueType type;
        double min, max, tol;
        double x;
        bool valid;
        int balloon;
        const char* message;
        const char* corrected;
    } const cases[] = {
        {EDIT_VALUE_DOUBLE, 0, 12.0, 1e-16, 13, false, EDIT_BALLOON_MAX, "MaxValue Must <= 12", "12"},
        {EDIT_VALUE_DOUBLE, 0, 12.0, 1e-16, -1, false, EDIT_BALLOON_MIN, "MinValue Must >= 0", "0"},
        {EDIT_VALUE_DOUBLE, 0, 12.0, 1e-16, 12, true, 0, "", ""},
        {EDIT_VALUE_DOUBLE, 0, 12.0, 1e-16, 0, true, 0, "", ""},
        {EDIT_VALUE_DOUBLE, 0, 96.32, 1e-16, 96.33, false, EDIT_BALLOON_MAX, "MaxValue Must <= 96.32", "96.32"},
        {EDIT_VALUE_DOUBLE, 0, 12.0, 0.1, 12.05, true, 0, "", ""},  // within tolerance
        // Integers have half a unit of slack on either side.
        {EDIT_VALUE_INT32, 5, 100, 0, 4.6, true, 0, "", ""},
        {EDIT_VALUE_INT32, 5, 100, 0, 4.4, false, EDIT_BALLOON_MIN, "MinValue Must >= 5", "5"},
        {EDIT_VALUE_UINT32, 5, 100, 0, 100.5, true, 0, "", ""},
        {EDIT_VALUE_UINT32, 5, 100, 0, 101, false, EDIT_BALLOON_MAX, "MaxValue Must <= 100", "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " x " << c.x);
        const std::vector<EditLimit> mins{lim(c.type, c.min, c.tol, "MinValue")};
        const std::vector<EditLimit> maxs{lim(c.type, c.max, c.tol, "MaxValue")};
        const LimitVerdict v = CheckEditLimits(c.type, c.x, mins, maxs);
        EXPECT_EQ(v.valid, c.valid);
        EXPECT_EQ(v.balloonId, c.balloon);
        EXPECT_EQ(v.message.toStdString(), c.message);
        // The correction is the text of the limit that was broken, and it is empty when the value
        // is valid.
        EXPECT_EQ(v.correctedText.toStdString(), c.corrected);
    }
    // The maximum is looked at only when the minimum passed; no limits, always valid.
    const std::vector<EditLimit> badPair{lim(EDIT_VALUE_INT32, 10, 0, "MinValue")};
    const std::vector<EditLimit> lowMax{lim(EDIT_VALUE_INT32, 5, 0, "MaxValue")};
    // 7 breaks both limits, being below 10 and above 5, so the reported id shows which one was
    // tested first.
    EXPECT_EQ(CheckEditLimits(EDIT_VALUE_INT32, 7, badPair, lowMax).balloonId, EDIT_BALLOON_MIN);
    // 1e12 is beyond a 32-bit integer and still valid: the range of the type itself is not checked
    // here.
    EXPECT_TRUE(CheckEditLimits(EDIT_VALUE_UINT32, 1e12, {}, {}).valid);
}

}  // namespace
