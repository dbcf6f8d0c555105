#include "sensing_generator_dlg.h"

#include "owner_close_watch.h"

#include "device/common/base_string.h"
#include "controls/color_static.h"
#include "controls/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "controls/digital_edit.h"
#include "realtime/core/module_procedure_link.h"
#include "controls/private_messages.h"
#include "realtime/core/sensing_generation.h"
#include "controls/skin_button.h"
#include "resources/string_table.h"
#include "controls/ui_font.h"
#include "controls/ui_seam.h"
#include "device/common/value_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

namespace {
constexpr int kStackSize = 4194304;
// The coefficient rows that collapse.
constexpr int kCollapsible[] = {CSensingGeneratorDlg::kMovingEdit, CSensingGeneratorDlg::kMotionlessEdit, 1228, 1229,
                                1230, 1231};

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

// Gives the text a template holds for a control in the current language, or an empty string when
// the template or the control is not found.
QString TemplateText(int templateId, int controlId)
{
    const DlgTemplate* t = FindDialogTemplate(templateId);
    const DlgControl* c = t ? FindDialogControl(*t, controlId) : nullptr;
    return c ? DlgDisplayText(DlgText(*c, CurrentUiLanguage()), true) : QString();
}

// The system button-face colour as a Windows colour value (0x00BBGGRR).
uint32_t ButtonFaceColorRef()
{
    const QColor c = QApplication::palette().color(QPalette::Button);
    // Red goes into the lowest byte, the reverse of Qt's order: red 0x10, green 0x20 and blue 0x30
    // give 0x00302010.
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) | (static_cast<uint32_t>(c.blue()) << 16);
}

QString FormatTwoDecimals(double value)
{
    CBaseStringW format;
    GetDoubleSuitableDisplayFormatW(value, 2, format);
    // The temporary string from WideToUtf8 lives until the end of this statement, so the pointer
    // is valid during the call.
    return QString::asprintf(WideToUtf8(format.str()).c_str(), value);
}
}  // namespace

CSensingGeneratorDlg::CSensingGeneratorDlg(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    m_ownerWatch = new COwnerCloseWatch(this, [this] { EndWithOwner(); });
    m_ownerWatch->Watch(parent);
}

void CSensingGeneratorDlg::EndWithOwner()
{
    // The watcher can call twice, once for the window's close event and once when the application
    // quits; the second call must not end the dialog again.
    if (m_endedWithOwner) return;
    m_endedWithOwner = true;
    // The worker sees the request after its current poll (at most a command's time-out) and
    // still leaves command mode; only then may the window's closing sequence use the link.
    m_thread.StopThread();
    done(HX_IDCANCEL);
}

// Stops the worker while the link, the coefficients and the dialog it posts to still exist.
CSensingGeneratorDlg::~CSensingGeneratorDlg() { m_thread.StopThread(); }

QWidget* CSensingGeneratorDlg::Item(int id) const { return DlgItem(this, id); }

void CSensingGeneratorDlg::OnInitDialog()
{
    if (m_initialised) return;
    m_initialised = true;
    BuildDialogFromTemplate(this, 3500, [](const DlgControl& c, QWidget* parent) -> QWidget* {
        switch (c.id) {
        case kMovingEdit:
        case kMotionlessEdit: return new CDigitalEdit(parent);
        case kToggleButton: {
            auto* b = new CASkinButton(parent);
            b->SetCheckMode(CASkinButton::kCheckBox);
            return b;
        }
        case kStateText: return new CColorStatic(parent);
        default: return nullptr;
        }
    });
    m_movingEdit = qobject_cast<CDigitalEdit*>(Item(kMovingEdit));
    m_motionlessEdit = qobject_cast<CDigitalEdit*>(Item(kMotionlessEdit));
    m_toggle = qobject_cast<CASkinButton*>(Item(kToggleButton));
    m_stateText = qobject_cast<CColorStatic*>(Item(kStateText));
    m_progress = qobject_cast<QProgressBar*>(Item(kProgressBar));
    m_startButton = qobject_cast<QPushButton*>(Item(kStartButton));
    m_closeButton = qobject_cast<QPushButton*>(Item(kCloseButton));

    const std::pair<CDigitalEdit*, double> edits[] = {{m_movingEdit, m_movingCoefficient},
                                                      {m_motionlessEdit, m_motionlessCoefficient}};
    for (const auto& [edit, value] : edits) {
        if (!edit) continue;
        edit->setText(FormatTwoDecimals(value));
        edit->SetValueType(EDIT_VALUE_DOUBLE);
        edit->SetMustMinValue(kSensingCoefficientMin, 0.1, QStringLiteral("%.1f"));
        edit->SetMustMaxValue(kSensingCoefficientMax, 0.1, QStringLiteral("%.1f"));
    }
    if (m_toggle) {
        m_toggle->SetImagesFromResources(197, 198, ButtonFaceColorRef());
        connect(m_toggle, &QPushButton::clicked, this, [this] { OnToggle(); });
    }
    m_expanded = 0;
    ApplyExpanded();
    if (m_progress) {
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        m_progress->setTextVisible(false);
    }
    if (m_stateText) {
        m_stateText->SetTextFont(16, 400);
        m_stateText->SetStringFormat(1, 1);
        m_stateText->SetWindowText(TemplateText(3500, kStateText));
    }
    m_success = 0;
    if (m_startButton) {
        m_startButton->show();
        connect(m_startButton, &QPushButton::clicked, this, [this] { OnStart(); });
    }
    if (m_closeButton) {
        m_closeButton->hide();
        connect(m_closeButton, &QPushButton::clicked, this, [this] { OnOK(); });
    }
}

void CSensingGeneratorDlg::OnToggle()
{
    m_expanded = m_expanded ? 0 : 1;
    ApplyExpanded();
}

// Shows or hides the coefficient rows and lets the state text use the space they leave free. Calls
// must alternate between the two states, as OnToggle does, because each collapse saves the
// geometry it finds.
void CSensingGeneratorDlg::ApplyExpanded()
{
    for (int id : kCollapsible)
        if (QWidget* w = Item(id)) w->setVisible(m_expanded != 0);
    if (m_stateText && m_toggle) {
        if (m_expanded) {
            if (m_savedStateRect.isValid()) m_stateText->setGeometry(m_savedStateRect);
        } else {
            // Saved before stretching, so expanding can put it back. setTop moves only the upper
            // edge: a text from 100 to 140 with the toggle's top at 60 then covers 60 to 140.
            m_savedStateRect = m_stateText->geometry();
            QRect r = m_savedStateRect;
            r.setTop(m_toggle->geometry().top());
            m_stateText->setGeometry(r);
        }
    }
    if (m_toggle) m_toggle->SetCheck(m_expanded != 0);
    update();
}

void CSensingGeneratorDlg::OnStart()
{
    if (IsRunning()) return;
    m_success = 0;
    m_lines.clear();
    if (m_stateText) m_stateText->SetWindowText(Text(strid::kThresholdGenerationInProgress));
    for (QWidget* w : {static_cast<QWidget*>(m_startButton), static_cast<QWidget*>(m_movingEdit),
                       static_cast<QWidget*>(m_motionlessEdit)})
        if (w) w->setEnabled(false);
    m_runMoving = m_movingEdit ? m_movingEdit->text().toDouble() : m_movingCoefficient;
    m_runMotionless = m_motionlessEdit ? m_motionlessEdit->text().toDouble() : m_motionlessCoefficient;
    m_movingCoefficient = m_runMoving;
    m_motionlessCoefficient = m_runMotionless;
    m_link = std::make_unique<RadarProcedureLink>(m_device);
    m_thread.StartThread("SensingGenerate", this, 1, 0, kStackSize, 0);
}

unsigned int CSensingGeneratorDlg::ThreadRun(CBaseThread* thread, intptr_t)
{
    SensingGenerationHooks hooks;
    // Called on the worker; posting moves the progress value over to the dialog's thread.
    hooks.onProgress = [this](int p) { PostWindowMessage(this, HX_WM_PRIVATE_1280, static_cast<uintptr_t>(p), 0); };
    hooks.stopRequested = [thread] { return thread->IsStopRequested(); };
    const SensingGenerationOutcome out = RunSensingGeneration(*m_link, m_runMoving, m_runMotionless, hooks);
    // Set before the result is posted, since OnResult and OnOK ask Succeeded() when they handle
    // it.
    if (out.success) m_success = 1;
    PostWindowMessage(this, HX_WM_PRIVATE_1281, out.resultStatus, out.mask);
    return 0;
}

bool CSensingGeneratorDlg::event(QEvent* e)
{
    if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e)) {
        if (m->Message() == HX_WM_PRIVATE_1280) {
            OnProgress(static_cast<int>(m->WParam()));
            return true;
        }
        if (m->Message() == HX_WM_PRIVATE_1281) {
            // Status and mask are 16-bit values carried in wider message parameters, so only the
            // low 16 bits are taken back out.
            OnResult(static_cast<uint16_t>(m->WParam() & 0xFFFF), static_cast<uint16_t>(m->LParam() & 0xFFFF));
            return true;
        }
    }
    return QDialog::event(e);
}

void CSensingGeneratorDlg::OnProgress(int percent)
{
    if (m_progress) m_progress->setValue(percent);
    if (m_stateText) m_stateText->SetWindowText(QString::fromStdString(SensingProgressText(percent, CurrentUiLanguage())));
}

// Success and failure end the same way: the result lines replace the progress text, and Start
// gives its place to Close.
void CSensingGeneratorDlg::OnResult(uint16_t status, uint16_t mask)
{
    m_lines = SensingResultLines(Succeeded(), status, mask, m_rangeResolution, CurrentUiLanguage());
    ShowStateLines();
    for (QWidget* w : {static_cast<QWidget*>(m_startButton), static_cast<QWidget*>(m_movingEdit),
                       static_cast<QWidget*>(m_motionlessEdit)})
        if (w) w->setEnabled(true);
    if (m_startButton) m_startButton->hide();
    if (m_closeButton) m_closeButton->show();
}

QString CSensingGeneratorDlg::StateText() const { return m_stateText ? m_stateText->WindowText() : QString(); }

void CSensingGeneratorDlg::ShowStateLines()
{
    if (!m_stateText) return;
    // The old lines are cleared first, or each call would add the result below the previous text.
    m_stateText->ClearTextLines();
    for (const SensingTextLine& l : m_lines)
        m_stateText->AddTextLines(QString::fromStdString(l.text), l.points, l.colour, l.weight, l.alignment);
    m_stateText->update();
}

void CSensingGeneratorDlg::OnOK()
{
    if (IsRunning()) return;
    // The caller learns the outcome from the dialog's return code: HX_IDOK only after a successful
    // run.
    done(Succeeded() ? HX_IDOK : HX_IDCANCEL);
}

// QDialog calls this for its default button; going through OnOK keeps a running generation from
// being cut off.
void CSensingGeneratorDlg::accept() { OnOK(); }

// Empty so that Escape, which QDialog turns into reject(), does not close the dialog.
void CSensingGeneratorDlg::reject() {}

void CSensingGeneratorDlg::closeEvent(QCloseEvent* e)
{
    // Ignored because done() below hides the dialog and sets its result. During a run the request
    // has no effect, and the worker carries on.
    e->ignore();
    if (IsRunning()) return;
    done(HX_IDCANCEL);
}

// Blocks in its own event loop until done() is called, and returns the code passed there.
int CSensingGeneratorDlg::DoModal()
{
    OnInitDialog();
    return exec();
}

void CSensingGeneratorDlg::Open()  // NOLINT(bugprone-virtual-near-miss): not an override, see the header
{
    OnInitDialog();
    open();
}
