/*
 * Runs the two-step saturation check from a dialog. Prepare runs directly in the click handler,
 * while the start step runs on a worker that posts its result code back to the dialog's thread.
 * m_state and m_streamRunning together decide which buttons are enabled, and FollowState applies
 * them after a change. While the start step runs, the owner window is disabled and a close request
 * is ignored.
 */
#include "saturate_calibration_dlg.h"

#include "owner_close_watch.h"

#include "controls/color_static.h"
#include "controls/dialog_builder.h"
#include "resources/dialog_templates.h"
#include "realtime/core/module_procedure_link.h"
#include "controls/private_messages.h"
#include "realtime/core/saturation_check.h"
#include "resources/string_table.h"

#include <QCloseEvent>
#include <QPushButton>

namespace {
constexpr int kStackSize = 4194304;
}

CSaturateCalibrationDlg::CSaturateCalibrationDlg(QWidget* parent) : QDialog(parent)
{
    m_ownerWatch = new COwnerCloseWatch(this, [this] { EndWithOwner(); });
    m_ownerWatch->Watch(parent);
}

void CSaturateCalibrationDlg::EndWithOwner()
{
    // The worker sees the request within one fetch and still leaves command mode.
    const bool wasRunning = IsRunning();
    // The worker has to be stopped before the owner is enabled, because the window's own close
    // handling follows this callback.
    m_thread.StopThread();
    if (m_disabledOwner) m_disabledOwner->setEnabled(true);
    m_disabledOwner = nullptr;
    if (wasRunning) {
        // Marked as finished so that the hide below takes the state back to idle through
        // hideEvent. The signal tells the page that the check no longer runs.
        m_state = kSaturationFinished;
        emit checkRunningChanged(false);
    }
    hide();
}

void CSaturateCalibrationDlg::SetStreamRunning(bool running)
{
    m_streamRunning = running;
    FollowState();
}

CSaturateCalibrationDlg::~CSaturateCalibrationDlg()
{
    // Stopped here, while the dialog and the link the worker uses still exist. An owner left
    // disabled is enabled again, or the main window would stay dead to input.
    m_thread.StopThread();
    if (m_disabledOwner) m_disabledOwner->setEnabled(true);
}

bool CSaturateCalibrationDlg::Create(IRadarDevice* device)
{
    // Taken over even when the window already exists, so a second call changes the device without
    // building the controls again.
    m_device = device;
    if (m_created) return true;
    // Only the state text needs a class of its own; null leaves the other controls to the template
    // builder.
    const auto factory = [](const DlgControl& c, QWidget* parent) -> QWidget* {
        return c.id == kStateText ? new CColorStatic(parent) : nullptr;
    };
    if (BuildDialogFromTemplate(this, 5000, factory) < 0) return false;
    m_created = true;
    m_stateText = qobject_cast<CColorStatic*>(DlgItem(this, kStateText));
    m_prepare = qobject_cast<QPushButton*>(DlgItem(this, kPrepareButton));
    m_start = qobject_cast<QPushButton*>(DlgItem(this, kStartButton));
    if (m_stateText) {
        m_stateText->SetTextFont(10, 400);
        m_stateText->SetStringFormat(1, 1);
    }
    if (m_prepare) connect(m_prepare, &QPushButton::clicked, this, [this] { OnPrepare(); });
    if (m_start) connect(m_start, &QPushButton::clicked, this, [this] { OnStart(); });
    hide();
    return true;
}

QWidget* CSaturateCalibrationDlg::Owner() const { return parentWidget() ? parentWidget()->window() : nullptr; }

QString CSaturateCalibrationDlg::StateText() const { return m_stateText ? m_stateText->WindowText() : QString(); }

void CSaturateCalibrationDlg::SetStateText(int textId)
{
    if (m_stateText) m_stateText->SetWindowText(DlgDisplayText(LoadStringUtf8(textId), true));
}

// A button is enabled only when the state allows its step and no realtime stream runs.
void CSaturateCalibrationDlg::FollowState()
{
    const SaturationButtons b = SaturationButtonsFor(m_state);
    if (m_prepare) m_prepare->setEnabled(b.prepare && !m_streamRunning);
    if (m_start) m_start->setEnabled(b.start && !m_streamRunning);
}

void CSaturateCalibrationDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (m_state == kSaturationIdle) SetStateText(10370);
    FollowState();
}

// A finished check goes back to idle, so the next showing begins with the first instruction. A
// prepared state survives hiding, and the user can still go on to the start step.
void CSaturateCalibrationDlg::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (m_state == kSaturationFinished) m_state = kSaturationIdle;
}

void CSaturateCalibrationDlg::closeEvent(QCloseEvent* e)
{
    // The close is always refused as an event; outside a run the dialog is hidden instead, so it
    // stays available to the page.
    e->ignore();
    if (m_state != kSaturationRunning) hide();
}

// Runs on the calling thread, so the dialog does not respond until the procedure returns. Only
// status 0 leads to the prepared state; a busy device and other failures show different texts and
// both return to idle.
void CSaturateCalibrationDlg::OnPrepare()
{
    if (IsRunning()) return;
    RadarProcedureLink link(m_device);
    const uint16_t status = RunSaturationPrepare(link);
    if (status == kSaturationPrepareBusy) {
        SetStateText(10551);
        m_state = kSaturationIdle;
    } else if (status != 0) {
        SetStateText(10372);
        m_state = kSaturationIdle;
    } else {
        SetStateText(10371);
        m_state = kSaturationPrepared;
    }
    FollowState();
}

void CSaturateCalibrationDlg::OnStart()
{
    if (IsRunning()) return;
    if (m_streamRunning) {
        SetStateText(10551);
        FollowState();
        return;
    }
    m_state = kSaturationRunning;
    FollowState();
    // Remembered in a QPointer, so OnResult enables the same window that was disabled here, or
    // none if it has been destroyed meanwhile.
    m_disabledOwner = Owner();
    if (m_disabledOwner) m_disabledOwner->setEnabled(false);
    // Must exist before the thread starts, because ThreadRun dereferences it without a check.
    m_link = std::make_unique<RadarProcedureLink>(m_device);
    emit checkRunningChanged(true);
    m_thread.StartThread("CalibrationThread", this, 1, 0, kStackSize, 0);
}

unsigned int CSaturateCalibrationDlg::ThreadRun(CBaseThread* thread, intptr_t)
{
    SaturationStartHooks hooks;
    hooks.stopRequested = [thread] { return thread->IsStopRequested(); };
    const int code = RunSaturationStart(*m_link, hooks);
    // The worker posts the code instead of touching widgets. Going through intptr_t keeps the
    // sign: -1 becomes the largest uintptr_t and is turned back into -1 in event().
    PostWindowMessage(this, HX_WM_PRIVATE_1280, static_cast<uintptr_t>(static_cast<intptr_t>(code)), 0);
    return 0;
}

bool CSaturateCalibrationDlg::event(QEvent* e)
{
    if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e); m && m->Message() == HX_WM_PRIVATE_1280) {
        OnResult(static_cast<int>(static_cast<intptr_t>(m->WParam())));
        return true;
    }
    return QDialog::event(e);
}

// Runs on the dialog's thread once the message arrives. The owner is enabled again whatever the
// code says, so a failed check cannot leave the main window locked.
void CSaturateCalibrationDlg::OnResult(int code)
{
    SetStateText(SaturationResultTextId(code));
    if (QWidget* owner = m_disabledOwner ? m_disabledOwner.data() : Owner()) owner->setEnabled(true);
    m_disabledOwner = nullptr;
    // Refused because the stream held the device: nothing ran, the user may try again.
    m_state = code == kSaturationBusy ? kSaturationPrepared : kSaturationFinished;
    FollowState();
    emit checkRunningChanged(false);
}
