#include "wnd_resize_tool.h"

#include <algorithm>
#include <cmath>

namespace {

// Standard controls lay out their own inner widgets; only containers are walked into.
bool IsCompositeControl(const QWidget* w)
{
    static const char* const kComposite[] = {"QComboBox", "QAbstractSpinBox", "QAbstractScrollArea", "QLineEdit",
                                             "QAbstractButton", "QAbstractSlider", "QProgressBar", "QTabBar",
                                             "QLabel"};
    return std::any_of(std::begin(kComposite), std::end(kComposite), [w](const char* c) { return w->inherits(c); });
}

int Scaled(int v, double f)
{
    // Truncates toward zero: 7 at 1.5 gives 10, and -7 gives -10. The clamp precedes the cast
    // because converting a double outside the int range is undefined.
    const double s = std::trunc(v * f);
    return static_cast<int>(std::clamp(s, -1.0e9, 1.0e9));
}

}  // namespace

void CWndResizeTool::Reset() { m_children.clear(); }

void CWndResizeTool::SetDesignSize(int width, int height)
{
    m_designWidth = width;
    m_designHeight = height;
}

void CWndResizeTool::Attach(QWidget* window)
{
    if (!window) return;
    AttachChildren(window, window->testAttribute(Qt::WA_SetFont));
}

void CWndResizeTool::AttachChildren(QWidget* parent, bool parentHasFont)
{
    for (QObject* o : parent->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || c->objectName().startsWith(QLatin1String("qt_"))) continue;
        ResizeChildRecord r;
        r.window = c;
        const QRect g = c->geometry();
        r.left = g.x();
        r.top = g.y();
        // Right and bottom are exclusive edges, one more than QRect::right() and QRect::bottom()
        // return.
        r.right = g.x() + g.width();
        r.bottom = g.y() + g.height();
        // A child "has a font" when it or an ancestor within the dialog was given one;
        // children on the application's default font keep it.
        r.hasFont = parentHasFont || c->testAttribute(Qt::WA_SetFont);
        if (r.hasFont) r.recordedFont = c->font();
        m_children.push_back(r);
        if (!IsCompositeControl(c)) AttachChildren(c, r.hasFont);
    }
}

bool CWndResizeTool::OnParentSize(int width, int height, double* scaleX, double* scaleY)
{
    if (scaleX) *scaleX = 1.0;
    if (scaleY) *scaleY = 1.0;
    if (!m_enabled || m_designWidth <= 0 || m_designHeight <= 0 || width <= 0 || height <= 0) return false;
    const double sx = static_cast<double>(width) / m_designWidth;
    const double sy = static_cast<double>(height) / m_designHeight;
    const double m = std::min(sx, sy);

    // Updates are switched back on only if this call switched them off, so a caller already
    // holding them off keeps control.
    const bool hold = m_window && m_window->updatesEnabled();
    if (hold) m_window->setUpdatesEnabled(false);
    for (ResizeChildRecord& r : m_children) {
        QWidget* w = r.window.data();
        if (!w) continue;
        const int x = Scaled(r.left, sx), y = Scaled(r.top, sy);
        // Edges are scaled, not widths, so neighbours stay joined: 5 to 10 at 1.5 becomes 7 to 15,
        // and a control starting at 10 also moves to 15. Scaling the width alone would end at 14.
        w->setGeometry(x, y, std::max(0, Scaled(r.right, sx) - x), std::max(0, Scaled(r.bottom, sy) - y));
        if (!r.hasFont) continue;
        QFont f = r.recordedFont;
        // A QFont reports -1 for the unit it was not sized in, so the recorded unit is kept.
        if (r.recordedFont.pixelSize() > 0) f.setPixelSize(std::max(1, Scaled(r.recordedFont.pixelSize(), m)));
        else if (r.recordedFont.pointSizeF() > 0) f.setPointSizeF(std::max(1.0, r.recordedFont.pointSizeF() * m));
        w->setFont(f);
    }
    if (hold) m_window->setUpdatesEnabled(true);
    if (m_window) m_window->update();

    if (scaleX) *scaleX = sx;
    if (scaleY) *scaleY = sy;
    return true;
}
