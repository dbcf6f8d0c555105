// Text conversions and display formats on arbitrary input: no crash, no UB, and every
// accepted number survives being printed and parsed again.
#include "device/common/value_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Builds inputs in the layout the fuzz target reads: one byte that selects the type, then the
// number as text without a closing NUL.
extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    for (const char* s : {"123", " -45 ", "0xff000000", "7.000000", "0.70", "1e-3", "4294967295", "-2147483648",
                          "7,000000", "0x", "+.5", "99999999999999999999"}) {
        for (uint8_t type : {2, 5, 6, 10}) {
            std::vector<uint8_t> in{type};
            in.insert(in.end(), s, s + std::strlen(s));
            seeds->push_back(in);
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte is read as the type selector, so there must be one.
    if (size == 0) return 0;
    static const int kTypes[] = {DIGITAL_TYPE_FLAG, DIGITAL_TYPE_INT32, DIGITAL_TYPE_UINT32, DIGITAL_TYPE_DOUBLE, 0, 7};
    // The remainder keeps any byte inside the table: 8 gives index 2, DIGITAL_TYPE_UINT32.
    int type = kTypes[data[0] % 6];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    unsigned char dest[8];
    std::memset(dest, 0xa5, sizeof dest);
    int rc = DigtalStringToValueA(text.data(), static_cast<int>(text.size()), dest, type);
    if (!rc) {
        for (unsigned char b : dest) {
            if (b != 0xa5) std::abort();  // a failure must leave the destination alone
        }
        return 0;
    }
    char buf[512];
    if (type == DIGITAL_TYPE_DOUBLE) {
        double v;
        std::memcpy(&v, dest, sizeof v);
        // Besides being unwanted, a NaN would fail the round trip below, as it compares unequal to
        // itself.
        if (!std::isfinite(v)) std::abort();
        CBaseStringW fmt;
        // The decimal limit runs from -2 to 17, so it passes both ends of the range 0 to 15.
        GetDoubleSuitableDisplayFormatW(v, static_cast<int>(size % 20) - 2, fmt);
        // 17 significant digits are enough to restore a double exactly.
        std::snprintf(buf, sizeof buf, "%.17g", v);
        double back = 0;
        if (!DigtalStringToValueA(buf, -1, &back, DIGITAL_TYPE_DOUBLE) || back != v) std::abort();
    } else {
        int32_t v;
        std::memcpy(&v, dest, sizeof v);
        if (type == DIGITAL_TYPE_FLAG && v != 0 && v != 1) std::abort();
        // Printing the bits in hex works for unsigned values too: 4294967295 becomes "0xffffffff",
        // which INT32 reads as -1, the same four bytes.
        std::snprintf(buf, sizeof buf, "0x%08x", static_cast<uint32_t>(v));
        int32_t back = 0;
        if (!DigtalStringToValueA(buf, -1, &back, DIGITAL_TYPE_INT32) || back != v) std::abort();
    }
    uint64_t bytes = 0;
    // Inputs shorter than eight bytes leave the remaining bytes zero.
    std::memcpy(&bytes, data, size < sizeof bytes ? size : sizeof bytes);
    CBaseStringW sizeText;
    FormatFileSizeW(bytes, sizeText);
    if (sizeText.IsEmpty()) std::abort();
    return 0;
}
