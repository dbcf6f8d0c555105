// The capture page in the main window, offscreen, through the UI seam, against the in-process
// simulator: recording and its files, replay, the time window by mouse, trimming, tooltips,
// export, and the failures the page reports.
#include "controls/save_folder.h"
#include "capture/core/capture_csv_export.h"
#include "capture/core/capture_reader.h"
#include "capture_test_support.h"
#include "capture/data_process_dlg.h"
#include "controls/dialog_library.h"
#include "tests/gui/gui_test_support.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "controls/keep_awake.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "realtime/core/module_procedure_link.h"
#include "resources/string_table.h"
#include "tests/support/temp_folder.h"
#include "charts/wave_wnd.h"
#include "controls/xedit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using Dlg = CQMX_Halvex8K_ToolDlg;

namespace {

// Expected texts are looked up by id instead of spelled out, so rewording a table entry does not
// break the tests that compare through here.
QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

// Whether the screen is kept on, from the last calls.
class CCountingKeepAwake : public IKeepAwake {
public:
    void SetScreenSaverActive(bool active) override { saverActive = active; }
    void SetExecutionState(uint32_t flags) override { displayRequired = (flags & HX_ES_DISPLAY_REQUIRED) != 0; }
    bool saverActive = true;
    bool displayRequired = false;
    // Counts the screen as kept on only when both calls agree: the saver switched off and the
    // display flag set. The starting values give 0, and a page that undoes both calls brings it
    // back to 0.
    int Depth() const { return !saverActive && displayRequired ? 1 : 0; }
};

class CapturePageTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Installed before the window exists, so that no call made while the window is being built
        // goes to the real screen settings.
        m_previousAwake = SetKeepAwake(&awake);
        dlg = MakeWindow();
        dlg->show();
        page = &dlg->CapturePage();
    }
    void TearDown() override
    {
        // The window goes first, while the counter is still installed, so calls made during its
        // destruction still land there. Only then is the previous object put back, because the
        // counter dies with the fixture.
        dlg.reset();
        SetKeepAwake(m_previousAwake);
        ShellTest::TearDown();
    }

    // Controls are found by object name, which is the control id in decimal. An unknown id gives
    // null, and the callers use the result without checking it.
    QAbstractButton* Button(int id) const { return page->findChild<QAbstractButton*>(QString::number(id)); }
    void ShowPage() { qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kCapturePageButton))->click(); }
    void Connect()
    {
        ClickConnect(*dlg);
        ASSERT_TRUE(PumpUntil([&] { return QMX_Interface_RadarDevice_IsConnected(dlg->Device()) != 0; }));
    }
    // Loads a file through the Load Data button and waits for the worker's end.
    void Load(const std::string& path)
    {
        // The answer has to be queued before the click, since the click is what opens the file
        // dialog that takes it.
        m_ui.QueueDialogAnswer(QString::fromStdString(path));
        Button(CDataProcessDlg::kLoadButton)->click();
        // IsCapturing is true for a running load as well as for a recording, so this one condition
        // serves both. The Pump after it handles events still waiting when the worker ends, before
        // a test looks at messages and buttons.
        ASSERT_TRUE(PumpUntil([&] { return !page->IsCapturing(); }));
        Pump();
    }
    // Copies the first n values, so that they can still be compared after a later load has
    // refilled the page's series. The caller must keep n within the series.
    std::vector<double> SeriesOf(const double* p, int n) const { return std::vector<double>(p, p + n); }

    CCountingKeepAwake awake;
    std::unique_ptr<Dlg> dlg;
    CDataProcessDlg* page = nullptr;

private:
    IKeepAwake* m_previousAwake = nullptr;
};

}  // namespace

TEST_F(CapturePageTest, ChartsAndListAfterStartUp)
{
    EXPECT_EQ(page->Capacity(), 140);
    const CCoordinate& bottom = page->Chart(0)->m_axes[WAVE_AXIS_BOTTOM].coord;
    std::vector<std::string> labels;
    labels.reserve(static_cast<size_t>(bottom.labelCount));
    for (int i = 0; i < bottom.labelCount; ++i) labels.push_back(bottom.LabelText(i));
    EXPECT_EQ(labels, (std::vector<std::string>{"20", "15", "10", "5", "0"}));
    auto* list = page->findChild<QComboBox*>(QStringLiteral("4010"));
    ASSERT_EQ(list->count(), 16);
    EXPECT_EQ(list->itemText(15), QStringLiteral("10.5"));
    EXPECT_EQ(Button(CDataProcessDlg::kExportButton)->text(), Str(strid::kExportCSV));
    EXPECT_FALSE(Button(CDataProcessDlg::kExportButton)->isEnabled());
}

TEST_F(CapturePageTest, CaptureWithoutAConnectionStartsNothing)
{
    ShowPage();
    Button(CDataProcessDlg::kCaptureButton)->click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, Str(strid::kDeviceNotConnected));
    EXPECT_FALSE(page->IsCapturing());
    EXPECT_EQ(awake.Depth(), 0);
}

TEST_F(CapturePageTest, ARecordingStoppedBySwitchingPagesReplaysAsShownLive)
{
    Connect();
    ShowPage();
    Button(CDataProcessDlg::kCaptureButton)->click();
    ASSERT_TRUE(page->IsCapturing());
    EXPECT_EQ(Button(CDataProcessDlg::kCaptureButton)->text(), Str(strid::kStopCapture));
    EXPECT_FALSE(Button(CDataProcessDlg::kLoadButton)->isEnabled());
    EXPECT_FALSE(page->findChild<QLineEdit*>(QStringLiteral("4003"))->isEnabled());
    EXPECT_EQ(awake.Depth(), 1);
    ASSERT_TRUE(PumpUntil([&] { return page->Series().Count() >= 30; }));
    qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kParamPageButton))->click();
    EXPECT_FALSE(page->IsCapturing());
    EXPECT_EQ(awake.Depth(), 0);
    Pump();

    const int n = page->Series().Count();
    ASSERT_GE(n, 30);
    ASSERT_LT(n, 140);
    const int g = page->GateChoice();
    const std::vector<double> moving = SeriesOf(page->Series().Moving(g), n);
    const std::vector<double> still = SeriesOf(page->Series().Motionless(g), n);
    const std::vector<double> range = SeriesOf(page->Series().Range(), n);
    const std::vector<std::string> files = page->RecordedFiles();
    ASSERT_EQ(files.size(), 1u);

    // The command line's reader gives the same rows.
    const double* trigger = page->Config()->TriggerGateThreshold;
    std::vector<CaptureRow> rows;
    CaptureReadResult read = ReadCaptureFile(files[0], [&](const RealtimeRecord& r) {
        CaptureRow row;
        DecodeCaptureRow(r, trigger, &row);
        rows.push_back(row);
        return true;
    });
    ASSERT_TRUE(read.opened);
    ASSERT_GE(rows.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(rows[static_cast<size_t>(i)].movingDb[g], moving[static_cast<size_t>(i)]);
        EXPECT_EQ(rows[static_cast<size_t>(i)].strongestRangeM, range[static_cast<size_t>(i)]);
    }

    ShowPage();
    Load(files[0]);
    EXPECT_EQ(page->Series().Count(), static_cast<int>(std::min<size_t>(rows.size(), 140)));
    EXPECT_EQ(SeriesOf(page->Series().Moving(g), n), moving);
    EXPECT_EQ(SeriesOf(page->Series().Motionless(g), n), still);
    EXPECT_EQ(SeriesOf(page->Series().Range(), n), range);
    EXPECT_TRUE(Button(CDataProcessDlg::kExportButton)->isEnabled());
}

// The text may be out of range while the user types, and the capacity then follows the corrected
// value while the field stays as typed. Starting a recording writes that value into the field:
// empty becomes 10, and 10 s at 7 records a second is 70.
TEST_F(CapturePageTest, ASliceDurationBeingTypedIsCorrectedBeforeARecordingStarts)
{
    Connect();
    ShowPage();
    auto* edit = page->findChild<QLineEdit*>(QStringLiteral("4003"));
    edit->setText(QString());  // emptied while typing: sized as the shortest slice
    EXPECT_EQ(page->Capacity(), 70);
    Button(CDataProcessDlg::kCaptureButton)->click();
    EXPECT_TRUE(page->IsCapturing());
    EXPECT_EQ(edit->text(), QStringLiteral("10"));
    EXPECT_EQ(page->Capacity(), 70);
    page->StopNoiseScan();
}

// The time axis labels with the decimals its ticks need (values worked out by hand: five
// labels over the slice, the far one "0" as the newest record's).
TEST_F(CapturePageTest, TheTimeAxisHasTheDecimalsItsTicksNeed)
{
    ShowPage();
    auto* edit = page->findChild<QLineEdit*>(QStringLiteral("4003"));
    struct Case {
        const char* slice;
        std::vector<std::string> labels;
    } cases[] = {
        {"10", {"10.0", "7.5", "5.0", "2.5", "0.0"}},
        {"12", {"12", "9", "6", "3", "0"}},
        {"20", {"20", "15", "10", "5", "0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slice);
        edit->setText(QString::fromLatin1(c.slice));
        Pump();
        const CCoordinate& axis = page->Chart(0)->m_axes[WAVE_AXIS_BOTTOM].coord;
        ASSERT_EQ(axis.labelCount, 5);
        std::vector<std::string> labels;
        for (int i = 0; i < axis.labelCount; ++i) labels.push_back(axis.LabelText(i));
        EXPECT_EQ(labels, c.labels);
    }
}

// Each change of the slice length can replace the series the charts read from. The test walks
// through shrinking, growing and unchanged capacities and reads every chart after each one.
TEST_F(CapturePageTest, ASliceDurationOutsideTheLimitsNeverLeavesAChartOnFreedSeries)
{
    ShowPage();
    TempFolder dir;
    // Loading real records first matters: the zero sums checked below would prove little if the
    // series had been empty from the start.
    WriteBytes(dir / "a.dat", Frames(100, 1));
    Load(dir / "a.dat");
    auto* edit = page->findChild<QLineEdit*>(QStringLiteral("4003"));
    // The capacity is seconds times 7, with the seconds held between 10 and 86400. So 30 gives
    // 210, while 0, 5, -4 and an empty text give 70. 999999 gives 86400 * 7 = 604800, and so does
    // 9999999999, which does not fit in 32 bits.
    const struct {
        const char* text;
        int32_t capacity;
    } cases[] = {{"", 70}, {"30", 210}, {"0", 70}, {"999999", 604800}, {"9999999999", 604800}, {"5", 70}, {"-4", 70}};
    for (const auto& c : cases) {
        edit->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(page->Capacity(), c.capacity) << c.text;
        // What a tooltip or a repaint reads: every sample each chart shows.
        for (int i = 0; i < 3; ++i) {
            CWaveBuffer& b = page->Chart(i)->WaveBuffer(0);
            double sum = 0.0;
            for (int64_t k = 0, n = b.GetHistoryLength(); k < n; ++k) {
                double v = 0.0;
                ASSERT_TRUE(b.GetHistorySample(k, &v));
                sum += v;
            }
            EXPECT_EQ(sum, 0.0) << c.text;  // fresh series
        }
        // A move with no button held, inside the plot, takes the hover path through the chart
        // widget itself, in addition to the direct reads above.
        QMouseEvent move(QEvent::MouseMove, QPointF(page->Chart(0)->m_plotRect.left + 20, page->Chart(0)->m_plotRect.top + 20),
                         QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page->Chart(0), &move);
    }
}

TEST_F(CapturePageTest, AFullDiskStopsTheRecordingWithAMessageAndKeepsTheFiles)
{
    CMemoryFileSystem fs;
    fs.diskBytes = 10 * kRealtimeFrameSize;
    page->SetFileSystem(&fs);
    Connect();
    ShowPage();
    m_ui.ClearCalls();
    Button(CDataProcessDlg::kCaptureButton)->click();
    ASSERT_TRUE(PumpUntil([&] { return !page->IsCapturing(); }));
    Pump();
    ASSERT_EQ(fs.order.size(), 1u);
    EXPECT_EQ(fs.closed, fs.order);
    EXPECT_EQ(fs.files[fs.order[0]].size(), 10 * kRealtimeFrameSize);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].text.contains(QString::fromStdString(fs.order[0])));
    EXPECT_TRUE(Messages()[0].text.startsWith(Str(strid::kRecordingStoppedTheCaptureFile).left(20)));
    EXPECT_EQ(Messages()[0].captionId, HX_CAPTION_ERROR);
    EXPECT_EQ(Button(CDataProcessDlg::kCaptureButton)->text(), Str(strid::kCaptureData));
    EXPECT_EQ(awake.Depth(), 0);
}

TEST_F(CapturePageTest, AFileThatCannotBeOpenedIsNamedInAnError)
{
    ShowPage();
    const std::string missing = (Home() / "nope" / "RadarData.dat").string();
    Load(missing);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, Str(strid::kCannotOpenTheCaptureFile).replace(QStringLiteral("%s"), QString::fromStdString(missing)));
    EXPECT_EQ(page->Series().Count(), 0);
    EXPECT_FALSE(Button(CDataProcessDlg::kExportButton)->isEnabled());
}

TEST_F(CapturePageTest, AFolderOrAFifoIsRefusedAsACaptureAndTheLoadButtonStillWorks)
{
    ShowPage();
    TempFolder dir;
    std::filesystem::create_directory(dir / "folder.dat");
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    WriteBytes(dir / "good.dat", Frames(20, 1));
    for (const char* name : {"folder.dat", "fifo.dat"}) {
        m_ui.ClearCalls();
        const std::string path = dir / name;
        Load(path);
        ASSERT_EQ(Messages().size(), 1u) << name;
        EXPECT_EQ(Messages()[0].text, Str(strid::kNotACaptureFileA).replace(QStringLiteral("%s"), QString::fromStdString(path))) << name;
        EXPECT_EQ(page->Series().Count(), 0) << name;
        EXPECT_FALSE(Button(CDataProcessDlg::kExportButton)->isEnabled()) << name;
        EXPECT_TRUE(Button(CDataProcessDlg::kLoadButton)->isEnabled()) << name;
    }
    // The page is not stuck on a worker: the next load works.
    m_ui.ClearCalls();
    Load(dir / "good.dat");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(page->Series().Count(), 20);
    EXPECT_TRUE(Button(CDataProcessDlg::kExportButton)->isEnabled());
}

TEST_F(CapturePageTest, AfterALoadTheLineAboveTheChartsSaysWhatIsShown)
{
    ShowPage();
    TempFolder dir;
    // Durations are records divided by 7: 100 give 14.3 s and 200 give 28.6 s, so the suggested
    // slice is rounded up to 29 s. 2000 records last 285.7 s, shown as 0:04:46 with a slice of 286
    // s, and the 700 that fit in 100 s are shown as 0:01:40.
    const struct {
        int records;
        const char* slice;
        QString expected;
    } cases[] = {
        {100, "20", QStringLiteral("short.dat: 100 records, 14.3 s.")},
        // Longer than the slice: the first 140 records are shown, and how to see the rest.
        {200, "20", QStringLiteral("short.dat: 200 records, 28.6 s. Shown: the first 140 (20.0 s); a slice of 29 s and Load "
                                   "Data again shows all.")},
        {2000, "100", QStringLiteral("short.dat: 2000 records, 0:04:46. Shown: the first 700 (0:01:40); a slice of 286 s and "
                                     "Load Data again shows all.")},
    };
    for (const auto& c : cases) {
        // The slice is set before the load because it fixes the capacity, and with it how many
        // records the line reports as shown.
        page->findChild<QLineEdit*>(QStringLiteral("4003"))->setText(QString::fromLatin1(c.slice));
        WriteBytes(dir / "short.dat", Frames(c.records, 1));
        Load(dir / "short.dat");
        EXPECT_EQ(page->InfoText(), c.expected);
    }
    auto* label = page->findChild<QWidget*>(QStringLiteral("4101"));
    ASSERT_NE(label, nullptr);
    // Qt reports a widget as visible only if its parents are shown too, so this relies on the page
    // having been brought up first.
    EXPECT_TRUE(label->isVisible());
    EXPECT_LE(label->geometry().bottom(), page->Chart(0)->geometry().top());
}

TEST_F(CapturePageTest, TheMouseHelpStepsAsideOnceTheChartsAreUsed)
{
    ShowPage();
    auto helpOf = [&](int chart) {
        // The help text has a different item id in each of the three charts, listed here in chart
        // order.
        constexpr uint64_t kItem[3] = {6, 5, 3};
        CWaveTextItem item;
        EXPECT_TRUE(page->Chart(chart)->GetTextItem(kItem[chart], &item));
        return item.text;
    };
    for (int c = 0; c < 3; ++c) EXPECT_FALSE(helpOf(c).isEmpty()) << c;
    CWaveWnd* chart = page->Chart(1);
    const QPointF at(chart->m_plotRect.left + 10, chart->m_plotRect.top + 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, chart->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A press alone is enough, without a release or a move, and a press on one chart clears the
    // help on all three.
    QCoreApplication::sendEvent(chart, &press);
    EXPECT_FALSE(page->MouseHelpShown());
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(helpOf(c).isEmpty()) << c;
    // Set up again (a resize of the window): the help stays away.
    page->SetupCharts();
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(helpOf(c).isEmpty()) << c;
}

TEST_F(CapturePageTest, ALostLinkStopsTheRecordingAndThePageSaysWhereTheFilesAre)
{
    Connect();
    ShowPage();
    // A folder too long for the line: it loses the middle of its path, never its own name.
    const std::filesystem::path deep = Home() / std::string(60, 'a') / std::string(60, 'b') / "CaptureData";
    std::filesystem::create_directories(deep);
    page->findChild<QLineEdit*>(QStringLiteral("4004"))->setText(QString::fromStdString(deep.string()));
    Button(CDataProcessDlg::kCaptureButton)->click();
    ASSERT_TRUE(page->IsCapturing());
    const QString folder = page->findChild<QLineEdit*>(QStringLiteral("4004"))->text();
    EXPECT_EQ(page->InfoText(), Str(strid::kRecordingInto).replace(QStringLiteral("%s"), folder));
    ASSERT_TRUE(PumpUntil([&] { return page->Series().Count() >= 5; }));
    WithSim([](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = static_cast<int64_t>(sim.NowMs()); });
    ASSERT_TRUE(PumpUntil([&] { return !page->IsCapturing(); }));
    Pump();
    const std::vector<std::string> files = page->RecordedFiles();
    ASSERT_EQ(files.size(), 1u);
    const QString name = QString::fromStdString(std::filesystem::path(files[0]).filename().string());
    EXPECT_EQ(page->InfoText(), QStringLiteral("Link lost, recording stopped: 1 file kept in %1 (last %2).").arg(folder, name));
    auto* line = page->findChild<QLabel*>(QString::number(CDataProcessDlg::kInfoLabel));
    ASSERT_NE(line, nullptr);
    const QString shown = line->text();
    // Two lines at most; the folder's path loses its middle, never its own name, and the
    // file's name stays whole.
    EXPECT_LE(line->fontMetrics().horizontalAdvance(shown), 2 * line->width());
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("/CaptureData (last ") + name + QStringLiteral(")."))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Link lost, recording stopped: 1 file kept in "))) << shown.toStdString();
    EXPECT_EQ(Button(CDataProcessDlg::kCaptureButton)->text(), Str(strid::kCaptureData));
}

TEST_F(CapturePageTest, LoadingWhileLoadingStopsTheFirstLoadAndFinishesTheSecond)
{
    ShowPage();
    TempFolder dir;
    // A long file for the first load (one day's slice) and a distinct second file.
    auto* edit = page->findChild<QLineEdit*>(QStringLiteral("4003"));
    // One day at 7 records a second is 604800, so all 200000 records of the first file fit and
    // that load has plenty of work left when the second click comes.
    edit->setText(QStringLiteral("86400"));
    ASSERT_EQ(page->Capacity(), 604800);
    WriteBytes(dir / "long.dat", Frames(200000, 1));
    Bytes second;
    for (int i = 0; i < 3000; ++i) {
        const Bytes f = Frame(MakeRecord(7, 1, 1000 + i));
        second.insert(second.end(), f.begin(), f.end());
    }
    WriteBytes(dir / "second.dat", second);
    // One answer for each click, taken in order. The test pumps no events between the clicks, so
    // the second load starts while the page still counts the first as running.
    m_ui.QueueDialogAnswer(QString::fromStdString(dir / "long.dat"));
    m_ui.QueueDialogAnswer(QString::fromStdString(dir / "second.dat"));
    Button(CDataProcessDlg::kLoadButton)->click();
    EXPECT_TRUE(page->IsLoading());
    // Unlike a recording, a load leaves its own button enabled so that another file can take over;
    // only the capture button is blocked.
    EXPECT_TRUE(Button(CDataProcessDlg::kLoadButton)->isEnabled());
    EXPECT_FALSE(Button(CDataProcessDlg::kCaptureButton)->isEnabled());
    Button(CDataProcessDlg::kLoadButton)->click();
    ASSERT_TRUE(PumpUntil([&] { return !page->IsCapturing(); }));
    Pump();
    EXPECT_EQ(page->LoadPath(), dir / "second.dat");
    // Exactly 3000 means nothing of the first file was left behind or added later. The last record
    // was made with 1000 + 2999 = 3999, hence the logarithm checked next.
    EXPECT_EQ(page->Series().Count(), 3000);
    EXPECT_DOUBLE_EQ(page->Series().Moving(0)[2999], 10.0 * std::log10(3999.0));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CapturePageTest, TheTimeWindowFollowsDragAndCtrlWheelAndResetsOnDoubleClick)
{
    ShowPage();
    CWaveWnd* chart = page->Chart(0);
    const ChartRect plot = chart->m_plotRect;
    ASSERT_GT(plot.Width(), 0);
    page->SetView({0, 70});
    page->RefreshCharts();
    const QPointF start(plot.left + 10, plot.top + 10);
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, chart->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(chart, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, start + QPointF(plot.Width() / 2.0, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(page->View().start, 35);
    EXPECT_EQ(page->View().end, 105);
    send(QEvent::MouseButtonRelease, start + QPointF(plot.Width() / 2.0, 0), Qt::LeftButton, Qt::NoButton);
    // A second drag across the whole plot stops at the last 70 records.
    send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(plot.right - 2, plot.top + 10), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(page->View().start, 70);
    EXPECT_EQ(page->View().end, 140);
    send(QEvent::MouseButtonRelease, QPointF(plot.right - 2, plot.top + 10), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(chart->m_samplesPerScreen, 70);

    page->SetView({0, 40});
    page->RefreshCharts();
    const QPointF mid(plot.left + plot.Width() / 2.0, plot.top + 10);
    QWheelEvent up(mid, chart->mapToGlobal(mid), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                   false);
    QCoreApplication::sendEvent(chart, &up);
    EXPECT_EQ(page->View().Count(), 35);

    QMouseEvent dbl(QEvent::MouseButtonDblClick, mid, chart->mapToGlobal(mid), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &dbl);
    EXPECT_EQ(page->View().start, 0);
    EXPECT_EQ(page->View().end, 140);
    EXPECT_EQ(chart->m_samplesPerScreen, 140);
}

TEST_F(CapturePageTest, RecordsNotReachedYetAreNotDrawnAndTooltipsGiveTheTime)
{
    ShowPage();
    TempFolder dir;
    Bytes frames;  // every record different, so no two neighbouring points merge
    for (int i = 0; i < 35; ++i) {
        // Odd i adds 997 times an odd number and even i adds 997 times an even one, so no two
        // values coincide: 0, 1, 2 and 3 give 1000, 1997, 6982 and 3991.
        const Bytes f = Frame(MakeRecord(static_cast<uint16_t>(70 * (i % 10)), 1, 1000 + 997 * i * (i % 2 ? 1 : 3)));
        frames.insert(frames.end(), f.begin(), f.end());
    }
    WriteBytes(dir / "35.dat", frames);
    Load(dir / "35.dat");
    ASSERT_EQ(page->Series().Count(), 35);
    for (int c = 0; c < 3; ++c) {
        CWaveWnd* chart = page->Chart(c);
        // Composes the image directly, so the points read below belong to the loaded file and do
        // not depend on a paint event arriving.
        chart->ComposeWindowImage();
        const ChartRect plot = chart->m_plotRect;
        const CPtrArrayCtrl& points = chart->Wave(0).points;
        ASSERT_GT(points.GetCount(), 0) << c;
        int minX = plot.right;
        for (int k = 0; k < points.GetCount(); ++k) minX = std::min(minX, PointX(points.GetAt(k)));
        // The right-hand quarter of the mirrored plot holds the 35 records of 140.
        EXPECT_GE(minX, plot.left + (plot.Width() * 3 + 3) / 4) << c;
        EXPECT_LE(minX, plot.left + plot.Width() * 3 / 4 + 8) << c;
    }

    // Tooltip positions count from the start of the view: position 14 in a view starting at 70 is
    // record 84, and 84 / 7 is 12.0 s.
    page->SetView({70, 140});
    const ChartRect plot = page->Chart(0)->m_plotRect;
    EXPECT_EQ(page->GetTooltipText(0, 14, 0, 70, 42.25, 0, 0, QPoint(), plot, 0), QStringLiteral("No. 12.0s Target Energy: 42.2 dB"));
    EXPECT_EQ(page->GetTooltipText(1, 14, 0, 70, 30, 0, 0, QPoint(), plot, 1), QStringLiteral("No. 12.0s Hold Energy: 30.0 dB"));
    EXPECT_EQ(page->GetTooltipText(0, 14, 0, 70, 2.1, 0, 0, QPoint(), plot, 2), QStringLiteral("No.12.0s Range: 2.1 m"));
    EXPECT_TRUE(page->GetTooltipText(1, 14, 0, 70, 2.1, 0, 0, QPoint(), plot, 2).isEmpty());
}

TEST_F(CapturePageTest, ExportCsvWritesTheLoadedFileThroughASaveDialog)
{
    ShowPage();
    TempFolder dir;
    WriteBytes(dir / "a.dat", Frames(200, 1));  // more than C: the export is not limited
    Load(dir / "a.dat");
    m_ui.QueueDialogAnswer(QString::fromStdString(dir / "a.csv"));
    Button(CDataProcessDlg::kExportButton)->click();
    const auto saves = m_ui.CallsOf(CScriptedUiServices::CallKind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    // Named after the recording, starting in the user's documents, not the recording's folder.
    EXPECT_EQ(saves[0].file.initialName, QStringLiteral("a.csv"));
    EXPECT_EQ(saves[0].file.initialDir, SaveDialogFolder(nullptr));
    const std::string csv = ReadAll(dir / "a.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 201);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].captionId, HX_CAPTION_SUCCESS);

    m_ui.QueueDialogAnswer(QString::fromStdString(dir / "missing/b.csv"));
    Button(CDataProcessDlg::kExportButton)->click();
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1].captionId, HX_CAPTION_ERROR);
}

TEST_F(CapturePageTest, SettingsAreWrittenBackWhenThePageGoes)
{
    auto* edit = page->findChild<QLineEdit*>(QStringLiteral("4003"));
    edit->setText(QStringLiteral("30"));
    page->findChild<QLineEdit*>(QStringLiteral("4004"))->setText(QString::fromStdString((Home() / "Elsewhere").string()));
    // The settings are written while the window is destroyed, so the configuration can be checked
    // only after this. TearDown resets the pointer again, which does nothing on an empty one.
    dlg.reset();
    XMLNode node = AppConfig().FindChild("DataProcess");
    ASSERT_FALSE(node.IsEmpty());
    EXPECT_STREQ(node.GetAttribute("ScanTime"), "30");
    EXPECT_STREQ(node.GetAttribute("RadarDataFPS"), "7.000000");
    // A folder below the home folder is stored relative to it, without the leading path.
    EXPECT_STREQ(node.GetAttribute("SaveFilePath"), "Elsewhere");
    EXPECT_STREQ(node.GetAttribute("MotionWaveWnd_ActiveColor"), "0xff000000");
    EXPECT_STREQ(node.GetAttribute("DistanceWaveWnd_WaveLineWidth"), "5");
}

TEST_F(CapturePageTest, TheLoadDialogStartsAtTheFileLoadedLastAfterARestart)
{
    ShowPage();
    std::filesystem::create_directories(Home() / "Elsewhere");
    const std::string path = (Home() / "Elsewhere" / "x.dat").string();
    WriteBytes(path, Frames(5, 1));
    Load(path);
    dlg.reset();
    EXPECT_STREQ(AppConfig().FindChild("DataProcess").GetAttribute("LoadFilePath"), "Elsewhere/x.dat");

    dlg = MakeWindow();
    dlg->show();
    // The earlier pointer died with the first window, and the helpers go through this member, so
    // it must be fetched again before they are used.
    page = &dlg->CapturePage();
    ShowPage();
    m_ui.ClearCalls();
    Button(CDataProcessDlg::kLoadButton)->click();  // no answer queued: cancelled
    const auto opens = m_ui.CallsOf(CScriptedUiServices::CallKind::OpenFile);
    ASSERT_EQ(opens.size(), 1u);
    // The stored relative path must come back as the full path, in a window that has loaded
    // nothing itself.
    EXPECT_EQ(opens[0].file.initialName, QString::fromStdString(path));
}

TEST_F(CapturePageTest, NoRecordingWhileTheSaturationCheckHoldsTheModule)
{
    Connect();
    ShowPage();
    ASSERT_TRUE(ClaimReceiveStream(dlg->Device(), ReceiveStreamUser::SaturationCheck));
    m_ui.ClearCalls();
    Button(CDataProcessDlg::kCaptureButton)->click();
    EXPECT_FALSE(page->IsCapturing());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, Str(strid::kTheSaturationDetectionHoldsThe));
    ReleaseReceiveStream(dlg->Device(), ReceiveStreamUser::SaturationCheck);

    // Free again: the recording holds the stream while it runs and gives it back at its end.
    Button(CDataProcessDlg::kCaptureButton)->click();
    ASSERT_TRUE(page->IsCapturing());
    EXPECT_EQ(ReceiveStreamHolder(dlg->Device()), ReceiveStreamUser::CaptureRecorder);
    Button(CDataProcessDlg::kCaptureButton)->click();
    ASSERT_TRUE(PumpUntil([&] { return ReceiveStreamHolder(dlg->Device()) == ReceiveStreamUser::None; }));
}
