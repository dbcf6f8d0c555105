// Command codes, parameter identifiers and acknowledgement checkers of the module's protocol.
// Everything the tool asks of the module is one of these 16-bit codes; parameter commands carry
// (uint16 identifier, uint32 value) lists.
#pragma once

#include "radar_device.h"

#include <cstdint>

// Command codes.
constexpr uint16_t RADAR_CMD_READ_FW_VERSION = 0x0000;  // library-internal
constexpr uint16_t RADAR_CMD_WRITE_PARAM = 0x0007;
constexpr uint16_t RADAR_CMD_READ_PARAM = 0x0008;
constexpr uint16_t RADAR_CMD_SENSING_GENERATE = 0x0009;
constexpr uint16_t RADAR_CMD_SENSING_PROGRESS = 0x000A;
constexpr uint16_t RADAR_CMD_READ_SERIAL_NUMBER = 0x0011;  // library-internal
constexpr uint16_t RADAR_CMD_SET_FUNCTION_MODE = 0x0012;
constexpr uint16_t RADAR_CMD_SENSING_RESULT = 0x0014;
constexpr uint16_t RADAR_CMD_FW_GET_RUNNING_MODE = 0x0070;
constexpr uint16_t RADAR_CMD_FW_GET_PARTITIONS = 0x0071;
constexpr uint16_t RADAR_CMD_FW_FILE_INFO = 0x0072;
constexpr uint16_t RADAR_CMD_FW_DATA_PACKET = 0x0073;
constexpr uint16_t RADAR_CMD_FW_SOFT_RESET = 0x0074;
constexpr uint16_t RADAR_CMD_FW_GET_DEVICE_ID = 0x0075;
constexpr uint16_t RADAR_CMD_SATURATION_START = 0x00EE;
constexpr uint16_t RADAR_CMD_SATURATION_PREPARE = 0x00EF;
constexpr uint16_t RADAR_CMD_LEAVE_CMD_MODE = 0x00FE;  // library-internal
constexpr uint16_t RADAR_CMD_ENTER_CMD_MODE = 0x00FF;  // library-internal

// An acknowledgement frame carries the command's code with this bit set.
constexpr uint16_t RADAR_ACK_FLAG = 0x0100;

// Parameter identifiers.
constexpr uint16_t PARAM_FUNCTION_MODE = 0x0000;
constexpr uint16_t PARAM_DETECT_RANGE_MAX = 0x0001;  // tenths of a metre
constexpr uint16_t PARAM_DISAPPEAR_DELAY = 0x0004;  // seconds
constexpr uint16_t PARAM_POWER_INTERFERENCE = 0x0005;  // low 16 state, high 16 kHz
constexpr uint16_t PARAM_TRIGGER_GATE_THRESHOLD = 0x0010;  // + gate
constexpr uint16_t PARAM_HOLD_GATE_THRESHOLD = 0x0020;  // + gate
constexpr uint16_t PARAM_MOTIONLESS_HOLD_GATE_THRESHOLD = 0x0030;  // + gate

// Values of PARAM_FUNCTION_MODE (written with RADAR_CMD_SET_FUNCTION_MODE).
constexpr uint32_t RADAR_FUNCTION_MODE_FUNCTION = 100;
constexpr uint32_t RADAR_FUNCTION_MODE_ABD_REPORT = 4;
constexpr uint32_t RADAR_FUNCTION_MODE_DATA_TRANSFER = 0;

constexpr int RADAR_READ_PARAM_COUNT = 51;
constexpr int RADAR_WRITE_PARAM_COUNT = 50;

// 0x0001, 0x0004, 0x0005, 0x0010..0x001F, 0x0020..0x002F, 0x0030..0x003F.
extern const uint16_t kRadarReadParamIds[RADAR_READ_PARAM_COUNT];
// The read list without 0x0005 (read only).
extern const uint16_t kRadarWriteParamIds[RADAR_WRITE_PARAM_COUNT];

// Framing overhead of one request and the bytes one id (read) or pair (write) adds.
constexpr int RADAR_FRAME_OVERHEAD = 12;
constexpr int RADAR_READ_ID_BYTES = 4;
constexpr int RADAR_WRITE_PAIR_BYTES = 6;

// Acknowledgement checkers (RadarAckChecker). Each returns the status word, 0 = success.
// Status only: at least the status word; shorter answers give RADAR_STATUS_BAD_LENGTH.
uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION protocol, const uint8_t* data, int len, uint64_t context);
// Exactly 4 bytes: status, uint16 value stored at (uint16_t*)context. Any other length gives
// RADAR_STATUS_BAD_LENGTH and leaves the value untouched.
uint16_t CheckCmdAckData_Value16(eRADAR_PROTOCOL_VERSION protocol, const uint8_t* data, int len, uint64_t context);
// Exactly 6 bytes: status, uint32 value stored at (uint32_t*)context; else as above.
uint16_t CheckCmdAckData_Value32(eRADAR_PROTOCOL_VERSION protocol, const uint8_t* data, int len, uint64_t context);
