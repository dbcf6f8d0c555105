/*
 * Turns window events into stream control, display updates and two mouse features of the status
 * picture. Showing the page starts the stream if the device is connected, and hiding it stops the
 * stream. The reader's update message ends in ScheduleFrame, which decides when to draw. Three
 * quick Ctrl+clicks on the picture open the saturation dialog, and hovering over it can bring up
 * the interference hint.
 */
#include "object_info_dlg.h"
#include "object_info_page_helpers.h"

#include "saturate_calibration_dlg.h"
#include "threshold_generation_flow.h"

#include "controls/balloon_wnd.h"
#include "controls/color_static.h"
#include "controls/private_messages.h"
#include "device/common/time_utils.h"
#include "device/radar_device.h"

#include <QKeyEvent>
#include <QMouseEvent>

using namespace object_info_page;

bool CObjectInfoDlg::event(QEvent* e)
{
    if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e); m && m->Message() == HX_WM_PRIVATE_1280) {
        // Cleared first: a record decoded from here on posts the next message.
        m_updatePosted.store(0);
        ScheduleFrame();
        return true;
    }
    return QWidget::event(e);
}

void CObjectInfoDlg::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // A window that is minimised or restored does not show or hide its pages.
    if (e->spontaneous() || !m_created) return;
    RefreshTargetDisplay();
    // Copy first: RestoreThresholds draws from the page's arrays, not from the configuration.
    CopyThresholds();
    RestoreThresholds();
    if (QMX_Interface_RadarDevice_IsConnected(m_device)) StartRealtime();
    else StopRealtime();
}

void CObjectInfoDlg::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // After DestroyPage the stream has already been stopped, so a late hide has nothing to do.
    if (e->spontaneous() || !m_created || m_destroyed) return;
    StopRealtime();
}

QRect CObjectInfoDlg::StatusPictureRect() const { return m_status ? m_status->geometry() : QRect(); }

void CObjectInfoDlg::mousePressEvent(QMouseEvent* e)
{
    // A Ctrl+press outside the picture breaks the series even if the button is released over it;
    // that release then counts as click one.
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier) &&
        !StatusPictureRect().contains(e->position().toPoint())) {
        m_clickTime = 0;
        m_clickCount = 0;
    }
    QWidget::mousePressEvent(e);
}

void CObjectInfoDlg::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier)) {
        const uint64_t now = m_clock ? m_clock() : MS_GetTime();
        if (StatusPictureRect().contains(e->position().toPoint())) {
            // The 500 ms run from the previous release, not from the first. Releases at 1000, 1400
            // and 1800 complete the gesture, while one at 1500 after 1000 is too late and starts a
            // new series.
            if (m_clickCount == 0 || now < m_clickTime + 500) {
                m_clickTime = now;
                if (++m_clickCount == 3) {
                    m_clickTime = 0;
                    m_clickCount = 0;
                    // The series is already reset, so a third click while running or unconnected
                    // is used up without effect.
                    if (!IsRunning() && QMX_Interface_RadarDevice_IsConnected(m_device)) OnSaturationGesture();
                }
            } else {
                m_clickTime = now;
                m_clickCount = 1;
            }
        } else {
            m_clickTime = 0;
            m_clickCount = 0;
        }
    }
    QWidget::mouseReleaseEvent(e);
}

void CObjectInfoDlg::OnSaturationGesture()
{
    ++m_saturationGestures;
    if (!m_saturationDlg) return;
    m_saturationDlg->show();
    m_saturationDlg->raise();
    m_saturationDlg->activateWindow();
}

void CObjectInfoDlg::OnGenerateThresholds()
{
    // The flow gets the page's operations as callbacks that capture this page, so it can stop the
    // stream, restart it and apply new thresholds without knowing the class.
    ThresholdGenerationPageHooks hooks;
    hooks.stopRealtime = [this] { StopRealtime(); };
    hooks.startRealtime = [this] { StartRealtime(); };
    hooks.applyRecord = [this] { ApplyRecord(); };
    RunThresholdGeneration(this, m_device, m_config, hooks, m_generationRunner);
}

void CObjectInfoDlg::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    const QPoint p = e->position().toPoint();
    // The last point is recorded only when a tip is shown, so a repeated move event at that same
    // spot does not bring it up again.
    if (!m_config || m_config->PowerInterferenceState != 2 || p == m_lastHintPoint) return;
    if (!StatusPictureRect().contains(p)) {
        m_hover = 0;
        return;
    }
    if (!m_balloon) return;
    // First move since the pointer entered the picture: an older tip is taken down before a new
    // one is considered.
    if (m_hover == 0) {
        m_balloon->HideTip();
        m_hover = 1;
    }
    if (m_balloon->isVisible()) return;
    m_lastHintPoint = p;
    m_balloon->ShowTip(QString(), m_hintText, 0, m_status, CentreSquare(m_status), 1, 5);
}

void CObjectInfoDlg::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    m_hover = 0;
}

void CObjectInfoDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape do nothing on the page.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        // Accepting the event keeps the key from travelling on to the parent widget.
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
