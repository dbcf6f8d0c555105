// Time-outs and sizes shared by the parts of the device implementation.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>

namespace hxdev {

constexpr int kIoWaitMs = 50;
constexpr int kWriteTimeoutMs = 3000;
constexpr int kModeTimeoutMs = 2000;
constexpr int kCancelledQuietMs = 2000;
constexpr int kMaxWriteBuffer = 256;
constexpr int kDefaultWriteBuffer = 64;
constexpr size_t kMaxPayload = 0xFFFF - 2;

inline std::chrono::milliseconds Ms(int ms) { return std::chrono::milliseconds(std::max(ms, 0)); }

}  // namespace hxdev
