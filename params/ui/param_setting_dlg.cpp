#include "param_setting_dlg.h"

#include "device/appdata/app_settings.h"
#include "device/common/dbg_output.h"
#include "controls/dialog_builder.h"
#include "controls/digital_edit.h"
#include "params/core/param_fields.h"
#include "params/core/param_file.h"
#include "params/core/param_limits.h"
#include "param_compare_wnd.h"
#include "param_page_texts.h"
#include "params/core/param_transfer.h"
#include "device/radar_device.h"
#include "resources/string_table.h"
#include "controls/save_folder.h"
#include "controls/ui_seam.h"
#include "device/common/value_text.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

constexpr const char* kParamFileFilter = "Radar Parameter Config File(*.xml)|*.xml|All Files (*.*)|*.*||";

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

// At most two decimals, without trailing zeros (the library's suitable display format).
QString FormatTwoDecimals(double value)
{
    // The library picks a printf format that suits this value, and the value is then printed with
    // it.
    CBaseStringW format;
    GetDoubleSuitableDisplayFormatW(value, 2, format);
    return QString::asprintf(WideToUtf8(format.str()).c_str(), value);
}

// Relies on the trigger, hold and motionless ids forming one block, with the motionless gates
// last.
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

// Bit for bit, so that a NaN loaded from a file equals itself.
bool SameValue(double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); }

// Compares just the fields ParamFields lists, so a difference elsewhere in the record does not
// count.
bool SameModuleFields(const RadarOperatorConfig& a, const RadarOperatorConfig& b)
{
    for (const ParamField& f : ParamFields())
        if (!SameValue(f.Get(a), f.Get(b))) return false;
    return true;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

QString ShortcutText(int buttonId) { return CParamSettingDlg::Shortcut(buttonId).toString(QKeySequence::NativeText); }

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
    AddControls();
    m_created = true;
    const ParamReadReport restored = ReadParamSetting(GetAppConfigNode(), *m_config);
    for (const ParamField& f : ParamFields())
        if (Contains(restored.present, f.attribute)) m_restored.push_back(f.attribute);
    m_start = *m_config;
    Refresh();
    return true;
}

QKeySequence CParamSettingDlg::Shortcut(int buttonId)
{
    switch (buttonId) {
    case kReadButton: return QKeySequence(Qt::Key_F5);
    case kWriteButton: return QKeySequence(Qt::CTRL | Qt::Key_Return);
    case kLoadButton: return QKeySequence(Qt::CTRL | Qt::Key_O);
    case kSaveButton: return QKeySequence(Qt::CTRL | Qt::Key_S);
    default: return {};
    }
}

void CParamSettingDlg::AddControls()
{
    for (int id : {kReadButton, kWriteButton, kLoadButton, kSaveButton}) {
        if (auto* b = qobject_cast<QPushButton*>(DlgItem(this, id)))
            b->setToolTip(b->text() + QStringLiteral(" (") + ShortcutText(id) + QStringLiteral(")"));
    }
    // In the room the hidden hold group leaves, one row above the template's buttons, which
    // they line up with.
    m_markLabel = new QLabel(this);
    m_markLabel->setObjectName(QString::number(kMarkLabel));
    // Two lines: the differing values, and the values a file changed that were not written.
    m_markLabel->setGeometry(DlgRectToPixels(10, 166, 160, 24));
    m_markLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* compare = new QPushButton(Text(strid::kCompareWithModule), this);
    compare->setObjectName(QString::number(kCompareButton));
    compare->setGeometry(DlgRectToPixels(175, 176, 72, 14));
    connect(compare, &QPushButton::clicked, this, &CParamSettingDlg::OnCompareWithModule);
    auto* revert = new QPushButton(Text(strid::kRevert), this);
    revert->setObjectName(QString::number(kRevertButton));
    revert->setGeometry(DlgRectToPixels(258, 176, 72, 14));
    connect(revert, &QPushButton::clicked, this, &CParamSettingDlg::OnRevert);
}

void CParamSettingDlg::ConfigureEdits()
{
    // The limits are the command line's too (params write refuses what the page would not take).
    auto doubleEdit = [this](int id, ParamFieldKind kind) {
        // A template without this control gives null, which is stored as it is; code that uses the
        // edit pointers tests them first.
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
    // The destructor calls this too, so the flag keeps an explicit call from being followed by a
    // second write. The record must outlive the page, because it is read here.
    if (!m_created || m_destroyed) return;
    m_destroyed = true;
    WriteParamSetting(GetAppConfigNode(), *m_config);
}

CDigitalEdit* CParamSettingDlg::Edit(int controlId) const { return qobject_cast<CDigitalEdit*>(DlgItem(this, controlId)); }

void CParamSettingDlg::ShowRecord()
{
    if (!m_created) return;
    // Only module reads change the record behind the page's back.
    if (!SameModuleFields(*m_config, m_shown)) {
        // m_shown is the record as UpdateMarks last saw it, and the page's own changes pass
        // through there. A difference now therefore counts as a module read: the record becomes
        // the known module state, and marks left by a loaded file no longer apply.
        m_module = *m_config;
        m_fileChanged.clear();
    }
    Refresh();
}

void CParamSettingDlg::Refresh()
{
    if (!m_created) return;
    const RadarOperatorConfig& c = *m_config;
    // The edits show rounded text while the record keeps the full value: a raw threshold of 1234
    // is 30.9132 dB in the record and 30.91 in its edit.
    if (m_rangeEdit) m_rangeEdit->setText(FormatTwoDecimals(c.DetectRangeMax));
    // Unsigned: the field is, and so is the edit (a large delay must not read as negative).
    if (m_delayEdit) m_delayEdit->setText(QString::number(c.ObjectDisappearDelayTime));
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        if (m_triggerEdits[g]) m_triggerEdits[g]->setText(FormatTwoDecimals(c.TriggerGateThreshold[g]));
        if (m_holdEdits[g]) m_holdEdits[g]->setText(FormatTwoDecimals(c.HoldGateThreshold[g]));
        if (m_motionlessEdits[g]) m_motionlessEdits[g]->setText(FormatTwoDecimals(c.MotionlessHoldGateThreshold[g]));
    }
    UpdateMarks();
}

CDigitalEdit* CParamSettingDlg::FieldEdit(int fieldIndex) const
{
    // ParamFields' order: range, delay, then trigger, hold and motionless gates.
    if (fieldIndex == 0) return m_rangeEdit;
    if (fieldIndex == 1) return m_delayEdit;
    // Field 20, for example, gives g = 18, which is past the 16 trigger gates and so means hold
    // gate 2.
    const int g = fieldIndex - 2;
    if (g < RADAR_GATE_COUNT) return m_triggerEdits[g];
    if (g < 2 * RADAR_GATE_COUNT) return m_holdEdits[g - RADAR_GATE_COUNT];
    return m_motionlessEdits[g - 2 * RADAR_GATE_COUNT];
}

// A field is marked when it differs from the module's values, or from the start values while those
// are unknown. Fields changed by a loaded file are marked even if they equal that baseline.
// ResolveAgainst takes an empty result to mean that the page has nothing to lose.
std::vector<std::string> CParamSettingDlg::MarkedAttributes() const
{
    std::vector<std::string> marked;
    if (!m_config) return marked;
    for (const ParamComparisonRow& r : CompareParams(*m_config, m_module ? *m_module : m_start))
        if (r.differs || Contains(m_fileChanged, r.attribute)) marked.push_back(r.attribute);
    return marked;
}

std::vector<std::string> CParamSettingDlg::DifferingAttributes() const
{
    std::vector<std::string> differing;
    if (!m_config) return differing;
    for (const ParamComparisonRow& r : CompareParams(*m_config, m_module ? *m_module : m_start))
        if (r.differs) differing.push_back(r.attribute);
    return differing;
}

std::vector<std::string> CParamSettingDlg::FileChangedAttributes() const
{
    std::vector<std::string> changed;
    for (const ParamField& f : ParamFields())
        if (Contains(m_fileChanged, f.attribute)) changed.push_back(f.attribute);
    return changed;
}

std::vector<ParamDifference> CParamSettingDlg::OwnValuesDroppedBy(const RadarOperatorConfig& module) const
{
    std::vector<std::string> own = MarkedAttributes();
    // Before the first read the values the settings restored are the page's too.
    if (!m_module)
        for (const std::string& name : m_restored)
            if (!Contains(own, name)) own.push_back(name);
    return DiffParams(*m_config, module, &own);
}

void CParamSettingDlg::UpdateMarks()
{
    if (!m_created) return;
    m_shown = *m_config;
    const std::vector<std::string> differing = DifferingAttributes();
    const std::vector<std::string> fromFile = FileChangedAttributes();
    const std::vector<ParamField>& fields = ParamFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        CDigitalEdit* e = FieldEdit(static_cast<int>(i));
        if (!e) continue;
        const bool differs = Contains(differing, fields[i].attribute);
        const bool mark = differs || Contains(fromFile, fields[i].attribute);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, differs ? CParamCompareWnd::DiffersColor() : mark ? FileChangedColor()
                                                                                       : QColor(Qt::white));
        e->setPalette(pal);
        QString tip;
        if (differs && m_module) {
            const double v = fields[i].Get(*m_module);
            const QString value = fields[i].kind == ParamFieldKind::Seconds ? QString::number(static_cast<uint32_t>(v))
                                                                            : FormatTwoDecimals(v);
            tip = QString::asprintf(LoadStringUtf8(strid::kModule), value.toUtf8().constData(), fields[i].Unit());
        } else if (mark) {
            tip = Text(strid::kNotWrittenToAModule);
        }
        e->setToolTip(tip);
    }
    for (int id : {kCompareButton, kRevertButton})
        if (QWidget* b = DlgItem(this, id)) b->setEnabled(m_module.has_value());
    if (m_compare && m_compare->isVisible() && m_module) m_compare->SetRows(CompareParams(*m_config, *m_module));
    if (!m_markLabel) return;
    const int n = static_cast<int>(differing.size());
    QString line;
    if (m_module) line = n ? QString::asprintf(LoadStringUtf8(strid::kValuesThatDifferFromThe), n) : Text(strid::kAllValuesMatchTheModule);
    else line = n ? QString::asprintf(LoadStringUtf8(strid::kValuesChangedNotWrittenTo), n) : Text(strid::kNotReadFromTheModule);
    if (!fromFile.empty()) line += QString::asprintf(LoadStringUtf8(strid::kFromAFileNotWritten), static_cast<int>(fromFile.size()));
    m_markLabel->setText(line.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Makes the module's values the page's values and the new baseline, which removes the marks.
// OnRevert passes the stored *m_module itself, so module may be the same object as the one
// assigned here; clearing m_module before the copy would destroy the source.
void CParamSettingDlg::TakeModuleValues(const RadarOperatorConfig& module)
{
    CopyModuleFields(module, *m_config);
    m_module = module;
    m_fileChanged.clear();
    Refresh();
}

void CParamSettingDlg::OnEditChange(CXEdit* edit)
{
    if (!edit || !m_config) return;
    const int id = edit->ControlId();
    // The delay goes through ValidateDelay, which may correct the number and stores it itself; the
    // other fields are stored as the edit gives them.
    if (id == kDelayEdit) {
        ValidateDelay();
        UpdateMarks();
        return;
    }
    const double v = ReadEditNumber(edit->text());
    if (id == kRangeEdit) m_config->DetectRangeMax = v;
    else if (id >= kTriggerFirst && id < kTriggerFirst + RADAR_GATE_COUNT) m_config->TriggerGateThreshold[id - kTriggerFirst] = v;
    else if (id >= kHoldFirst && id < kHoldFirst + RADAR_GATE_COUNT) m_config->HoldGateThreshold[id - kHoldFirst] = v;
    else if (id >= kMotionlessFirst && id < kMotionlessFirst + RADAR_GATE_COUNT)
        m_config->MotionlessHoldGateThreshold[id - kMotionlessFirst] = v;
    UpdateMarks();
}

void CParamSettingDlg::ValidateDelay()
{
    // The correction below sets the edit's text, which can come back here through enChange. The
    // guard makes that inner call return before it stores a value or touches the balloons.
    if (m_delayGuard || !m_delayEdit) return;
    m_delayGuard = 1;
    // The edit lets only digits through and corrects a value beyond 32 bits to the largest
    // one; text set from elsewhere saturates the same way.
    bool ok = false;
    const qulonglong typed = m_delayEdit->text().trimmed().toULongLong(&ok);
    // 99999999999 is stored as 4294967295. Empty or non-numeric text, and a number too large even
    // for 64 bits, fail the conversion and count as 0, which the minimum below turns into 5.
    const uint32_t delay = ok ? static_cast<uint32_t>(std::min<qulonglong>(typed, UINT32_MAX)) : 0u;
    m_config->ObjectDisappearDelayTime = delay;
    QString error = Text(kDelayErrorBalloon);
    QString warning = Text(kDelayWarningBalloon);
    error.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    warning.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // A typed 3 is replaced by 5 in both the record and the edit, with the error balloon; 12 is
    // kept with the warning; 20 or more hides both. Each branch hides the balloon that no longer
    // applies.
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
        // Limited to edits placed directly on this page, so a focused field elsewhere in the
        // program is left alone.
        if (edit->parentWidget() == this) edit->HandleFocusLoss();
    }
}

void CParamSettingDlg::OnReadSensorConfig()
{
    if (!m_config) return;
    CommitPendingEdit();
    RadarOperatorConfig module = *m_config;
    int result = PARAM_TRANSFER_NOT_CONNECTED;
    if (m_device) {
        QMX_Interface_RadarDevice_StartCmdMode(m_device, 2, 500, 150);
        result = ReadSetting_RadarOperatorConfig(m_device, &module);
        QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
    }
    switch (result) {
    case PARAM_TRANSFER_OK:
        if (ResolveAgainst(module, true)) return;  // written: the write told its outcome
        UiServices().ShowMessage(this, Text(strid::kSucceedReadingParameters), HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION);
        break;
    case PARAM_TRANSFER_NOT_CONNECTED: UiServices().ShowMessage(this, Text(strid::kDeviceNotConnected), HX_CAPTION_ERROR, HX_MB_ICONERROR); break;
    default: UiServices().ShowMessage(this, Text(strid::kFailedToReadParameters), HX_CAPTION_ERROR, HX_MB_ICONERROR); break;
    }
}

int CParamSettingDlg::ReadAfterConnect()
{
    if (!m_config) return PARAM_TRANSFER_FAILED;
    if (!m_device) return PARAM_TRANSFER_NOT_CONNECTED;
    CommitPendingEdit();
    m_connectRead.reset();
    RadarOperatorConfig module = *m_config;
    const int result = ReadSetting_RadarOperatorConfig(m_device, &module);
    if (result != PARAM_TRANSFER_OK) return result;
    // The question waits until the connect's exchange has ended: the module is not held in
    // command mode while the user reads it.
    if (OwnValuesDroppedBy(module).empty()) TakeModuleValues(module);
    else m_connectRead = module;
    return result;
}

void CParamSettingDlg::ResolveAfterConnect()
{
    if (!m_connectRead) return;
    const RadarOperatorConfig module = *m_connectRead;
    m_connectRead.reset();
    ResolveAgainst(module, true);
}

bool CParamSettingDlg::ConfirmClose()
{
    if (!m_created || !m_module) return true;
    CommitPendingEdit();
    const int own = static_cast<int>(MarkedAttributes().size());
    if (own == 0) return true;
    const int answer = UiServices().AskChoice(this, QString::asprintf(LoadStringUtf8(strid::kTheParameterPageHoldsValues), own), HX_CAPTION_NOTE,
                                              {Text(strid::kWrite), Text(strid::kDiscard), Text(strid::kParamPageCancel)}, 0);
    if (answer == 1) return true;
    if (answer != 0) return false;
    WriteAndVerify(true);
    return MarkedAttributes().empty();
}

bool CParamSettingDlg::ResolveAgainst(const RadarOperatorConfig& module, bool bracket)
{
    // Nothing of the page's own to lose that the module does not hold already.
    if (OwnValuesDroppedBy(module).empty()) {
        TakeModuleValues(module);
        return false;
    }
    ShowComparison(module);
    const std::vector<ParamComparisonRow> rows = CompareParams(*m_config, module);
    const int differing = static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.differs; }));
    const QString question = QString::asprintf(LoadStringUtf8(strid::kValuesOnThePageThat), differing, ParamDifferenceLines(rows).toUtf8().constData());
    if (UiServices().ShowMessage(this, question, HX_CAPTION_NOTE, HX_MB_YESNO | HX_MB_ICONQUESTION) != HX_IDYES) {
        DbgOutputA(2, "Parameter read: the module's values taken, %d page values dropped.\r\n", differing);
        TakeModuleValues(module);
        if (m_compare) m_compare->ShowRows(CompareParams(*m_config, module));
        return false;
    }
    // The module's values are known now, whatever the write does.
    m_module = module;
    m_config->PowerInterferenceState = module.PowerInterferenceState;
    m_config->PowerInterferenceFrequency = module.PowerInterferenceFrequency;
    WriteAndVerify(bracket);
    return true;
}

void CParamSettingDlg::OnWriteSensorConfig()
{
    if (!m_config) return;
    CommitPendingEdit();
    WriteAndVerify(true);
}

void CParamSettingDlg::WriteAndVerify(bool bracket)
{
    int result = PARAM_TRANSFER_NOT_CONNECTED;
    int readBack = PARAM_TRANSFER_FAILED;
    RadarOperatorConfig held = *m_config;
    if (m_device) {
        if (bracket) QMX_Interface_RadarDevice_StartCmdMode(m_device, 2, 500, 150);
        result = WriteSetting_RadarOperatorConfig(m_device, m_config);
        // What the module took: a written value it cannot hold reads back as its own.
        if (result == PARAM_TRANSFER_OK) readBack = ReadSetting_RadarOperatorConfig(m_device, &held);
        if (bracket) QMX_Interface_RadarDevice_StopCmdMode(m_device, 500);
    }
    if (result == PARAM_TRANSFER_NOT_CONNECTED) {
        UiServices().ShowMessage(this, Text(strid::kDeviceNotConnected), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    if (result != PARAM_TRANSFER_OK) {
        UiServices().ShowMessage(this, Text(strid::kFailedToSetParameters), HX_CAPTION_ERROR, HX_MB_ICONERROR);
        return;
    }
    if (readBack != PARAM_TRANSFER_OK) {
        UiServices().ShowMessage(this, Text(strid::kTheParametersWereWrittenButReading), HX_CAPTION_ERROR, HX_MB_ICONWARNING);
        return;
    }
    m_module = held;
    m_fileChanged.clear();
    m_config->PowerInterferenceState = held.PowerInterferenceState;
    m_config->PowerInterferenceFrequency = held.PowerInterferenceFrequency;
    Refresh();
    const std::vector<ParamComparisonRow> rows = CompareParams(*m_config, held);
    const int refused = static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.differs; }));
    if (m_compare && m_compare->isVisible()) m_compare->ShowRows(rows);
    if (refused == 0) {
        UiServices().ShowMessage(this, Text(strid::kSucceedSettingParameters), HX_CAPTION_SUCCESS, HX_MB_ICONINFORMATION);
        return;
    }
    DbgOutputA(2, "WriteSetting_RadarOperatorConfig: the module did not take %d values.\r\n", refused);
    const QString text = QString::asprintf(LoadStringUtf8(strid::kTheParametersWereWrittenBut), refused, ParamDifferenceLines(rows).toUtf8().constData());
    UiServices().ShowMessage(this, text, HX_CAPTION_ERROR, HX_MB_ICONWARNING);
}

void CParamSettingDlg::ShowComparison(const RadarOperatorConfig& module)
{
    // Created on first use and kept. The page is its Qt parent and deletes it, so nothing here
    // does.
    if (!m_compare) m_compare = new CParamCompareWnd(this);
    m_compare->ShowRows(CompareParams(*m_config, module));
}

void CParamSettingDlg::OnCompareWithModule()
{
    if (!m_config) return;
    CommitPendingEdit();
    if (!m_module) {
        UiServices().ShowMessage(this, Text(strid::kReadTheModuleFirstThere), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        return;
    }
    ShowComparison(*m_module);
}

void CParamSettingDlg::OnRevert()
{
    if (!m_config) return;
    if (!m_module) {
        UiServices().ShowMessage(this, Text(strid::kReadTheModuleFirstThere), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        return;
    }
    TakeModuleValues(*m_module);
    if (m_compare && m_compare->isVisible()) m_compare->ShowRows(CompareParams(*m_config, *m_module));
}

namespace {

FileDialogRequest ParamFileRequest(QWidget* owner)
{
    const QFileInfo start(QString::fromStdWString(GetParamFileStartPath(GetAppConfigNode())));
    FileDialogRequest r;
    r.owner = owner;
    r.filter = QString::fromLatin1(kParamFileFilter);
    r.initialName = start.fileName();
    // The folder of the last parameter file, else the user's documents (not the data folder).
    r.initialDir = SaveDialogFolder(GetAppConfigNode().GetAttribute("RadarConfigFolder"));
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
    const QString& path = *chosen;
    // The file would replace values of the page's own: asked first.
    if (const int own = static_cast<int>(MarkedAttributes().size()); own > 0) {
        const QString question = QString::asprintf(LoadStringUtf8(strid::kThePageHoldsValuesOf), own);
        if (UiServices().AskChoice(this, question, HX_CAPTION_NOTE, {Text(strid::kReplace), Text(strid::kParamPageCancel)}, 0) != 0) return;
    }
    const std::wstring wpath = path.toStdWString();
    StoreParamFileName(GetAppConfigNode(), wpath.c_str());
    ParamReadReport report;
    const RadarOperatorConfig before = *m_config;
    const ParamFileResult result = LoadParamFile(wpath.c_str(), *m_config, &report);
    for (const ParamField& f : ParamFields())
        if (!SameValue(f.Get(before), f.Get(*m_config)) && !Contains(m_fileChanged, f.attribute)) m_fileChanged.push_back(f.attribute);
    DbgOutputA(2, "Load parameter file %s, result: %s\r\n", path.toUtf8().constData(), LoadResultName(result));
    for (const std::string& name : report.rejected) DbgOutputA(2, "Parameter %s not converted, kept.\r\n", name.c_str());
    Refresh();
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
    const QString& path = *chosen;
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
        // Accepting the event keeps it from going on to the parent widget, where these keys could
        // act on the surrounding window.
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
