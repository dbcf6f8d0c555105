#include "capture_picture_action.h"

#include "charts/chart_picture_menu.h"
#include "capture/data_process_dlg.h"
#include "resources/string_table.h"
#include "charts/wave_wnd.h"

#include <QFileInfo>

QString CapturePictureCornerText(const CDataProcessDlg& page)
{
    const CaptureView view = page.View();
    const double fps = page.Fps() > 0 ? page.Fps() : 1.0;
    std::string file = page.LoadPath();
    if (file.empty() && !page.RecordedFiles().empty()) file = page.RecordedFiles().back();
    const QString name = QFileInfo(QString::fromStdString(file)).fileName();
    const QString window = QStringLiteral("%1 s - %2 s").arg(view.start / fps, 0, 'f', 1).arg(view.end / fps, 0, 'f', 1);
    return name.isEmpty() ? window : name + QStringLiteral("  ") + window;
}

bool SaveCapturePicture(CDataProcessDlg& page)
{
    const std::vector<QWidget*> charts = {page.Chart(0), page.Chart(1), page.Chart(2)};
    const QImage picture = CChartPictureMenu::CombinedPicture(charts, CapturePictureCornerText(page));
    QString proposed = QFileInfo(QString::fromStdString(page.LoadPath())).completeBaseName();
    proposed = (proposed.isEmpty() ? QStringLiteral("capture") : proposed) + QStringLiteral(".png");
    return CChartPictureMenu::SavePictureAs(&page, picture, proposed);
}

void AttachCapturePictureAction(CDataProcessDlg& page)
{
    for (int i = 0; i < 3; ++i) {
        if (CChartPictureMenu* menu = CChartPictureMenu::Attach(page.Chart(i)))
            menu->AddAction(QString::fromUtf8(LoadStringUtf8(strid::kSaveTheThreeCharts)), [&page] { SaveCapturePicture(page); });
    }
}
