#include "charts/chart_label_glyphs.h"
#include "charts/chart_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

namespace {

struct Look {
    const char* name;
    QRgb fill;
    QRgb pen;
    QImage::Format format;
};

// Qt's own picture of the labels and the glyph pictures' one, label after label on one fill.
struct Pair {
    QImage qt;
    QImage ours;
    int drawn = 0;  // labels the pictures drew
};

Pair DrawBoth(const Look& look, const QFont& font, const std::vector<std::pair<QRect, int>>& cells, const std::vector<QString>& texts,
              CChartLabelGlyphs& glyphs)
{
    Pair out{QImage(120, 40, look.format), QImage(120, 40, look.format)};
    out.qt.fill(look.fill);
    out.ours.fill(look.fill);
    QPainter q(&out.qt);
    QPainter o(&out.ours);
    for (QPainter* p : {&q, &o}) {
        p->setFont(font);
        p->setPen(QColor::fromRgba(look.pen));
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        q.drawText(cells[i].first, cells[i].second, texts[i]);
        if (glyphs.Draw(o, cells[i].first, cells[i].second, texts[i], look.fill)) ++out.drawn;
        else o.drawText(cells[i].first, cells[i].second, texts[i]);
    }
    return out;
}

}  // namespace

// Labels from the glyph pictures are Qt's pixels: every placement, rectangles of odd and even
// sizes (half-pixel centring), changing texts that move glyphs by fractions of a pixel, two
// faces, light on dark and dark on light.
TEST(ChartLabelGlyphs, LabelsArePaintedAsDrawTextPaintsThem)
{
    const Look looks[] = {{"white on dark", 0xFF102030, 0xFFFFFFFF, QImage::Format_RGB32},
                          {"black on white", 0xFFFFFFFF, 0xFF000000, QImage::Format_RGB32},
                          {"yellow on grey, premultiplied", 0xFF808080, 0xFFFFFF00, QImage::Format_ARGB32_Premultiplied}};
    const QFont faces[] = {ChartFont(QStringLiteral("黑体"), 8.0), ChartFont(QStringLiteral("DejaVu Sans"), 10.5)};
    const int aligns[] = {Qt::AlignLeft | Qt::AlignTop, Qt::AlignHCenter | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignBottom,
                          Qt::AlignHCenter | Qt::AlignBottom, Qt::AlignRight | Qt::AlignVCenter};
    // Numbers, and two texts of other characters that drawText keeps.
    const char* texts[] = {"0", "302717", "-12.5", "11.2 m", "104483", "7.", "WAV", "1-1", "-0.25", "88888", "1111"};
    int drawn = 0;
    int labels = 0;
    for (const Look& look : looks) {
        for (const QFont& font : faces) {
            CChartLabelGlyphs glyphs;
            for (const int align : aligns) {
                for (int width = 40; width <= 47; ++width) {
                    for (int height = 17; height <= 20; ++height) {
                        std::vector<std::pair<QRect, int>> cells;
                        std::vector<QString> shown;
                        for (int i = 0; i < 3; ++i) {
                            cells.push_back({QRect(2 + i * 38, 3 + i % 2, width, height), align | Qt::TextSingleLine});
                            shown.push_back(QString::fromLatin1(texts[(width + height + i * 3) % std::size(texts)]));
                        }
                        if (height == 20) {  // a fourth label over the third, a few pixels on: ink on ink
                            cells.push_back({cells.back().first.translated(width % 4 + 1, 0), cells.back().second});
                            shown.push_back(shown.back());
                        }
                        const Pair pair = DrawBoth(look, font, cells, shown, glyphs);
                        drawn += pair.drawn;
                        for (const QString& t : shown) labels += t.contains(QLatin1Char(' ')) || t == QLatin1String("WAV") ? 0 : 1;
                        ASSERT_TRUE(pair.qt == pair.ours) << look.name << ", " << font.family().toStdString() << ", align " << align
                                                          << ", " << width << " x " << height << ": "
                                                          << shown[0].toStdString() << " " << shown[1].toStdString() << " "
                                                          << shown[2].toStdString();
                    }
                }
            }
        }
    }
    // The pictures drew most numbers, not drawText.
    EXPECT_GT(drawn, labels * 3 / 4) << drawn << " of " << labels;

    // An opaque background mode fills the text's box first: that stays drawText's.
    const Look opaque = looks[0];
    std::vector<std::pair<QRect, int>> cells = {{QRect(4, 4, 50, 20), Qt::AlignCenter | Qt::TextSingleLine}};
    CChartLabelGlyphs glyphs;
    QImage qt(120, 40, opaque.format);
    QImage ours(120, 40, opaque.format);
    qt.fill(opaque.fill);
    ours.fill(opaque.fill);
    QPainter q(&qt);
    QPainter o(&ours);
    for (QPainter* p : {&q, &o}) {
        p->setFont(faces[0]);
        p->setPen(QColor::fromRgba(opaque.pen));
        p->setBackgroundMode(Qt::OpaqueMode);
        p->setBackground(QColor(Qt::red));
    }
    q.drawText(cells[0].first, cells[0].second, QStringLiteral("123"));
    if (!glyphs.Draw(o, cells[0].first, cells[0].second, QStringLiteral("123"), opaque.fill))
        o.drawText(cells[0].first, cells[0].second, QStringLiteral("123"));
    q.end();
    o.end();
    EXPECT_TRUE(qt == ours);
}
