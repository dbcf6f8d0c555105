// The module's report stream as the recorder takes it from the radar device library: the
// mode sequence around a recording and the library's received blocks as a block source.
#pragma once

#include "capture_recorder.h"
#include "radar_device.h"

// Command mode (2, 500, 150), ABD report mode, command mode off, collection on. Results are
// not checked: a module that does not switch simply sends nothing.
void EnterCaptureStream(IRadarDevice* device);
// Collection off, command mode (2, 500, 150), data transfer mode, command mode off. Returns
// whether the module took the data transfer mode.
bool LeaveCaptureStream(IRadarDevice* device);

class CDeviceBlockSource : public ICaptureBlockSource {
public:
    explicit CDeviceBlockSource(IRadarDevice* device, int timeoutMs = 2000) : m_device(device), m_timeoutMs(timeoutMs) {}
    bool Fetch(const uint8_t** data, size_t* len) override;
    void Commit() override;

private:
    IRadarDevice* m_device;
    int m_timeoutMs;
    RadarDataBlock m_block;
    bool m_held = false;
};
