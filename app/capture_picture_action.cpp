#include "capture_picture_action.h"

#include "charts/chart_picture_menu.h"
#include "capture/data_process_dlg.h"
#include "resources/string_table.h"
#include "charts/wave_wnd.h"

#include <QDateTime>
#include <QFileInfo>

#include <utility>

QString CapturePictureCornerText(const CDataProcessDlg& page)
{
    const CaptureView view = page.View();
    // Guards the divisions below; at 1.0 the label shows the raw view positions.
    const double fps = page.Fps() > 0 ? page.Fps() : 1.0;
    std::string file = page.LoadPath();
    // A loaded file takes precedence over the last recorded one.
    if (file.empty() && !page.RecordedFiles().empty()) file = page.RecordedFiles().back();
    const QString name = QFileInfo(QString::fromStdString(file)).fileName();
    const QString window = QStringLiteral("%1 s - %2 s").arg(view.start / fps, 0, 'f', 1).arg(view.end / fps, 0, 'f', 1);
    return name.isEmpty() ? window : name + QStringLiteral("  ") + window;
}

QString CapturePictureDetail(const CDataProcessDlg& page) { return QStringLiteral("gate%1").arg(page.GateChoice()); }

bool SaveCapturePicture(CDataProcessDlg& page)
{
    const std::vector<QWidget*> charts = {page.Chart(0), page.Chart(1), page.Chart(2)};
    QImage picture;
    page.WithoutMouseHelp([&] { picture = CChartPictureMenu::CombinedPicture(charts, CapturePictureCornerText(page)); });
    // After the file shown (or "capture"), the gate and the time.
    const QString file = QFileInfo(QString::fromStdString(page.LoadPath())).completeBaseName();
    const QString proposed = CChartPictureMenu::PictureFileName(file.isEmpty() ? QStringLiteral("capture") : file,
                                                                CapturePictureDetail(page), QDateTime::currentDateTime());
    return CChartPictureMenu::SavePictureAs(&page, picture, proposed);
}

void AttachCapturePictureAction(CDataProcessDlg& page)
{
    for (int i = 0; i < 3; ++i) {
        CWaveWnd* chart = page.Chart(i);
        CChartPictureMenu* menu = CChartPictureMenu::Attach(chart);
        if (!menu) continue;
        menu->AddAction(QString::fromUtf8(LoadStringUtf8(strid::kSaveTheThreeCharts)), [&page] { SaveCapturePicture(page); });
        menu->SetPictureScope([&page](const std::function<void()>& take) { page.WithoutMouseHelp(take); });
        menu->SetPictureName([&page, chart] { return std::pair{ChartTitle(chart), CapturePictureDetail(page)}; });
    }
}

QString ChartTitle(CWaveWnd* chart)
{
    CWaveTextItem title;
    return chart && chart->GetTextItem(0, &title) ? title.text : QString();
}

void AttachChartPictureMenus(QWidget& window)
{
    for (CWaveWnd* chart : window.findChildren<CWaveWnd*>()) {
        if (CChartPictureMenu* menu = CChartPictureMenu::Attach(chart))
            menu->SetPictureName([chart] { return std::pair{ChartTitle(chart), QString()}; });
    }
}
