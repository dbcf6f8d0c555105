// The realtime page offscreen against the in-process simulator: device calls, charts,
// target display, warning, hint, gesture, capture files and the lost link.
#include "realtime_page_fixture.h"

#include <QMouseEvent>
#include <QPainter>

namespace fs = std::filesystem;
using namespace realtime_page_test;

TEST_F(RealtimePageTest, ShowStreamsHideStopsInOrderWithOneFilePerPeriod)
{
    Connect();
    WithInProcessSimulator(m_port, [](hxsim::ModuleSimulator& sim) { sim.ClearReceivedCommands(); });
    LogCapture log;
    CObjectInfoDlg& page = Page();
    page.show();
    ASSERT_TRUE(page.IsRunning());
    EXPECT_EQ("Pause", qobject_cast<QPushButton*>(DlgItem(&page, 3004))->text());
    ASSERT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 5 && page.HistoryCount() >= 5; }));
    page.hide();
    EXPECT_FALSE(page.IsRunning());
    EXPECT_EQ("Start", qobject_cast<QPushButton*>(DlgItem(&page, 3004))->text());
    EXPECT_EQ("00FF 0012(4) 00FE 00FF 0012(0) 00FE ", CommandTrace(Commands()));
    EXPECT_EQ(0u, page.HistoryCount());
    EXPECT_EQ(1, log.Count("Start Realtime data show.\r\n"));
    EXPECT_EQ(1, log.Count("Stop Realtime data show.\r\n"));
    EXPECT_EQ((std::vector<std::string>{"saver off", "display required", "saver on", "continuous"}), m_keepAwake.calls);

    // The capture file is closed, under SaveData, and holds whole report frames.
    const std::string first = page.CaptureFilePath();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(m_home / "SaveData", fs::path(first).parent_path());
    std::ifstream in(first, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ReportScanResult scan = ScanReportStream(bytes.data(), bytes.size());
    EXPECT_GE(scan.records.size(), 5u);
    // The file holds every fetched block; the scan may have stopped before the last frames.
    EXPECT_LE(page.StreamCounters().recordsDecoded, scan.counters.recordsDecoded);
    EXPECT_GE(page.StreamCounters().recordsDecoded + 30, scan.counters.recordsDecoded);

    // A second period: empty history at the start, a new file beside the first.
    // A marker the simulated module never sends (9.99 m) must be gone from the range chart
    // once the stream starts again.
    page.DecodeRecord(Record(1, 999));
    Pump();
    auto holds999 = [&] {
        CWaveBuffer& b = page.Chart(3012)->WaveBuffer(0);
        double v = 0;
        for (int64_t i = 0; i < b.GetHistoryLength(); ++i)
            if (b.GetHistorySample(i, &v) && std::fabs(v - 9.99) < 1e-9) return true;
        return false;
    };
    ASSERT_TRUE(holds999());
    page.show();
    EXPECT_FALSE(holds999());
    EXPECT_LE(page.HistoryCount(), page.RecordsDecoded());
    ASSERT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 2; }));
    page.hide();
    EXPECT_NE(first, page.CaptureFilePath());
    EXPECT_TRUE(fs::exists(first));
    EXPECT_LT(first, page.CaptureFilePath());
}

TEST_F(RealtimePageTest, NotConnectedShowsTheErrorAndStaysStopped)
{
    CObjectInfoDlg& page = Page();
    page.StartRealtime();
    EXPECT_FALSE(page.IsRunning());
    const auto messages = m_ui.CallsOf(CScriptedUiServices::CallKind::Message);
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ("Device Not Connected", messages[0].text);
    EXPECT_EQ(10000, messages[0].captionId);
    // StopRealtime while stopped still does its whole sequence.
    LogCapture log;
    m_keepAwake.calls.clear();
    page.StopRealtime();
    EXPECT_EQ(1, log.Count("Stop Realtime data show.\r\n"));
    EXPECT_EQ((std::vector<std::string>{"saver on", "continuous"}), m_keepAwake.calls);
    EXPECT_EQ(0u, page.HistoryCount());
}

TEST_F(RealtimePageTest, StorageBalloonAndNoFileWhenSavingIsOff)
{
    Connect();
    {
        CObjectInfoDlg& page = Page();
        page.StartRealtime();
        ASSERT_TRUE(page.Balloon()->isVisible());
        const auto entries = page.Balloon()->Entries();
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(2, entries[0].id);
        EXPECT_TRUE(entries[0].text.contains("estimated data storage speed is 3,553,200 bytes per hour")) << entries[0].text.toStdString();
        page.StopRealtime();
    }
    m_page.reset();
    m_parent.reset();
    fs::remove_all(m_home / "SaveData");
    Settings("SaveRadarData=\"0\"");
    CObjectInfoDlg& page = Page();
    page.StartRealtime();
    EXPECT_FALSE(page.Balloon()->isVisible());
    ASSERT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 2; }));
    page.StopRealtime();
    EXPECT_FALSE(fs::exists(m_home / "SaveData"));
    EXPECT_TRUE(page.CaptureFilePath().empty());
}

TEST_F(RealtimePageTest, GateChartAxesAndOverlay)
{
    const struct {
        double detect;
        bool overlay;
        double fraction;
    } cases[] = {{7.0, true, 10.0 / 15.0}, {10.5, false, 1.0}, {8.4, true, 12.0 / 15.0}};
    for (const auto& c : cases) {
        m_config.DetectRangeMax = c.detect;
        m_config.RangeResolution = 0.7;
        CObjectInfoDlg& page = Page();
        CWaveWnd* moving = page.Chart(3010);
        const CCoordinate& bottom = moving->m_axes[WAVE_AXIS_BOTTOM].coord;
        ASSERT_EQ(6, bottom.labelCount);
        std::vector<std::string> labels;
        labels.reserve(6);
        for (int i = 0; i < 6; ++i) labels.push_back(bottom.LabelText(i));
        EXPECT_EQ((std::vector<std::string>{"0.0", "2.1", "4.2", "6.3", "8.4", "10.5 m"}), labels) << "the gate axis names its unit at its far end";

        moving->ComposeWindowImage();
        const QImage& img = moving->WindowImage();
        const ChartRect plot = moving->m_plotRect;
        const int x0 = plot.left + static_cast<int>(std::lround(c.fraction * plot.Width()));
        const int y = (plot.top + plot.bottom) / 2;  // no curve there: no records, thresholds still 0
        const QColor inside = img.pixelColor(std::min(x0 + 2, plot.right - 1), y);
        const QColor before = img.pixelColor(x0 - 3, y);
        EXPECT_EQ(0, before.red()) << c.detect;  // black plot
        if (c.overlay) {
            EXPECT_GT(inside.red(), 100) << c.detect;  // grey over black
        } else {
            EXPECT_EQ(0, inside.red()) << c.detect;
        }
        m_page.reset();
        m_parent.reset();
    }
}

TEST_F(RealtimePageTest, LegendStaysReadableUnderTheOverlay)
{
    m_config.DetectRangeMax = 2.1;
    CObjectInfoDlg& page = Page();
    CWaveWnd* moving = page.Chart(3010);
    moving->ComposeWindowImage();
    CWaveTextItem legend;
    ASSERT_TRUE(moving->GetTextItem(3, &legend));
    // Some pixel of the legend's row is pure green: drawn after the grey.
    const QImage& img = moving->WindowImage();
    bool green = false;
    for (int y = legend.rect.top; y < legend.rect.top + 14 && !green; ++y)
        for (int x = moving->m_plotRect.right - 120; x < moving->m_plotRect.right; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.green() > 200 && c.red() < 60) green = true;
        }
    EXPECT_TRUE(green);
}

TEST_F(RealtimePageTest, TargetDisplayFollowsRecords)
{
    Connect();
    CObjectInfoDlg& page = Page();
    page.DecodeRecord(Record(0x12, 0x0190));
    Pump();
    EXPECT_EQ(192, page.StatusPictureId());
    ASSERT_FALSE(page.RangeText()->TextLines().empty());
    EXPECT_EQ("Target Range: 4.00 m", page.RangeText()->TextLines()[0].text);
    CWaveTextItem title;
    ASSERT_TRUE(page.Chart(3012)->GetTextItem(0, &title));
    EXPECT_EQ(0xFFFFFF00u, title.argb);
    page.DecodeRecord(Record(3, 500));
    Pump();
    EXPECT_EQ(192, page.StatusPictureId());
    EXPECT_TRUE(page.RangeText()->TextLines().empty());
    page.DecodeRecord(Record(0, 0));
    Pump();
    EXPECT_EQ(191, page.StatusPictureId());
    ASSERT_TRUE(page.Chart(3012)->GetTextItem(0, &title));
    EXPECT_EQ(0xFFFFFFFFu, title.argb);
    // Energies arrive in dB: 1000 -> 30 dB, 100 -> 20 dB.
    double v = 0;
    ASSERT_TRUE(page.Chart(3010)->WaveBuffer(0).GetHistorySample(0, &v));
    EXPECT_DOUBLE_EQ(30.0, v);
    ASSERT_TRUE(page.Chart(3011)->WaveBuffer(0).GetHistorySample(0, &v));
    EXPECT_DOUBLE_EQ(20.0, v);
}

TEST_F(RealtimePageTest, RangeChartAtTenFramesPerSecond)
{
    LogCapture log;
    Settings("RadarDataFPS=\"10\"");
    CObjectInfoDlg& page = Page();
    EXPECT_EQ(600u, page.HistoryCapacity());
    EXPECT_EQ(600, page.Chart(3012)->m_samplesPerScreen);
    const CCoordinate& bottom = page.Chart(3012)->m_axes[WAVE_AXIS_BOTTOM].coord;
    EXPECT_EQ(7, bottom.labelCount);
    EXPECT_EQ("T0-60", bottom.LabelText(0));
    EXPECT_EQ("T0", bottom.LabelText(6));
    EXPECT_EQ(0, log.Count("RadarDataFPS"));
}

TEST_F(RealtimePageTest, UnusableFrameRateIsCorrectedAndLogged)
{
    for (const char* fps : {"0", "-5", "1e300", "nan"}) {
        LogCapture log;
        Settings(std::string("RadarDataFPS=\"") + fps + "\"");
        CObjectInfoDlg& page = Page();
        EXPECT_EQ(420u, page.HistoryCapacity()) << fps;
        EXPECT_EQ(7.0, page.Settings().RadarDataFPS) << fps;
        // "nan" does not convert at all and keeps the default without a correction.
        if (std::string(fps) != "nan") {
            EXPECT_EQ(1, log.Count("RadarDataFPS")) << fps;
        }
        m_page.reset();
        m_parent.reset();
    }
}

TEST_F(RealtimePageTest, Tooltips)
{
    CObjectInfoDlg& page = Page();
    const ChartRect r{};
    EXPECT_EQ("Range 2.1 m Target Energy: 40.0 dB", page.GetTooltipText(0, 3, 0, 16, 40.0, 0, 0, {}, r, 0));
    EXPECT_EQ("Range 2.1 m Trigger Energy: 30.0 dB", page.GetTooltipText(1, 3, 0, 16, 30.0, 0, 0, {}, r, 0));
    EXPECT_EQ("Range 0.7 m Target Energy: 12.5 dB", page.GetTooltipText(0, 1, 0, 16, 12.5, 0, 0, {}, r, 1));
    EXPECT_EQ("Range 0.7 m Hold Energy: 12.5 dB", page.GetTooltipText(1, 1, 0, 16, 12.5, 0, 0, {}, r, 1));
    EXPECT_EQ("No. 0.1s Range: 3.2 m", page.GetTooltipText(0, 419, 0, 420, 3.2, 0, 0, {}, r, 2));
    EXPECT_EQ("", page.GetTooltipText(1, 0, 0, 420, 3.2, 0, 0, {}, r, 2));
}

// At a gate the tooltip gives the energy, the threshold and the margin between them; over the
// part of the chart without data it says nothing.
TEST_F(RealtimePageTest, GateTooltipGivesBothCurvesAndTheMargin)
{
    CObjectInfoDlg& page = Page();
    CWaveTooltipQuery q;
    q.waveIndex = 0;
    q.sampleNumber = 3;
    q.value = 40.0;
    q.insideData = true;
    q.waves = {{true, 3, 40.0, true}, {true, 3, 30.0, true}};
    EXPECT_EQ("Range 2.1 m Target Energy: 40.0 dB\r\nEnergy 40.0 dB, threshold 30.0 dB, margin -10.0 dB",
              page.GetTooltipTextAt(q, 0));
    q.waves[0].value = 25.0;
    q.value = 25.0;
    EXPECT_NE(page.GetTooltipTextAt(q, 1).toStdString().find("margin 5.0 dB"), std::string::npos);
    q.insideData = false;
    EXPECT_EQ("", page.GetTooltipTextAt(q, 0));
}

TEST_F(RealtimePageTest, PowerWarningPictureLineAndHint)
{
    Connect();
    m_config.PowerInterferenceState = 2;
    m_config.PowerInterferenceFrequency = 150;
    CObjectInfoDlg& page = Page();
    page.ApplyRecord();
    EXPECT_EQ(193, page.StatusPictureId());
    const auto& lines = page.RangeText()->TextLines();
    ASSERT_GE(lines.size(), 2u);
    const auto red = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.text == "Detected abnormal power supply"; });
    ASSERT_NE(red, lines.end());
    EXPECT_EQ(0x0000FFu, red->color);
    EXPECT_EQ(700, red->weight);
    page.DecodeRecord(Record(1, 250));
    Pump();
    EXPECT_EQ(194, page.StatusPictureId());
    EXPECT_TRUE(page.InterferenceHint().startsWith("Interference frequency [150] kHz."));

    page.show();
    page.StopRealtime();
    page.Balloon()->HideTip();
    const QPoint inside = page.StatusPicture()->geometry().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(inside), QPointF(page.mapToGlobal(inside)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &move);
    EXPECT_TRUE(page.Balloon()->isVisible());
    {
        const auto entries = page.Balloon()->Entries();
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(1, entries.back().id);
        EXPECT_TRUE(entries.back().text.contains("[150] kHz"));
    }
    // Leaving the picture and coming back shows it again.
    page.Balloon()->HideTip();
    const QPoint outside = page.Chart(3010)->geometry().center();
    QMouseEvent away(QEvent::MouseMove, QPointF(outside), QPointF(outside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &away);
    EXPECT_FALSE(page.Balloon()->isVisible());
    QMouseEvent back(QEvent::MouseMove, QPointF(inside + QPoint(1, 0)), QPointF(inside), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &back);
    EXPECT_TRUE(page.Balloon()->isVisible());

    // State 1: no warning, no hint.
    m_config.PowerInterferenceState = 1;
    page.ApplyRecord();
    EXPECT_EQ(191, page.StatusPictureId());
    page.Balloon()->HideTip();
    QMouseEvent third(QEvent::MouseMove, QPointF(inside + QPoint(2, 0)), QPointF(page.mapToGlobal(inside)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&page, &third);
    EXPECT_FALSE(page.Balloon()->isVisible());
}

TEST_F(RealtimePageTest, CtrlTripleClickCountsTheGestureOnlyWhileStopped)
{
    Connect();
    CObjectInfoDlg& page = Page();
    uint64_t now = 1000;
    page.SetClock([&] { return now; });
    const QPoint inside = page.StatusPicture()->geometry().center();
    auto click = [&](uint64_t at) {
        now = at;
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(inside), QPointF(inside), Qt::LeftButton, Qt::NoButton,
                       Qt::ControlModifier);
        QCoreApplication::sendEvent(&page, &up);
    };
    click(1000);
    click(1300);
    click(1600);
    EXPECT_EQ(1, page.SaturationGestureCount());
    click(2000);
    click(2600);  // a pause of 500 ms or more starts counting again
    click(2800);
    EXPECT_EQ(1, page.SaturationGestureCount());
    click(2900);
    EXPECT_EQ(2, page.SaturationGestureCount());
    page.StartRealtime();
    click(4000);
    click(4100);
    click(4200);
    EXPECT_EQ(2, page.SaturationGestureCount());
    page.StopRealtime();
    click(5000);  // the third click above reset the count: this is a first click
    click(5100);
    EXPECT_EQ(2, page.SaturationGestureCount());
}

TEST_F(RealtimePageTest, PulledLinkEndsTheReaderAndStopIsClean)
{
    Connect();
    CObjectInfoDlg& page = Page();
    page.StartRealtime();
    ASSERT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 2; }));
    WithInProcessSimulator(m_port, [](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
    ASSERT_TRUE(PumpUntil([&] { return !QMX_Interface_RadarDevice_IsConnected(m_device); }));
    // The main window calls StopRealtime on the lost connection.
    page.StopRealtime();
    EXPECT_FALSE(page.IsRunning());
    const uint64_t decoded = page.RecordsDecoded();
    Pump();
    EXPECT_EQ(decoded, page.RecordsDecoded());
    EXPECT_FALSE(page.CaptureFilePath().empty());
}

TEST_F(RealtimePageTest, SettingsAreWrittenBackAtDestruction)
{
    Settings("MotionWaveWnd_WaveLineWidth=\"3\" DistanceWaveWnd_ActiveColor=\"0xff808080\"");
    CObjectInfoDlg& page = Page();
    EXPECT_EQ(3, page.Settings().MotionWaveWnd_WaveLineWidth);
    page.DestroyPage();
    XMLNode node = GetAppConfigNode().FindChild("ObjectInfo");
    ASSERT_FALSE(node.IsEmpty());
    EXPECT_STREQ("3", node.GetAttribute("MotionWaveWnd_WaveLineWidth"));
    EXPECT_STREQ("0xff808080", node.GetAttribute("DistanceWaveWnd_ActiveColor"));
    EXPECT_STREQ("7.000000", node.GetAttribute("RadarDataFPS"));
    EXPECT_STREQ("1", node.GetAttribute("SaveRadarData"));
}
