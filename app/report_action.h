// "Report..." of the main window: the commissioning report of the connected module, as
// `halvex8k report --port` makes it: its parameters (read from it), firmware version and serial,
// a recorded stretch of its reports (kept in the run's record folder beside the report), their
// statistics and the margins per gate, written as a PDF with its JSON beside it.
//
// The recording runs on a worker thread while a progress window (modal to the main window, so
// no page starts talking to the module meanwhile) counts the seconds and offers Cancel. The
// realtime stream is stopped for it and started again afterwards; a recording on the capture
// page is not interrupted: the report is refused until it ends.
#pragma once

#include "params/core/radar_operator_config.h"
#include "realtime/core/raw_capture_file.h"
#include "report/report_record.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class CQMX_Halvex8K_ToolDlg;
class CReportSetupDialog;
class QProgressDialog;
class QTimer;

class CReportAction : public QObject {
    Q_OBJECT
public:
    explicit CReportAction(CQMX_Halvex8K_ToolDlg& window);
    ~CReportAction() override;

    // The button: checks, then asks what to record (the setup dialog, window-modal).
    void Start();
    // The setup accepted: asks for the PDF's path, reads the module and starts the recording.
    void Begin();
    // Cancel of the progress window: the recording stops, no report is written.
    void Cancel();
    // Stops a running recording and waits for the worker (the window's destruction).
    void Abort();
    bool IsBusy() const { return m_worker.joinable(); }
    // Length of the empty room's recording (default 60 s) and of the walk-through's (default 0:
    // none), as the setup dialog offers them.
    void SetSeconds(double seconds) { m_seconds = seconds; }
    double Seconds() const { return m_seconds; }
    QProgressDialog* Progress() const { return m_progress; }
    CReportSetupDialog* Setup() const { return m_setup; }
    // Reports the recording has decoded so far.
    uint64_t RecordsSoFar() const { return m_records.load(); }

signals:
    // The run ended: ok when the PDF (and JSON) were written.
    void Finished(bool ok);

private:
    void OnTick();
    void OnStreamEnded();
    void StartWorker(RawCaptureFile* file);
    double PhaseSeconds() const { return m_walking ? m_walkSeconds : m_seconds; }
    void End(bool ok);
    bool WriteReport(QString* message);
    void ResumeRealtime();

    CQMX_Halvex8K_ToolDlg& m_window;
    double m_seconds = 60.0, m_walkSeconds = 0.0;
    CReportSetupDialog* m_setup = nullptr;
    ReportCustomer m_customer;
    bool m_walking = false;  // the second recording runs
    qint64 m_emptyMs = 0;  // the empty room's length
    RawCaptureFile m_walkFile;
    QProgressDialog* m_progress = nullptr;
    QTimer* m_timer = nullptr;
    std::thread m_worker;
    std::atomic<int> m_stop{0};
    std::atomic<int> m_linkLost{0};
    std::atomic<uint64_t> m_records{0};
    QElapsedTimer m_clock;
    qint64 m_recordMs = 0;  // the recording's length, from its start to the stop
    bool m_cancelled = false;
    bool m_resumeRealtime = false;
    RawCaptureFile m_file;
    std::string m_pdfPath, m_jsonPath;
    CReportRecord m_record;
    std::string m_started, m_ended;  // the recording's, as the report writes them
    RadarOperatorConfig m_params;
    ReportIdentityValue m_version, m_serial;
};

// The button under Refresh and Connect, and the action behind it.
CReportAction* AttachReportAction(CQMX_Halvex8K_ToolDlg& window);
CReportAction* ReportActionOf(const CQMX_Halvex8K_ToolDlg& window);
// The window's destruction: no recording may outlive the device handle.
void AbortReportAction(const CQMX_Halvex8K_ToolDlg& window);
