// Small helpers shared by the realtime page's source files.
#pragma once

#include "charts/wave_wnd.h"
#include "resources/string_table.h"

#include <QRect>
#include <QString>
#include <QWidget>

namespace object_info_page {

inline QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

inline QString Format(int id, auto... args) { return QString::asprintf(LoadStringUtf8(id), args...); }

inline int Trunc(double v) { return static_cast<int>(v); }

// A 4 x 4 square around the centre of a widget, in screen coordinates.
inline QRect CentreSquare(const QWidget* w)
{
    const QPoint c = w->mapToGlobal(w->rect().center());
    return QRect(c.x() - 2, c.y() - 2, 4, 4);
}

inline void InvalidateIfIdle(CWaveWnd* w)
{
    if (w && w->IsWindowReady() && !w->HasUpdatePending()) w->Invalidate();
}

}  // namespace object_info_page
