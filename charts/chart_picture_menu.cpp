#include "chart_picture_menu.h"

#include "controls/save_folder.h"
#include "controls/ui_seam.h"
#include "device/appdata/app_settings.h"
#include "device/common/safe_file_writer.h"
#include "resources/string_table.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

constexpr const char* kObjectName = "ChartPictureMenu";

}  // namespace

CChartPictureMenu::CChartPictureMenu(QWidget* chart) : QObject(chart), m_chart(chart)
{
    // The object name is the mark by which Attach finds an existing menu; without it a second
    // Attach would connect a second one.
    setObjectName(QString::fromLatin1(kObjectName));
    // Under this policy the widget emits customContextMenuRequested instead of handling the
    // context menu event itself.
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this, &CChartPictureMenu::ShowMenu);
}

CChartPictureMenu* CChartPictureMenu::Attach(QWidget* chart)
{
    if (!chart) return nullptr;
    // Only direct children are searched, so the menu of a chart nested inside this widget is not
    // mistaken for its own.
    if (auto* existing = chart->findChild<CChartPictureMenu*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly))
        return existing;
    return new CChartPictureMenu(chart);
}

QImage CChartPictureMenu::Picture(QWidget* chart)
{
    if (!chart || chart->width() <= 0 || chart->height() <= 0) return {};
    const qreal dpr = chart->devicePixelRatioF();
    // The buffer is sized in device pixels, while the ratio set below lets the widget paint in
    // logical ones: 301 x 200 at 1.5 gives 452 x 300.
    QImage image(qRound(chart->width() * dpr), qRound(chart->height() * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    chart->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

QImage CChartPictureMenu::CombinedPicture(const std::vector<QWidget*>& charts, const QString& cornerText)
{
    // Charts of one window keep their places in it; loose ones are stacked top to bottom.
    std::vector<QWidget*> shown;
    for (QWidget* c : charts)
        if (c && c->width() > 0 && c->height() > 0) shown.push_back(c);
    if (shown.empty()) return {};
    // Window places are used only if all shown charts share a window and the first is not that
    // window itself. Otherwise they are stacked, which also covers a chart shown as its own
    // top-level window.
    const bool oneWindow = std::all_of(shown.begin(), shown.end(), [&](QWidget* c) { return c->window() == shown.front()->window(); }) &&
                           shown.front()->window() != shown.front();
    std::vector<QRect> places;
    qreal dpr = 1.0;
    int stackY = 0;
    for (QWidget* c : shown) {
        dpr = std::max(dpr, c->devicePixelRatioF());
        const QPoint at = oneWindow ? c->mapTo(c->window(), QPoint(0, 0)) : QPoint(0, stackY);
        places.emplace_back(at, c->size());
        stackY += c->height();
    }
    // The union starts from a null rectangle, which adds nothing. Its top left corner is
    // subtracted when drawing, so the window area around the charts is cut off: charts at (20, 50)
    // and (20, 250) land at (0, 0) and (0, 200).
    QRect bounds;
    for (const QRect& r : places) bounds |= r;
    QImage image(qRound(bounds.width() * dpr), qRound(bounds.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Each picture carries its own device pixel ratio, so the painter places it at its logical
    // size and scales it up where the combined ratio is larger.
    for (size_t i = 0; i < shown.size(); ++i) painter.drawImage(places[i].topLeft() - bounds.topLeft(), Picture(shown[i]));
    if (!cornerText.isEmpty()) {
        const QRect area(0, 0, bounds.width(), bounds.height());
        const QFontMetrics metrics(painter.font());
        // Grown by 4 and 2 pixels a side and then moved by (-4, 4), the box ends flush with the
        // right edge and 2 pixels below the top.
        const QRect box = metrics.boundingRect(area, Qt::AlignRight | Qt::AlignTop, cornerText).adjusted(-4, -2, 4, 2).translated(-4, 4);
        painter.fillRect(box, QColor(255, 255, 255, 220));
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, cornerText);
    }
    return image;
}

bool CChartPictureMenu::SavePng(const QImage& picture, const QString& path)
{
    if (picture.isNull() || path.isEmpty()) return false;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) return false;
    CSafeFileWriter writer;
    if (!writer.Open(std::filesystem::path(path.toStdWString()))) return false;
    if (!writer.Write(png.constData(), static_cast<size_t>(png.size()))) {
        writer.Abandon();
        return false;
    }
    return writer.Commit();
}

QString CChartPictureMenu::PictureFileName(const QString& title, const QString& detail, const QDateTime& at)
{
    // Letters and digits of the title, runs of anything else one underscore.
    QString name;
    for (const QChar c : title) {
        if (c.isLetterOrNumber()) name += c;
        else if (!name.isEmpty() && !name.endsWith(QLatin1Char('_'))) name += QLatin1Char('_');
    }
    while (name.endsWith(QLatin1Char('_'))) name.chop(1);
    if (name.isEmpty()) name = QStringLiteral("chart");
    if (!detail.isEmpty()) name += QLatin1Char('_') + detail;
    return name + QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".png");
}

QString CChartPictureMenu::PictureFolder() { return SaveDialogFolder(GetAppConfigNode().GetAttribute("PictureFolder")); }

QImage CChartPictureMenu::TakePicture() const
{
    QImage picture;
    const auto take = [&] { picture = Picture(m_chart); };
    if (m_scope) m_scope(take);
    else take();
    return picture;
}

QString CChartPictureMenu::ProposedName() const
{
    const auto [title, detail] = m_name ? m_name() : std::pair<QString, QString>();
    return PictureFileName(title, detail, QDateTime::currentDateTime());
}

QMenu* CChartPictureMenu::BuildMenu()
{
    auto* menu = new QMenu(m_chart);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* save = menu->addAction(Text(strid::kSavePicture));
    save->setObjectName(QStringLiteral("SavePicture"));
    connect(save, &QAction::triggered, this, [this] { SavePicture(); });
    QAction* copy = menu->addAction(Text(strid::kCopyPicture));
    copy->setObjectName(QStringLiteral("CopyPicture"));
    connect(copy, &QAction::triggered, this, &CChartPictureMenu::CopyPicture);
    for (const auto& [text, run] : m_extra) {
        QAction* extra = menu->addAction(text);
        connect(extra, &QAction::triggered, this, run);
    }
    return menu;
}

void CChartPictureMenu::AddAction(const QString& text, std::function<void()> run)
{
    // An empty function is dropped here, because choosing its menu entry would call it.
    if (run) m_extra.emplace_back(text, std::move(run));
}

void CChartPictureMenu::ShowMenu(const QPoint& at) { BuildMenu()->popup(m_chart->mapToGlobal(at)); }

bool CChartPictureMenu::SavePicture() { return SavePictureAs(m_chart, TakePicture(), ProposedName()); }

bool CChartPictureMenu::SavePictureAs(QWidget* owner, const QImage& picture, const QString& initialName)
{
    FileDialogRequest request;
    request.owner = owner;
    request.filter = Text(strid::kPNGPicturesPng) + QStringLiteral("|*.png||");
    request.defaultExt = QStringLiteral("png");
    request.initialName = initialName;
    request.initialDir = PictureFolder();
    request.overwritePrompt = true;
    const std::optional<QString> chosen = UiServices().SaveFile(request);
    if (!chosen || chosen->isEmpty()) return false;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
    // The next picture starts where this one went.
    GetAppConfigNode().SetAttribute("PictureFolder", QFileInfo(path).absolutePath().toUtf8().constData());
    if (SavePng(picture, path)) return true;
    UiServices().ShowMessage(owner, Text(strid::kFailedToSaveThePicture).replace(QStringLiteral("%s"), QDir::toNativeSeparators(path)),
                             HX_CAPTION_ERROR, HX_MB_ICONERROR);
    return false;
}

void CChartPictureMenu::CopyPicture()
{
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setImage(TakePicture());
}
