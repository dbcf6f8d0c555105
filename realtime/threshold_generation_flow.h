// The realtime page's "Gen. Thres.": the stream stops, the generation dialog runs modally, a
// success brings the new thresholds back into the shared record and the charts, and the
// stream starts again whatever happened.
#pragma once

#include <functional>

class CSensingGeneratorDlg;
class IRadarDevice;
class QWidget;
struct RadarOperatorConfig;

struct ThresholdGenerationPageHooks {
    std::function<void()> stopRealtime;
    std::function<void()> startRealtime;
    std::function<void()> applyRecord;  // record -> charts
};

// Runs the dialog and returns what it ended with (HX_IDOK, HX_IDCANCEL); 0 when the device is
// not connected (message 10103 shown, nothing else done). runModal replaces DoModal (tests).
// When the page's window closes meanwhile (a termination signal), the dialog ends at once and
// neither the read-back nor the stream's restart follow.
int RunThresholdGeneration(QWidget* page, IRadarDevice* device, RadarOperatorConfig* config,
                           const ThresholdGenerationPageHooks& hooks,
                           const std::function<int(CSensingGeneratorDlg&)>& runModal = {});
