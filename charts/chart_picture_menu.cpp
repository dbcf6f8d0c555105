#include "chart_picture_menu.h"

#include "imaging/bitmap.h"
#include "imaging/gdiplus_helpers.h"
#include "resources/string_table.h"
#include "controls/ui_seam.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

constexpr const char* kObjectName = "ChartPictureMenu";

}  // namespace

CChartPictureMenu::CChartPictureMenu(QWidget* chart) : QObject(chart), m_chart(chart)
{
    setObjectName(QString::fromLatin1(kObjectName));
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(chart, &QWidget::customContextMenuRequested, this, &CChartPictureMenu::ShowMenu);
}

CChartPictureMenu* CChartPictureMenu::Attach(QWidget* chart)
{
    if (!chart) return nullptr;
    if (auto* existing = chart->findChild<CChartPictureMenu*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly))
        return existing;
    return new CChartPictureMenu(chart);
}

QImage CChartPictureMenu::Picture(QWidget* chart)
{
    if (!chart || chart->width() <= 0 || chart->height() <= 0) return {};
    const qreal dpr = chart->devicePixelRatioF();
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
    QRect bounds;
    for (const QRect& r : places) bounds |= r;
    QImage image(qRound(bounds.width() * dpr), qRound(bounds.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (size_t i = 0; i < shown.size(); ++i) painter.drawImage(places[i].topLeft() - bounds.topLeft(), Picture(shown[i]));
    if (!cornerText.isEmpty()) {
        const QRect area(0, 0, bounds.width(), bounds.height());
        const QFontMetrics metrics(painter.font());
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
    QImage pixels = picture.convertToFormat(QImage::Format_ARGB32);
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus_LoadBitmapFromImageBits(
        pixels.bits(), pixels.width(), pixels.height(), static_cast<int>(pixels.bytesPerLine()), Gdiplus::PixelFormat32bppARGB));
    if (!bitmap) return false;
    return Gdiplus_SaveBitmapToFileW(bitmap.get(), path.toStdWString().c_str()) != 0;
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
    if (run) m_extra.emplace_back(text, std::move(run));
}

void CChartPictureMenu::ShowMenu(const QPoint& at) { BuildMenu()->popup(m_chart->mapToGlobal(at)); }

bool CChartPictureMenu::SavePicture() { return SavePictureAs(m_chart, Picture(m_chart), QStringLiteral("chart.png")); }

bool CChartPictureMenu::SavePictureAs(QWidget* owner, const QImage& picture, const QString& initialName)
{
    FileDialogRequest request;
    request.owner = owner;
    request.filter = Text(strid::kPNGPicturesPng) + QStringLiteral("|*.png||");
    request.defaultExt = QStringLiteral("png");
    request.initialName = initialName;
    request.overwritePrompt = true;
    const std::optional<QString> chosen = UiServices().SaveFile(request);
    if (!chosen || chosen->isEmpty()) return false;
    QString path = *chosen;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".png");
    if (SavePng(picture, path)) return true;
    UiServices().ShowMessage(owner, Text(strid::kFailedToSaveThePicture).replace(QStringLiteral("%s"), QDir::toNativeSeparators(path)),
                             HX_CAPTION_ERROR, HX_MB_ICONERROR);
    return false;
}

void CChartPictureMenu::CopyPicture()
{
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setImage(Picture(m_chart));
}
