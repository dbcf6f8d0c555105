#include "capture_device_stream.h"

void EnterCaptureStream(IRadarDevice* device)
{
    QMX_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150);
    QMX_Interface_RadarDevice_Protocol_SetABDMode(device);
    QMX_Interface_RadarDevice_StopCmdMode(device, 500);
    QMX_Interface_RadarDevice_Start(device);
}

bool LeaveCaptureStream(IRadarDevice* device)
{
    QMX_Interface_RadarDevice_Stop(device);
    QMX_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150);
    const int ok = QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(device);
    QMX_Interface_RadarDevice_StopCmdMode(device, 500);
    return ok != 0;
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
