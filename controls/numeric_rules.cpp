/*
 * Holds the rules for numeric input, free of any widget. Typed characters go through
 * CheckNumericChar and whole texts through IsNumericTextInProgress; neither looks at the value's
 * size. A finished text is read by ReadEditNumber and compared in CheckEditLimits, whose failing
 * verdict carries the message and the limit as replacement text. Limits travel as 64-bit patterns
 * that EditLimitBits writes and EditLimitValue reads, so both must be given the same type.
 */
#include "numeric_rules.h"

#include "device/common/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

bool EditTypeIsSigned(EditValueType type) { return type != EDIT_VALUE_UINT32 && type != EDIT_VALUE_UINT64; }
bool EditTypeHasPoint(EditValueType type) { return type == EDIT_VALUE_FLOAT || type == EDIT_VALUE_DOUBLE; }

CharVerdict CheckNumericChar(EditValueType type, char32_t ch, const QString& text, int selectionStart)
{
    if (ch == 0x3002) return {false, QString()};  // ideographic full stop: a '.' follows separately
    if (ch == U'.') {
        if (EditTypeHasPoint(type) && !text.contains(QLatin1Char('.'))) return {true, QString()};
        return {false, QStringLiteral("Invalid character '.'")};
    }
    if (ch == U'-') {
        if (!EditTypeIsSigned(type) || text.contains(QLatin1Char('-'))) return {false, QStringLiteral("Invalid character '-'")};
        if (selectionStart != 0) return {false, QStringLiteral("'-' can only the first character")};
        return {true, QString()};
    }
    // The period and minus were settled above, so this leaves 48 to 57, the digits, and codes
    // below 32, which let editing keys through.
    if ((ch >= 32 && ch <= 47) || ch >= 58) {
        const QString shown = QString::fromUcs4(&ch, 1);
        return {false, QStringLiteral("Invalid character '%1'").arg(shown)};
    }
    return {true, QString()};  // digits and control characters
}

// Accepts unfinished texts such as "", "-" and "-." because the user may still be typing. "1-2"
// fails for every type, "1.5" for the integer ones.
bool IsNumericTextInProgress(EditValueType type, const QString& text)
{
    bool point = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) continue;
        if (c == QLatin1Char('-') && i == 0 && EditTypeIsSigned(type)) continue;
        if (c == QLatin1Char('.') && !point && EditTypeHasPoint(type)) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

namespace {
// Out-of-range conversions saturate instead of being undefined.
template <class T>
T Saturate(double v)
{
    // NaN fails both comparisons below and would reach the cast, so it is handled first.
    if (std::isnan(v)) return 0;
    const double lo = static_cast<double>(std::numeric_limits<T>::min());
    const double hi = static_cast<double>(std::numeric_limits<T>::max());
    if (v <= lo) return std::numeric_limits<T>::min();
    // For 64-bit types hi rounds up to a power of two that T cannot hold; >= catches that value
    // before the cast. In range the cast drops the fraction: 2.9 gives 2.
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}
}  // namespace

uint64_t EditLimitBits(EditValueType type, double value)
{
    switch (type) {
    // Going through uint32_t leaves the upper half zero: -1 is stored as 0xFFFFFFFF, not as 64 set
    // bits.
    case EDIT_VALUE_INT32: return static_cast<uint32_t>(Saturate<int32_t>(value));
    case EDIT_VALUE_UINT32: return Saturate<uint32_t>(value);
    case EDIT_VALUE_INT64: return static_cast<uint64_t>(Saturate<int64_t>(value));
    case EDIT_VALUE_UINT64: return Saturate<uint64_t>(value);
    case EDIT_VALUE_FLOAT: {
        const double fmax = std::numeric_limits<float>::max();
        // Clamping comes before the narrowing, so infinities become the largest finite float of
        // their sign.
        const float f = std::isnan(value) ? 0.0f : static_cast<float>(std::clamp(value, -fmax, fmax));
        uint32_t b = 0;
        std::memcpy(&b, &f, sizeof b);
        return b;
    }
    case EDIT_VALUE_DOUBLE:
    default: {
        uint64_t b = 0;
        std::memcpy(&b, &value, sizeof b);
        return b;
    }
    }
}

double EditLimitValue(EditValueType type, uint64_t bits)
{
    switch (type) {
    case EDIT_VALUE_INT32: return static_cast<int32_t>(static_cast<uint32_t>(bits));
    case EDIT_VALUE_UINT32: return static_cast<uint32_t>(bits);
    // Beyond 2^53 a double cannot hold every integer, so large 64-bit limits are rounded when
    // compared, while FormatEditLimit prints them exactly from the bits.
    case EDIT_VALUE_INT64: return static_cast<double>(static_cast<int64_t>(bits));
    case EDIT_VALUE_UINT64: return static_cast<double>(bits);
    case EDIT_VALUE_FLOAT: {
        const uint32_t b = static_cast<uint32_t>(bits);
        float f = 0;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }
    case EDIT_VALUE_DOUBLE:
    default: {
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    }
}

QString FormatEditLimit(EditValueType type, uint64_t bits, const QString& format)
{
    // QString::asprintf formats with the C locale whatever the process locale is.
    const QByteArray own = format.toUtf8();
    // A caller's format must contain one conversion matching the argument of its branch, such as a
    // long long for INT64; asprintf cannot check this at run time.
    switch (type) {
    case EDIT_VALUE_INT32:
        return QString::asprintf(own.isEmpty() ? "%d" : own.constData(), static_cast<int32_t>(static_cast<uint32_t>(bits)));
    case EDIT_VALUE_UINT32:
        return QString::asprintf(own.isEmpty() ? "%u" : own.constData(), static_cast<uint32_t>(bits));
    case EDIT_VALUE_INT64:
        return QString::asprintf(own.isEmpty() ? "%lld" : own.constData(), static_cast<long long>(bits));
    case EDIT_VALUE_UINT64:
        return QString::asprintf(own.isEmpty() ? "%llu" : own.constData(), static_cast<unsigned long long>(bits));
    case EDIT_VALUE_FLOAT:
    case EDIT_VALUE_DOUBLE:
    default: {
        const double v = EditLimitValue(type, bits);
        if (!own.isEmpty()) return QString::asprintf(own.constData(), v);
        CBaseStringW suitable;
        GetDoubleSuitableDisplayFormatW(v, 10, suitable);
        return QString::asprintf(QString::fromStdWString(suitable.str()).toUtf8().constData(), v);
    }
    }
}

double ReadEditNumber(const QString& text)
{
    const std::string s = text.trimmed().toStdString();
    double v = 0.0;
    // Parses the longest numeric prefix with '.' as the point in any locale. Exponents are not
    // read, so "1e5" gives 1; "", "-" and overflowing texts give 0.
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0.0;
    return v;
}

LimitVerdict CheckEditLimits(EditValueType type, double x, const std::vector<EditLimit>& mins,
                             const std::vector<EditLimit>& maxs)
{
    // Integer types ignore the entry's tolerance and use half a unit: with a minimum of 10 the
    // threshold is 9.5, so 9 fails and 10 passes. A real type with tolerance 0.01 has the
    // threshold 9.99. A value exactly on the threshold passes.
    const bool exact = EditTypeHasPoint(type);
    // Minimums are checked first and the first limit broken decides the verdict, so a value that
    // breaks several is reported once.
    for (const EditLimit& m : mins) {
        const double limit = EditLimitValue(type, m.bits);
        const double threshold = limit - (exact ? m.tolerance : 0.5);
        if (x < threshold) {
            const QString shown = FormatEditLimit(type, m.bits, m.format);
            return {false, EDIT_BALLOON_MIN, QStringLiteral("%1 %2 %3").arg(m.label, QStringLiteral("Must >="), shown), shown};
        }
    }
    for (const EditLimit& m : maxs) {
        const double limit = EditLimitValue(type, m.bits);
        const double threshold = limit + (exact ? m.tolerance : 0.5);
        if (x > threshold) {
            const QString shown = FormatEditLimit(type, m.bits, m.format);
            return {false, EDIT_BALLOON_MAX, QStringLiteral("%1 %2 %3").arg(m.label, QStringLiteral("Must <="), shown), shown};
        }
    }
    return {};
}
