/*
 * Turns colours, fonts, brushes and text layout settings into their Qt counterparts, and wraps a
 * QPainter as the surface they are used on. A surface either borrows the caller's painter or opens
 * its own on a bitmap. When neither works, its painter stays null and the status holds the reason,
 * so Painter() has to be tested before drawing.
 */
#include "graphics.h"

#include "bitmap.h"
#include "pixel_formats.h"

#include <QPainter>
#include <QString>

namespace Gdiplus {

QColor ColorFromArgb(ARGB color)
{
    // 0x80FF0000 gives red 255, green 0, blue 0 and alpha 128. The top byte needs no mask because
    // ARGB is an unsigned 32-bit value.
    return QColor(static_cast<int>((color >> 16) & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>(color & 0xFF), static_cast<int>(color >> 24));
}

Graphics::Graphics(QPainter* painter) : m_painter(painter)
{
    if (!painter || !painter->isActive()) {
        m_painter = nullptr;
        m_status = InvalidParameter;
    }
}

Graphics::Graphics(Bitmap* bitmap)
{
    if (!bitmap || !bitmap->HasPixels() || !hx_imaging::IsPaintable(bitmap->GetPixelFormat())) {
        m_status = InvalidParameter;
        return;
    }
    // The painter keeps a pointer to the bitmap's image, so the bitmap must outlive this object.
    m_owned = std::make_unique<QPainter>(&bitmap->MutableImage());
    if (!m_owned->isActive()) {
        m_owned.reset();
        m_status = GenericError;
        return;
    }
    m_painter = m_owned.get();
}

// Defined here because unique_ptr needs the full QPainter type to delete it, and the header only
// declares it.
Graphics::~Graphics() = default;

SolidBrush::SolidBrush(ARGB color) : Brush(QBrush(ColorFromArgb(color))) {}

Font::Font(const wchar_t* face, float sizeInPoints, int style)
{
    const QString family = face ? QString::fromWCharArray(face) : QString();
    m_font = family.isEmpty() ? QFont() : QFont(family);
    m_font.setStyleHint(QFont::SansSerif);
    // Zero or a negative size keeps the default font's size.
    if (sizeInPoints > 0) m_font.setPointSizeF(sizeInPoints);
    m_font.setBold((style & FontStyleBold) != 0);
    m_font.setItalic((style & FontStyleItalic) != 0);
    m_font.setUnderline((style & FontStyleUnderline) != 0);
    m_font.setStrikeOut((style & FontStyleStrikeout) != 0);
}

static Qt::Alignment Horizontal(StringAlignment a)
{
    switch (a) {
    case StringAlignmentCenter: return Qt::AlignHCenter;
    case StringAlignmentFar: return Qt::AlignRight;
    default: return Qt::AlignLeft;
    }
}

static Qt::Alignment Vertical(StringAlignment a)
{
    switch (a) {
    case StringAlignmentCenter: return Qt::AlignVCenter;
    case StringAlignmentFar: return Qt::AlignBottom;
    default: return Qt::AlignTop;
    }
}

QTextOption StringFormat::ToTextOption() const
{
    const bool rtl = (m_flags & StringFormatFlagsDirectionRightToLeft) != 0;
    // Near and far follow the reading direction.
    Qt::Alignment h = Horizontal(m_alignment);
    // Near starts as AlignLeft and becomes AlignRight, far the reverse; centred text and the line
    // alignment stay as they are.
    if (rtl && h != Qt::AlignHCenter) h = (h == Qt::AlignLeft) ? Qt::AlignRight : Qt::AlignLeft;
    QTextOption option(h | Vertical(m_lineAlignment));
    option.setWrapMode((m_flags & StringFormatFlagsNoWrap) ? QTextOption::NoWrap : QTextOption::WordWrap);
    option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    return option;
}

}  // namespace Gdiplus
