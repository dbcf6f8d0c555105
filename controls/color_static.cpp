#include "color_static.h"

#include "imaging/bitmap.h"
#include "color_static_layout.h"
#include "imaging/gdiplus_helpers.h"
#include "ui_font.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace {

// Red goes into the lowest byte and alpha is dropped: 240, 128, 16 becomes 0x1080F0.
uint32_t ToColorRef(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) | (static_cast<uint32_t>(c.blue()) << 16);
}

int AlignFlags(int alignment, int lineAlignment)
{
    int f = alignment == 1 ? Qt::AlignHCenter : (alignment == 2 ? Qt::AlignRight : Qt::AlignLeft);
    f |= lineAlignment == 1 ? Qt::AlignVCenter : (lineAlignment == 2 ? Qt::AlignBottom : Qt::AlignTop);
    return f;
}

// Sizes below 1 are raised to 1. The weight becomes 400 or 700 and nothing between, so 600 gives a
// regular font here.
QFont PointFont(int points, int weight)
{
    return InterfaceFont(std::max(1, PointsToPixels(std::max(points, 1))), weight >= 700 ? 700 : 400);
}

}  // namespace

QColor ColorRefToColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

CColorStatic::CColorStatic(QWidget* parent) : QWidget(parent)
{
    // Qt then does not erase the widget before painting. PaintBackground covers all of it; a
    // listener that replaces the painting has to do so itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_backColor = ToColorRef(palette().color(QPalette::Button));
    m_textColor = ToColorRef(palette().color(QPalette::ButtonText));
}

CColorStatic::~CColorStatic() = default;

// The listener is not owned: it has to outlive this widget or be replaced by null before it goes.
void CColorStatic::SetDrawListener(IColorStaticDrawListener* listener, uint64_t context)
{
    m_listener = listener;
    m_context = context;
}

void CColorStatic::SetBackColor(uint32_t colorRef)
{
    m_backColor = colorRef & 0x00FFFFFF;
    update();
}

void CColorStatic::SetTextColor(uint32_t colorRef)
{
    m_textColor = colorRef & 0x00FFFFFF;
    update();
}

void CColorStatic::SetTextFont(int points, int weight)
{
    m_font = PointFont(points, weight);
    // Window text turns bold from 600, while for text lines PointFont alone decides and needs 700.
    m_font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    m_hasFont = true;
    setFont(m_font);
    update();
}

void CColorStatic::AddTextLines(const QString& text, int points, uint32_t colorRef, int weight, int alignment)
{
    QString t = text;
    t.remove(QLatin1Char('\r'));
    // Blank pieces are kept as lines of their own, so that they take up height; an empty text adds
    // one blank line.
    for (const QString& piece : t.split(QLatin1Char('\n'))) {
        ColorStaticTextLine line;
        line.text = piece;
        line.face = QStringLiteral("黑体");
        line.size = points;
        line.weight = weight;
        line.color = colorRef & 0x00FFFFFF;
        line.alignment = alignment;
        m_lines.push_back(line);
    }
}

void CColorStatic::ClearTextLines()
{
    m_lines.clear();
}

void CColorStatic::SetPicture(Gdiplus::Bitmap* bitmap, int fontPoints)
{
    SetTextFont(fontPoints, 400);
    m_alignment = 0;
    m_lineAlignment = 1;
    m_lineSpacing = 0;
    m_textColor = 0xFFFFFF;
    SetBackgroundImage(bitmap);
    m_backColor = 0xFF3C322A & 0x00FFFFFF;  // red 42, green 50, blue 60
    update();
}

void CColorStatic::SetBackgroundImage(Gdiplus::Bitmap* bitmap)
{
    m_image.reset(bitmap ? Gdiplus_CopyBitmap(bitmap) : nullptr);
    update();
}

void CColorStatic::SetStringFormat(int alignment, int lineAlignment)
{
    m_alignment = alignment;
    m_lineAlignment = lineAlignment;
    update();
}

void CColorStatic::SetWindowText(const QString& text)
{
    // PaintContent prefers the lines while there are some, so the new text would not show if they
    // stayed.
    m_lines.clear();
    m_text = text;
    update();
}

void CColorStatic::PaintBackground(QPainter& p, const QRect& r)
{
    p.fillRect(r, ColorRefToColor(m_backColor));
    if (m_image && m_image->HasPixels()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(r), m_image->Image());
    }
}

void CColorStatic::PaintWindowText(QPainter& p, const QRect& r)
{
    PaintBackground(p, r);
    QFont font = m_hasFont ? m_font : this->font();
    const QRect& layout = r;
    p.setFont(font);
    p.setPen(ColorRefToColor(m_textColor));
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QString text = m_text;
    text.remove(QLatin1Char('\r'));
    if (m_lineSpacing < 0) {
        if (!text.isEmpty()) p.drawText(layout, AlignFlags(m_alignment, m_lineAlignment) | Qt::TextWordWrap, text);
        return;
    }
    const QStringList pieces = text.split(QLatin1Char('\n'));
    const QFontMetricsF fm(font);
    std::vector<double> heights(static_cast<size_t>(pieces.size()), fm.height());
    const std::vector<double> tops = ColorStaticLineTops(heights, layout.top(), layout.height(), m_lineAlignment, m_lineSpacing);
    for (int i = 0; i < pieces.size(); ++i) {
        if (pieces[i].isEmpty()) continue;
        p.drawText(QRectF(layout.left(), tops[static_cast<size_t>(i)], layout.width(), heights[static_cast<size_t>(i)]),
                   AlignFlags(m_alignment, 0), pieces[i]);
    }
}

void CColorStatic::PaintTextLines(QPainter& p, const QRect& r)
{
    PaintBackground(p, r);
    const QRect& layout = r;
    std::vector<double> heights;
    std::vector<QFont> fonts;
    for (const auto& line : m_lines) {
        fonts.push_back(PointFont(line.size, line.weight));
        // Measured within the layout's width: a line longer than that wraps, as it is drawn.
        const QRectF need = QFontMetricsF(fonts.back()).boundingRect(QRectF(0, 0, layout.width(), 1e6), AlignFlags(line.alignment, 0) | Qt::TextWordWrap, line.text);
        heights.push_back(std::max(need.height(), QFontMetricsF(fonts.back()).height()));
    }
    const std::vector<double> tops = ColorStaticLineTops(heights, layout.top(), layout.height(), m_lineAlignment, 0);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].text.isEmpty()) continue;
        p.setFont(fonts[i]);
        p.setPen(ColorRefToColor(m_lines[i].color));
        p.drawText(QRectF(layout.left(), tops[i], layout.width(), heights[i]),
                   AlignFlags(m_lines[i].alignment, 1) | Qt::TextWordWrap, m_lines[i].text);
    }
}

void CColorStatic::PaintContent(QPainter& p, const QRect& r)
{
    // True from OnPreDraw replaces the built-in painting, background included. OnPostDraw runs in
    // both cases and draws over the result.
    if (m_listener && m_listener->OnPreDraw(&p, r, m_context)) {
    } else if (!m_lines.empty()) {
        PaintTextLines(p, r);
    } else {
        PaintWindowText(p, r);
    }
    if (m_listener) m_listener->OnPostDraw(&p, r, m_context);
}

QImage CColorStatic::Render(qreal dpr)
{
    const QSize size = this->size();
    QImage image(std::max(1, qRound(size.width() * dpr)), std::max(1, qRound(size.height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintContent(p, QRect(QPoint(0, 0), size));
    return image;
}

void CColorStatic::paintEvent(QPaintEvent*)
{
    const QImage image = Render(devicePixelRatioF());
    QPainter screen(this);
    screen.drawImage(QPoint(0, 0), image);
}
