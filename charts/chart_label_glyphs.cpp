#include "chart_label_glyphs.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

// What shaping gives the characters labels are made of, in one font on one kind of device.
struct ChartLabelFont {
    QRawFont font;                  // the one font engine all of them come from
    uint32_t glyph[128] = {};       // by character; 0: not one of them
    int32_t advance[128] = {};      // 64ths of a pixel
    int64_t ascent = 0, descent = 0;  // 64ths of a pixel
    uint8_t phaseX[64] = {}, phaseY[64] = {};  // fractions Qt draws alike, mapped to the first of them
};

namespace {

using Picture = CChartLabelGlyphs::Picture;

constexpr char kCharacters[] = "0123456789.-";

// Qt places glyphs in 64ths of a pixel, converting a real coordinate by truncation.
int64_t Fixed(double v) { return static_cast<int64_t>(static_cast<int>(v * 64.0)); }
int64_t Sixtyfourths(double v) { return std::llround(v * 64.0); }

// One line as drawText lays it out: left-aligned in a line too wide to wrap.
struct Shaped {
    bool oneLine = false;
    QList<QGlyphRun> runs;
    qreal ascent = 0, descent = 0, leading = 0, naturalWidth = 0, advance = 0;
};

Shaped Shape(const QString& text, const QFont& font)
{
    Shaped out;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
        out.oneLine = !layout.createLine().isValid() && line.textLength() == text.size();
    }
    layout.endLayout();
    if (!out.oneLine) return out;
    out.runs = layout.glyphRuns();
    out.ascent = line.ascent();
    out.descent = line.descent();
    out.leading = line.leading();
    out.naturalWidth = line.naturalTextWidth();
    out.advance = line.horizontalAdvance();
    return out;
}

Picture Render(const QRawFont& font, QPainter::RenderHints hints, const QPen& pen, QRgb fill, QImage::Format format, uint32_t first,
               uint32_t second, int fractionX, int fractionY, int dx, int dy)
{
    // Qt draws the glyphs alone on the fill, whole pixels from the scratch edges, at the
    // fractions of a pixel they have in the label: their pixels then are those of the label.
    const int em = static_cast<int>(std::ceil(font.pixelSize()));
    const int spanX = second == CChartLabelGlyphs::kNone ? 0 : std::abs(dx) / 64 + 1;
    const int spanY = second == CChartLabelGlyphs::kNone ? 0 : std::abs(dy) / 64 + 1;
    const int width = em * 3 + 16 + 2 * spanX;
    const int height = em * 3 + 16 + 2 * spanY;
    const int originX = em + 8 + spanX;
    const int originY = em * 2 + 8 + spanY;
    QImage scratch(width, height, format);
    scratch.fill(fill);
    {
        QPainter p(&scratch);
        p.setRenderHints(hints);
        p.setPen(pen);
        QGlyphRun run;
        run.setRawFont(font);
        const QPointF at(originX + fractionX / 64.0, originY + fractionY / 64.0);
        if (second == CChartLabelGlyphs::kNone) {
            run.setGlyphIndexes({first});
            run.setPositions({at});
        } else {
            run.setGlyphIndexes({first, second});
            run.setPositions({at, at + QPointF(dx / 64.0, dy / 64.0)});
        }
        p.drawGlyphRun(QPointF(0, 0), run);
    }
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (row[x] == fill) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    Picture picture;
    if (right < 0) {  // no ink
        picture.usable = true;
        return picture;
    }
    if (left == 0 || top == 0 || right == width - 1 || bottom == height - 1) return picture;  // may reach beyond
    picture.usable = true;
    picture.box = QRect(left - originX, top - originY, right - left + 1, bottom - top + 1);
    picture.pixels.reserve(static_cast<size_t>(picture.box.width()) * static_cast<size_t>(picture.box.height()));
    for (int y = top; y <= bottom; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        picture.pixels.insert(picture.pixels.end(), row + left, row + right + 1);
    }
    return picture;
}

// Qt keeps a few pictures of a glyph between whole pixels. Which fractions share one is seen
// by drawing three glyphs at every fraction, white on black so that no shift hides.
void FindPhases(ChartLabelFont& f, QPainter::RenderHints hints)
{
    const uint32_t probes[] = {f.glyph['0'], f.glyph['8'], f.glyph['5']};
    const QPen white(Qt::white);
    for (const bool vertical : {false, true}) {
        uint8_t* map = vertical ? f.phaseY : f.phaseX;
        std::vector<std::vector<Picture>> seen(64);
        for (int k = 0; k < 64; ++k) {
            map[k] = static_cast<uint8_t>(k);
            for (const uint32_t g : probes)
                seen[static_cast<size_t>(k)].push_back(
                    Render(f.font, hints, white, 0xFF000000u, QImage::Format_RGB32, g, CChartLabelGlyphs::kNone, vertical ? 0 : k, vertical ? k : 0, 0, 0));
            for (int e = 0; e < k; ++e) {
                if (map[e] != e) continue;
                bool same = true;
                for (size_t i = 0; same && i < std::size(probes); ++i) {
                    const Picture& a = seen[static_cast<size_t>(k)][i];
                    const Picture& b = seen[static_cast<size_t>(e)][i];
                    same = a.usable && b.usable && !a.box.isEmpty() && a.box == b.box && a.pixels == b.pixels;
                }
                if (same) {
                    map[k] = static_cast<uint8_t>(e);
                    break;
                }
            }
        }
    }
}

// The font's table, or null when its label characters do not shape one by one: another
// engine for some, a glyph that moves by its neighbours (kerning, contextual forms), leading.
std::shared_ptr<const ChartLabelFont> BuildFont(const QFont& font, QPainter::RenderHints hints)
{
    auto f = std::make_shared<ChartLabelFont>();
    bool first = true;
    for (const char* c = kCharacters; *c; ++c) {
        const Shaped s = Shape(QString(QLatin1Char(*c)), font);
        if (!s.oneLine || s.runs.size() != 1 || s.leading != 0) return nullptr;
        const QGlyphRun& run = s.runs.front();
        if (run.glyphIndexes().size() != 1 || run.positions().front() != QPointF(0, s.ascent)) return nullptr;
        if (first) {
            f->font = run.rawFont();
            f->ascent = Sixtyfourths(s.ascent);
            f->descent = Sixtyfourths(s.descent);
            if (f->font.pixelSize() > 48) return nullptr;  // larger glyphs are drawn as paths
            first = false;
        } else if (!(run.rawFont() == f->font) || Sixtyfourths(s.ascent) != f->ascent || Sixtyfourths(s.descent) != f->descent) {
            return nullptr;
        }
        const auto u = static_cast<unsigned char>(*c);
        f->glyph[u] = run.glyphIndexes().front();
        f->advance[u] = static_cast<int32_t>(Sixtyfourths(s.advance));
        if (f->glyph[u] == 0) return nullptr;
    }
    // Every pair and three in a row: each glyph where the advances before it put it.
    const int n = static_cast<int>(std::size(kCharacters)) - 1;
    for (int length = 2; length <= 3; ++length) {
        int count = 1;
        for (int k = 0; k < length; ++k) count *= n;
        for (int code = 0; code < count; ++code) {
            QString text;
            for (int k = 0, rest = code; k < length; ++k, rest /= n) text += QLatin1Char(kCharacters[rest % n]);
            const Shaped s = Shape(text, font);
            if (!s.oneLine || s.runs.size() != 1 || !(s.runs.front().rawFont() == f->font)) return nullptr;
            const QList<quint32> glyphs = s.runs.front().glyphIndexes();
            const QList<QPointF> positions = s.runs.front().positions();
            if (glyphs.size() != length || positions.size() != length) return nullptr;
            int64_t x = 0;
            for (int k = 0; k < length; ++k) {
                const auto u = static_cast<unsigned char>(text[k].toLatin1());
                if (glyphs[k] != f->glyph[u] || Sixtyfourths(positions[k].x()) != x || Sixtyfourths(positions[k].y()) != f->ascent)
                    return nullptr;
                x += f->advance[u];
            }
            if (Sixtyfourths(s.advance) != x || Sixtyfourths(s.naturalWidth) != x) return nullptr;
        }
    }
    FindPhases(*f, hints);
    return f;
}

// Shared by all charts: a font is looked at once.
std::shared_ptr<const ChartLabelFont> LabelFont(const QFont& font, int dpi, QPainter::RenderHints hints)
{
    static std::mutex lock;
    static std::map<std::pair<QString, int>, std::shared_ptr<const ChartLabelFont>> fonts;
    const std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_pair(font.key() + QLatin1Char('/') + QString::number(hints.toInt()), dpi);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        if (fonts.size() >= 64) fonts.clear();
        it = fonts.emplace(key, BuildFont(font, hints)).first;
    }
    return it->second;
}

bool LabelText(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 128 || !std::char_traits<char>::find(kCharacters, std::size(kCharacters) - 1, static_cast<char>(c.unicode())))
            return false;
    return !text.isEmpty();
}

}  // namespace

CChartLabelGlyphs::CChartLabelGlyphs() = default;
CChartLabelGlyphs::~CChartLabelGlyphs() = default;

size_t CChartLabelGlyphs::KeyHash::operator()(const Key& k) const
{
    uint64_t h = (static_cast<uint64_t>(k.first) << 32) ^ k.second;
    h ^= (static_cast<uint64_t>(static_cast<uint32_t>(k.dx)) << 20) ^ (static_cast<uint64_t>(static_cast<uint32_t>(k.dy)) << 40) ^
         (static_cast<uint64_t>(k.fractionX) << 6) ^ static_cast<uint64_t>(k.fractionY);
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29));
}

void CChartLabelGlyphs::UseContext(const QPainter& painter, QImage::Format format, QRgb fill)
{
    const QPen& pen = painter.pen();
    const int dpi = painter.device()->logicalDpiY();
    if (m_format != QImage::Format_Invalid && painter.font() == m_qfont && dpi == m_dpi && pen == m_pen && fill == m_fill &&
        format == m_format && painter.renderHints() == m_hints)
        return;
    m_qfont = painter.font();
    m_dpi = dpi;
    m_pen = pen;
    m_fill = fill;
    m_format = format;
    m_hints = painter.renderHints();
    m_font = LabelFont(m_qfont, dpi, m_hints);
    m_pictures.clear();
}

const CChartLabelGlyphs::Picture* CChartLabelGlyphs::Find(const Key& key)
{
    auto it = m_pictures.find(key);
    if (it == m_pictures.end()) {
        if (m_pictures.size() >= 4096) m_pictures.clear();  // a bound for endlessly new glyphs
        it = m_pictures.emplace(key, Render(m_font->font, m_hints, m_pen, m_fill, m_format, key.first, key.second, key.fractionX,
                                            key.fractionY, key.dx, key.dy))
                 .first;
    }
    return it->second.usable ? &it->second : nullptr;
}

bool CChartLabelGlyphs::Draw(QPainter& painter, const QRect& r, int align, const QString& text, QRgb fill)
{
    QPaintDevice* device = painter.device();
    if (!painter.isActive() || !device || device->devType() != QInternal::Image || !LabelText(text)) return false;
    constexpr int kFar = 1 << 20;  // keeps 64ths of a pixel within an int
    if (std::abs(r.x()) > kFar || std::abs(r.y()) > kFar || r.width() > kFar || r.height() > kFar) return false;
    auto& image = *static_cast<QImage*>(device);
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied) return false;
    // Only what Qt draws as plain glyphs at whole device pixels from the origin.
    if (!painter.deviceTransform().isIdentity() || painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.backgroundMode() != Qt::TransparentMode ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.layoutDirection() == Qt::RightToLeft)
        return false;
    const QPen& pen = painter.pen();
    if (pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern) return false;
    const QFont& font = painter.font();
    if (font.underline() || font.strikeOut() || font.overline() || font.letterSpacing() != 0 || font.wordSpacing() != 0) return false;
    if (align & ~(Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter | Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter |
                  Qt::TextSingleLine))
        return false;
    UseContext(painter, format, fill);
    if (!m_font) return false;
    const ChartLabelFont& f = *m_font;

    // drawText's placement of the line in the rectangle (its height is ascent and descent).
    int64_t advance = 0;
    for (const QChar c : text) advance += f.advance[c.unicode()];
    const qreal height = static_cast<qreal>(f.ascent + f.descent) / 64.0;
    const qreal width = static_cast<qreal>(advance) / 64.0;
    qreal yoff = 0;
    if (align & Qt::AlignBottom) yoff = r.height() - height;
    else if (align & Qt::AlignVCenter) yoff = (r.height() - height) / 2;
    qreal xoff = 0;
    if (align & Qt::AlignRight) xoff = r.width() - width;
    else if (align & Qt::AlignHCenter) xoff = (r.width() - width) / 2;
    // Text that overflows the rectangle is clipped to it by drawText.
    if (!QRectF(r).contains(QRectF(r.x() + xoff, r.y() + yoff, width, height))) return false;
    int64_t x = Fixed(r.x() + xoff);
    const int64_t baseline = Fixed(r.y() + yoff) + f.ascent;
    const int64_t y = (baseline & ~int64_t{63}) | f.phaseY[baseline & 63];

    m_placed.clear();
    for (const QChar c : text) {
        // Each glyph at the first fraction of its phase, from the same whole pixel.
        const uint32_t glyph = f.glyph[c.unicode()];
        const int64_t at = (x & ~int64_t{63}) | f.phaseX[x & 63];
        x += f.advance[c.unicode()];
        const Picture* picture = Find({glyph, kNone, static_cast<int32_t>(at & 63), static_cast<int32_t>(y & 63), 0, 0});
        if (!picture) return false;
        if (picture->box.isEmpty()) continue;
        const QRect near = picture->box.translated(static_cast<int>(at >> 6), static_cast<int>(y >> 6)).adjusted(-1, -1, 1, 1);
        m_placed.push_back({glyph, at, y, picture, near});
    }

    // Around every glyph lies untouched fill: Qt blends a glyph onto what is there, and the
    // pictures hold it blended onto the fill. Where neighbours come that close, Qt blends the
    // second onto the first: those pixels come from a picture of the two.
    const QRect inside = image.rect();
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto line = [bits, stride](int row) { return reinterpret_cast<QRgb*>(bits + row * stride); };
    for (size_t k = 0; k < m_placed.size(); ++k) {
        const QRect near = m_placed[k].near & inside;
        for (int row = near.top(); row <= near.bottom(); ++row) {
            const QRgb* pixels = line(row);
            for (int col = near.left(); col <= near.right(); ++col)
                if (pixels[col] != fill) return false;
        }
        for (size_t j = 0; j + 1 < k; ++j)
            if (m_placed[j].near.intersects(m_placed[k].near)) return false;  // three glyphs may meet
    }
    m_pairs.assign(m_placed.size(), nullptr);
    for (size_t k = 0; k + 1 < m_placed.size(); ++k) {
        const Placed& a = m_placed[k];
        const Placed& b = m_placed[k + 1];
        if (!a.near.intersects(b.near)) continue;
        m_pairs[k] = Find({a.glyph, b.glyph, static_cast<int32_t>(a.x & 63), static_cast<int32_t>(a.y & 63),
                           static_cast<int32_t>(b.x - a.x),
                           static_cast<int32_t>(b.y - a.y)});
        if (!m_pairs[k]) return false;
    }

    // A picture's rows over the image, where they lie inside it; `all` also copies its fill.
    auto copy = [&](const Picture& p, int originLeft, int originTop, const QRect& where, bool all) {
        const QRect part = where & p.box.translated(originLeft, originTop);
        for (int row = part.top(); row <= part.bottom(); ++row) {
            QRgb* to = line(row) + part.left();
            const QRgb* src = p.pixels.data() +
                              static_cast<size_t>(row - originTop - p.box.top()) * static_cast<size_t>(p.box.width()) +
                              static_cast<size_t>(part.left() - originLeft - p.box.left());
            for (int col = 0; col < part.width(); ++col)
                if (all || src[col] != fill) to[col] = src[col];
        }
    };
    for (const Placed& g : m_placed) copy(*g.picture, static_cast<int>(g.x >> 6), static_cast<int>(g.y >> 6), inside, false);
    for (size_t k = 0; k + 1 < m_placed.size(); ++k) {
        if (!m_pairs[k]) continue;
        // Where the two come near, the pair's pixels; outside its changed pixels that is fill.
        const Placed& a = m_placed[k];
        const QRect common = a.near & m_placed[k + 1].near & inside;
        for (int row = common.top(); row <= common.bottom(); ++row) std::fill(line(row) + common.left(), line(row) + common.right() + 1, fill);
        copy(*m_pairs[k], static_cast<int>(a.x >> 6), static_cast<int>(a.y >> 6), common, true);
    }
    return true;
}
