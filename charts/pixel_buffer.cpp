/*
 * Writes 32-bit pixels into memory the caller owns, replacing what is there: nothing is blended,
 * and alpha bytes are stored as they come. The line and copy functions clip their span once and
 * then write whole rows through Row(), or single pixels for vertical lines, so no pixel needs its
 * own bounds test.
 */
#include "pixel_buffer.h"

#include <algorithm>
#include <cstring>

namespace {
// The stride counts bytes, so the step is taken on a byte pointer: row 2 at stride 1280 starts
// 2560 bytes in.
inline uint32_t* Row(uint32_t* pixels, int32_t stride, int32_t y)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + static_cast<intptr_t>(y) * stride);
}
inline const uint32_t* Row(const uint32_t* pixels, int32_t stride, int32_t y)
{
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(pixels) + static_cast<intptr_t>(y) * stride);
}
}  // namespace

void DrawColorOnBuffer(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, uint32_t color)
{
    if (!pixels || width <= 0 || height <= 0) return;
    for (int32_t y = 0; y < height; ++y) std::fill_n(Row(pixels, stride, y), width, color);
}

void DrawLineOnBuffer(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, int32_t thickness, const uint32_t* colors)
{
    if (!pixels || !colors || width <= 0 || height <= 0 || thickness <= 0) return;
    // Tested first, so a single point also counts as horizontal and its thickness grows downwards.
    if (y0 == y1) {
        const int32_t from = std::max(std::min(x0, x1), 0);
        const int32_t to = std::min(std::max(x0, x1), width - 1);
        for (int32_t t = 0; t < thickness; ++t) {
            // Widened before adding, since y0 near the 32-bit limit would overflow. Colours stay
            // tied to their row when some are cut off: y0 = -1 puts colors[1] on row 0.
            const int64_t y = static_cast<int64_t>(y0) + t;
            if (y < 0 || y >= height || from > to) continue;
            std::fill_n(Row(pixels, stride, static_cast<int32_t>(y)) + from, to - from + 1, colors[t]);
        }
    } else if (x0 == x1) {
        const int32_t from = std::max(std::min(y0, y1), 0);
        const int32_t to = std::min(std::max(y0, y1), height - 1);
        for (int32_t t = 0; t < thickness; ++t) {
            const int64_t x = static_cast<int64_t>(x0) + t;
            if (x < 0 || x >= width) continue;
            for (int32_t y = from; y <= to; ++y) Row(pixels, stride, y)[x] = colors[t];
        }
    }
}

void DrawBufferOnBuffer(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t dx, int32_t dy,
                        const uint32_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride)
{
    if (!dst || !src || srcWidth <= 0 || srcHeight <= 0) return;
    const int32_t x0 = std::max(dx, 0);
    const int32_t x1 = std::min<int64_t>(static_cast<int64_t>(dx) + srcWidth, dstWidth);
    if (x1 <= x0) return;
    for (int32_t sy = 0; sy < srcHeight; ++sy) {
        const int64_t y = static_cast<int64_t>(dy) + sy;
        if (y < 0) continue;
        if (y >= dstHeight) break;
        // x0 - dx columns fell off the left side: dx = -3 copies from source column 3. memcpy
        // requires that the two buffers do not overlap.
        std::memcpy(Row(dst, dstStride, static_cast<int32_t>(y)) + x0, Row(src, srcStride, sy) + (x0 - dx),
                    static_cast<size_t>(x1 - x0) * sizeof(uint32_t));
    }
}
