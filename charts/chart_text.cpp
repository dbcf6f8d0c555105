#include "chart_text.h"

#include "text_flags.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>

namespace {
// True when text is printable ASCII whose characters' advances, with room to spare for
// kerning, add up to no more than width: elidedText would return it unchanged, and asking it
// costs a second shaping of every axis label each time the labels change.
bool SurelyFits(const QFontMetrics& metrics, const QString& text, int width)
{
    int sum = 2;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
        sum += metrics.horizontalAdvance(c) + 1;
        if (sum > width) return false;
    }
    return true;
}
}  // namespace

void ChartDrawText(QPainter* dc, const ChartRect& r, const QString& text, int32_t flags)
{
    if (!dc || r.IsEmpty() || text.isEmpty()) return;
    int align = Qt::TextSingleLine;
    align |= (flags & DT_RIGHT) ? Qt::AlignRight : ((flags & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
    align |= (flags & DT_BOTTOM) ? Qt::AlignBottom : ((flags & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop);
    const QRect rect(r.left, r.top, r.Width(), r.Height());
    QString shown = text;
    shown.remove(QLatin1Char('\r'));
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if ((flags & DT_END_ELLIPSIS) && !SurelyFits(dc->fontMetrics(), shown, rect.width()))
        shown = dc->fontMetrics().elidedText(shown, Qt::ElideRight, rect.width());
    dc->drawText(rect, align, shown);
}

void ChartInstallFaceFallback()
{
    static const bool installed = [] {
        const QString face = QStringLiteral("黑体");
        // A face that is installed or already has substitutes is left alone.
        if (QFontDatabase::families().contains(face) || !QFont::substitutes(face).isEmpty()) return true;
        QFont::insertSubstitutions(face, {QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"),
                                          QStringLiteral("Source Han Sans SC"), QStringLiteral("WenQuanYi Zen Hei"),
                                          QStringLiteral("Droid Sans Fallback")});
        return true;
    }();
    (void)installed;
}

QFont ChartFont(const QString& face, double pointSize, int weight)
{
    ChartInstallFaceFallback();
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    // Qt rejects sizes of 0 or less, so these become 1 point.
    font.setPointSizeF(pointSize > 0.0 ? pointSize : 1.0);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QFont ChartFont(const CChartFont& font)
{
    return ChartFont(QString::fromStdString(font.face), font.pointTenths / 10.0);
}

QColor ColorRefToQColor(uint32_t colorRef)
{
    // Red is the low byte: 0x0000FF is pure red. The top byte is ignored.
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF), static_cast<int>((colorRef >> 16) & 0xFF));
}
