// The realtime page (template 3000): the status picture and range text, Start/Pause, the
// threshold generation button, and three charts (moving and motionless energy per gate
// against their thresholds, range over the last minute with the presence shading).
//
// The page owns the realtime stream: StartRealtime switches the module into its report
// stream and starts the reader thread "ReadData" (fetch, raw copy under SaveData, frame scan,
// decode into the charts' wave buffers, message 1280 per record); StopRealtime ends it and
// returns the module to data transfer mode. Showing the page starts the stream when the
// device is connected; hiding it stops it.
//
// The reader only stores what it decodes (latest record, history, ranges not yet drawn) and
// posts one update message while none is pending; the interface thread draws at most once per
// display frame, so a fast module costs a repaint per frame, not per record. Freeze holds the
// charts and texts while the stream, the history and the capture file go on.
#pragma once

#include "device/common/base_thread.h"
#include "controls/color_static_listener.h"
#include "object_info_settings.h"
#include "realtime/core/presence_history.h"
#include "params/core/radar_operator_config.h"
#include "realtime/core/realtime_record.h"
#include "realtime/core/report_frame_scanner.h"
#include "charts/wave_wnd_listeners.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CASkinButton;
class CBalloonWnd;
class CColorStatic;
class CSaturateCalibrationDlg;
class CSensingGeneratorDlg;
class CWaveWnd;
class IRadarDevice;
class QPushButton;
class QTimer;
namespace Gdiplus {
class Bitmap;
}

class CObjectInfoDlg : public QWidget,
                       public IThreadFuncInterface,
                       public IColorStaticDrawListener,
                       public IWaveWndDrawListener,
                       public IWaveWndTooltipListener {
    Q_OBJECT
public:
    enum : int {
        kStatusPicture = 3001,
        kRangeText = 3002,
        kWarningButton = 3003,
        kStartButton = 3004,
        kGenerateButton = 3005,
        kMovingChart = 3010,
        kMotionlessChart = 3011,
        kRangeChart = 3012,
        kFreezeButton = 3006,  // not in the template: placed over the range chart's corner
    };

    CObjectInfoDlg();
    ~CObjectInfoDlg() override;

    void SetDevice(IRadarDevice* device, RadarOperatorConfig* config);
    // Builds the page from template 3000 as a hidden child of parent and reads ObjectInfo.
    bool Create(QWidget* parent);
    // Window destruction: stops the stream and writes ObjectInfo back. Runs once.
    void DestroyPage();

    // After every connect and after a threshold generation: hint text, target display,
    // threshold copies, threshold waves.
    void ApplyRecord();
    // Public so that the threshold generation and saturation dialogs can stop the stream
    // before they talk to the module and start it again afterwards.
    void StartRealtime();
    void StopRealtime();
    bool IsRunning() const { return m_running.load() != 0; }

    void SetScaleFactor(double scale) { m_scale = scale; }
    double ScaleFactor() const { return m_scale; }
    // The overlay font (the main window rebuilds it when the scale changes).
    void ReplaceTextFont(const QFont& font) { m_textFont = font; }
    const QFont& TextFont() const { return m_textFont; }
    // Status picture and range text from the latest record (the frozen one while frozen).
    void RefreshTargetDisplay();
    void SetupCharts();
    void RestoreThresholds();
    void CopyThresholds();

    // "Gen. Thres." (3005): without a connection the "Device Not Connected" box. The threshold
    // generation dialog goes here: stop the stream, run the dialog, start the stream again.
    void OnGenerateThresholds();
    // The third Ctrl+click on the status picture while stopped and connected. The saturation
    // detection dialog is shown from here.
    void OnSaturationGesture();
    int SaturationGestureCount() const { return m_saturationGestures; }
    // The saturation detection dialog, created hidden with the page.
    CSaturateCalibrationDlg* SaturationDialog() const { return m_saturationDlg; }
    // Tests: runs the threshold generation dialog instead of its modal loop.
    void SetGenerationDialogRunner(std::function<int(CSensingGeneratorDlg&)> runner) { m_generationRunner = std::move(runner); }

    // Chart listeners (context 0 moving, 1 motionless, 2 range).
    void OnDrawBackground(QPainter* dc, QImage* plotBitmap, uint32_t* plotPixels, int32_t plotWidth, int32_t plotHeight,
                          int32_t stride, const ChartRect& rect, uint64_t context) override;
    int32_t OnDrawWave(QPainter* dc, QImage* windowBitmap, uint32_t* windowPixels, int32_t clientWidth, int32_t clientHeight,
                       int32_t stride, const ChartRect& plotRect, int32_t waveIndex, CPtrArrayCtrl* points, int32_t lineWidth,
                       uint32_t colorRef, int32_t smooth, uint64_t context) override;
    void OnDrawOverlay(QPainter* dc, QImage* windowBitmap, uint32_t* windowPixels, int32_t clientWidth, int32_t clientHeight,
                       int32_t stride, const ChartRect& plotRect, uint64_t context) override;
    QString GetTooltipText(int32_t waveIndex, int32_t sampleNumber, int32_t shift, int32_t samplesPerScreen, double value,
                           double xMin, double xMax, QPoint cursor, const ChartRect& plotRect, uint64_t context) override;
    // At a gate: the nearest curve's line, then the energy, the threshold and the margin
    // between them; nothing where the chart holds no data yet.
    QString GetTooltipTextAt(const CWaveTooltipQuery& q, uint64_t context) override;
    // Range text static (context 0): repaints the "!" button when it shows and the supply is abnormal.
    void OnPostDraw(QPainter* dc, const QRect& rect, uint64_t context) override;

    // The reader thread's body.
    unsigned int ThreadRun(CBaseThread* thread, intptr_t value) override;
    // One decoded record into the latest fields, the history and the charts, then message
    // 1280 (reader thread; tests call it directly).
    void DecodeRecord(const RealtimeRecord& r);

    // Freeze (true) holds the charts and texts as they are; false shows the present again.
    // Only while running; Stop ends a freeze.
    void SetFrozen(bool frozen);
    bool IsFrozen() const { return m_frozen; }
    // True after the link was lost until the next start or connect: the page says "No data",
    // keeps the range chart's last minute, greys the charts and says when the link went.
    bool ShowsLinkLost() const { return m_linkLost.load() != 0; }
    // When the link was lost (milliseconds since the epoch; 0 while it holds).
    int64_t LinkLostAtMs() const { return m_linkLost.load() ? m_linkLostAtMs.load() : 0; }

    // ---- for the main window's tests, the page's tests and screenshots ----
    const RadarOperatorConfig& AppliedRecord() const { return m_applied; }
    const ObjectInfoSettings& Settings() const { return m_settings; }
    CWaveWnd* Chart(int id) const;
    CColorStatic* StatusPicture() const { return m_status; }
    CColorStatic* RangeText() const { return m_rangeText; }
    CBalloonWnd* Balloon() const { return m_balloon.get(); }
    const QString& InterferenceHint() const { return m_hintText; }
    // The picture id (191 ... 194) last chosen by RefreshTargetDisplay; 0 before.
    int StatusPictureId() const { return m_statusPictureId; }
    size_t HistoryCapacity() const;
    size_t HistoryCount() const;
    std::vector<double> HistoryRanges() const;
    ReportScanCounters StreamCounters() const;
    // The capture file of the current or last Running period ("" when none).
    std::string CaptureFilePath() const;
    // Records decoded since the last start.
    uint64_t RecordsDecoded() const { return m_recordsDecoded.load(); }
    // Millisecond clock of the Ctrl+click gesture and the frame pacing (tests replace it).
    void SetClock(std::function<uint64_t()> clock) { m_clock = std::move(clock); }
    // "Share...": every decoded record is handed to tap too (on the reader thread); once a call
    // returns, the tap it replaced is never called again.
    void SetRecordTap(std::function<void(const RealtimeRecord&)> tap);
    IRadarDevice* Device() const { return m_device; }
    // Least time between two display updates (default: one frame of the screen's refresh);
    // 0 draws on every update message.
    void SetFrameInterval(int ms) { m_frameIntervalMs = ms; }
    // Display updates drawn since the page was created.
    uint64_t FrameUpdates() const { return m_frameUpdates; }
    QPushButton* FreezeButton() const { return m_freezeButton; }
    QPushButton* StartButton() const { return m_startButton; }

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ConfigureGateChart(CWaveWnd* w, int context);
    void ConfigureRangeChart(CWaveWnd* w);
    void ShowStorageBalloon();
    void FormatHintText();
    void DrawInactiveOverlay(QPainter* dc, CWaveWnd* chart, const ChartRect& plot, uint32_t argb);
    // The charts greyed after a lost link; the range chart says when it went.
    void DrawLinkLostOverlay(QPainter* dc, const ChartRect& plot, uint64_t context);
    // Notes the loss and its time once.
    void MarkLinkLost();
    QRect StatusPictureRect() const;
    void OnStartPause();
    // The display update: what the reader stored since the last one into the charts and texts.
    void ScheduleFrame();
    void DrawFrame();
    void ShowTargetDisplay();
    // The range curve again from the shown history; the gate charts' last energies again.
    void RefillCharts();
    void PlaceFreezeButton();
    void FollowFreeze();
    uint64_t Now() const;
    // The history the charts show: the frozen copy while frozen, else the live one.
    std::vector<uint8_t> ShownHistory(size_t* count, size_t* capacity) const;
    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig* m_config = nullptr;
    bool m_created = false;
    bool m_destroyed = false;
    double m_scale = 1.0;
    QFont m_textFont;
    RadarOperatorConfig m_applied;
    ObjectInfoSettings m_settings;

    CColorStatic* m_status = nullptr;
    CColorStatic* m_rangeText = nullptr;
    CASkinButton* m_warningButton = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_generateButton = nullptr;
    QPushButton* m_freezeButton = nullptr;
    CWaveWnd* m_charts[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<CBalloonWnd> m_balloon;
    std::array<std::unique_ptr<Gdiplus::Bitmap>, 4> m_pictures;  // 191 ... 194
    int m_statusPictureId = 0;
    QString m_hintText;

    double m_trigger[RADAR_GATE_COUNT] = {};
    double m_hold[RADAR_GATE_COUNT] = {};
    double m_motionlessHold[RADAR_GATE_COUNT] = {};

    // Stream state. The reader thread writes the latest record, the history and the counters
    // under m_streamMutex; painting and the target display read them under it.
    std::atomic<int> m_running{0};
    std::atomic<int> m_stop{0};
    std::atomic<int> m_updatePosted{0};
    std::atomic<int> m_linkLost{0};
    std::atomic<int64_t> m_linkLostAtMs{0};
    std::atomic<uint64_t> m_recordsDecoded{0};
    CBaseThread m_thread;
    mutable std::mutex m_streamMutex;
    int32_t m_latestState = 0;
    int32_t m_latestRange = 0;
    PresenceHistory m_history;
    ReportScanCounters m_counters;
    std::string m_capturePath;
    std::vector<double> m_pendingRanges;  // decoded, not yet on the range chart
    bool m_rangeRefill = false;  // too many pending: draw the curve again from the history
    bool m_newEnergies = false;
    double m_latestMovingDb[RADAR_GATE_COUNT] = {};
    double m_latestMotionlessDb[RADAR_GATE_COUNT] = {};

    // Interface thread only: what the charts and texts show.
    QTimer* m_frameTimer = nullptr;
    int m_frameIntervalMs = 16;
    uint64_t m_lastFrameMs = 0;
    uint64_t m_frameUpdates = 0;
    bool m_frozen = false;
    std::vector<uint8_t> m_frozenHistory;
    std::vector<double> m_frozenRanges;
    size_t m_frozenCount = 0;
    int32_t m_shownState = 0;
    int32_t m_shownRange = 0;
    bool m_hasShownEnergies = false;
    double m_shownMovingDb[RADAR_GATE_COUNT] = {};
    double m_shownMotionlessDb[RADAR_GATE_COUNT] = {};
    uint32_t m_rangeTitleArgb = 0xFFFFFFFFu;
    // Interference hint hover and the Ctrl+click gesture.
    int m_hover = 0;
    QPoint m_lastHintPoint{-1, -1};
    uint64_t m_clickTime = 0;
    int m_clickCount = 0;
    int m_saturationGestures = 0;
    CSaturateCalibrationDlg* m_saturationDlg = nullptr;  // child window of the page
    std::function<int(CSensingGeneratorDlg&)> m_generationRunner;
    std::function<uint64_t()> m_clock;
    std::mutex m_tapMutex;
    std::function<void(const RealtimeRecord&)> m_tap;
};
