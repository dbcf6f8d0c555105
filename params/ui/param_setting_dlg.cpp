#include "param_setting_dlg.h"

#include "device/appdata/app_settings.h"
#include "device/common/dbg_output.h"
#include "controls/dialog_builder.h"
#include "controls/digital_edit.h"
#include "params/core/param_file.h"
#include "params/core/param_limits.h"
#include "param_page_texts.h"
#include "params/core/param_transfer.h"
#include "device/radar_device.h"
#include "resources/string_table.h"
#include "controls/ui_seam.h"
#include "device/common/value_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <cstdint>

namespace {

constexpr const char* kParamFileFilter = "Radar Parameter Config File(*.xml)|*.xml|All Files (*.*)|*.*||";

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

// At most two decimals, without trailing zeros (the library's suitable display format).
QString FormatTwoDecimals(double value)
{
    CBaseStringW format;
    GetDoubleSuitableDisplayFormatW(value, 2, format);
    return QString::asprintf(WideToUtf8(format.str()).c_str(), value);
}

bool IsGateEdit(int id) { return id >= CParamSettingDlg::kTriggerFirst && id < CParamSettingDlg::kMotionlessFirst + RADAR_GATE_COUNT; }

bool IsNumericEdit(int id) { return id == CParamSettingDlg::kRangeEdit || id == CParamSettingDlg::kDelayEdit || IsGateEdit(id); }

const char* LoadResultName(ParamFileResult r)
{
    switch (r) {
    case ParamFileResult::Ok: return "Success";
    case ParamFileResult::Unchanged: return "Unchanged";
    case ParamFileResult::Missing: return "Missing";
    case ParamFileResult::Unreadable: return "Unreadable";
    case ParamFileResult::Malformed: return "Malformed";
    case ParamFileResult::NoElement: return "No RadarParam element";
    case ParamFileResult::WriteFailed: return "Write failed";
    case ParamFileResult::TooLarge: return "Too large";
    }
    return "Unknown";
}

}  // namespace

CParamSettingDlg::CParamSettingDlg() : QWidget(nullptr) {}

CParamSettingDlg::~CParamSettingDlg() { DestroyPage(); }

void CParamSettingDlg::SetDevice(IRadarDevice* device, RadarOperatorConfig* config)
{
    m_device = device;
    m_config = config;
}

bool CParamSettingDlg::Create(QWidget* parent)
{
    if (m_created || !parent || !m_config) return m_created;
    setParent(parent);
    hide();
    const int built = BuildDialogFromTemplate(this, 2000, [](const DlgControl& c, QWidget* p) -> QWidget* {
        return c.kind == DlgControlKind::Edit && IsNumericEdit(c.id) ? new CDigitalEdit(p) : nullptr;
    });
    if (built < 0) return false;
    ConfigureEdits();
    if (auto* b = qobject_cast<QPushButton*>(DlgItem(this, kReadButton))) connect(b, &QPushButton::clicked, this, &CParamSettingDlg::OnReadSensorConfig);
    if (auto* b = qobject_cast<QPushButton*>(DlgItem(this, kWriteButton))) connect(b, &QPushButton::clicked, this, &CParamSettingDlg::OnWriteSensorConfig);
    if (auto* b = qobject_cast<QPushButton*>(DlgItem(this, kLoadButton))) connect(b, &QPushButton::clicked, this, &CParamSettingDlg::OnLoadConfigFile);
    if (auto* b = qobject_cast<QPushButton*>(DlgItem(this, kSaveButton))) connect(b, &QPushButton::clicked, this, &CParamSettingDlg::OnSaveConfigFile);
    m_created = true;
    ReadParamSetting(GetAppConfigNode(), *m_config);
    ShowRecord();
    return true;
}

void CParamSettingDlg::ConfigureEdits()
{
    // The limits are the command line's too (params write refuses what the page would not take).
    auto doubleEdit = [this](int id, ParamFieldKind kind) {
        auto* e = Edit(id);
        if (!e) return e;
        const ParamLimit limit = ParamLimitOf(kind);
        e->SetValueType(EDIT_VALUE_DOUBLE);
        e->SetMustMinValue(limit.min, limit.tolerance);
        e->SetMustMaxValue(limit.max, limit.tolerance);
        connect(e, &CXEdit::enChange, this, &CParamSettingDlg::OnEditChange);
        return e;
    };
    m_rangeEdit = doubleEdit(kRangeEdit, ParamFieldKind::Metres);
    m_delayEdit = Edit(kDelayEdit);
    if (m_delayEdit) {
        m_delayEdit->SetValueType(EDIT_VALUE_UINT32);
        // The minimum is the validation's (a correction with its own balloon); the field's range
        // keeps a typed 99999999999 from being stored as its low 32 bits while the edit shows it.
        m_delayEdit->SetMustMaxValue(ParamLimitOf(ParamFieldKind::Seconds).max, 0.0);
        connect(m_delayEdit, &CXEdit::enChange, this, &CParamSettingDlg::OnEditChange);
    }
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        m_triggerEdits[g] = doubleEdit(kTriggerFirst + g, ParamFieldKind::Db);
        m_holdEdits[g] = doubleEdit(kHoldFirst + g, ParamFieldKind::Db);
        m_motionlessEdits[g] = doubleEdit(kMotionlessFirst + g, ParamFieldKind::Db);
    }
}

void CParamSettingDlg::DestroyPage()
{
    if (!m_created || m_destroyed) return;
    m_destroyed = true;
    WriteParamSetting(GetAppConfigNode(), *m_config);
}

CDigitalEdit* CParamSettingDlg::Edit(int controlId) const { return qobject_cast<CDigitalEdit*>(DlgItem(this, controlId)); }

void CParamSettingDlg::ShowRecord()
{
    if (!m_created) return;
    const RadarOperatorConfig& c = *m_config;
    if (m_rangeEdit) m_rangeEdit->setText(FormatTwoDecimals(c.DetectRangeMax));
    // Unsigned: the field is, and so is the edit (a large delay must not read as negative).
    if (m_delayEdit) m_delayEdit->setText(QString::number(c.ObjectDisappearDelayTime));
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        if (m_triggerEdits[g]) m_triggerEdits[g]->setText(FormatTwoDecimals(c.TriggerGateThreshold[g]));
        if (m_holdEdits[g]) m_holdEdits[g]->setText(FormatTwoDecimals(c.HoldGateThreshold[g]));
        if (m_motionlessEdits[g]) m_motionlessEdits[g]->setText(FormatTwoDecimals(c.MotionlessHoldGateThreshold[g]));
    }
}

void CParamSettingDlg::OnEditChange(CXEdit* edit)
{
    if (!edit || !m_config) return;
    const int id = edit->ControlId();
    if (id == kDelayEdit) {
        ValidateDelay();
        return;
    }
    const double v = ReadEditNumber(edit->text());
    if (id == kRangeEdit) m_config->DetectRangeMax = v;
    else if (id >= kTriggerFirst && id < kTriggerFirst + RADAR_GATE_COUNT) m_config->TriggerGateThreshold[id - kTriggerFirst] = v;
    else if (id >= kHoldFirst && id < kHoldFirst + RADAR_GATE_COUNT) m_config->HoldGateThreshold[id - kHoldFirst] = v;
    else if (id >= kMotionlessFirst && id < kMotionlessFirst + RADAR_GATE_COUNT)
        m_config->MotionlessHoldGateThreshold[id - kMotionlessFirst] = v;
}

void CParamSettingDlg::ValidateDelay()
{
    if (m_delayGuard || !m_delayEdit) return;
    m_delayGuard = 1;
    // The edit lets only digits through and corrects a value beyond 32 bits to the largest
    // one; text set from elsewhere saturates the same way.
    bool ok = false;
    const qulonglong typed = m_delayEdit->text().trimmed().toULongLong(&ok);
    const uint32_t delay = ok ? static_cast<uint32_t>(std::min<qulonglong>(typed, UINT32_MAX)) : 0u;
    m_config->ObjectDisappearDelayTime = delay;
    QString error = Text(kDelayErrorBalloon);
    QString warning = Text(kDelayWarningBalloon);
    error.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    warning.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (delay < PARAM_DELAY_MIN_SECONDS) {
        m_delayEdit->HideBalloon(kDelayWarningBalloon);
        m_delayEdit->ShowBalloon(QString(), error, CXEdit::kIconError, kDelayErrorBalloon);
        m_config->ObjectDisappearDelayTime = PARAM_DELAY_MIN_SECONDS;
        m_delayEdit->setText(QString::number(PARAM_DELAY_MIN_SECONDS));
    } else if (delay < PARAM_DELAY_ADVISED_SECONDS) {
        m_delayEdit->HideBalloon(kDelayErrorBalloon);
        m_delayEdit->ShowBalloon(QString(), warning, CXEdit::kIconWarning, kDelayWarningBalloon);
    } else {
        m_delayEdit->HideBalloon(kDelayErrorBalloon);
        m_delayEdit->HideBalloon(kDelayWarningBalloon);
    }
    m_delayGuard = 0;
}

void CParamSettingDlg::CommitPendingEdit()
{
    // A mouse click moves the focus to the button first; a keyboard press or a scripted click
    // may not, so the field is finished here the same way.
    if (auto* edit = qobject_cast<CXEdit*>(QApplication::focusWidget())) {
        if (edit->parentWidget() == this) edit->HandleFocusLoss();
    }
}

void CParamSettingDlg::OnReadSensorConfig()
{
    if (!m_config) return;
    CommitPendingEdit();
    int result = PARAM_TRANSFER_NOT_CONNECTED;
    if (m_device) {
        QMX_Interface_RadarDevice_StartCmdMode(m_device, 2, 500, 150);
        result = ReadSetting_RadarOperatorConfig(m_device, m_config);
        QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
    }
    switch (result) {
    case PARAM_TRANSFER_OK:
        ShowRecord();
        UiServices().ShowMessage(this, Text(10150), HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION);
        break;
    case PARAM_TRANSFER_NOT_CONNECTED: UiServices().ShowMessage(this, Text(10103), HX_CAPTION_ERROR, HX_MB_ICONERROR); break;
    default: UiServices().ShowMessage(this, Text(10151), HX_CAPTION_ERROR, HX_MB_ICONERROR); break;
    }
}

void CParamSettingDlg::OnWriteSensorConfig()
{
    if (!m_config) return;
    CommitPendingEdit();
    int result = PARAM_TRANSFER_NOT_CONNECTED;
    if (m_device) {
        QMX_Interface_RadarDevice_StartCmdMode(m_device, 2, 500, 150);
        result = WriteSetting_RadarOperatorConfig(m_device, m_config);
        QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
    }
    switch (result) {
    case PARAM_TRANSFER_OK: UiServices().ShowMessage(this, Text(10152), HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION); break;
    case PARAM_TRANSFER_NOT_CONNECTED: UiServices().ShowMessage(this, Text(10103), HX_CAPTION_ERROR, HX_MB_ICONERROR); break;
    default: UiServices().ShowMessage(this, Text(10153), HX_CAPTION_ERROR, HX_MB_ICONERROR); break;
    }
}

namespace {

FileDialogRequest ParamFileRequest(QWidget* owner)
{
    const QFileInfo start(QString::fromStdWString(GetParamFileStartPath(GetAppConfigNode())));
    FileDialogRequest r;
    r.owner = owner;
    r.filter = QString::fromLatin1(kParamFileFilter);
    r.initialName = start.fileName();
    r.initialDir = start.absolutePath();
    return r;
}

}  // namespace

void CParamSettingDlg::OnLoadConfigFile()
{
    if (!m_config) return;
    CommitPendingEdit();
    FileDialogRequest request = ParamFileRequest(this);
    request.fileMustExist = true;
    const std::optional<QString> chosen = UiServices().OpenFile(request);
    if (!chosen || chosen->isEmpty()) return;
    // The full path is used: a shortened one would name another file. Only the stored name is
    // limited (StoreParamFileName).
    const QString path = *chosen;
    const std::wstring wpath = path.toStdWString();
    StoreParamFileName(GetAppConfigNode(), wpath.c_str());
    ParamReadReport report;
    const ParamFileResult result = LoadParamFile(wpath.c_str(), *m_config, &report);
    DbgOutputA(2, "Load parameter file %s, result: %s\r\n", path.toUtf8().constData(), LoadResultName(result));
    for (const std::string& name : report.rejected) DbgOutputA(2, "Parameter %s not converted, kept.\r\n", name.c_str());
    ShowRecord();
    // A file that could not be used would otherwise look as if it had been loaded.
    if (result != ParamFileResult::Ok) UiServices().ShowMessage(this, ParamFileLoadFailedText(result, path), HX_CAPTION_ERROR, HX_MB_ICONERROR);
}

void CParamSettingDlg::OnSaveConfigFile()
{
    if (!m_config) return;
    CommitPendingEdit();
    FileDialogRequest request = ParamFileRequest(this);
    request.defaultExt = QStringLiteral("xml");
    request.overwritePrompt = true;
    const std::optional<QString> chosen = UiServices().SaveFile(request);
    if (!chosen || chosen->isEmpty()) return;
    // The full path is used: a shortened one would name another file. Only the stored name is
    // limited (StoreParamFileName).
    const QString path = *chosen;
    const std::wstring wpath = path.toStdWString();
    StoreParamFileName(GetAppConfigNode(), wpath.c_str());
    std::string error;
    const ParamFileResult result = SaveParamFile(wpath.c_str(), *m_config, &error);
    DbgOutputA(2, "Save parameter file %s, result: %s%s%s\r\n", path.toUtf8().constData(), LoadResultName(result),
               error.empty() ? "" : ", ", error.c_str());
    if (result == ParamFileResult::WriteFailed)
        UiServices().ShowMessage(this, ParamFileSaveFailedText(path), HX_CAPTION_ERROR, HX_MB_ICONERROR);
}

void CParamSettingDlg::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Restoring the minimised window is not the page being shown.
    if (!e->spontaneous()) ShowRecord();
}

void CParamSettingDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape do nothing on the page.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
