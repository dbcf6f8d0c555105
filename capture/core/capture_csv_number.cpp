#include "capture_csv_number.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 u128;

constexpr uint64_t kPow10[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

u128 Pow10(int p) { return p < 20 ? u128(kPow10[p]) : u128(kPow10[19]) * kPow10[p - 19]; }

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";


void WritePair(uint32_t v, char* out) { std::memcpy(out, kDigitPairs + static_cast<size_t>(v) * 2, 2); }

// Eight digits of g (< 10^8) at out: four pairs computed side by side, not one after another.
void WriteEight(uint32_t g, char* out)
{
    WritePair(g / 1000000, out);
    WritePair(g / 10000 % 100, out + 2);
    WritePair(g / 100 % 100, out + 4);
    WritePair(g % 100, out + 6);
}

// The last n (< 9) digits of g at out.
void WriteFew(uint32_t g, int n, char* out)
{
    char* p = out + n;
    for (; n >= 2; n -= 2) {
        WritePair(g % 100, p -= 2);
        g /= 100;
    }
    if (n == 1) *--p = static_cast<char>('0' + g % 10);
}

// The last n (<= 19) decimal digits of c at out (leading zeros written): eight-digit groups
// from the right.
inline void WriteDigits(uint64_t c, int n, char* out)
{
    while (n > 8) {
        n -= 8;
        WriteEight(static_cast<uint32_t>(c % 100000000), out + n);
        c /= 100000000;
    }
    WriteFew(static_cast<uint32_t>(c), n, out);
}

// The n digits of c at out with a point after the first `whole` of them (1 <= whole < n):
// written one place to the right, then the whole digits moved back over the point's place.
void WriteDigitsWithPoint(uint64_t c, int n, int whole, char* out)
{
    WriteDigits(c, n, out + 1);
    for (int k = 0; k < whole; ++k) out[k] = out[k + 1];
    out[whole] = '.';
}

// digits c (n of them, no trailing zero) times 10^exp10, the shortest text of v, as to_chars
// writes it: fixed notation unless the scientific one is shorter.
size_t Layout(uint64_t c, int n, int exp10, double v, char* out)
{
    const int e = n - 1 + exp10;  // exponent of the first digit
    const int absE = e < 0 ? -e : e;
    const int sciLength = n + (n > 1 ? 1 : 0) + 2 + (absE >= 100 ? 3 : 2);
    int fixedLength;
    if (e >= n - 1) fixedLength = e + 1;
    else if (e >= 0) fixedLength = n + 1;
    else fixedLength = n + 1 - e;  // "0." then -e - 1 zeros
    if (fixedLength <= sciLength) {
        if (e >= n - 1) {
            WriteDigits(c, n, out);
            std::memset(out + n, '0', static_cast<size_t>(e - n + 1));
        } else if (e >= 0) {
            // The whole part is v's own: an integer between v and its shortest text would be
            // a shorter text of v. So no division splits the digits.
            const int decimals = n - e - 1;
            const auto whole = static_cast<uint64_t>(v);
            const uint64_t fraction = c - whole * kPow10[decimals];
            if (whole < kPow10[e + 1] && fraction < kPow10[decimals]) {
                WriteDigits(whole, e + 1, out);
                out[e + 1] = '.';
                WriteDigits(fraction, decimals, out + e + 2);
            } else {
                WriteDigitsWithPoint(c, n, e + 1, out);
            }
        } else {
            out[0] = '0';
            out[1] = '.';
            std::memset(out + 2, '0', static_cast<size_t>(-e - 1));
            WriteDigits(c, n, out + 1 - e);
        }
        return static_cast<size_t>(fixedLength);
    }
    if (n > 1) WriteDigitsWithPoint(c, n, 1, out);
    else out[0] = static_cast<char>('0' + c);
    char* p = out + n + (n > 1 ? 1 : 0);
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    if (absE >= 100) *p++ = static_cast<char>('0' + absE / 100);
    *p++ = static_cast<char>('0' + absE / 10 % 10);
    *p++ = static_cast<char>('0' + absE % 10);
    return static_cast<size_t>(p - out);
}

size_t Fallback(double v, char* out) { return static_cast<size_t>(std::to_chars(out, out + 24, v).ptr - out); }

}  // namespace

size_t FormatShortestDouble(double v, char* out)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>(bits >> 52);  // the sign bit makes negatives > 2047
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    // Positive normal values from 2^-17 to below 2^53; a power of two has an
    // uneven rounding interval and takes the general path too.
    if (biased < 1023 - 17 || biased > 1023 + 52 || fraction == 0) return Fallback(v, out);
    const uint64_t m = fraction | (uint64_t{1} << 52);
    const int shift = 1023 + 52 - biased + 1;  // v = 2m / 2^shift

    // p: v x 10^p lies in [1e16, 1e18) (from the binary exponent: floor(e2 log10 2) is the
    // decimal exponent or one below it), so 17 digits of it are whole units.
    const int e2 = biased - 1023;
    const int p = 16 - ((e2 * 78913) >> 18);
    const u128 scale = Pow10(p);
    const u128 exact = u128(2 * m) * scale;  // v x 10^p x 2^shift
    const u128 lower = exact - scale;         // (v - ulp/2) x 10^p x 2^shift
    const u128 upper = exact + scale;
    // A value that reads back must lie inside; the ends count when m is even (ties to even).
    // Selected without branches: m's parity is as good as random.
    const unsigned exclusive = static_cast<unsigned>(m & 1);
    const u128 one = u128(1) << shift;
    uint64_t lo = static_cast<uint64_t>((lower + (exclusive ? 0 : one - 1)) >> shift) + exclusive;
    uint64_t hi = static_cast<uint64_t>((upper - exclusive) >> shift);
    if (lo > hi || hi < kPow10[16] || hi >= kPow10[18]) return Fallback(v, out);  // p misjudged
    // Digits of the candidates at the finest step; every coarser step takes one off (lo and hi
    // never straddle a power of ten: that power would be the shortest text).
    const int digits = hi >= kPow10[17] ? 18 : 17;

    // The coarsest power of ten with a multiple in [lo, hi]; [lo, hi] become those multiples.
    // The interval is at most 222 units wide, so the first two steps decide most values.
    int j = 0;
    {
        const uint64_t h1 = hi / 10, l1 = (lo + 9) / 10;
        const uint64_t h2 = hi / 100, l2 = (lo + 99) / 100;
        const bool one1 = h1 >= l1, two = h2 >= l2;
        j = two ? 2 : one1 ? 1 : 0;
        hi = two ? h2 : one1 ? h1 : hi;
        lo = two ? l2 : one1 ? l1 : lo;
        if (two) {
            for (;;) {
                const uint64_t h = hi / 10;
                const uint64_t l = (lo + 9) / 10;
                if (h < l) break;
                hi = h;
                lo = l;
                ++j;
            }
        }
    }
    // Of several candidates (only at the finest steps, j <= 2) the one nearest the value, ties
    // to even; computed always and held to [lo, hi], which leaves a single candidate alone.
    const uint64_t whole = static_cast<uint64_t>(exact >> shift);
    const u128 fractionPart = exact & (one - 1);
    const uint64_t unit = kPow10[j < 3 ? j : 0];
    const uint64_t below = j == 0 ? whole : j == 1 ? whole / 10 : whole / 100;
    // Twice what lies beyond below x 10^j, against one step of 10^j, both times 2^shift.
    const u128 twiceRest = (u128(2 * (whole - below * unit)) << shift) + 2 * fractionPart;
    const u128 step = u128(unit) << shift;
    uint64_t c = below + ((twiceRest > step) | ((twiceRest == step) & (below & 1)));
    c = c < lo ? lo : c > hi ? hi : c;
    return Layout(c, digits - j, j - p, v, out);
}
