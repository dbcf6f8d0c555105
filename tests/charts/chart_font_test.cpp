// Text items: the size a chart fits to a box is measured in the face it draws with.
#include "charts/chart_text.h"
#include "charts/text_flags.h"
#include "charts/wave_wnd.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

bool Fits(const QFont& font, const QString& text, const ChartRect& box)
{
    QImage device(1, 1, QImage::Format_RGB32);  // the plot bitmap's resolution
    const QSizeF size = QFontMetricsF(font, &device).size(0, text);
    return size.width() <= box.Width() && size.height() <= box.Height();
}

}  // namespace

TEST(ChartTextFit, LargestSizeThatFitsInTheDrawingFont)
{
    struct Case {
        const char* text;
        ChartRect box;
        int startSize;
    };
    const Case cases[] = {
        {"Range VS Time", {0, 0, 60, 30}, 40},
        {"Range VS Time", {10, 5, 410, 105}, 30},  // fits at the start size
        {"运动信息", {0, 0, 50, 20}, 30},
        {"Moving\r\nInfo.", {0, 0, 70, 30}, 40},  // two lines: the height decides
    };
    CWaveWnd w;
    w.resize(420, 120);
    w.InitWindow();
    uint64_t id = 1;
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        w.SetText(id, text, -c.startSize, 0xFFFFFFFF, 1, 1, &c.box);
        CWaveTextItem item;
        ASSERT_TRUE(w.GetTextItem(id++, &item));
        ASSERT_GT(item.pointSize, 0) << c.text;
        ASSERT_LE(item.pointSize, c.startSize) << c.text;
        EXPECT_TRUE(Fits(item.font, item.text, c.box)) << c.text;
        if (item.pointSize < c.startSize) {
            EXPECT_FALSE(Fits(ChartFont(QStringLiteral("黑体"), item.pointSize + 1), item.text, c.box)) << c.text;
        }
    }
    // Nothing fits a one-pixel box, and an item without a box has nothing to fit: size 0,
    // and the item is not drawn.
    const ChartRect tiny{0, 0, 1, 1};
    w.SetText(20, QStringLiteral("x"), -30, 0xFFFFFFFF, 0, 0, &tiny);
    w.SetText(21, QStringLiteral("x"), -30, 0xFFFFFFFF, 0, 0);
    for (uint64_t empty : {20u, 21u}) {
        CWaveTextItem item;
        ASSERT_TRUE(w.GetTextItem(empty, &item));
        EXPECT_EQ(item.pointSize, 0) << empty;
    }
}

// The interface face is rarely installed outside Chinese Windows; Chinese chart texts must
// still come out in a CJK face rather than as boxes or in a Latin face's fallback.
TEST(ChartFont, InterfaceFaceFallsBackToAnInstalledCjkFace)
{
    const QString face = QStringLiteral("黑体");
    const QStringList families = QFontDatabase::families();
    if (families.contains(face)) GTEST_SKIP() << "the face itself is installed";
    const QStringList cjk = {QStringLiteral("SimHei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                             QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Droid Sans Fallback")};
    bool haveCjk = false;
    for (const QString& f : cjk) haveCjk = haveCjk || families.contains(f);
    if (!haveCjk) GTEST_SKIP() << "no CJK face installed";
    for (double size : {8.0, 15.0}) {
        const QString used = QFontInfo(ChartFont(face, size)).family();
        EXPECT_TRUE(cjk.contains(used)) << used.toStdString();
    }
    // A fitted text item is drawn in that face too.
    CWaveWnd w;
    const ChartRect box{0, 0, 200, 40};
    w.SetText(1, QStringLiteral("运动信息"), -20, 0xFFFFFFFF, 0, 0, &box);
    CWaveTextItem item;
    ASSERT_TRUE(w.GetTextItem(1, &item));
    EXPECT_GT(item.pointSize, 0);
    EXPECT_TRUE(cjk.contains(QFontInfo(item.font).family())) << QFontInfo(item.font).family().toStdString();
}

// An axis label that fits is drawn without asking for its elided form; whatever the width,
// the pixels are those of the elided text drawn as before.
TEST(ChartText, LabelsArePaintedAsTheirElidedTextAtEveryWidth)
{
    const QFont font = ChartFont(QStringLiteral("黑体"), 8.0);
    const char* texts[] = {"0", "302717", "-12.5", "11.2 m", "WWWWWW", "ffi fl", "运动", "a\tb"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        for (int width = 1; width <= 64; ++width) {
            const ChartRect r{3, 2, 3 + width, 22};
            QImage ours(80, 24, QImage::Format_RGB32);
            QImage before(80, 24, QImage::Format_RGB32);
            ours.fill(0x102030);
            before.fill(0x102030);
            {
                QPainter p(&ours);
                p.setFont(font);
                p.setPen(Qt::white);
                ChartDrawText(&p, r, text, DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
            }
            {
                QPainter p(&before);
                p.setFont(font);
                p.setPen(Qt::white);
                const QRect rect(r.left, r.top, r.Width(), r.Height());
                p.drawText(rect, Qt::TextSingleLine | Qt::AlignHCenter | Qt::AlignVCenter,
                           p.fontMetrics().elidedText(text, Qt::ElideRight, rect.width()));
            }
            ASSERT_TRUE(ours == before) << t << " at width " << width;
        }
    }
}
