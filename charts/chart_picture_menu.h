// The context menu every chart carries: "Save picture..." (PNG through the safe file writer)
// and "Copy picture" (to the clipboard). Pictures are taken at the chart's device pixel ratio,
// so they hold the pixels the window shows, without what only helps the mouse (the owner says
// how to leave it out). Attach it to any chart widget; it lives as the chart's child and needs
// no hook in the chart itself. The save dialog proposes a name after the chart, its detail
// (a gate) and the time, in the folder used last (the user's documents at first).
#pragma once

#include <QDateTime>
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
    // Writes picture as PNG through the safe file writer. False when it could not be written.
    static bool SavePng(const QImage& picture, const QString& path);
    // "Moving_Info_gate3_20270104-230501.png": the title's letters and digits, the detail, the
    // time; "chart" when the title has none.
    static QString PictureFileName(const QString& title, const QString& detail, const QDateTime& at);
    // Where save dialogs for pictures start: the folder used last while it exists, else the
    // user's documents.
    static QString PictureFolder();

    // The picture is taken inside scope (which hides what only helps the mouse, then restores it).
    void SetPictureScope(std::function<void(const std::function<void()>&)> scope) { m_scope = std::move(scope); }
    // The title and detail of the proposed file name.
    void SetPictureName(std::function<std::pair<QString, QString>()> name) { m_name = std::move(name); }
    // The chart's picture as saved and copied (inside the scope).
    QImage TakePicture() const;
    // The name the save dialog proposes now.
    QString ProposedName() const;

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
    std::function<void(const std::function<void()>&)> m_scope;
    std::function<std::pair<QString, QString>()> m_name;
};
