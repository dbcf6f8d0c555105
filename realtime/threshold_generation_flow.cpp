#include "threshold_generation_flow.h"

#include "device/radar_device.h"
#include "realtime/core/sensing_generation.h"
#include "sensing_generator_dlg.h"
#include "resources/string_table.h"
#include "controls/ui_seam.h"

int RunThresholdGeneration(QWidget* page, IRadarDevice* device, RadarOperatorConfig* config,
                           const ThresholdGenerationPageHooks& hooks,
                           const std::function<int(CSensingGeneratorDlg&)>& runModal)
{
    if (!device || !QMX_Interface_RadarDevice_IsConnected(device)) {
        UiServices().ShowMessage(page, QString::fromUtf8(LoadStringUtf8(strid::kDeviceNotConnected)), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return 0;
    }
    if (hooks.stopRealtime) hooks.stopRealtime();
    int result = HX_IDCANCEL;
    bool endedWithOwner = false;
    {
        CSensingGeneratorDlg dlg(page);
        dlg.m_device = device;
        dlg.m_rangeResolution = config ? config->RangeResolution : kNominalGateMetres;
        dlg.m_movingCoefficient = 2.0;
        dlg.m_motionlessCoefficient = 2.0;
        result = runModal ? runModal(dlg) : dlg.DoModal();
        endedWithOwner = dlg.EndedWithOwner();
    }
    // The window is closing: its own sequence returns the module; the stream stays stopped.
    if (endedWithOwner) return HX_IDCANCEL;
    if (result == HX_IDOK && config) {
        // The record keeps what it had unless the whole read succeeded; the user is told that
        // the charts still show the old thresholds.
        if (ReadBackGeneratedThresholds(device, config).result != PARAM_TRANSFER_OK)
            UiServices().ShowMessage(page, QString::fromUtf8(LoadStringUtf8(strid::kTheNewThresholdsCouldNot)), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        if (hooks.applyRecord) hooks.applyRecord();
    }
    if (hooks.startRealtime) hooks.startRealtime();
    return result;
}
