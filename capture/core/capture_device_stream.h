// The module's report stream as the recorder takes it from the radar device library: the
// mode sequence around a recording and the library's received blocks as a block source.
#pragma once

#include "capture_recorder.h"
#include "device/radar_device.h"

// The realtime stream's start: collection on, ABD report mode, command mode left.
void EnterCaptureStream(IRadarDevice* device);
// Collection off, then data transfer mode; false (nothing sent) when the link is gone.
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
