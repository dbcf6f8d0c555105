// The chart's three colour forms and their conversions. They are never mixed:
//   colour reference  0xAABBGGRR  (wave colours, plot background colour, axis text colour)
//   pixel             0xAARRGGBB  as stored in the 32-bit back buffers (window background,
//                                 grid, centre line, markers)
//   ARGB              0xAARRGGBB  as the text renderer takes it (text items)
// Converting a colour reference into either of the other two swaps its low and third byte.
#pragma once

#include <cstdint>

inline uint32_t ColorRefToPixel(uint32_t colorRef)
{
    return (colorRef & 0xFF00FF00u) | ((colorRef & 0xFFu) << 16) | ((colorRef >> 16) & 0xFFu);
}
inline uint32_t ColorRefToArgb(uint32_t colorRef) { return ColorRefToPixel(colorRef); }

// The back buffers are opaque: their alpha byte is forced on when a pixel colour is written.
inline uint32_t OpaquePixel(uint32_t pixel) { return pixel | 0xFF000000u; }

// Default wave colours, colour-reference form: rows of 10. Slot i takes
// gCommonColorTable[i % 5][(i / 5) % 10] | 0xFF000000.
extern const uint32_t gCommonColorTable[5][10];

inline uint32_t DefaultWaveColorRef(int slot)
{
    const int row = slot % 5;
    const int col = (slot / 5) % 10;
    return gCommonColorTable[row][col] | 0xFF000000u;
}
