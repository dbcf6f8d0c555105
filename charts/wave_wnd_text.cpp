// Text items: titles, units, legends and help lines drawn into the plot background.
#include "wave_wnd.h"

#include "imaging/bitmap.h"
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
    for (const auto& item : m_textItems) {
        if (item->text.isEmpty() || item->pointSize <= 0.0) continue;
        ChartRect layout = item->rect.IsEmpty() ? m_plotRect : BoundChartRect(item->rect, m_plotRect);
        if (layout.IsEmpty()) continue;
        const QRect r(layout.left - m_plotRect.left, layout.top - m_plotRect.top, layout.Width(), layout.Height());
        painter.setFont(item->font);
        painter.setPen(QColor::fromRgba(item->argb));
        painter.drawText(r, TextAlignFlags(item->alignment, item->lineAlignment), item->text);
    }
}
