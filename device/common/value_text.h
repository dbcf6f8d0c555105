// Text <-> number conversions used for settings and user text, and display formats.
#pragma once

#include "base_string.h"

#include <cstdint>

enum eDigitalValueType {
    DIGITAL_TYPE_FLAG = 2,    // int32 0/1 (any nonzero number gives 1)
    DIGITAL_TYPE_INT32 = 5,
    DIGITAL_TYPE_UINT32 = 6,
    DIGITAL_TYPE_DOUBLE = 10,
};

// Parses text (len < 0: up to the terminating zero) into *dest of the given type. Returns
// nonzero on success; on failure *dest is left unchanged.
int DigtalStringToValueA(const char* text, int len, void* dest, int type);

// printf format ("%.Nf") for value with at most maxDecimals decimals and no trailing zeros.
void GetDoubleSuitableDisplayFormatW(double value, int maxDecimals, CBaseStringW& out);

// "512 B", "1.50 KB", "3.25 MB", "1.00 GB".
void FormatFileSizeW(uint64_t bytes, CBaseStringW& out);
