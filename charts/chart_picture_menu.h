// The context menu every chart carries: "Save picture..." (PNG through the imaging helpers)
// and "Copy picture" (to the clipboard). Pictures are taken at the chart's device pixel ratio,
// so they hold the pixels the window shows. Attach it to any chart widget; it lives as the
// chart's child and needs no hook in the chart itself.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QWidget;

class CChartPictureMenu : public QObject {
    Q_OBJECT
public:
    // The chart's menu from now on (returns the existing one when already attached).
    static CChartPictureMenu* Attach(QWidget* chart);

    // The chart as shown: (width x DPR) x (height x DPR) pixels, device pixel ratio set.
    static QImage Picture(QWidget* chart);
    // Several charts as one picture, where they sit in their window (stacked top to bottom
    // when they are not in one), with text (a file name and a time window) in the top right
    // corner. At the largest device pixel ratio among them.
    static QImage CombinedPicture(const std::vector<QWidget*>& charts, const QString& cornerText);
    // Writes picture as PNG through the imaging helpers. False when it could not be written.
    static bool SavePng(const QImage& picture, const QString& path);

    // One more action after the two (a page's own picture of several charts).
    void AddAction(const QString& text, std::function<void()> run);
    // The menu's actions; the menu is new and owned by the caller.
    QMenu* BuildMenu();
    // "Save picture...": asks for a PNG file name through the UI seam, writes it, and tells
    // a failure. True when a picture was written.
    bool SavePicture();
    void CopyPicture();
    // Asks for a PNG file name (initialName proposed) and writes picture there; a failure is
    // told. The picture is taken before the dialog, as the chart looked when asked.
    static bool SavePictureAs(QWidget* owner, const QImage& picture, const QString& initialName);

private:
    explicit CChartPictureMenu(QWidget* chart);
    void ShowMenu(const QPoint& at);

    QWidget* m_chart;
    std::vector<std::pair<QString, std::function<void()>>> m_extra;
};
