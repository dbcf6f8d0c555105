#include "report_action.h"

#include "qmx_halvex8k_tool_dlg.h"
#include "report_setup_dialog.h"
#include "capture/data_process_texts.h"
#include "controls/ui_seam.h"
#include "device/common/base_string.h"
#include "params/core/param_file.h"
#include "params/core/param_transfer.h"
#include "realtime/core/report_stream_reader.h"
#include "report/report_builder.h"
#include "report/report_output.h"
#include "report/report_record.h"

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
    kWalkNowText = 10829,
    kWalkProgressText = 10830,
};

constexpr int kButtonId = 1110;
const QRect kButtonRect(4, 418, 150, 20);  // under the version label (2 lines from 386)
constexpr const char* kPdfFilter = "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||";
constexpr int kTickMs = 200;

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

ReportIdentityValue DeviceText(IRadarDevice* device, int (*get)(IRadarDevice*, CBaseStringA&))
{
    CBaseStringA text;
    get(device, text);
    if (text.IsEmpty()) return {};
    return {std::string(text.str()), ReportValueSource::Module};
}

}  // namespace

CReportAction::CReportAction(CQMX_Halvex8K_ToolDlg& window) : QObject(&window), m_window(window)
{
    // ReportActionOf finds the action by this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("ReportAction"));
}

// Destroying a std::thread that is still joinable terminates the process, so the worker is joined
// first.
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
    if (!m_setup) {
        m_setup = new CReportSetupDialog(&m_window);
        connect(m_setup, &QDialog::accepted, this, &CReportAction::Begin);
    }
    m_setup->Prepare(m_seconds, m_walkSeconds);
    m_setup->open();
}

void CReportAction::Begin()
{
    IRadarDevice* device = m_window.Device();
    if (IsBusy() || !device || !QMX_Interface_RadarDevice_IsConnected(device) || m_window.CapturePage().IsCapturing()) return;
    m_setup->Remember();
    m_seconds = m_setup->EmptySeconds();
    m_walkSeconds = m_setup->WalkSeconds();
    m_customer = m_setup->Customer();
    m_walking = false;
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
    // The PDF's replacement was confirmed in the file dialog; the JSON beside it is replaced only
    // when it is a report of ours. Checked before anything is recorded.
    std::string error;
    if (!CheckReportTarget(m_pdfPath, ReportFileKind::Pdf, true, &error) ||
        !CheckReportTarget(m_jsonPath, ReportFileKind::Json, false, &error)) {
        UiServices().ShowMessage(&m_window, FormatTexts(kWriteFailedText, {QString::fromStdString(error)}),
                                 HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }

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
    // The run's own record folder beside the PDF, named from the serial and the start.
    m_record = CReportRecord();
    const std::string prefix = pdf.completeBaseName().toStdString() + "_";
    if (!m_record.Create(pdf.absolutePath().toStdString(), prefix, m_serial.text, RecordUtcStamp(), &error) ||
        !m_file.Create(m_record.PathOf(kRecordEmptyFolder))) {
        m_record.MarkIncomplete("the recording could not be created");
        ResumeRealtime();
        UiServices().ShowMessage(&m_window, FormatTexts(kFolderFailedText, {QString::fromStdString(m_record.Folder())}),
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
    m_started = ReportTimeText(QDateTime::currentDateTime());
    StartWorker(&m_file);
}

void CReportAction::StartWorker(RawCaptureFile* file)
{
    const int total = static_cast<int>(std::ceil(PhaseSeconds()));
    m_progress->setRange(0, total);
    m_progress->setValue(0);
    m_progress->setLabelText(FormatTexts(m_walking ? kWalkProgressText : kProgressText,
                                         {QStringLiteral("0"), QString::number(total), QStringLiteral("0")}));
    m_progress->show();
    m_stop.store(0);
    m_records.store(0);
    m_clock.start();
    m_timer->start();
    IRadarDevice* device = m_window.Device();
    m_worker = std::thread([this, device, file] {
        ReportFrameScanner scanner;
        scanner.SetRecordSink([this](const RealtimeRecord&) { m_records.fetch_add(1); });
        if (RunReportStream(device, m_stop, scanner, file) == ReportStreamEnd::LinkLost) m_linkLost.store(1);
        QMetaObject::invokeMethod(this, &CReportAction::OnStreamEnded, Qt::QueuedConnection);
    });
}

void CReportAction::OnTick()
{
    if (!IsBusy() || m_stop.load()) return;
    const double elapsed = static_cast<double>(m_clock.elapsed()) / 1000.0;
    const int total = static_cast<int>(std::ceil(PhaseSeconds()));
    const int shown = std::min(total, static_cast<int>(elapsed));
    m_progress->setValue(shown);
    m_progress->setLabelText(FormatTexts(m_walking ? kWalkProgressText : kProgressText,
                                         {QString::number(shown), QString::number(total),
                                          QString::number(static_cast<qulonglong>(m_records.load()))}));
    if (elapsed >= PhaseSeconds()) {
        m_recordMs = m_clock.elapsed();
        m_ended = ReportTimeText(QDateTime::currentDateTime());
        m_stop.store(1);
    }
}

// Only requests the end; the clean-up happens in OnStreamEnded. m_cancelled needs no atomic
// because the worker never touches it.
void CReportAction::Cancel()
{
    if (!IsBusy()) return;
    m_cancelled = true;
    m_stop.store(1);
}

// Blocks the caller until the worker has noticed m_stop and returned. Unlike a normal end it
// writes no report, does not resume realtime and does not emit Finished.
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
    (m_walking ? m_walkFile : m_file).Close();
    if (!m_cancelled && !m_linkLost.load() && !m_walking && m_walkSeconds > 0) {
        // The empty room is done: the technician walks once the note is closed.
        m_emptyMs = m_recordMs;
        UiServices().ShowMessage(&m_window, FormatTexts(kWalkNowText, {QString::number(m_walkSeconds, 'f', 0)}),
                                 HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        if (!QMX_Interface_RadarDevice_IsConnected(m_window.Device())) {
            m_linkLost.store(1);
        } else if (m_walkFile.Create(m_record.PathOf(kRecordWalkFolder))) {
            m_walking = true;
            StartWorker(&m_walkFile);
            return;
        } else {
            m_record.MarkIncomplete("the walk-through's recording could not be created");
            UiServices().ShowMessage(&m_window, FormatTexts(kFolderFailedText, {QString::fromStdString(m_record.Folder())}),
                                     HX_CAPTION_ERROR, HX_MB_ICONERROR);
            End(false);
            return;
        }
    }
    if (m_cancelled) {
        // As an interrupted run on the command line: the folder stays, marked, without a report.
        m_record.MarkIncomplete("cancelled");
        End(false);
        return;
    }
    if (m_linkLost.load()) {
        m_record.MarkIncomplete("the link to the module was lost");
        UiServices().ShowMessage(&m_window, Text(kLinkLostText), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        End(false);
        return;
    }
    QString message;
    const bool ok = WriteReport(&message);
    if (!ok) m_record.MarkIncomplete(message.toStdString());
    UiServices().ShowMessage(&m_window, message, ok ? HX_CAPTION_SUCCESS : HX_CAPTION_ERROR,
                             ok ? HX_MB_ICONINFORMATION : HX_MB_ICONERROR);
    End(ok);
}

bool CReportAction::WriteReport(QString* message)
{
    ReportInputs in;
    in.chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    in.toolVersion = HX_PROJECT_VERSION;
    in.live = true;
    in.port = PortName(m_window);
    in.firmwareVersion = m_version;
    in.serialNumber = m_serial;
    // Known to the firmware page only, over a port of its own while the window is disconnected.
    in.runningPartition = {};
    in.params = m_params;
    in.powerMeasured = true;
    in.paramsSource = "module";
    in.recordingStarted = m_started;
    in.recordingEnded = m_ended;
    in.customer = m_customer;
    in.emptyFiles = {m_file.Path()};
    in.emptySeconds = static_cast<double>(m_walking ? m_emptyMs : m_recordMs) / 1000.0;
    if (m_walking) {
        in.walkFiles = {m_walkFile.Path()};
        in.walkSeconds = static_cast<double>(m_recordMs) / 1000.0;
    }
    CommissioningReport r;
    const ReportBuildResult built = BuildCommissioningReport(in, &r);
    if (built.status != ReportBuildStatus::Ok) {
        *message = built.status == ReportBuildStatus::NoReports ? Text(kNoReportsText)
                                                                : FormatTexts(kWriteFailedText, {QString::fromStdString(built.error)});
        return false;
    }
    std::string error;
    ReportDocuments docs;
    if (!RenderReportDocuments(r, &docs, &error) ||
        SaveParamFile(Utf8ToWide(m_record.PathOf(kRecordParams)).c_str(), m_params, &error) != ParamFileResult::Ok ||
        !WriteReportFile(m_jsonPath, docs.json, &error) || !WriteReportFile(m_pdfPath, docs.pdf, &error) ||
        !m_record.Complete(docs, &error)) {
        *message = FormatTexts(kWriteFailedText, {QString::fromStdString(error)});
        return false;
    }
    *message = FormatTexts(kDoneText, {QString::fromStdString(m_pdfPath), QString::fromStdString(m_jsonPath),
                                       QString::number(static_cast<qulonglong>(r.stats.records)),
                                       QString::number(r.lowMarginGates)});
    return true;
}

void CReportAction::ResumeRealtime()
{
    // After a lost link there is nothing to restart. The flag is cleared either way, so a second
    // call does nothing.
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
    // The window is the parent of both the action and the button, so Qt deletes them with it.
    auto* action = new CReportAction(window);
    auto* button = new QPushButton(Text(kButtonText), &window);
    button->setObjectName(QString::number(kButtonId));
    button->setGeometry(kButtonRect);
    QObject::connect(button, &QPushButton::clicked, action, &CReportAction::Start);
    return action;
}

void AbortReportAction(const CQMX_Halvex8K_ToolDlg& window)
{
    // The lookup gives null when no action was attached to the window; then there is nothing to
    // stop.
    if (CReportAction* action = ReportActionOf(window)) action->Abort();
}
