#include "capture_device_stream.h"

#include "realtime/core/report_stream_reader.h"

void EnterCaptureStream(IRadarDevice* device)
{
    // Collection on before command mode is left: a module that streams at once loses nothing.
    StartReportStream(device);
}

bool LeaveCaptureStream(IRadarDevice* device)
{
    // Collection off; a lost link has nothing to switch back.
    return StopReportStream(device);
}

bool CDeviceBlockSource::Fetch(const uint8_t** data, size_t* len)
{
    if (m_held) Commit();
    m_block = RadarDataBlock{};
    if (!QMX_Interface_RadarDevice_FetchDataBuffer(m_device, &m_block, m_timeoutMs)) return false;
    m_held = true;
    *data = m_block.data;
    *len = m_block.length > 0 ? static_cast<size_t>(m_block.length) : 0u;
    return true;
}

void CDeviceBlockSource::Commit()
{
    if (!m_held) return;
    m_held = false;
    QMX_Interface_RadarDevice_CommitDataBuffer(m_device, &m_block);
}
