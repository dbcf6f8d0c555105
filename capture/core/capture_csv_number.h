// Shortest round-trip text of a double, byte for byte what std::to_chars(first, last, v) gives,
// about four times faster for the values a capture CSV holds (dB, seconds, metres: positive,
// 1e-5 to 2^53): their exact rounding interval is computed in 128-bit integers and the
// shortest decimal in it taken (the closest to the value of equally short ones, ties to even,
// as to_chars does). Other values go to std::to_chars.
#pragma once

#include <cstddef>

// Writes the text at out (room for 24 characters) and returns its length.
size_t FormatShortestDouble(double v, char* out);
