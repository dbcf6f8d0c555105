// Command frame reader (host to module) and frame builders (module to host).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace hxsim {

// One parsed command frame, or a frame refused for its size before its body was read.
struct CommandFrame {
    uint16_t code = 0;
    std::vector<uint8_t> payload;
    bool oversize = false;  // announced frame exceeds the limit; payload is empty
};

// Scans the host's byte stream for command frames. Bytes before a header are skipped, a
// frame with a wrong tail is dropped and the search resumes right after its header, and a
// frame announced larger than the limit is reported as oversize as soon as its command word
// is in; its body is then scanned as noise (the module has no room to hold it).
class CommandFrameReader {
public:
    explicit CommandFrameReader(size_t maxFrame) : m_maxFrame(maxFrame) {}
    void SetMaxFrame(size_t maxFrame) { m_maxFrame = maxFrame; }
    void Feed(const uint8_t* data, size_t len, const std::function<void(const CommandFrame&)>& onFrame);
    void Reset() { m_buf.clear(); }

private:
    std::vector<uint8_t> m_buf;
    size_t m_maxFrame;
};

// FD FC FB FA, uint16 (2 + payload), uint16 word, payload, 04 03 02 01.
std::vector<uint8_t> BuildCommandFrame(uint16_t word, const std::vector<uint8_t>& payload);
// Acknowledgement of code: word code | 0x0100, then the acknowledgement bytes.
std::vector<uint8_t> BuildAckFrame(uint16_t code, const std::vector<uint8_t>& ackBytes);
// F4 F3 F2 F1, uint16 N, payload, F8 F7 F6 F5.
std::vector<uint8_t> BuildReportFrame(const std::vector<uint8_t>& payload);

}  // namespace hxsim
