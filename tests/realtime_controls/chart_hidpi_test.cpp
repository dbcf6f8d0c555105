// The chart at a display scale of 2: back buffers in device pixels, geometry in logical ones.
#include "charts/wave_wnd.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {
// Before the program's QApplication exists.
[[maybe_unused]] const bool g_scale = qputenv("QT_SCALE_FACTOR", "2");
}  // namespace

TEST(ChartHiDpi, BackBuffersAtTheDevicePixelRatio)
{
    CWaveWnd w;
    w.resize(200, 100);
    w.show();
    ASSERT_DOUBLE_EQ(2.0, w.devicePixelRatioF());
    w.m_windowBackgroundPixel = 0x00102030;
    w.m_axes[WAVE_AXIS_LEFT].shown = 1;
    w.m_axes[WAVE_AXIS_LEFT].thickness = 20;
    w.m_gridShown = 0;
    w.UseDoubleSamples();
    w.SetValueRange(0, 10);
    w.SetSampleCount(4);
    w.InitWindow();
    w.SetWaveStyle(0, 0xFF00FF00, 1);
    const double v[4] = {5, 5, 5, 5};
    w.WaveBuffer(0).Append(v, 4);
    w.ComposeWindowImage();
    const QImage& img = w.WindowImage();
    EXPECT_EQ(400, img.width());
    EXPECT_EQ(200, img.height());
    EXPECT_DOUBLE_EQ(2.0, img.devicePixelRatio());
    EXPECT_EQ(20, w.m_plotRect.left);  // logical
    EXPECT_EQ(360, w.PlotImage().width());
    // The axis area's colour reaches the last device pixel; the plot starts at device x 40.
    EXPECT_EQ(QColor(0x10, 0x20, 0x30), img.pixelColor(10, 100));
    // A 1-pixel line is 2 device pixels thick.
    int green = 0;
    for (int y = 0; y < 200; ++y)
        if (img.pixelColor(200, y).green() > 200) ++green;
    EXPECT_GE(green, 2);
    EXPECT_LE(green, 4);
}
