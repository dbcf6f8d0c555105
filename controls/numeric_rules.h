// What a numeric edit lets through and how it corrects a finished value: the character rules
// per value type, the hard limits and their balloon texts. No widgets, so each rule can be
// checked by itself.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

enum EditValueType : int {
    EDIT_VALUE_INT32 = 0,
    EDIT_VALUE_UINT32 = 1,
    EDIT_VALUE_INT64 = 2,
    EDIT_VALUE_UINT64 = 3,
    EDIT_VALUE_FLOAT = 4,
    EDIT_VALUE_DOUBLE = 5,
};

bool EditTypeIsSigned(EditValueType type);
bool EditTypeHasPoint(EditValueType type);

// Balloon ids and titles of the numeric edit.
enum : int { EDIT_BALLOON_INPUT = 1,
             EDIT_BALLOON_MIN = 13,
             EDIT_BALLOON_MAX = 14 };
inline constexpr const char* kInputErrorTitle = "Input Error";
inline constexpr const char* kDataInvalidTitle = "Data Invalid";

struct CharVerdict {
    bool accept = true;
    QString message;  // why a character was refused; empty for a silent refusal
};

// The rules for one typed character, given the edit's current text and where its selection starts.
CharVerdict CheckNumericChar(EditValueType type, char32_t ch, const QString& text, int selectionStart);

// True when text could be the edit's content while it is typed (what pasted text must meet).
bool IsNumericTextInProgress(EditValueType type, const QString& text);

// A limit as the edit holds it: a 64-bit pattern read as the edit's value type (the double's
// bits for DOUBLE, the float's in the low 32 bits for FLOAT).
struct EditLimit {
    EditValueType typeAtSet = EDIT_VALUE_INT32;
    uint64_t bits = 0;
    double tolerance = 0.0;
    QString label;  // "MinValue" or "MaxValue"
    QString format;  // printf format of the limit; empty: the type's default
};

uint64_t EditLimitBits(EditValueType type, double value);
double EditLimitValue(EditValueType type, uint64_t bits);
// The limit as text: its own format, else "%d", "%u", "%lld", "%llu", or the suitable
// format with at most 10 decimals for FLOAT and DOUBLE. Independent of the process locale.
QString FormatEditLimit(EditValueType type, uint64_t bits, const QString& format);

// The text read as a decimal number; text that is not a number reads as 0.
double ReadEditNumber(const QString& text);

struct LimitVerdict {
    bool valid = true;
    int balloonId = 0;  // EDIT_BALLOON_MIN or EDIT_BALLOON_MAX on failure
    QString message;  // "MinValue Must >= 0"
    QString correctedText;  // the limit's text that replaces the edit's text
};

// Minimum first; the maximum is checked only when every minimum passed. Integer types allow
// half a unit of slack, FLOAT and DOUBLE the limit's tolerance.
LimitVerdict CheckEditLimits(EditValueType type, double x, const std::vector<EditLimit>& mins,
                             const std::vector<EditLimit>& maxs);
