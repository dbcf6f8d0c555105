// A static that paints a background colour, an optional stretched picture and either its
// window text or a list of separately styled text lines, off-screen first (at the screen's
// device pixel ratio) and then in one copy. An owner can hook into its painting.
#pragma once

#include "color_static_listener.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace Gdiplus {
class Bitmap;
}

struct ColorStaticTextLine {
    QString text;
    QString face;  // always the interface face
    int size = 9;  // points
    int weight = 400;  // 700 or more draws bold
    uint32_t color = 0;  // Windows colour value 0x00BBGGRR
    int alignment = 0;  // 0 near, 1 centre, 2 far
    int flags = 0;
};

class CColorStatic : public QWidget {
    Q_OBJECT
public:
    explicit CColorStatic(QWidget* parent = nullptr);
    ~CColorStatic() override;

    void SetDrawListener(IColorStaticDrawListener* listener, uint64_t context);
    // Windows colour values (0x00BBGGRR); the alpha byte is ignored.
    void SetBackColor(uint32_t colorRef);
    void SetTextColor(uint32_t colorRef);
    void SetTextFont(int points, int weight);
    // One line per "\n"-separated piece ("\r" dropped). Adding and clearing lines does not
    // repaint by itself: the owner repaints once it has set them all.
    void AddTextLines(const QString& text, int points, uint32_t colorRef, int weight, int alignment);
    void ClearTextLines();
    // Font of that size, near / centre format, spacing 0, white text,
    // a copy of the picture (or none) as background, background colour 0xFF3C322A.
    void SetPicture(Gdiplus::Bitmap* bitmap, int fontPoints);
    // Replaces the stretched background picture with a copy (null removes it).
    void SetBackgroundImage(Gdiplus::Bitmap* bitmap);
    void SetStringFormat(int alignment, int lineAlignment);
    // Setting the window text drops the text lines.
    void SetWindowText(const QString& text);

    const QString& WindowText() const { return m_text; }
    const std::vector<ColorStaticTextLine>& TextLines() const { return m_lines; }
    const Gdiplus::Bitmap* BackgroundImage() const { return m_image.get(); }
    uint32_t BackColor() const { return m_backColor; }
    // Paints into a picture of the widget's size (tests and screenshots see what the screen
    // would show).
    QImage Render(qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintContent(QPainter& p, const QRect& r);
    void PaintWindowText(QPainter& p, const QRect& r);
    void PaintTextLines(QPainter& p, const QRect& r);
    void PaintBackground(QPainter& p, const QRect& r);

    IColorStaticDrawListener* m_listener = nullptr;
    uint64_t m_context = 0;
    std::unique_ptr<Gdiplus::Bitmap> m_image;
    uint32_t m_backColor;
    uint32_t m_textColor;
    int m_alignment = 1;
    int m_lineAlignment = 1;
    int m_lineSpacing = -1;
    bool m_hasFont = false;
    QFont m_font;
    QString m_text;
    std::vector<ColorStaticTextLine> m_lines;
};

// Windows colour value 0x00BBGGRR to a QColor (opaque).
QColor ColorRefToColor(uint32_t colorRef);
