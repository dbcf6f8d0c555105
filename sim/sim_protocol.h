// Wire constants of the module's serial protocol as the simulated module speaks it.
// All integers on the wire are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hxsim {

// Command and acknowledgement framing: header, uint16 L, uint16 word, payload, tail.
inline constexpr uint8_t kCmdHeader[4] = {0xFD, 0xFC, 0xFB, 0xFA};
inline constexpr uint8_t kCmdTail[4] = {0x04, 0x03, 0x02, 0x01};
inline constexpr size_t kCmdOverhead = 12;  // header, length, word, tail
// Report framing: header, uint16 N, payload, tail.
inline constexpr uint8_t kReportHeader[4] = {0xF4, 0xF3, 0xF2, 0xF1};
inline constexpr uint8_t kReportTail[4] = {0xF8, 0xF7, 0xF6, 0xF5};
inline constexpr size_t kRealtimePayloadSize = 131;
inline constexpr size_t kTransferPayloadSize = 13;

inline constexpr uint16_t kAckFlag = 0x0100;
inline constexpr uint16_t kSaturationReportWord = 0x00F0;

namespace cmd {
inline constexpr uint16_t kReadVersion = 0x0000;
inline constexpr uint16_t kWriteParam = 0x0007;
inline constexpr uint16_t kReadParam = 0x0008;
inline constexpr uint16_t kSensingGenerate = 0x0009;
inline constexpr uint16_t kSensingProgress = 0x000A;
inline constexpr uint16_t kReadSerialNumber = 0x0011;
inline constexpr uint16_t kSetFunctionMode = 0x0012;
inline constexpr uint16_t kSensingResult = 0x0014;
inline constexpr uint16_t kFwGetRunningMode = 0x0070;
inline constexpr uint16_t kFwGetPartitions = 0x0071;
inline constexpr uint16_t kFwFileInfo = 0x0072;
inline constexpr uint16_t kFwDataPacket = 0x0073;
inline constexpr uint16_t kFwSoftReset = 0x0074;
inline constexpr uint16_t kFwGetDeviceId = 0x0075;
inline constexpr uint16_t kSaturationStart = 0x00EE;
inline constexpr uint16_t kSaturationPrepare = 0x00EF;
inline constexpr uint16_t kLeaveCommandMode = 0x00FE;
inline constexpr uint16_t kEnterCommandMode = 0x00FF;
}  // namespace cmd

namespace param {
inline constexpr uint16_t kFunctionMode = 0x0000;
inline constexpr uint16_t kDetectRangeMax = 0x0001;
inline constexpr uint16_t kDisappearDelay = 0x0004;
inline constexpr uint16_t kPowerInterference = 0x0005;
inline constexpr uint16_t kTriggerGate0 = 0x0010;
inline constexpr uint16_t kHoldGate0 = 0x0020;
inline constexpr uint16_t kMotionlessGate0 = 0x0030;
inline constexpr int kGates = 16;
}  // namespace param

// Function mode values (parameter 0x0000, written with 0x0012).
inline constexpr uint32_t kModeFunction = 100;
inline constexpr uint32_t kModeReport = 4;
inline constexpr uint32_t kModeTransfer = 0;

// Acknowledgement status words. 0 is success; the others are this module's own.
namespace status {
inline constexpr uint16_t kOk = 0x0000;
inline constexpr uint16_t kRefused = 0x0001;  // unknown command, bad payload, wrong state
inline constexpr uint16_t kFrameTooLarge = 0x0002;  // the frame exceeds the largest frame
inline constexpr uint16_t kBadParameter = 0x0003;  // an id that may not be read or written
inline constexpr uint16_t kInterference = 0x0004;  // generation disturbed by supply noise
}  // namespace status

// Error codes in the value field of a failed firmware acknowledgement.
namespace fwerr {
inline constexpr uint32_t kNotInBootLoader = 0x01;
inline constexpr uint32_t kBadFileInfo = 0x02;
inline constexpr uint32_t kNoFileInfo = 0x03;
inline constexpr uint32_t kWrongSequence = 0x04;
inline constexpr uint32_t kPacketChecksum = 0x05;
inline constexpr uint32_t kPacketTooLarge = 0x06;
inline constexpr uint32_t kImageChecksum = 0x07;
inline constexpr uint32_t kWriteFailed = 0x08;  // refused on purpose (fault knob)
}  // namespace fwerr

// Running-mode codes of the firmware queries.
inline constexpr uint32_t kRunBootLoader = 1;
inline constexpr uint32_t kRunApp0 = 2;
inline constexpr uint32_t kRunApp1 = 4;

// Little-endian helpers.
inline void PutU16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(static_cast<uint8_t>(x & 0xFF));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void PutU32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>((x >> (8 * i)) & 0xFF));
}
inline uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace hxsim
