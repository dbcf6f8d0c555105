// The charts' picture menu at a device pixel ratio of 2: the saved PNG has the chart's size
// times the ratio and the window's own pixels; copying puts the same picture on the clipboard.
#include "charts/chart_picture_menu.h"

#include "controls/scripted_ui_services.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"
#include "charts/wave_wnd.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPixmap>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

namespace {

// Before the program's QApplication exists.
[[maybe_unused]] const bool g_scaled = qputenv("QT_SCALE_FACTOR", "2");

QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

// The member order matters: m_scope takes the address of m_ui, so m_ui is declared first and
// destroyed after it, and m_chart goes away before either of them.
class ChartPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two random draws in the name keep test processes that run at the same time out of each
        // other's folders.
        std::random_device rd;
        m_dir = std::filesystem::temp_directory_path() / ("hx_pict_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_dir);
        m_chart.resize(320, 180);
        m_chart.SetWaveCount(2);
        m_chart.UseDoubleSamples();
        m_chart.SetValueRange(0, 100);
        m_chart.SetSampleCount(50);
        m_chart.InitWindow();
        std::vector<double> a, b;
        // 37 and 60 share no factor, so the 50 values of the first wave all differ: i = 2 gives 20
        // + 74 % 60 = 34. The second wave falls from 80 to 31. Both stay inside the 0 to 100 value
        // range set above, so neither is drawn off the chart.
        for (int i = 0; i < 50; ++i) {
            a.push_back(20 + (i * 37) % 60);
            b.push_back(80 - i);
        }
        m_chart.WaveBuffer(0).Append(a.data(), 50);
        m_chart.WaveBuffer(1).Append(b.data(), 50);
        m_chart.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        // The interface language belongs to the whole process and one test leaves it on Chinese.
        // Resetting it here also works after a failed ASSERT, because TearDown still runs then.
        SetProcessPreferredUILanguages({"en-US"});
    }
    QString PathOf(const char* name) const { return QString::fromStdString((m_dir / name).string()); }

    CScriptedUiServices m_ui;
    CScopedUiServices m_scope{&m_ui};
    CWaveWnd m_chart;
    std::filesystem::path m_dir;
};

}  // namespace

TEST_F(ChartPictureTest, SavedPngHasTheChartsSizeAtTheDevicePixelRatioAndTheWindowsPixels)
{
    // Qt reads QT_SCALE_FACTOR when the application object is built, so the variable has to be set
    // during static initialisation. The fixed pixel sizes below hold only at a ratio of 2, hence a
    // fatal check.
    ASSERT_DOUBLE_EQ(m_chart.devicePixelRatioF(), 2.0);
    CChartPictureMenu* menu = CChartPictureMenu::Attach(&m_chart);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(CChartPictureMenu::Attach(&m_chart), menu) << "one menu per chart";

    m_ui.QueueDialogAnswer(PathOf("chart"));  // no extension: .png is added
    ASSERT_TRUE(menu->SavePicture());
    const auto saves = m_ui.CallsOf(CScriptedUiServices::CallKind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves[0].file.filter.contains(QStringLiteral("*.png")));

    QImage saved(PathOf("chart.png"));
    ASSERT_FALSE(saved.isNull());
    // The chart is 320 x 180 logical pixels, doubled by the ratio.
    EXPECT_EQ(saved.size(), QSize(640, 360));
    // What the window shows, taken the way the screen gets it.
    const QImage shown = m_chart.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // Fatal on purpose: the loop below uses one image's size to index both, and a smaller saved
    // picture would be read outside its bounds.
    ASSERT_EQ(shown.size(), saved.size());
    const QImage savedArgb = saved.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != savedArgb.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
    // Not a blank picture: the waves are in it.
    int colours = 0;
    // This counts runs of equal colour along the middle row, not distinct colours: background,
    // wave, background makes 3. A blank row gives 1. The x == 0 test counts the first pixel even
    // if it happens to equal the starting value of last.
    QRgb last = 0;
    for (int x = 0; x < saved.width(); ++x) {
        const QRgb p = savedArgb.pixel(x, saved.height() / 2);
        if (x == 0 || p != last) ++colours;
        last = p;
    }
    EXPECT_GT(colours, 2);

    // Copy: the same pixels on the clipboard.
    menu->CopyPicture();
    const QImage copied = QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(copied.size(), saved.size());
    EXPECT_TRUE(copied == savedArgb);
}

TEST_F(ChartPictureTest, CancelledOrUnwritableSavesWriteNothingAndFailuresAreTold)
{
    CChartPictureMenu* menu = CChartPictureMenu::Attach(&m_chart);
    // An empty answer plays the user cancelling the dialog. SavePicture returns false for that as
    // for a failed write, and only the message tells the two apart.
    m_ui.QueueDialogAnswer(std::nullopt);
    EXPECT_FALSE(menu->SavePicture());
    EXPECT_TRUE(m_ui.CallsOf(CScriptedUiServices::CallKind::Message).empty());

    // The scratch folder exists but this subfolder is never created, so the file cannot be opened
    // for writing.
    const QString bad = PathOf("no-such-folder/chart.png");
    m_ui.QueueDialogAnswer(bad);
    EXPECT_FALSE(menu->SavePicture());
    const auto messages = m_ui.CallsOf(CScriptedUiServices::CallKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("no-such-folder")));
    EXPECT_EQ(messages[0].captionId, HX_CAPTION_ERROR);
}

TEST_F(ChartPictureTest, TheMenuOpensOnTheChartInTheInterfaceLanguage)
{
    for (const char* lang : {"en-US", "zh-cn"}) {
        SCOPED_TRACE(lang);
        SetProcessPreferredUILanguages({lang});
        CChartPictureMenu* menu = CChartPictureMenu::Attach(&m_chart);
        std::unique_ptr<QMenu> built(menu->BuildMenu());
        const QList<QAction*> actions = built->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), Str(strid::kSavePicture));
        EXPECT_EQ(actions[1]->text(), Str(strid::kCopyPicture));
    }
    // A right click on the chart asks for the menu.
    EXPECT_EQ(m_chart.contextMenuPolicy(), Qt::CustomContextMenu);
}

TEST_F(ChartPictureTest, ThreeChartsAsOnePictureWithTheCornerText)
{
    CWaveWnd second, third;
    for (CWaveWnd* w : {&second, &third}) {
        w->resize(320, 100);
        w->SetWaveCount(1);
        w->UseDoubleSamples();
        w->InitWindow();
        w->show();
    }
    QApplication::processEvents();
    const QImage picture = CChartPictureMenu::CombinedPicture({&m_chart, &second, &third}, QStringLiteral("RadarData_1.dat  0 s - 20 s"));
    // The charts are stacked: (180 + 100 + 100) * 2 = 760 pixels high and 320 * 2 = 640 wide.
    EXPECT_EQ(picture.size(), QSize(640, 760));
    EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), 2.0);
    // The first chart's pixels at the top left, away from the corner text.
    const QImage first = CChartPictureMenu::Picture(&m_chart).convertToFormat(QImage::Format_ARGB32);
    // copy counts in device pixels. The first chart fills the top 360 rows, so a block 200 wide
    // and 300 high stays inside it.
    const QImage top = picture.copy(0, 0, 200, 300).convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(top == first.copy(0, 0, 200, 300));
    ASSERT_TRUE(CChartPictureMenu::SavePng(picture, PathOf("three.png")));
    EXPECT_EQ(QImage(PathOf("three.png")).size(), QSize(640, 760));
}

// The save dialog proposes a name after the chart's title, its detail and the time (checked
// against names written out by hand) and starts in the user's documents, then in the folder
// used last.
TEST_F(ChartPictureTest, TheProposedNameIsAfterTheChartAndTimeInTheFolderUsedLast)
{
    const QDateTime at(QDate(2027, 1, 4), QTime(23, 5, 1));
    struct Case {
        const char* title;
        const char* detail;
        const char* name;
    } cases[] = {
        {"Moving Info.", "gate3", "Moving_Info_gate3_20270104-230501.png"},
        {"Range VS Time", "", "Range_VS_Time_20270104-230501.png"},
        {"微动 & 静止信息", "gate0", "微动_静止信息_gate0_20270104-230501.png"},
        {"", "", "chart_20270104-230501.png"},
        {"../../etc/passwd", "", "etc_passwd_20270104-230501.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CChartPictureMenu::PictureFileName(QString::fromUtf8(c.title), QString::fromUtf8(c.detail), at),
                  QString::fromUtf8(c.name));

    CChartPictureMenu* menu = CChartPictureMenu::Attach(&m_chart);
    menu->SetPictureName([] { return std::pair{QStringLiteral("Moving Info."), QStringLiteral("gate3")}; });
    m_ui.QueueDialogAnswer(PathOf("first.png"));
    ASSERT_TRUE(menu->SavePicture());
    m_ui.QueueDialogAnswer(std::nullopt);
    EXPECT_FALSE(menu->SavePicture());
    const auto saves = m_ui.CallsOf(CScriptedUiServices::CallKind::SaveFile);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_TRUE(saves[0].file.initialName.startsWith(QStringLiteral("Moving_Info_gate3_2"))) << saves[0].file.initialName.toStdString();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(saves[0].file.initialDir, QFileInfo(documents).isDir() ? documents : QDir::homePath());
    EXPECT_EQ(std::filesystem::path(saves[1].file.initialDir.toStdString()), m_dir) << "the folder used last";
}
