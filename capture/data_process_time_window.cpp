// The time window by mouse: drag and Ctrl+wheel over the three charts.
#include "data_process_dlg.h"

#include "charts/wave_wnd.h"

#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>

// Returns -1 for anything but the three charts, and the filter then hands the event to QWidget.
// Empty slots are skipped, so a null object matches none of them.
int CDataProcessDlg::ChartIndexOf(QObject* o) const
{
    for (int i = 0; i < 3; ++i)
        if (m_charts[i] && o == m_charts[i]) return i;
    return -1;
}

bool CDataProcessDlg::eventFilter(QObject* watched, QEvent* e)
{
    // Sized and its font scaled by the resize tool, one after the other.
    if (watched == static_cast<QObject*>(m_infoLabel) && (e->type() == QEvent::Resize || e->type() == QEvent::FontChange)) FitInfoText();
    const int index = ChartIndexOf(watched);
    if (index < 0) return QWidget::eventFilter(watched, e);
    CWaveWnd* w = m_charts[index];
    const ChartRect& plot = w->m_plotRect;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        const QPoint pt = me->position().toPoint();
        if (me->button() == Qt::LeftButton && plot.Contains(pt.x(), pt.y())) {
            DismissMouseHelp();
            m_dragChart = index;
            m_dragPoint = pt;
            m_dragStart = m_viewStart.load();
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) m_dragChart = -1;
        break;
    case QEvent::MouseMove: {
        if (m_dragChart != index) break;
        const QPoint pt = static_cast<QMouseEvent*>(e)->position().toPoint();
        if (!plot.Contains(pt.x(), pt.y())) {
            m_dragChart = -1;
            break;
        }
        const int32_t d = w->m_samplesPerScreen;
        SetView(DragCaptureView(m_dragStart, d, pt.x() - m_dragPoint.x(), plot.Width(), w->m_mirror != 0, m_series.Capacity()));
        RefreshCharts();
        break;
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(e);
        const QPoint pt = we->position().toPoint();
        if (we->angleDelta().y() == 0 || !plot.Contains(pt.x(), pt.y())) break;
        DismissMouseHelp();  // the chart's own value zoom acts on a plain wheel
        if (we->modifiers() != Qt::ControlModifier || we->buttons() != Qt::NoButton) break;
        CaptureView v = View();
        v.end = v.start + w->m_samplesPerScreen;
        CaptureView zoomed;
        if (ZoomCaptureView(v, pt.x() - plot.left, plot.Width(), w->m_mirror != 0, we->angleDelta().y() > 0, m_settings.fps,
                            m_series.Capacity(), &zoomed)) {
            SetView(zoomed);
            RefreshCharts();
        }
        break;
    }
    default: break;
    }
    return false;  // the chart still gets the event: its own value zoom and drag act as well
}
