// Text items: titles, units, legends and help lines drawn into the plot background.
#include "wave_wnd.h"

#include "imaging/bitmap.h"
#include "chart_colors.h"
#include "chart_math.h"
#include "chart_text.h"
#include "imaging/gdiplus_helpers.h"
#include "imaging/graphics.h"

#include <QPainter>

#include <algorithm>

namespace {

// The interface face, 黑体.
constexpr wchar_t kInterfaceFace[] = L"\u9ED1\u4F53";

int TextAlignFlags(int32_t alignment, int32_t lineAlignment)
{
    int flags = Qt::TextWordWrap;
    flags |= alignment == 1 ? Qt::AlignHCenter : (alignment == 2 ? Qt::AlignRight : Qt::AlignLeft);
    flags |= lineAlignment == 1 ? Qt::AlignVCenter : (lineAlignment == 2 ? Qt::AlignBottom : Qt::AlignTop);
    return flags;
}

}  // namespace

void CWaveWnd::SetText(uint64_t id, const QString& text, double fontSize, uint32_t argb, int32_t alignment, int32_t lineAlignment,
                       const ChartRect* rect)
{
    {
        CAutoBaseLock guard(m_textLock);
        CWaveTextItem* item = nullptr;
        for (auto& existing : m_textItems)
            if (existing->id == id) item = existing.get();
        QString shown = text;
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const ChartRect box = rect ? *rect : ChartRect{};
        // The same text again (a page repeats its texts on every record): nothing to redraw.
        if (item && item->text == shown && item->rect == box && item->alignment == alignment &&
            item->lineAlignment == lineAlignment && item->argb == argb && item->requestedSize == fontSize)
            return;
        if (!item) {
            m_textItems.push_back(std::make_unique<CWaveTextItem>());
            item = m_textItems.back().get();
        }
        item->id = id;
        item->text = shown;
        item->rect = box;
        item->requestedSize = fontSize;
        item->alignment = alignment;
        item->lineAlignment = lineAlignment;
        item->argb = argb;
        double size = fontSize;
        if (size < 0) {
            // Measured on a bitmap surface: the items are drawn into the plot bitmap, so both
            // see the same resolution.
            Gdiplus::Bitmap probe(1, 1, Gdiplus::PixelFormat32bppARGB);
            Gdiplus::Graphics graphics(&probe);
            Gdiplus::StringFormat format;
            format.SetAlignment(static_cast<Gdiplus::StringAlignment>(std::clamp(alignment, 0, 2)));
            format.SetLineAlignment(static_cast<Gdiplus::StringAlignment>(std::clamp(lineAlignment, 0, 2)));
            const std::wstring wide = item->text.toStdWString();
            size = Gdiplus_CalcFontSize(&graphics, wide.c_str(), item->rect.Width(), item->rect.Height(), kInterfaceFace,
                                        ChartTruncInt(-size), Gdiplus::FontStyleRegular, &format);
        }
        item->pointSize = size;
        item->font = ChartFont(QStringLiteral("黑体"), size);
        std::stable_sort(m_textItems.begin(), m_textItems.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    }
    m_plotDirty.store(1);
    Invalidate();
}

void CWaveWnd::SetTextColor(uint32_t argb)
{
    {
        CAutoBaseLock guard(m_textLock);
        bool changed = false;
        for (auto& item : m_textItems) {
            if (item->id != 0 || item->argb == argb) continue;
            item->argb = argb;
            changed = true;
        }
        if (!changed) return;  // set on every record by the realtime page: most are no change
    }
    m_plotDirty.store(1);
    Invalidate();
}

int32_t CWaveWnd::TextItemCount()
{
    CAutoBaseLock guard(m_textLock);
    return static_cast<int32_t>(m_textItems.size());
}

bool CWaveWnd::GetTextItem(uint64_t id, CWaveTextItem* out)
{
    CAutoBaseLock guard(m_textLock);
    for (auto& item : m_textItems) {
        if (item->id != id) continue;
        if (out) *out = *item;
        return true;
    }
    return false;
}

void CWaveWnd::DrawTextItems(QPainter& painter)
{
    CAutoBaseLock guard(m_textLock);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // On a plain background each text gets a thin outline in the background's colour: where it
    // lies on the background nothing shows, where an owner's shading or picture lies under it
    // the text stays legible.
    const bool outline = m_backgroundFill && m_backgroundMode != 1;
    const QColor backing = QColor::fromRgb(ColorRefToPixel(m_backgroundColorRef) | 0xFF000000u);
    const double px = 1.0 / m_dpr;  // one device pixel
    for (const auto& item : m_textItems) {
        if (item->text.isEmpty() || item->pointSize <= 0.0) continue;
        ChartRect layout = item->rect.IsEmpty() ? m_plotRect : BoundChartRect(item->rect, m_plotRect);
        if (layout.IsEmpty()) continue;
        painter.setFont(item->font);
        // A text flush with the plot's edge beside a value axis keeps a small gap from it, so it
        // never runs into that axis' labels ("100dB", "11Range (m)").
        const int32_t gap = std::max(2, (painter.fontMetrics().averageCharWidth() + 1) / 2);
        if (item->alignment == 0 && layout.left == m_plotRect.left && !m_axes[WAVE_AXIS_LEFT].area.IsEmpty()) layout.left += gap;
        if (item->alignment == 2 && layout.right == m_plotRect.right && !m_axes[WAVE_AXIS_RIGHT].area.IsEmpty())
            layout.right -= gap;
        if (layout.IsEmpty()) continue;
        const QRectF r(layout.left - m_plotRect.left, layout.top - m_plotRect.top, layout.Width(), layout.Height());
        const int flags = TextAlignFlags(item->alignment, item->lineAlignment);
        const QColor colour = QColor::fromRgba(item->argb);
        if (outline) {
            QColor edge = backing;
            edge.setAlpha(colour.alpha());
            painter.setPen(edge);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy) painter.drawText(r.translated(dx * px, dy * px), flags, item->text);
        }
        painter.setPen(colour);
        painter.drawText(r, flags, item->text);
    }
}
