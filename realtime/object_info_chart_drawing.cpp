#include "object_info_dlg.h"
#include "object_info_page_helpers.h"

#include "realtime/core/realtime_chart_math.h"
#include "resources/string_ids.h"

#include <QPainter>

#include <algorithm>

using namespace object_info_page;

void CObjectInfoDlg::OnDrawBackground(QPainter* dc, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& rect,
                                      uint64_t context)
{
    if (context != 2) return;
    // Drawn whenever the plot background is rebuilt (a new frame, a resize), from the history
    // the curve shows.
    const std::vector<uint8_t> history = ShownHistory(nullptr, nullptr);
    const QColor shade = QColor::fromRgba(m_settings.DistanceWaveWnd_ActiveColor);
    // Each run is a pair of pixel columns with b exclusive, since the width is b - a; adjoining
    // runs do not overlap.
    for (const auto& [a, b] : PresenceShadingRuns(history.data(), history.size(), rect.left, rect.right))
        dc->fillRect(QRect(a, rect.top, b - a, rect.Height()), shade);
}

int32_t CObjectInfoDlg::OnDrawWave(QPainter*, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& plotRect, int32_t,
                                   CPtrArrayCtrl* points, int32_t, uint32_t, int32_t, uint64_t context)
{
    if (context != 2 || !points) return 0;
    size_t count = 0;
    size_t capacity = 0;
    // While frozen, the count and capacity come from the frozen record, so the trim fits the curve
    // on show and not the history that goes on growing.
    if (m_frozen) {
        count = m_frozenCount;
        capacity = m_frozenHistory.size();
    } else {
        // The lock covers just the two reads; the history is shared with the stream, and the
        // points are filtered after it is released.
        std::lock_guard<std::mutex> guard(m_streamMutex);
        count = m_history.Count();
        capacity = m_history.Capacity();
    }
    const int32_t trim = RangeCurveTrimX(plotRect.left, plotRect.right, count, capacity);
    CPtrArrayCtrl kept;
    kept.Reserve(points->GetCount());
    // The kept points are collected apart and then put back in their old order, because the chart
    // draws from the list it passed in.
    for (int i = 0; i < points->GetCount(); ++i)
        if (PointX(points->GetAt(i)) >= trim) kept.Add(points->GetAt(i));
    points->RemoveAll();
    for (int i = 0; i < kept.GetCount(); ++i) points->Add(kept.GetAt(i));
    return 0;
}

void CObjectInfoDlg::DrawInactiveOverlay(QPainter* dc, CWaveWnd* chart, const ChartRect& plot, uint32_t argb)
{
    const double detect = m_config ? m_config->DetectRangeMax : 10.5;
    const double resolution = m_config ? m_config->RangeResolution : kNominalGateMetres;
    const int32_t x0 = InactiveOverlayLeft(plot.left, plot.right, detect, resolution);
    if (x0 >= plot.right) return;
    const QRect grey(x0, plot.top, plot.right - x0, plot.Height());
    dc->fillRect(grey, QColor::fromRgba(argb));
    // The legend lies under the overlay's right end: draw it again on top so it stays readable.
    dc->save();
    dc->setClipRect(grey);
    dc->setRenderHint(QPainter::TextAntialiasing, true);
    for (uint64_t id : {3u, 4u}) {
        CWaveTextItem item;
        if (!chart->GetTextItem(id, &item) || item.text.isEmpty() || item.pointSize <= 0) continue;
        const ChartRect& r = item.rect.IsEmpty() ? plot : item.rect;
        dc->setFont(item.font);
        dc->setPen(QColor::fromRgba(item.argb));
        dc->drawText(QRect(r.left, r.top, r.Width(), r.Height()), Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap, item.text);
    }
    dc->restore();
}

void CObjectInfoDlg::OnDrawOverlay(QPainter* dc, QImage*, uint32_t*, int32_t, int32_t, int32_t, const ChartRect& plotRect,
                                   uint64_t context)
{
    if (context == 0) {
        DrawInactiveOverlay(dc, m_charts[0], plotRect, m_settings.MotionWaveWnd_InactiveColor);
    } else if (context == 1) {
        // What the range text shows (the frozen record while frozen).
        const int32_t state = PresenceState(static_cast<uint8_t>(m_shownState));
        if (state == 2 && !m_linkLost.load()) {
            dc->save();
            dc->setRenderHint(QPainter::TextAntialiasing, true);
            QFont font = m_textFont;
            font.setPointSizeF(std::max(1.0, 8.0 * m_scale));
            dc->setFont(font);
            dc->setPen(QColor::fromRgba(0xFF0080C0));
            const QRectF box(plotRect.left + 10, plotRect.top + plotRect.Height() / 6.0, 180 * m_scale, 40 * m_scale);
            dc->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, Text(strid::kDetectingMotionlessHuman));
            dc->restore();
        }
        DrawInactiveOverlay(dc, m_charts[1], plotRect, m_settings.MotionlessWaveWnd_InactiveColor);
    }
}

QString CObjectInfoDlg::GetTooltipTextAt(const CWaveTooltipQuery& q, uint64_t context)
{
    QString text = IWaveWndTooltipListener::GetTooltipTextAt(q, context);
    // The extra line needs both curves under the cursor: wave 0 is the energy, wave 1 the
    // threshold. The range chart has one wave and keeps the base text.
    if (text.isEmpty() || context > 1 || q.waves.size() < 2 || !q.waves[0].found || !q.waves[1].found) return text;
    const double energy = q.waves[0].value, threshold = q.waves[1].value;
    // The last value is the margin: energy 25 against threshold 40 gives 15, and a negative margin
    // means the energy is above the threshold.
    return text + QStringLiteral("\r\n") + Format(10559, energy, threshold, threshold - energy);
}

QString CObjectInfoDlg::GetTooltipText(int32_t waveIndex, int32_t sampleNumber, int32_t, int32_t, double value, double, double,
                                       QPoint, const ChartRect&, uint64_t context)
{
    const double resolution = m_config ? m_config->RangeResolution : kNominalGateMetres;
    const double range = sampleNumber * resolution;
    if (context == 0 && waveIndex == 0) return Format(10316, range, value);
    if (context == 0 && waveIndex == 1) return Format(10317, range, value);
    if (context == 1 && waveIndex == 0) return Format(10325, range, value);
    if (context == 1 && waveIndex == 1) return Format(10326, range, value);
    if (context == 2 && waveIndex == 0) return Format(10333, RangeSampleAge(sampleNumber, HistoryCapacity()), value);
    return QString();
}
