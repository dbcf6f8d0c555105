// The charts' draw and tooltip listener hooks.
#include "data_process_dlg.h"

#include "resources/string_table.h"
#include "charts/wave_wnd.h"

#include <cstdio>
#include <vector>

// Fits the charts' drawing and tooltips to the page's time window. Both hooks get the chart's
// index as context, as SetupChart registered it: 0 moving, 1 motionless, 2 distance. Drawing thins
// the first wave's point list in place; tooltips turn a position within the window into seconds
// from the start of the series.
int32_t CDataProcessDlg::OnDrawWave(QPainter*, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& plotRect,
                                    int32_t waveIndex, CPtrArrayCtrl* points, int32_t, uint32_t, int32_t, uint64_t context)
{
    if (waveIndex != 0 || !points || context > 2) return 0;
    const CWaveWnd* w = m_charts[context];
    int32_t from = 0;
    int32_t to = 0;
    CaptureVisibleColumns(plotRect.left, plotRect.right, View(), m_series.Count(), w && w->m_mirror != 0, &from, &to);
    std::vector<void*> kept;
    kept.reserve(static_cast<size_t>(points->GetCount()));
    for (int k = 0; k < points->GetCount(); ++k) {
        void* p = points->GetAt(k);
        const int32_t x = PointX(p);
        if (x >= from && x <= to) kept.push_back(p);
    }
    if (static_cast<int>(kept.size()) == points->GetCount()) return 0;
    points->RemoveAll();
    points->Reserve(static_cast<int>(kept.size()));
    // The same pointers go back in their old order; no point is created or freed here.
    for (void* p : kept) points->Add(p);
    return 0;
}

QString CDataProcessDlg::GetTooltipText(int32_t waveIndex, int32_t sampleNumber, int32_t, int32_t, double value, double, double,
                                        QPoint, const ChartRect&, uint64_t context)
{
    int id = 0;
    if (context == 0) id = waveIndex == 0 ? 10216 : (waveIndex == 1 ? 10217 : 0);
    else if (context == 1) id = waveIndex == 0 ? 10225 : (waveIndex == 1 ? 10226 : 0);
    else if (context == 2) id = waveIndex == 0 ? 10233 : 0;
    if (!id) return QString();
    // With a window starting at record 250 and 25 records a second, sample 50 gives (50 + 250) /
    // 25 = 12 s.
    const double t = CaptureSampleTime(sampleNumber, View(), m_settings.fps);
    char text[512];
    // The table string is the format itself, so it has to take two doubles: the time, then the
    // value.
    std::snprintf(text, sizeof text, LoadStringUtf8(id), t, value);
    return QString::fromUtf8(text);
}
