// Charts whose samples each have a pixel column of their own must paint exactly the pictures
// stored in data/ (drawn by the sample-by-sample painter the charts had before they painted
// from column summaries). HX_WRITE_CHART_REFERENCES=1 writes the pictures anew.
#include "charts/wave_wnd.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct PictureCase {
    const char* name;
    int width;
    int height;
    int n;  // samples per screen
    int appended;  // samples appended to wave 0 (wave 1 gets a fixed threshold line)
    int lineWidth;
    int smooth;
    int mirror;
    int grid;
    int autoScale;
    int sampleType;
    int density;
    int shift;
    double zoom;
};

const PictureCase kCases[] = {
    {"gate", 320, 180, 16, 32, 3, 0, 0, 0, 0, WAVE_SAMPLE_DOUBLE, -1, 0, 1.0},
    {"gate_smooth", 320, 180, 16, 32, 3, 1, 0, 0, 0, WAVE_SAMPLE_DOUBLE, -1, 0, 1.0},
    {"range_partial", 300, 160, 240, 150, 2, 0, 0, 0, 0, WAVE_SAMPLE_DOUBLE, -1, 0, 1.0},
    {"mirror_grid", 320, 200, 120, 240, 1, 0, 1, 1, 0, WAVE_SAMPLE_DOUBLE, -1, 0, 1.0},
    {"shifted_zoomed", 320, 200, 200, 400, 2, 0, 0, 0, 0, WAVE_SAMPLE_DOUBLE, -1, 30, 2.0},
    {"auto_scale_int32", 300, 180, 100, 200, 2, 0, 0, 0, 1, WAVE_SAMPLE_INT32, -1, 0, 1.0},
    {"int16_thinned", 300, 180, 200, 200, 1, 0, 0, 1, 0, WAVE_SAMPLE_INT16, 40, 0, 1.0},
    {"exact_fit", 250, 150, 210, 210, 1, 0, 0, 0, 0, WAVE_SAMPLE_DOUBLE, -1, 0, 1.0},
};

double Signal(int i) { return 50.0 + 35.0 * std::sin(i / 7.0) + (i % 5) * 2.0; }

void AppendAs(CWaveBuffer& b, int type, const std::vector<double>& v)
{
    if (type == WAVE_SAMPLE_DOUBLE) {
        b.Append(v.data(), static_cast<int32_t>(v.size()));
    } else if (type == WAVE_SAMPLE_INT32) {
        std::vector<int32_t> s(v.begin(), v.end());
        b.Append(s.data(), static_cast<int32_t>(s.size()));
    } else {
        std::vector<int16_t> s(v.begin(), v.end());
        b.Append(s.data(), static_cast<int32_t>(s.size()));
    }
}

// A chart configured as the pages configure theirs.
void SetUpChart(CWaveWnd& w, const PictureCase& c)
{
    w.resize(c.width, c.height);
    w.m_windowBackgroundPixel = 0x2A323C;
    w.SetWaveCount(2);
    w.SetWaveStyle(0, 0xFF00FF00, c.lineWidth);
    w.SetWaveStyle(1, 0xFF0000FF, c.lineWidth);
    w.m_backgroundColorRef = 0x00402010;
    w.m_gridShown = c.grid;
    w.m_mirror = c.mirror;
    w.m_smooth = c.smooth;
    w.m_pointDensity = c.density;
    for (int i = 0; i < 2; ++i) {
        CWaveBuffer& b = w.WaveBuffer(i);
        b.SetFormat(c.sampleType, b.GetSamplesPerScreen());
    }
    w.m_autoScale = c.autoScale;
    w.SetValueRange(0, 100);
    w.SetSampleCount(c.n);
    w.SetWholeFrames(0);
    w.m_axes[WAVE_AXIS_LEFT].shown = 1;
    w.m_axes[WAVE_AXIS_LEFT].thickness = 40;
    w.m_axes[WAVE_AXIS_BOTTOM].shown = 1;
    w.m_axes[WAVE_AXIS_BOTTOM].thickness = 20;
    w.UpdateLayout();
    w.SetXAxisFont(8, 0);
    w.SetYAxisFont(8);
    // The value labels of the fitted range read as the stored pictures do (whole numbers); the
    // decimals their ticks need are checked with the axes.
    for (int side : {WAVE_AXIS_LEFT, WAVE_AXIS_RIGHT}) w.m_axes[side].coord.decimals = 0;
    w.InitWindow();
    std::vector<double> s(static_cast<size_t>(c.appended));
    for (int i = 0; i < c.appended; ++i) s[static_cast<size_t>(i)] = Signal(i);
    AppendAs(w.WaveBuffer(0), c.sampleType, s);
    AppendAs(w.WaveBuffer(1), c.sampleType, std::vector<double>(static_cast<size_t>(c.appended), 30.0));
    if (c.zoom != 1.0) {
        for (int i = 0; i < 2; ++i) w.WaveBuffer(i).SetScreens(static_cast<int32_t>(std::ceil(1.0 / c.zoom)));
        w.m_zoom = c.zoom;
    }
    w.m_shift = c.shift;
    if (c.autoScale) w.ComposeWindowImage();  // the fitted range applies from the next paint on
}

QString ReferencePath(const PictureCase& c)
{
    return QStringLiteral(HX_TEST_DATA_DIR "/chart_%1.png").arg(QString::fromUtf8(c.name));
}

// Pixels that differ, and the first of them.
int Differences(const QImage& a, const QImage& b, QPoint* first)
{
    if (a.size() != b.size()) return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u) && n++ == 0) *first = QPoint(x, y);
    return n;
}

}  // namespace

TEST(WavePicture, OneSamplePerColumnPaintsAsBefore)
{
    const bool write = qEnvironmentVariableIsSet("HX_WRITE_CHART_REFERENCES");
    for (const PictureCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CWaveWnd w;
        SetUpChart(w, c);
        ASSERT_LE((c.n / c.zoom), w.m_plotRect.Width()) << "the case must give each sample a column of its own";
        const QImage painted = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (write) {
            ASSERT_TRUE(painted.save(ReferencePath(c)));
            continue;
        }
        const QImage reference = QImage(ReferencePath(c)).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(reference.isNull()) << ReferencePath(c).toStdString();
        QPoint first;
        EXPECT_EQ(Differences(painted, reference, &first), 0) << "first at " << first.x() << "," << first.y();
        // The back buffer a saved picture comes from is the same picture.
        w.ComposeWindowImage();
        const QImage composed = w.WindowImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(Differences(composed, reference, &first), 0) << "composed, first at " << first.x() << "," << first.y();
    }
}
