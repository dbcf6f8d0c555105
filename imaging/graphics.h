// Drawing surface and drawing objects for the imaging functions: a surface over a QPainter,
// solid brushes, fonts in points and string formats.
#pragma once

#include "gdiplus_types.h"

#include <QBrush>
#include <QFont>
#include <QTextOption>

#include <memory>

class QPainter;

namespace Gdiplus {

class Graphics {
public:
    // Draws through the caller's painter (not owned).
    explicit Graphics(QPainter* painter);
    // Draws onto the bitmap until destroyed. Palette and 16-bit grey pictures cannot be drawn
    // on: the status is then InvalidParameter and nothing is drawn.
    explicit Graphics(Bitmap* bitmap);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Null when there is nothing to draw on.
    QPainter* Painter() const { return m_painter; }
    Status GetLastStatus() const { return m_status; }

private:
    std::unique_ptr<QPainter> m_owned;
    QPainter* m_painter = nullptr;
    Status m_status = Ok;
};

class Brush {
public:
    explicit Brush(const QBrush& brush) : m_brush(brush) {}
    virtual ~Brush() = default;
    const QBrush& QtBrush() const { return m_brush; }

private:
    QBrush m_brush;
};

class SolidBrush : public Brush {
public:
    explicit SolidBrush(ARGB color);
};

class Font {
public:
    // size in points; style a combination of the FontStyle bits. A missing face falls back to
    // the generic sans-serif family.
    Font(const wchar_t* face, float sizeInPoints, int style = FontStyleRegular);
    const QFont& QtFont() const { return m_font; }

private:
    QFont m_font;
};

class StringFormat {
public:
    explicit StringFormat(int flags = 0) : m_flags(flags) {}
    int GetFormatFlags() const { return m_flags; }
    void SetAlignment(StringAlignment align) { m_alignment = align; }
    void SetLineAlignment(StringAlignment align) { m_lineAlignment = align; }

    // Alignment, wrapping and direction for QPainter::drawText.
    QTextOption ToTextOption() const;

private:
    int m_flags = 0;
    StringAlignment m_alignment = StringAlignmentNear;
    StringAlignment m_lineAlignment = StringAlignmentNear;
};

// 0xAARRGGBB to a QColor.
QColor ColorFromArgb(ARGB color);

}  // namespace Gdiplus
