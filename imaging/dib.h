// Device-independent bitmap: pixel rows in the classic DIB layout (rows padded to 32 bits,
// 32-bit pixels as B, G, R, A bytes, 24-bit as B, G, R), bottom-up unless the height is negative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct HxDib {
    int width = 0;
    int height = 0;  // < 0: the first row in bits is the picture's top row
    int bitsPerPixel = 0;
    int stride = 0;  // bytes per row
    std::vector<uint32_t> palette;  // 0x00RRGGBB entries for palette pictures
    std::vector<uint8_t> bits;

    bool IsTopDown() const { return height < 0; }
    int Rows() const { return height < 0 ? -height : height; }
    // The row of the picture's row y (0 = top), whatever the orientation.
    uint8_t* Row(int y) { return bits.data() + static_cast<size_t>(IsTopDown() ? y : Rows() - 1 - y) * static_cast<size_t>(stride); }
    const uint8_t* Row(int y) const
    {
        return bits.data() + static_cast<size_t>(IsTopDown() ? y : Rows() - 1 - y) * static_cast<size_t>(stride);
    }
};
