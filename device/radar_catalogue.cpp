#include "radar_catalogue.h"

#include "radar_frame.h"

#include <cstring>

// Eight ids a row.
// clang-format off
const uint16_t kRadarReadParamIds[RADAR_READ_PARAM_COUNT] = {
    0x0001, 0x0004, 0x0005,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
};

const uint16_t kRadarWriteParamIds[RADAR_WRITE_PARAM_COUNT] = {
    0x0001, 0x0004,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017,
    0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
};
// clang-format on

uint16_t CheckCmdAckData_RetCode(eRADAR_PROTOCOL_VERSION, const uint8_t* data, int len, uint64_t)
{
    // Longer answers pass, and the bytes after the status are ignored.
    if (!data || len < 2) return RADAR_STATUS_BAD_LENGTH;
    return hxdev::ReadLe16(data);
}

namespace {
// Status and one little-endian value of exactly sizeof(T) bytes; the value goes to the
// caller's variable whose address is the context.
template <typename T>
uint16_t CheckStatusAndValue(const uint8_t* data, int len, uint64_t context)
{
    if (!data || len != static_cast<int>(2 + sizeof(T))) return RADAR_STATUS_BAD_LENGTH;
    if (context) {
        const T value = sizeof(T) == 2 ? static_cast<T>(hxdev::ReadLe16(data + 2)) : static_cast<T>(hxdev::ReadLe32(data + 2));
        // The checker's context is the caller's output address, passed as a number by the API.
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(context)), &value, sizeof value);  // NOLINT(performance-no-int-to-ptr)
    }
    return hxdev::ReadLe16(data);
}
}  // namespace

uint16_t CheckCmdAckData_Value16(eRADAR_PROTOCOL_VERSION, const uint8_t* data, int len, uint64_t context)
{
    return CheckStatusAndValue<uint16_t>(data, len, context);
}

uint16_t CheckCmdAckData_Value32(eRADAR_PROTOCOL_VERSION, const uint8_t* data, int len, uint64_t context)
{
    return CheckStatusAndValue<uint32_t>(data, len, context);
}
