// The capture and analysis page: records the module's report stream into sliced capture files
// while it shows the chosen gate live, replays a capture file into the same three charts
// (moving energy, motionless energy, derived range against time), lets the user move and
// stretch the time window with the mouse, and exports a loaded file as CSV.
#pragma once

#include "device/common/base_thread.h"
#include "capture/core/capture_recorder.h"
#include "capture/core/capture_series.h"
#include "capture/core/capture_settings.h"
#include "capture/core/capture_view.h"
#include "params/core/radar_operator_config.h"
#include "charts/wave_wnd_listeners.h"

#include <QPoint>
#include <QWidget>

#include <atomic>
#include <string>
#include <vector>

class CDigitalEdit;
class CWaveWnd;
class IRadarDevice;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class CDataProcessDlg : public QWidget,
                        public IThreadFuncInterface,
                        public IWaveWndDrawListener,
                        public IWaveWndTooltipListener {
    Q_OBJECT
public:
    enum : int {
        kSliceEdit = 4003,
        kSavePathEdit = 4004,
        kBrowseButton = 4005,
        kGateList = 4010,
        kCaptureButton = 4011,
        kLoadButton = 4012,
        kMotionChart = 4020,
        kMotionlessChart = 4021,
        kDistanceChart = 4022,
        kExportButton = 4100,
        kInfoLabel = 4101,  // one line above the charts: what is loaded or recorded, or why it stopped
    };

    CDataProcessDlg();
    ~CDataProcessDlg() override;

    void SetDevice(IRadarDevice* device, RadarOperatorConfig* config);
    // Builds the page from template 4000 as a hidden child of parent, reads the DataProcess
    // settings and sets up the charts.
    bool Create(QWidget* parent);
    // Window destruction: stops the worker, writes the settings. Runs once.
    void DestroyPage();

    // Series sized to the slice duration x rate (reallocated only when that changes); the
    // window reset to the whole series.
    void ResizeSeries();
    bool StartNoiseScan();
    void StopNoiseScan();
    bool IsCapturing() const { return m_capturing.load() != 0; }
    bool IsLoading() const { return m_loading.load() != 0; }

    void SetScaleFactor(double scale) { m_scale = scale; }
    double ScaleFactor() const { return m_scale; }
    void SetupCharts();
    void RefreshCharts();

    // Button and list handlers.
    void OnCaptureButton();
    void OnLoadButton();
    void OnBrowseButton();
    void OnExportButton();
    void OnGateChanged(int index);
    void OnSliceEdited();

    // IWaveWndDrawListener / IWaveWndTooltipListener.
    int32_t OnDrawWave(QPainter* dc, QImage* windowBitmap, uint32_t* windowPixels, int32_t clientWidth, int32_t clientHeight,
                       int32_t stride, const ChartRect& plotRect, int32_t waveIndex, CPtrArrayCtrl* points, int32_t lineWidth,
                       uint32_t colorRef, int32_t smooth, uint64_t context) override;
    QString GetTooltipText(int32_t waveIndex, int32_t sampleNumber, int32_t shift, int32_t samplesPerScreen, double value,
                           double xMin, double xMax, QPoint cursor, const ChartRect& plotRect, uint64_t context) override;

    unsigned int ThreadRun(CBaseThread* thread, intptr_t value) override;

    // State the tests look at.
    CWaveWnd* Chart(int index) const { return m_charts[index]; }
    CaptureView View() const { return {m_viewStart.load(), m_viewEnd.load()}; }
    void SetView(CaptureView v);
    const CCaptureSeries& Series() const { return m_series; }
    int32_t Capacity() const { return m_series.Capacity(); }
    int32_t GateChoice() const { return m_gate.load(); }
    const RadarOperatorConfig* Config() const { return m_config; }
    double Fps() const { return m_settings.fps; }
    const std::string& LoadPath() const { return m_loadPath; }
    void SetLoadPath(const std::string& path) { m_loadPath = path; }
    // The text of the line above the charts.
    QString InfoText() const;
    // Whether the mouse help is still shown on the charts (until the user has used them).
    bool MouseHelpShown() const { return !m_helpDismissed; }
    // Files the last recording created.
    std::vector<std::string> RecordedFiles() const;
    // For tests and the benchmark: the file system recordings write to (null: the disk).
    void SetFileSystem(ICaptureFileSystem* fs) { m_fs = fs; }
    void WaitForWorker() { m_thread.StopThread(); }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void OnWorkerEnded();
    void SetupChart(int index);
    void FillGateList();
    void AppendViewToCharts();
    void ShowFailure();
    void ShowLoadSummary();
    void ShowRecordingStopped();
    // shrinkable: the part of text (a path, a name) that loses its middle when the line is too long.
    void SetInfo(const QString& text, const QString& shrinkable = QString());
    void CreateInfoLabel();
    void FitInfoText();
    // The user has moved, stretched or reset the time window: the mouse help steps aside.
    void DismissMouseHelp();
    int ChartIndexOf(QObject* o) const;
    unsigned RecordLoop();
    unsigned LoadLoop();

    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig* m_config = nullptr;
    ICaptureFileSystem* m_fs = nullptr;
    bool m_created = false;
    bool m_destroyed = false;
    double m_scale = 1.0;
    CaptureSettings m_settings;
    std::atomic<int32_t> m_gate{0};
    CCaptureSeries m_series;
    std::atomic<int32_t> m_viewStart{0};
    std::atomic<int32_t> m_viewEnd{0};
    std::string m_loadPath;
    std::atomic<int> m_stop{0};
    std::atomic<int> m_capturing{0};
    std::atomic<int> m_loading{0};
    // Workers started and end messages received: an end message of a worker that a newer one
    // replaced (load while loading) must not stop the newer one.
    int m_runsStarted = 0;
    int m_runsEnded = 0;
    CBaseThread m_thread;

    // Outcome of the worker's last run, read on the interface thread after it ended.
    CaptureFailure m_failure = CaptureFailure::None;
    std::string m_failurePath;
    int m_loadFailureText = 0;  // string id of the load's error message, 0 none
    bool m_loadedOk = false;
    int64_t m_loadRecords = 0;  // reports in the loaded file (beyond what the series hold too)
    std::vector<std::string> m_recordedFiles;

    CDigitalEdit* m_sliceEdit = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QComboBox* m_gateList = nullptr;
    QPushButton* m_captureButton = nullptr;
    QPushButton* m_loadButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_browseButton = nullptr;
    CWaveWnd* m_charts[3] = {};
    QLabel* m_infoLabel = nullptr;
    QString m_infoText;
    QString m_infoShrinkable;
    bool m_helpDismissed = false;
    void* m_waitingDlg = nullptr;
    void* m_messageBox = nullptr;

    int m_dragChart = -1;
    QPoint m_dragPoint;
    int32_t m_dragStart = 0;
};
