#include "threshold_generation_flow.h"

#include "params/core/param_transfer.h"
#include "device/radar_device.h"
#include "sensing_generator_dlg.h"
#include "resources/string_table.h"
#include "controls/ui_seam.h"

int RunThresholdGeneration(QWidget* page, IRadarDevice* device, RadarOperatorConfig* config,
                           const ThresholdGenerationPageHooks& hooks,
                           const std::function<int(CSensingGeneratorDlg&)>& runModal)
{
    if (!device || !QMX_Interface_RadarDevice_IsConnected(device)) {
        UiServices().ShowMessage(page, QString::fromUtf8(LoadStringUtf8(10103)), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return 0;
    }
    if (hooks.stopRealtime) hooks.stopRealtime();
    int result = HX_IDCANCEL;
    {
        CSensingGeneratorDlg dlg(page);
        dlg.m_device = device;
        dlg.m_rangeResolution = config ? config->RangeResolution : 0.7;
        dlg.m_movingCoefficient = 2.0;
        dlg.m_motionlessCoefficient = 2.0;
        result = runModal ? runModal(dlg) : dlg.DoModal();
    }
    if (result == HX_IDOK && config) {
        // A failed read is logged by the read itself; the record keeps what it had.
        QMX_Interface_RadarDevice_StartCmdMode(device, RADAR_PROTOCOL_VERSION_2, 500, 150);
        ReadSetting_RadarOperatorConfig(device, config);
        QMX_Interface_RadarDevice_StopCmdMode(device, 500);
        if (hooks.applyRecord) hooks.applyRecord();
    }
    if (hooks.startRealtime) hooks.startRealtime();
    return result;
}
