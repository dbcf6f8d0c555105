// The capture page's three charts as one picture, with the file name and the time window in
// the corner, from any of its charts' picture menus.
#include "bench_ready_fixture.h"

#include "app/capture_picture_action.h"
#include "charts/chart_picture_menu.h"
#include "capture/data_process_dlg.h"
#include "charts/wave_wnd.h"
#include "resources/string_ids.h"

#include <QAction>
#include <QImage>
#include <QRect>
#include <QMenu>

#include <memory>

TEST_F(BenchReadyTest, TheCapturePageSavesItsThreeChartsAsOnePictureWithFileAndTimeWindow)
{
    m_listed = {SimPort()};
    auto dlg = MakeListedWindow();
    CDataProcessDlg& page = dlg->CapturePage();
    QRect bounds;
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(page.Chart(i), nullptr);
        CChartPictureMenu* menu = CChartPictureMenu::Attach(page.Chart(i));
        std::unique_ptr<QMenu> built(menu->BuildMenu());
        ASSERT_EQ(built->actions().size(), 3);
        EXPECT_EQ(built->actions()[2]->text(), Str(strid::kSaveTheThreeCharts));
        bounds |= QRect(page.Chart(i)->mapTo(dlg.get(), QPoint(0, 0)), page.Chart(i)->size());
    }
    page.SetLoadPath("/data/RadarData_20261221_101500_000.dat");
    page.SetView({70, 210});
    const QString corner = CapturePictureCornerText(page);
    EXPECT_EQ(corner, QStringLiteral("RadarData_20261221_101500_000.dat  %1 s - %2 s")
                          .arg(70 / page.Fps(), 0, 'f', 1)
                          .arg(210 / page.Fps(), 0, 'f', 1));

    const QString out = QString::fromStdString((Home() / "three.png").string());
    m_ui.QueueDialogAnswer(out);
    ASSERT_TRUE(SaveCapturePicture(page));
    const auto saves = m_ui.CallsOf(CScriptedUiServices::CallKind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    // After the file, the gate and the time (yyyyMMdd-HHmmss).
    const QString name = saves[0].file.initialName;
    EXPECT_TRUE(name.startsWith(QStringLiteral("RadarData_20261221_101500_000_gate0_"))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".png"))) << name.toStdString();
    EXPECT_EQ(name.size(), QStringLiteral("RadarData_20261221_101500_000_gate0_20270104-230501.png").size());
    const QImage saved(out);
    ASSERT_FALSE(saved.isNull());
    const qreal dpr = page.Chart(0)->devicePixelRatioF();
    // The charts where they sit on the page, at the device pixel ratio.
    EXPECT_EQ(saved.size(), QSize(qRound(bounds.width() * dpr), qRound(bounds.height() * dpr)));
    // Each chart's own pixels at its place (compared below the corner text's line).
    const QImage all = saved.convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Without the mouse help, which the chart on screen still shows.
        ASSERT_TRUE(page.MouseHelpShown());
        const QImage own = CChartPictureMenu::Attach(page.Chart(i))->TakePicture().convertToFormat(QImage::Format_ARGB32);
        const QImage onScreen = CChartPictureMenu::Picture(page.Chart(i)).convertToFormat(QImage::Format_ARGB32);
        const QPoint at = (page.Chart(i)->mapTo(dlg.get(), QPoint(0, 0)) - bounds.topLeft()) * dpr;
        const int w = own.width(), h = own.height();
        EXPECT_TRUE(all.copy(at.x(), at.y() + h / 2, w, h / 2) == own.copy(0, h / 2, w, h / 2));
        EXPECT_FALSE(onScreen.copy(0, h / 2, w, h / 2) == own.copy(0, h / 2, w, h / 2)) << "the help is on screen, not in the picture";
    }
}
