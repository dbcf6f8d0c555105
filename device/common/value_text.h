// Text <-> number conversions used for settings and user text, and display formats.
#pragma once

#include "base_string.h"

#include <cstdint>

enum eDigitalValueType {
    DIGITAL_TYPE_FLAG = 2,  // int32 0/1 (any nonzero number gives 1)
    DIGITAL_TYPE_INT32 = 5,
    DIGITAL_TYPE_UINT32 = 6,
    DIGITAL_TYPE_DOUBLE = 10,
};

// Parses text (len < 0: up to the terminating zero; otherwise exactly len bytes) into *dest
// of the given type. Returns nonzero on success; on failure returns 0 and *dest is left
// unchanged. The rules:
// - Blanks (space, tab, CR, LF) before and after the number are ignored; nothing else may
//   follow it ("12abc", "1 2", an embedded zero byte: rejected). Empty or all-blank text fails.
// - Integer types (FLAG, INT32, UINT32) take a decimal integer with an optional sign
//   ("-12", "+7", as "%lld" writes), or hexadecimal "0x"/"0X" and 1 to 8 hex digits with no
//   sign (as "0x%08x" writes). Hex text is a 32-bit pattern: "0xffffffff" gives -1 in an
//   INT32. Reals ("5.0") are not integers and fail.
// - Decimal values outside the destination's range fail: "-1" or "4294967296" into a UINT32,
//   "2147483648" into an INT32. FLAG takes any decimal that fits in 64 bits (nonzero gives 1).
// - DOUBLE takes a decimal real with an optional sign and exponent ("%f", "%.1f", "%.2f",
//   "1e-3") or a decimal integer. The point is '.', whatever the locale; one ',' in text
//   without '.' is read as the point too ("7,000000", as "%f" prints under such a locale).
//   Hex, infinities, NaN and values beyond the double range fail.
int DigtalStringToValueA(const char* text, int len, void* dest, int type);

// printf format ("%.Nf") for value with at most maxDecimals decimals and no trailing zeros:
// 2.5 with 2 gives "%.1f", 3.0 gives "%.0f", 1.234 gives "%.2f". maxDecimals is clamped to
// 0..15; values that are not finite give "%.0f".
void GetDoubleSuitableDisplayFormatW(double value, int maxDecimals, CBaseStringW& out);

// The byte count in decimal with its digits grouped in threes by commas: 3553200 gives
// "3,553,200", 512 gives "512". The messages that show it say the unit themselves
// ("%s bytes per hour", "%s 字节 / 小时"), so no unit is added; the text does not depend on the
// process locale.
void FormatFileSizeW(uint64_t bytes, CBaseStringW& out);
