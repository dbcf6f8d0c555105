// Text, pictures, fills and outlines on a drawing surface.
#include "gdiplus_helpers.h"

#include "bitmap.h"
#include "graphics.h"
#include "imaging_internal.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Gdiplus;
using namespace hx_imaging;

namespace {

// Fonts need the GUI application; without one the text functions do nothing.
bool FontsAvailable() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Turns each CR LF pair into one line feed, so that measuring and drawing see the same single line
// break.
QString TextOf(const wchar_t* text)
{
    QString s = FromWide(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

// No rectangle means the whole picture; a given one is not clipped to it.
QRectF SourceRect(const QImage& image, const HxRect* src)
{
    return src ? ToRectF(*src) : QRectF(0, 0, image.width(), image.height());
}

// A rectangle of w by h about the centre of in. It may be larger than in, which the cover and
// own-size modes rely on, with a clip to cut the rest.
QRectF Centred(const QRectF& in, double w, double h)
{
    return QRectF(in.center().x() - w / 2, in.center().y() - h / 2, w, h);
}

// Draws src of image into dest by mode; the painter is saved around the call.
void PlacePicture(QPainter& p, const QRectF& dest, const QImage& image, const QRectF& src, int mode)
{
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double sw = src.width();
    const double sh = src.height();
    switch (mode) {
    case 0: {  // cover: fills the rectangle, aspect kept, the overflow cut off
        // The larger ratio leaves no gap: a 100 x 100 source in a 200 x 100 rectangle gets k = 2,
        // is drawn 200 x 200 and loses 50 at top and bottom.
        const double k = std::max(dest.width() / sw, dest.height() / sh);
        // Intersecting keeps a clip that is already set on the painter.
        p.setClipRect(dest, Qt::IntersectClip);
        p.drawImage(Centred(dest, sw * k, sh * k), image, src);
        break;
    }
    case 1: {  // fit inside, centred
        // The smaller ratio keeps all of it visible: the same example gets k = 1 and leaves 50
        // free on either side.
        const double k = std::min(dest.width() / sw, dest.height() / sh);
        p.drawImage(Centred(dest, sw * k, sh * k), image, src);
        break;
    }
    case 2: {  // tiles at their own size from the top-left corner; a tile holds only picture
        const QRectF part = src.intersected(QRectF(image.rect()));
        // The whole picture can be tiled directly. A part is copied out first, as the tiling takes
        // a picture and no source rectangle.
        if (part == QRectF(image.rect())) FillWithTiles(p, dest, image);
        else if (!part.isEmpty()) FillWithTiles(p, dest, image.copy(part.toAlignedRect()));
        break;
    }
    case 3: {  // own size, centred on whole pixels; the centre part when larger
        // Centring may give half pixels, such as x = 25.5 for a width of 50 in 101; rounding them
        // avoids blurring a picture drawn at its own size.
        const QRectF at = Centred(dest, sw, sh);
        p.setClipRect(dest, Qt::IntersectClip);
        p.drawImage(QRectF(std::round(at.x()), std::round(at.y()), sw, sh), image, src);
        break;
    }
    // Every other mode stretches src over dest without keeping the aspect ratio.
    default:
        p.drawImage(dest, image, src);
        break;
    }
}

bool Drawable(const Graphics* g) { return g && g->Painter(); }

}  // namespace

extern "C" {

int Gdiplus_GetStringFormat(unsigned int languageId)
{
    // Only the low 16 bits count, so 0x00010401 is treated as 0x0401. The two ids below must match
    // as a whole.
    const unsigned int lang = languageId & 0xFFFFu;
    return (lang == 0x0401 || lang == 0x040D) ? StringFormatFlagsDirectionRightToLeft : 0;
}

// Draws text into the layout rectangle and returns 1, or 0 when there is nothing to draw or to
// draw on. The save and restore pair keeps hint, font and pen from reaching later drawing.
int Gdiplus_DrawText(Graphics* graphics, const wchar_t* text, const RectF* layout, ARGB color,
                     const StringFormat* format, const Font* font)
{
    if (!Drawable(graphics) || !text || !*text || !layout || !FontsAvailable()) return 0;
    QPainter& p = *graphics->Painter();
    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    // Without a font the painter's current one is used.
    if (font) p.setFont(font->QtFont());
    p.setPen(ColorFromArgb(color));
    const QTextOption option = format ? format->ToTextOption() : StringFormat().ToTextOption();
    p.drawText(QRectF(layout->X, layout->Y, layout->Width, layout->Height), TextOf(text), option);
    p.restore();
    return 1;
}

int Gdiplus_CalcFontSize(Graphics* graphics, const wchar_t* text, int boxWidth, int boxHeight, const wchar_t* faceName,
                         int startSize, int style, const StringFormat* format)
{
    if (!FontsAvailable()) return 0;
    const QString s = TextOf(text);
    // Measured on the surface's device so points turn into its pixels; 96 dpi without one.
    QImage fallbackDevice(1, 1, QImage::Format_ARGB32);
    QPaintDevice* device = Drawable(graphics) && graphics->Painter()->device() ? graphics->Painter()->device()
                                                                               : &fallbackDevice;
    const bool rtl = format && (format->GetFormatFlags() & StringFormatFlagsDirectionRightToLeft);
    for (int n = startSize; n > 0; --n) {
        const Font font(faceName, static_cast<float>(n), style);
        const QFontMetricsF metrics(font.QtFont(), device);
        const QSizeF size = metrics.size(rtl ? Qt::TextForceRightToLeft : 0, s);
        if (size.width() <= boxWidth && size.height() <= boxHeight) return n;
    }
    return 0;
}

// Draws src of the bitmap, or all of it, into dest by the modes of PlacePicture. Returns 0 without
// drawing when an argument is unusable.
int Gdiplus_DrawBitmap(Graphics* graphics, const HxRect* dest, Bitmap* bitmap, const HxRect* src, int mode)
{
    if (!Drawable(graphics) || !dest || !bitmap || !bitmap->HasPixels()) return 0;
    const QRectF from = SourceRect(bitmap->Image(), src);
    const QRectF to = ToRectF(*dest);
    // PlacePicture divides by the source's width and height, so empty rectangles must not get
    // there.
    if (from.isEmpty() || to.isEmpty()) return 0;
    QPainter& p = *graphics->Painter();
    p.save();
    PlacePicture(p, to, bitmap->Image(), from, mode);
    p.restore();
    return 1;
}

int Gdiplus_DrawAlphaBitmap(Graphics* graphics, const HxRect* dest, Bitmap* bitmap, const HxRect* src, int stretch,
                            int alpha)
{
    if (!Drawable(graphics) || !dest || !bitmap || !bitmap->HasPixels()) return 0;
    const QRectF from = SourceRect(bitmap->Image(), src);
    const QRectF to = ToRectF(*dest);
    if (from.isEmpty() || to.isEmpty()) return 0;
    QPainter& p = *graphics->Painter();
    p.save();
    // Multiplies the opacity already set instead of replacing it. Alpha 128 gives a factor of 0.5
    // and 255 gives about 0.996.
    p.setOpacity(p.opacity() * std::clamp(alpha, 0, 255) / 256.0);
    // -1 matches no case in PlacePicture and so stretches; 3 draws at own size, centred and
    // clipped to dest.
    PlacePicture(p, to, bitmap->Image(), from, stretch ? -1 : 3);
    p.restore();
    return 1;
}

int Gdiplus_FillRect(Graphics* graphics, const HxRect* rect, const Brush* brush)
{
    if (!Drawable(graphics) || !rect || !brush) return 0;
    // Left above right or top above bottom is an empty rectangle, not one to turn round.
    const QRectF area = ToRectF(*rect);
    if (area.isEmpty()) return 0;
    // fillRect takes the brush directly and leaves the painter's pen and brush alone, so no save
    // is needed.
    graphics->Painter()->fillRect(area, brush->QtBrush());
    return 1;
}

int Gdiplus_FillRect2(Graphics* graphics, const HxRect* rect, ARGB color)
{
    const SolidBrush brush(color);
    return Gdiplus_FillRect(graphics, rect, &brush);
}

// Fills the polygon without an outline. The last point is joined to the first, so callers need not
// repeat it.
int Gdiplus_FillPolygon(Graphics* graphics, const HxPoint* points, int count, const Brush* brush)
{
    if (!Drawable(graphics) || !points || count <= 0 || !brush) return 0;
    QPolygon polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
    QPainter& p = *graphics->Painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(brush->QtBrush());
    // With the odd-even rule, parts the outline encloses twice stay unfilled, like the middle of a
    // five-pointed star drawn in one stroke.
    p.drawPolygon(polygon, Qt::OddEvenFill);
    p.restore();
    return 1;
}

int Gdiplus_DrawRect(Graphics* graphics, const HxRect* rect, ARGB color, float penWidth)
{
    if (!Drawable(graphics) || !rect || ToRectF(*rect).isEmpty()) return 0;
    QPainter& p = *graphics->Painter();
    p.save();
    QPen pen(ColorFromArgb(color));
    // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling; negative widths are treated
    // the same.
    pen.setWidthF(penWidth > 0 ? penWidth : 0);
    // Qt's default join would bevel the corners; the miter join keeps them square.
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The outline is the rectangle less the pen width, so the stroke stays inside it.
    const double w = penWidth > 0 ? penWidth : 1;
    const QRectF r = ToRectF(*rect);
    // A stroke runs half its width to each side of the path. For edges 10 and 30 with width 4 the
    // path goes from 12 to 28, and the ink covers exactly 10 to 30.
    p.drawRect(QRectF(r.left() + w / 2, r.top() + w / 2, r.width() - w, r.height() - w));
    p.restore();
    return 1;
}

}  // extern "C"
