// The page's buttons, gate list and slice edit.
#include "data_process_dlg.h"

#include "data_process_texts.h"
#include "capture/core/capture_csv_export.h"
#include "device/common/file_utils.h"
#include "controls/dialog_library.h"
#include "controls/digital_edit.h"
#include "controls/save_folder.h"
#include "controls/ui_seam.h"
#include "device/appdata/app_settings.h"
#include "device/common/value_text.h"
#include "resources/string_ids.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

using namespace capture_page;

namespace {

// Turns the page's controls into worker runs, file dialogs and messages. Recording and replay both
// start through StartNoiseScan; m_loading, set before that call, tells which of the two is meant.
// Export works from the loaded file on disk, not from the charts' series, and needs m_loadedOk,
// which a new load clears first. The gate list and the slice edit both end in ResizeSeries, which
// resets the time window and redraws the charts.
constexpr const char* kLoadFilter = "Download Files (*.dat)|*.dat|All Files (*.*)|*.*||";
constexpr const char* kCsvFilter = "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*||";

}  // namespace

void CDataProcessDlg::OnCaptureButton()
{
    if (IsCapturing()) {
        StopNoiseScan();
        return;
    }
    m_loading.store(0);
    if (!StartNoiseScan()) return;
    CBaseStringW size;
    FormatFileSizeW(CaptureBytesPerHour(m_settings.fps), size);
    QMX_AutoDisappearMB_Show(m_messageBox, FormatText(strid::kDataStorageIsEnabledThe, QString::fromStdWString(size.GetString())), Text(strid::kDataStorage),
                             HX_MB_ICONINFORMATION, 0);
}
void CDataProcessDlg::OnLoadButton()
{
    if (m_pathEdit) m_settings.savePath = m_pathEdit->text().toStdString();
    if (m_loadPath.empty()) {
        CBaseStringA joined;
        CombinePathNameA(joined, m_settings.savePath.c_str(), "RadarData.dat");
        m_loadPath = joined.str();
    }
    FileDialogRequest request;
    request.owner = this;
    request.filter = QString::fromLatin1(kLoadFilter);
    request.initialName = QString::fromStdString(m_loadPath);
    request.fileMustExist = false;
    const std::optional<QString> chosen = UiServices().OpenFile(request);
    if (!chosen) return;
    StopNoiseScan();
    m_loadPath = QDir::toNativeSeparators(*chosen).toStdString();
    m_loadedOk = false;
    m_loading.store(1);
    StartNoiseScan();
}

void CDataProcessDlg::OnBrowseButton()
{
    const QString start = m_pathEdit ? m_pathEdit->text() : QString();
    const std::optional<QString> chosen = UiServices().ChooseFolder(this, start);
    if (chosen && m_pathEdit) m_pathEdit->setText(QDir::toNativeSeparators(*chosen));
}

void CDataProcessDlg::OnExportButton()
{
    if (m_loadPath.empty() || !m_loadedOk) {
        UiServices().ShowMessage(this, Text(kNothingToExportText), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        return;
    }
    FileDialogRequest request;
    request.owner = this;
    request.filter = QString::fromLatin1(kCsvFilter);
    // Named after the recording, in the folder the last export went to (the user's documents
    // at first), not beside the recording in the tool's data folder.
    request.initialName = QFileInfo(QString::fromStdString(m_loadPath)).completeBaseName() + QStringLiteral(".csv");
    request.initialDir = SaveDialogFolder(GetAppConfigNode().GetAttribute("CsvFolder"));
    request.defaultExt = QStringLiteral("csv");
    request.overwritePrompt = true;
    const std::optional<QString> chosen = UiServices().SaveFile(request);
    if (!chosen) return;
    GetAppConfigNode().SetAttribute("CsvFolder", QFileInfo(*chosen).absolutePath().toUtf8().constData());
    const std::string out = chosen->toStdString();
    double trigger[CAPTURE_GATES];
    for (int g = 0; g < CAPTURE_GATES; ++g) trigger[g] = m_config ? m_config->TriggerGateThreshold[g] : 30.0;
    CaptureCsvExport result;
    {
        CWaitCursorScope wait;
        result = ExportCaptureCsv({m_loadPath}, out, m_settings.fps, trigger);
    }
    if (!result.ok) {
        const QString path = QString::fromStdString(result.failedPath.empty() ? out : result.failedPath);
        const int text = result.inputFailed ? kOpenFailedText : result.outputNotFile ? kCsvNotFileText
                                                                                     : kCsvFailedText;
        UiServices().ShowMessage(this, FormatText(text, path), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    QString done = Text(kCsvDoneText);
    done.replace(QStringLiteral("%lld"), QString::number(static_cast<qlonglong>(result.rows)));
    done.replace(QStringLiteral("%s"), *chosen);
    UiServices().ShowMessage(this, done, HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION);
}

void CDataProcessDlg::OnGateChanged(int index)
{
    // A combo box reports -1 when nothing is selected; stored, it would index the per-gate arrays
    // out of range.
    if (index < 0 || index >= CAPTURE_GATES) return;
    m_gate.store(index);
    ResizeSeries();
}

void CDataProcessDlg::OnSliceEdited()
{
    if (!m_sliceEdit) return;
    bool ok = false;
    const qlonglong v = m_sliceEdit->text().trimmed().toLongLong(&ok);
    // Held to the edit's limits before it sizes anything: an emptied edit must not free the
    // series, nor 999999 allocate gigabytes.
    m_settings.sliceSeconds = ClampCaptureSlice(ok ? v : 0);
    ResizeSeries();
}
