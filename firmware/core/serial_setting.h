// The serial line settings that the main window owns and copies into the firmware page.
#pragma once

#include <cstdint>

struct SerialSetting {
    int32_t PortNum = -1;  // port number (7 for COM7); -1: no port selected
    uint32_t BaudRate = 115200;
    uint8_t ByteSize = 8;
    uint8_t ParityMode = 0;  // passed through to the device library
    uint8_t StopBits = 0;  // passed through to the device library
};

inline bool operator==(const SerialSetting& a, const SerialSetting& b)
{
    return a.PortNum == b.PortNum && a.BaudRate == b.BaudRate && a.ByteSize == b.ByteSize &&
           a.ParityMode == b.ParityMode && a.StopBits == b.StopBits;
}
