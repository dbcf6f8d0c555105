#include "report_stream_reader.h"

#include "device/radar_device.h"

void StartReportStream(IRadarDevice* device)
{
    QMX_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150);
    QMX_Interface_RadarDevice_Protocol_SetABDMode(device);
    QMX_Interface_RadarDevice_Start(device);
    QMX_Interface_RadarDevice_StopCmdMode(device, 500);
}

bool StopReportStream(IRadarDevice* device)
{
    QMX_Interface_RadarDevice_Stop(device);
    // The mode change is sent only over a live link; after a lost one the caller gets false.
    if (!QMX_Interface_RadarDevice_IsConnected(device)) return false;
    EnterDataTransferMode(device);
    return true;
}

void EnterDataTransferMode(IRadarDevice* device)
{
    QMX_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150);
    QMX_Interface_RadarDevice_Protocol_SetDataTransferMode(device);
    QMX_Interface_RadarDevice_StopCmdMode(device, 500);
}

ReportStreamEnd RunReportStream(IRadarDevice* device, const std::atomic<int>& stop, ReportFrameScanner& scanner,
                                RawCaptureFile* file, const ReportStreamHooks& hooks)
{
    StartReportStream(device);
    ReportStreamEnd end = ReportStreamEnd::Stopped;
    std::vector<uint8_t> block;
    block.reserve(RADAR_DATA_BLOCK_MAX);
    while (!stop.load()) {
        RadarDataBlock data;
        if (!QMX_Interface_RadarDevice_FetchDataBuffer(device, &data, hooks.fetchTimeoutMs)) {
            // A failed fetch alone does not end the loop: with the link up it is a quiet interval,
            // used to flush bytes that have waited long enough.
            if (!QMX_Interface_RadarDevice_IsConnected(device)) {
                end = ReportStreamEnd::LinkLost;
                break;
            }
            if (file && file->IsOpen()) file->FlushIfDue();
            continue;
        }
        // A negative length becomes 0 here; cast directly to size_t it would turn into a huge
        // size.
        const size_t len = data.length > 0 ? static_cast<size_t>(data.length) : 0;
        if (file && file->IsOpen()) file->Write(data.data, len);
        // Copied before the commit, so the hook and the scanner's sinks work on local bytes and
        // the device's block is not held while they run.
        block.assign(data.data, data.data + len);
        QMX_Interface_RadarDevice_CommitDataBuffer(device, &data);
        if (hooks.onBlock) hooks.onBlock(hooks.context, block.data(), block.size());
        scanner.Feed(block.data(), block.size());
    }
    // Closed before the stop commands, so buffered bytes do not wait for the device.
    if (file) file->Close();
    StopReportStream(device);
    return end;
}
