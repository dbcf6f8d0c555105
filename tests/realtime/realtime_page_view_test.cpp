// What the realtime page shows while its stream runs: one display update per frame however
// fast records come, freeze and resume, a resize, a lost link, the keyboard, and one user of
// the device's stream at a time.
#include "realtime_page_fixture.h"

#include "realtime/core/module_procedure_link.h"
#include "realtime/saturate_calibration_dlg.h"
#include "controls/private_messages.h"

#include <QDateTime>
#include <QImage>
#include <QTest>

#include <algorithm>

using namespace realtime_page_test;

namespace {

// Counts the events of one kind a widget receives.
class EventCounter : public QObject {
public:
    explicit EventCounter(std::function<bool(QEvent*)> match) : m_match(std::move(match)) {}
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (m_match(e)) ++count;
        return false;
    }

private:
    std::function<bool(QEvent*)> m_match;
};

// Samples of a chart wave, oldest first, the last n of them.
std::vector<double> Newest(CWaveWnd* chart, size_t n)
{
    CWaveBuffer& b = chart->WaveBuffer(0);
    std::vector<double> out;
    const int64_t length = b.GetHistoryLength();
    for (int64_t i = std::max<int64_t>(0, length - static_cast<int64_t>(n)); i < length; ++i) {
        double v = 0;
        b.GetHistorySample(i, &v);
        out.push_back(v);
    }
    return out;
}

std::vector<double> Metres(const std::vector<RealtimeRecord>& records)
{
    std::vector<double> out;
    out.reserve(records.size());
    for (const RealtimeRecord& r : records) out.push_back(r.targetRange / 100.0);
    return out;
}

class RealtimeViewTest : public RealtimePageTest {
protected:
    // A connected page whose module says nothing: the test decodes every record itself.
    CObjectInfoDlg& SilentRunningPage()
    {
        Connect();
        WithInProcessSimulator(m_port, [](hxsim::ModuleSimulator& sim) { sim.Faults().dropByteRate = 1.0; });
        CObjectInfoDlg& page = Page();
        page.StartRealtime();
        EXPECT_TRUE(page.IsRunning());
        return page;
    }
};

}  // namespace

// Records come faster than the display: the reader posts one update while none is pending and
// the page draws at most once per frame, with every record on the chart and in the history.
TEST_F(RealtimeViewTest, UpdatesAreCoalescedAndNothingIsLost)
{
    CObjectInfoDlg& page = Page();
    page.SetFrameInterval(40);
    page.SetClock([] { return uint64_t{1000}; });  // the next frame is never due by the clock
    EventCounter messages([](QEvent* e) {
        const CWindowMessageEvent* m = CWindowMessageEvent::From(e);
        return m && m->Message() == HX_WM_PRIVATE_1280;
    });
    page.installEventFilter(&messages);
    std::vector<RealtimeRecord> records;
    records.reserve(400);
    for (int i = 0; i < 400; ++i) records.push_back(Record(static_cast<uint8_t>(1 + i % 2), static_cast<uint16_t>(i + 1)));
    for (int i = 0; i < 200; ++i) page.DecodeRecord(records[static_cast<size_t>(i)]);
    Pump();
    EXPECT_EQ(1, messages.count);
    EXPECT_EQ(1u, page.FrameUpdates()) << "the first update draws at once";
    for (int i = 200; i < 400; ++i) page.DecodeRecord(records[static_cast<size_t>(i)]);
    ASSERT_TRUE(PumpUntil([&] { return page.FrameUpdates() >= 2; })) << "the frame timer draws the rest";
    Pump();
    EXPECT_EQ(2, messages.count);
    EXPECT_EQ(2u, page.FrameUpdates());
    EXPECT_EQ(400u, page.HistoryCount());
    EXPECT_EQ(Metres(records), Newest(page.Chart(3012), 400));
    EXPECT_EQ("Target Range: 4.00 m", page.RangeText()->TextLines().at(0).text.toStdString());
}

// A report with a state the page does not show (3) leaves no range text on screen: the static
// repaints without it.
TEST_F(RealtimeViewTest, UnknownStateRepaintsTheRangeTextEmpty)
{
    CObjectInfoDlg& page = Page();
    page.show();
    page.DecodeRecord(Record(1, 250));
    Pump();
    ASSERT_FALSE(page.RangeText()->TextLines().empty());
    EventCounter paints([](QEvent* e) { return e->type() == QEvent::Paint; });
    page.RangeText()->installEventFilter(&paints);
    page.DecodeRecord(Record(3, 250));
    ASSERT_TRUE(PumpUntil([&] { return paints.count > 0; }));
    EXPECT_TRUE(page.RangeText()->TextLines().empty());
}

// A resize rebuilds the charts: the range curve comes back from the history, in step with the
// shading, with no false drop from 0 m; the gate charts keep the last energies.
TEST_F(RealtimeViewTest, ResizeKeepsTheRangeCurveInStepWithTheHistory)
{
    CObjectInfoDlg& page = Page();
    std::vector<RealtimeRecord> records;
    records.reserve(120);
    for (int i = 0; i < 120; ++i) records.push_back(Record(1, static_cast<uint16_t>(300 + i)));
    for (const RealtimeRecord& r : records) page.DecodeRecord(r);
    Pump();
    page.SetScaleFactor(1.5);
    page.SetupCharts();
    Pump();
    EXPECT_EQ(Metres(records), Newest(page.Chart(3012), 120));
    EXPECT_EQ(page.HistoryRanges(), Metres(records));
    EXPECT_EQ(0.0, Newest(page.Chart(3012), 121).front()) << "nothing before the history";
    double v = 0;
    ASSERT_TRUE(page.Chart(3010)->WaveBuffer(0).GetHistorySample(page.Chart(3010)->WaveBuffer(0).GetHistoryLength() - 1, &v));
    EXPECT_DOUBLE_EQ(30.0, v);
}

// Freeze holds the charts and texts while the history goes on; Resume shows the present; the
// Start button keeps its texts and Stop ends the freeze.
TEST_F(RealtimeViewTest, FreezeHoldsTheViewWhileTheStreamGoesOn)
{
    CObjectInfoDlg& page = SilentRunningPage();
    QPushButton* freeze = page.FreezeButton();
    ASSERT_NE(nullptr, freeze);
    EXPECT_EQ("3006", freeze->objectName());
    EXPECT_EQ("Freeze", freeze->text());
    EXPECT_TRUE(freeze->isEnabled());
    for (int i = 0; i < 10; ++i) page.DecodeRecord(Record(1, 200));
    Pump();
    freeze->click();
    ASSERT_TRUE(page.IsFrozen());
    EXPECT_EQ("Resume", freeze->text());
    EXPECT_EQ("Pause", page.StartButton()->text());
    const std::vector<double> held = Newest(page.Chart(3012), 20);
    for (int i = 0; i < 30; ++i) {
        page.DecodeRecord(Record(2, 650));
        Pump();
    }
    EXPECT_EQ(40u, page.HistoryCount()) << "the history goes on";
    EXPECT_EQ(held, Newest(page.Chart(3012), 20)) << "the curve is held";
    EXPECT_EQ("Target Range: 2.00 m", page.RangeText()->TextLines().at(0).text.toStdString());
    EXPECT_EQ(192, page.StatusPictureId());
    page.RefreshTargetDisplay();  // as a resize does
    EXPECT_EQ("Target Range: 2.00 m", page.RangeText()->TextLines().at(0).text.toStdString());

    freeze->click();
    EXPECT_FALSE(page.IsFrozen());
    EXPECT_EQ("Freeze", freeze->text());
    EXPECT_EQ(page.HistoryRanges(), Newest(page.Chart(3012), 40));
    EXPECT_EQ("Target Range: 6.50 m", page.RangeText()->TextLines().at(0).text.toStdString());

    freeze->click();
    EXPECT_TRUE(page.IsFrozen());
    page.StopRealtime();
    EXPECT_FALSE(page.IsFrozen());
    EXPECT_FALSE(freeze->isEnabled());
    EXPECT_EQ("Start", page.StartButton()->text());
}

namespace {

// Pixels of a chart's plot in a live colour: saturated green, red or yellow.
int LivePixels(CWaveWnd* chart)
{
    const QImage image = chart->grab().toImage();
    const ChartRect& plot = chart->m_plotRect;
    int live = 0;
    for (int y = plot.top; y < plot.bottom; ++y) {
        for (int x = plot.left; x < plot.right; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) > 200 && std::min({c.red(), c.green(), c.blue()}) < 60) ++live;
        }
    }
    return live;
}

}  // namespace

// A lost link shows "No data" and no status picture, never the no-target picture and 0.00 m,
// until the stream starts again; the range chart keeps its last minute, the charts are greyed,
// and the time of the loss is kept. A stop by the user empties the history as before.
TEST_F(RealtimeViewTest, LostLinkShowsNoDataKeepsTheLastMinuteAndGreysTheCharts)
{
    Connect();
    CObjectInfoDlg& page = Page();
    page.show();
    page.StartRealtime();
    ASSERT_TRUE(PumpUntil([&] { return page.RecordsDecoded() >= 20; }));
    Pump();
    CWaveWnd* moving = page.Chart(CObjectInfoDlg::kMovingChart);
    EXPECT_GT(LivePixels(moving), 0) << "live curves before";
    EXPECT_EQ(page.LinkLostAtMs(), 0);
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    WithInProcessSimulator(m_port, [](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
    ASSERT_TRUE(PumpUntil([&] { return page.ShowsLinkLost(); }));
    const size_t kept = page.HistoryCount();
    ASSERT_GE(kept, 20u);
    const std::vector<double> curve = Newest(page.Chart(CObjectInfoDlg::kRangeChart), kept);
    page.StopRealtime();  // as the main window does on the lost connection
    Pump();
    ASSERT_EQ(1u, page.RangeText()->TextLines().size());
    EXPECT_EQ("No data", page.RangeText()->TextLines()[0].text.toStdString());
    EXPECT_EQ(0, page.StatusPictureId());
    EXPECT_EQ(nullptr, page.StatusPicture()->BackgroundImage());
    EXPECT_EQ(page.HistoryCount(), kept) << "the last minute stays";
    EXPECT_EQ(Newest(page.Chart(CObjectInfoDlg::kRangeChart), kept), curve);
    for (int id : {CObjectInfoDlg::kMovingChart, CObjectInfoDlg::kMotionlessChart, CObjectInfoDlg::kRangeChart})
        EXPECT_EQ(LivePixels(page.Chart(id)), 0) << "greyed: chart " << id;
    EXPECT_GE(page.LinkLostAtMs(), before);
    EXPECT_LE(page.LinkLostAtMs(), QDateTime::currentMSecsSinceEpoch());
}

// Space starts and stops the stream (the tooltip says so); a running saturation check keeps
// Start disabled, and the stream refuses to start while the check holds the device.
TEST_F(RealtimeViewTest, SpaceStartsAndStopsUnlessTheSaturationCheckRuns)
{
    Connect();
    CObjectInfoDlg& page = Page();
    EXPECT_NE(-1, page.StartButton()->toolTip().indexOf("Space"));
    page.show();
    m_parent->activateWindow();
    QApplication::setActiveWindow(m_parent.get());
    page.setFocus();
    ASSERT_TRUE(page.IsRunning());
    EXPECT_TRUE(page.SaturationDialog()->StreamRunning()) << "the check's buttons are disabled";
    QTest::keyClick(&page, Qt::Key_Space);
    EXPECT_FALSE(page.IsRunning());
    EXPECT_FALSE(page.SaturationDialog()->StreamRunning());
    QTest::keyClick(&page, Qt::Key_Space);
    EXPECT_TRUE(page.IsRunning());
    page.StopRealtime();

    emit page.SaturationDialog()->checkRunningChanged(true);
    EXPECT_FALSE(page.StartButton()->isEnabled());
    QTest::keyClick(&page, Qt::Key_Space);
    EXPECT_FALSE(page.IsRunning());
    emit page.SaturationDialog()->checkRunningChanged(false);
    EXPECT_TRUE(page.StartButton()->isEnabled());

    ASSERT_TRUE(ClaimReceiveStream(m_device, ReceiveStreamUser::SaturationCheck));
    page.StartRealtime();
    EXPECT_FALSE(page.IsRunning());
    ASSERT_EQ(1u, m_ui.CallsOf(CScriptedUiServices::CallKind::Message).size());
    EXPECT_EQ("The saturation detection is running: the realtime stream cannot start.",
              m_ui.CallsOf(CScriptedUiServices::CallKind::Message)[0].text.toStdString());
    ReleaseReceiveStream(m_device, ReceiveStreamUser::SaturationCheck);
    page.StartRealtime();
    EXPECT_TRUE(page.IsRunning());
    EXPECT_EQ(ReceiveStreamUser::RealtimeStream, ReceiveStreamHolder(m_device));
    page.StopRealtime();
    EXPECT_EQ(ReceiveStreamUser::None, ReceiveStreamHolder(m_device));
}
