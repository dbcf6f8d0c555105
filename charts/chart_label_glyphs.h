// Axis labels drawn onto a solid fill from pictures of their glyphs. Qt shapes every label
// and blends every glyph pixel through its gamma tables, which made five changing labels cost
// more than the rest of a drag step. Here a font's digits, point and minus are shaped once
// (alone, in pairs and in threes, to see that they only ever follow each other by their
// advances), and each glyph is blended by Qt once, onto the same fill at the same fraction of
// a pixel (two neighbours that come close, together); a label then copies those pixels. The
// result is the picture QPainter::drawText gives, and whatever the pictures cannot reproduce
// is left to drawText.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRgb>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct ChartLabelFont;

class CChartLabelGlyphs {
public:
    CChartLabelGlyphs();
    ~CChartLabelGlyphs();
    CChartLabelGlyphs(const CChartLabelGlyphs&) = delete;
    CChartLabelGlyphs& operator=(const CChartLabelGlyphs&) = delete;

    // Draws text as painter.drawText(r, align, text) would, where every pixel the text
    // touches holds `fill`. False when it drew nothing and the caller should use drawText:
    // a painter state, text, font or layout the pictures do not cover, or pixels near the
    // text that are not the fill (another label's glyphs).
    bool Draw(QPainter& painter, const QRect& r, int align, const QString& text, QRgb fill);

    static constexpr uint32_t kNone = 0xFFFFFFFFu;  // no second glyph
    struct Picture {
        bool usable = false;  // false: the glyphs reached the edge of the scratch image
        QRect box;            // the changed pixels, from the first glyph's whole-pixel origin
        std::vector<QRgb> pixels;  // box.width() x box.height(), the fill where the glyphs left it
    };

private:
    // One glyph, or two drawn one after the other.
    struct Key {
        uint32_t first, second;  // second: kNone for one glyph
        int32_t fractionX, fractionY, dx, dy;  // the first glyph's 64ths of a pixel; the second's distance in 64ths
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Placed {
        uint32_t glyph;
        int64_t x, y;  // 64ths of a device pixel
        const Picture* picture;
        QRect near;  // the glyph's changed pixels and one around them, in the image
    };
    const Picture* Find(const Key& key);
    void UseContext(const QPainter& painter, QImage::Format format, QRgb fill);

    // What the pictures were drawn with; a change forgets them.
    QFont m_qfont;
    int m_dpi = 0;
    QPen m_pen;
    QRgb m_fill = 0;
    QImage::Format m_format = QImage::Format_Invalid;
    QPainter::RenderHints m_hints;
    std::shared_ptr<const ChartLabelFont> m_font;  // null: the font is left to drawText
    std::unordered_map<Key, Picture, KeyHash> m_pictures;
    std::vector<Placed> m_placed;
    std::vector<const Picture*> m_pairs;
};
