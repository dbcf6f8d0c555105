// The realtime page's "Show Suggestion...": a parameter file (thresholds suggested from a
// recording, or any other) drawn as a third curve over the moving and motionless energy charts,
// beside the live energies and the thresholds the module uses, so that a technician sees
// before writing it what the suggestion would catch. Shown until hidden again; nothing is sent
// to the module.
#pragma once

#include "params/core/radar_operator_config.h"

#include <QObject>
#include <QString>

#include <optional>

class CObjectInfoDlg;
class QPushButton;

class CSavedSuggestionCurve : public QObject {
    Q_OBJECT
public:
    explicit CSavedSuggestionCurve(CObjectInfoDlg& page);

    // The button: a file through the UI seam while none is shown, else hides it.
    void OnButton();
    // Loads path's thresholds and shows them; false (with a message) when it is no parameter file.
    bool Show(const QString& path);
    void Hide();
    bool IsShown() const { return m_config.has_value(); }
    const QString& Path() const { return m_path; }
    QPushButton* Button() const { return m_button; }

    // The page set up its charts or put its thresholds back: the curves again.
    void Redraw();

private:
    void PlaceButton();

    CObjectInfoDlg& m_page;
    QPushButton* m_button = nullptr;
    std::optional<RadarOperatorConfig> m_config;
    QString m_path;
};

// Page hooks: the button (created with the page), the curves after the page redrew its charts.
void AttachSavedSuggestion(CObjectInfoDlg& page);
void RedrawSavedSuggestion(CObjectInfoDlg& page);
CSavedSuggestionCurve* SavedSuggestionOf(const CObjectInfoDlg& page);
