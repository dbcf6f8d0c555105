// Drawing into 32-bit pixel buffers (pixel form 0xAARRGGBB), rows `stride` bytes apart.
// Everything is clipped to the buffer; nothing is drawn for null or empty buffers.
#pragma once

#include <cstdint>

// Fills the whole buffer with one colour.
void DrawColorOnBuffer(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, uint32_t color);

// Axis-parallel line from (x0, y0) to (x1, y1), thickness pixels thick: a horizontal line
// covers rows y0 ... y0 + thickness - 1, a vertical one columns x0 ... x0 + thickness - 1.
// colors holds one colour per pixel of thickness. Slanted lines are not supported and draw
// nothing.
void DrawLineOnBuffer(uint32_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, int32_t thickness, const uint32_t* colors);

// Copies a source buffer into the destination with its top-left corner at (dx, dy).
void DrawBufferOnBuffer(uint32_t* dst, int32_t dstWidth, int32_t dstHeight, int32_t dstStride, int32_t dx, int32_t dy,
                        const uint32_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStride);
