/*
 * Converts point sizes to pixels with the screen's density and builds the interface font from a
 * list of candidate faces.
 */
#include "ui_font.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include <cmath>
#include <cstdint>

int MulDiv(int a, int b, int c)
{
    if (c == 0) return 0;
    // Widened before multiplying, so the product can't overflow an int. MulDiv(12, 96, 72) is 1152
    // / 72 = 16.
    const int64_t num = static_cast<int64_t>(a) * b;
    const double q = static_cast<double>(num) / c;
    return static_cast<int>(std::lround(q));
}

int ScreenDpiY()
{
    // Without an application object there is no screen to ask, and the default below applies.
    if (QGuiApplication::instance()) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const int dpi = static_cast<int>(std::lround(s->logicalDotsPerInchY()));
            if (dpi > 0) return dpi;
        }
    }
    return 96;
}

int PointsToPixels(int pt, int dpi) { return MulDiv(pt, dpi, 72); }

QFont InterfaceFont(int pixelHeight, int weight)
{
    QFont f;
    // Qt tries the families in this order.
    f.setFamilies({QString::fromUtf8("黑体"), QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("DejaVu Sans"), QStringLiteral("sans-serif")});
    // Qt accepts only pixel sizes above 0, so smaller values become 1.
    f.setPixelSize(pixelHeight > 0 ? pixelHeight : 1);
    // Weights on the 100..900 scale map onto Qt's own scale of the same numbers.
    f.setWeight(static_cast<QFont::Weight>(weight <= 0 ? 400 : (weight > 1000 ? 1000 : weight)));
    return f;
}
