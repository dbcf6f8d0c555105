#include "report_action.h"

#include "qmx_halvex8k_tool_dlg.h"
#include "analysis/capture_stats_files.h"
#include "capture/data_process_texts.h"
#include "controls/ui_seam.h"
#include "device/common/safe_file_writer.h"
#include "params/core/param_transfer.h"
#include "realtime/core/report_stream_reader.h"
#include "report/commissioning_report.h"
#include "report/report_json.h"
#include "report/report_pdf.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

enum : int {
    kNotConnectedText = 10103,
    kButtonText = 10725,
    kProgressText = 10726,
    kCancelText = 10727,
    kReadFailedText = 10728,
    kLinkLostText = 10729,
    kNoReportsText = 10730,
    kFolderFailedText = 10731,
    kWriteFailedText = 10732,
    kDoneText = 10733,
    kCaptureBusyText = 10734,
};

constexpr int kButtonId = 1110;
const QRect kButtonRect(4, 418, 150, 20);  // under the version label (2 lines from 386)
constexpr const char* kPdfFilter = "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||";
constexpr int kTickMs = 200;
// As the command line reports: the quantiles of the report's statistics; the module's nominal
// reports a second.

// The capture page's text helpers: Text(id), FormatTexts(id, {args for "%s" in order}).
using capture_page::FormatTexts;
using capture_page::Text;

std::string PortName(const CQMX_Halvex8K_ToolDlg& window)
{
    auto* list = qobject_cast<QComboBox*>(window.Item(CQMX_Halvex8K_ToolDlg::kPortList));
    QString name = list ? list->currentText() : QString();
    // "ttyUSB0 - CP2102 USB to UART": the port's name without its description.
    const int cut = name.indexOf(QStringLiteral(" - "));
    if (cut > 0) name.truncate(cut);
    return name.toStdString();
}

std::string DeviceText(IRadarDevice* device, int (*get)(IRadarDevice*, CBaseStringA&))
{
    CBaseStringA text;
    get(device, text);
    return text.IsEmpty() ? std::string("Unknown") : std::string(text.str());
}

}  // namespace

CReportAction::CReportAction(CQMX_Halvex8K_ToolDlg& window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("ReportAction"));
}

CReportAction::~CReportAction() { Abort(); }

void CReportAction::Start()
{
    if (IsBusy()) return;
    IRadarDevice* device = m_window.Device();
    if (!device || !QMX_Interface_RadarDevice_IsConnected(device)) {
        UiServices().ShowMessage(&m_window, Text(kNotConnectedText), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    // A recording of the capture page holds the stream: it is the user's, not ours to end.
    if (m_window.CapturePage().IsCapturing()) {
        UiServices().ShowMessage(&m_window, Text(kCaptureBusyText), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = &m_window;
    request.filter = QString::fromLatin1(kPdfFilter);
    request.initialName = QStringLiteral("CommissioningReport.pdf");
    request.defaultExt = QStringLiteral("pdf");
    request.overwritePrompt = true;
    const std::optional<QString> chosen = UiServices().SaveFile(request);
    if (!chosen) return;
    const QFileInfo pdf(QDir::toNativeSeparators(*chosen));
    m_pdfPath = pdf.filePath().toStdString();
    m_jsonPath = (pdf.absolutePath() + QDir::separator() + pdf.completeBaseName() + QStringLiteral(".json")).toStdString();
    // The recording stays beside the report, so the data can be examined again.
    m_captureFolder = (pdf.absolutePath() + QDir::separator() + pdf.completeBaseName() + QStringLiteral("_capture")).toStdString();

    m_resumeRealtime = m_window.RealtimePage().IsRunning();
    if (m_resumeRealtime) m_window.RealtimePage().StopRealtime();

    // The parameters as the module holds them (the window's record may hold unwritten edits).
    ParamTransferOutcome read;
    m_params = m_window.Record();
    {
        CWaitCursorScope wait;
        QMX_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150);
        read = ReadParamsFromDevice(device, &m_params);
        QMX_Interface_RadarDevice_StopCmdMode(device, 500);
    }
    if (read.result != PARAM_TRANSFER_OK) {
        ResumeRealtime();
        UiServices().ShowMessage(&m_window, Text(kReadFailedText), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    m_version = DeviceText(device, QMX_Interface_RadarDevice_GetVersion);
    m_serial = DeviceText(device, QMX_Interface_RadarDevice_GetSerialNumber);
    if (!m_file.Create(m_captureFolder)) {
        ResumeRealtime();
        UiServices().ShowMessage(&m_window, FormatTexts(kFolderFailedText, {QString::fromStdString(m_captureFolder)}),
                                 HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }

    m_stop.store(0);
    m_linkLost.store(0);
    m_records.store(0);
    m_cancelled = false;
    if (!m_progress) {
        m_progress = new QProgressDialog(&m_window);
        m_progress->setObjectName(QStringLiteral("ReportProgress"));
        m_progress->setWindowTitle(Text(kButtonText));
        m_progress->setCancelButtonText(Text(kCancelText));
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        m_progress->setMinimumDuration(0);
        connect(m_progress, &QProgressDialog::canceled, this, &CReportAction::Cancel);
        m_timer = new QTimer(this);
        m_timer->setInterval(kTickMs);
        connect(m_timer, &QTimer::timeout, this, &CReportAction::OnTick);
    }
    const int total = static_cast<int>(std::ceil(m_seconds));
    m_progress->setRange(0, total);
    m_progress->setValue(0);
    m_progress->setLabelText(FormatTexts(kProgressText, {QStringLiteral("0"), QString::number(total), QStringLiteral("0")}));
    m_progress->show();
    m_clock.start();
    m_timer->start();

    m_worker = std::thread([this, device] {
        ReportFrameScanner scanner;
        scanner.SetRecordSink([this](const RealtimeRecord&) { m_records.fetch_add(1); });
        if (RunReportStream(device, m_stop, scanner, &m_file) == ReportStreamEnd::LinkLost) m_linkLost.store(1);
        QMetaObject::invokeMethod(this, &CReportAction::OnStreamEnded, Qt::QueuedConnection);
    });
}

void CReportAction::OnTick()
{
    if (!IsBusy() || m_stop.load()) return;
    const double elapsed = static_cast<double>(m_clock.elapsed()) / 1000.0;
    const int total = static_cast<int>(std::ceil(m_seconds));
    const int shown = std::min(total, static_cast<int>(elapsed));
    m_progress->setValue(shown);
    m_progress->setLabelText(FormatTexts(kProgressText, {QString::number(shown), QString::number(total),
                                                    QString::number(static_cast<qulonglong>(m_records.load()))}));
    if (elapsed >= m_seconds) {
        m_recordMs = m_clock.elapsed();
        m_stop.store(1);
    }
}

void CReportAction::Cancel()
{
    if (!IsBusy()) return;
    m_cancelled = true;
    m_stop.store(1);
}

void CReportAction::Abort()
{
    m_stop.store(1);
    if (m_worker.joinable()) m_worker.join();
    if (m_timer) m_timer->stop();
}

void CReportAction::OnStreamEnded()
{
    if (!m_worker.joinable()) return;  // aborted meanwhile
    m_worker.join();
    m_timer->stop();
    m_progress->hide();
    m_file.Close();
    if (m_cancelled) {
        // Nothing was asked for but the report: a cancelled one leaves no recording behind.
        std::error_code ec;
        std::filesystem::remove(std::filesystem::u8path(m_file.Path()), ec);
        std::filesystem::remove(std::filesystem::u8path(m_captureFolder), ec);  // only when empty
        End(false);
        return;
    }
    if (m_linkLost.load()) {
        UiServices().ShowMessage(&m_window, Text(kLinkLostText), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        End(false);
        return;
    }
    QString message;
    const bool ok = WriteReport(&message);
    UiServices().ShowMessage(&m_window, message, ok ? HX_CAPTION_SUCCESS : HX_CAPTION_ERROR,
                             ok ? HX_MB_ICONINFORMATION : HX_MB_ICONERROR);
    End(ok);
}

bool CReportAction::WriteReport(QString* message)
{
    // The rate the module sent at over the stretch, for the presence times (the nominal one when
    // nothing was counted).
    const double seconds = static_cast<double>(m_recordMs) / 1000.0;
    const uint64_t counted = m_records.load();
    const double fps = counted > 0 && seconds > 0 ? static_cast<double>(counted) / seconds : kNominalReportsPerSecond;
    const CaptureStatsRun run = StatsOfCaptureFiles({m_file.Path()}, m_params, kDefaultQuantileLevels, fps);
    if (!run.ok || run.stats.records == 0) {
        *message = Text(kNoReportsText);
        return false;
    }
    CommissioningReport r;
    r.chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    r.created = QDateTime::currentDateTime().toString(Qt::ISODate).replace('T', ' ').toStdString();
    r.toolVersion = HX_PROJECT_VERSION;
    r.live = true;
    r.port = PortName(m_window);
    r.firmwareVersion = m_version;
    r.serialNumber = m_serial;
    // Known to the firmware page only, over a port of its own while the window is disconnected.
    r.runningPartition = "Unknown";
    r.params = m_params;
    r.paramsSource = "module";
    r.stats = run.stats;
    r.recordedSeconds = static_cast<double>(run.stats.records) / run.stats.framesPerSecond;  // = seconds when all were counted
    ReportCaptureFile capture;
    if (!HashReportCapture(m_file.Path(), &capture)) {
        *message = Text(kNoReportsText);
        return false;
    }
    r.captures.push_back(capture);
    CompleteCommissioningReport(&r);

    std::string error;
    if (!WriteCommissioningReportPdf(r, m_pdfPath, &error)) {
        *message = FormatTexts(kWriteFailedText, {QString::fromStdString(m_pdfPath + ": " + error)});
        return false;
    }
    const std::string json = CommissioningReportJson(r) + "\n";
    if (!ReplaceFileContent(std::filesystem::u8path(m_jsonPath), json.data(), json.size(), &error)) {
        *message = FormatTexts(kWriteFailedText, {QString::fromStdString(m_jsonPath + ": " + error)});
        return false;
    }
    *message = FormatTexts(kDoneText, {QString::fromStdString(m_pdfPath), QString::fromStdString(m_jsonPath),
                                  QString::number(static_cast<qulonglong>(r.stats.records)),
                                  QString::number(r.lowMarginGates)});
    return true;
}

void CReportAction::ResumeRealtime()
{
    if (m_resumeRealtime && QMX_Interface_RadarDevice_IsConnected(m_window.Device())) m_window.RealtimePage().StartRealtime();
    m_resumeRealtime = false;
}

void CReportAction::End(bool ok)
{
    ResumeRealtime();
    emit Finished(ok);
}

CReportAction* ReportActionOf(const CQMX_Halvex8K_ToolDlg& window)
{
    return window.findChild<CReportAction*>(QStringLiteral("ReportAction"), Qt::FindDirectChildrenOnly);
}

CReportAction* AttachReportAction(CQMX_Halvex8K_ToolDlg& window)
{
    auto* action = new CReportAction(window);
    auto* button = new QPushButton(Text(kButtonText), &window);
    button->setObjectName(QString::number(kButtonId));
    button->setGeometry(kButtonRect);
    QObject::connect(button, &QPushButton::clicked, action, &CReportAction::Start);
    return action;
}

void AbortReportAction(const CQMX_Halvex8K_ToolDlg& window)
{
    if (CReportAction* action = ReportActionOf(window)) action->Abort();
}
