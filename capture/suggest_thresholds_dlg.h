// "Suggest thresholds" on the capture page: the loaded recording is taken as the empty room's;
// its per-gate statistic plus a margin becomes the suggested trigger and motionless hold
// thresholds, drawn over the page's moving and motionless charts, listed against the current
// ones and saved as a parameter file that keeps the page's other settings.
//
// A modeless tool window, so that the user can change the gate on the page and see each
// gate's suggestion over its energies. A recording with a target in more than a small share
// of its reports is not an empty room: the window says so in red, and saving asks first.
#pragma once

#include "analysis/threshold_suggest.h"

#include <QDialog>

#include <optional>

class CDataProcessDlg;
class CWaveWnd;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTableWidget;

class CSuggestThresholdsDlg : public QDialog {
    Q_OBJECT
public:
    enum Column : int {
        kGateColumn,
        kMovingBasisColumn,
        kTriggerNowColumn,
        kTriggerSuggestedColumn,
        kMotionlessBasisColumn,
        kHoldNowColumn,
        kHoldSuggestedColumn,
        kMarginColumn,
        kFalseTriggersColumn,
        kColumnCount
    };

    explicit CSuggestThresholdsDlg(CDataProcessDlg* page);

    // Reads the page's loaded file and suggests; false (with a message) when there is none or
    // it cannot be read. The curves and the table follow.
    bool Compute();
    void SetMargin(double db);
    // level < 0: the maximum.
    void SetQuantile(double level);
    // Asks for a file through the UI seam and writes the suggestion into it (after a yes, when
    // the recording is not an empty room).
    void Save();

    const std::optional<ThresholdSuggestion>& Suggestion() const { return m_suggestion; }
    SuggestOptions Options() const;
    QTableWidget* Table() const { return m_table; }
    QString SummaryText() const;
    // The warning that the recording is not an empty room; empty when it is one.
    QString WarningText() const;

    // The page's charts were set up or refreshed: the suggested curves of the chosen gate again.
    void DrawCurves();

private:
    void FillTable();
    void ClearCurves();
    void OnOptionsChanged();

    CDataProcessDlg* m_page;
    QDoubleSpinBox* m_margin = nullptr;
    QComboBox* m_statistic = nullptr;
    QDoubleSpinBox* m_level = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_warning = nullptr;
    QTableWidget* m_table = nullptr;
    QPushButton* m_save = nullptr;
    std::optional<ThresholdSuggestion> m_suggestion;
    // False triggers (moving energy over the trigger threshold) of the empty room with the
    // current thresholds, per gate.
    uint64_t m_falseNow[RADAR_GATE_COUNT] = {};
    std::string m_sourcePath;
    bool m_computing = false;
};

// Page hooks: the button beside Export CSV (enabled with it), and the curves after the page
// set up or refreshed its charts. Both do nothing on a page without them.
void AttachSuggestThresholds(CDataProcessDlg* page);
void RedrawSuggestedCurves(CDataProcessDlg* page);
// The tool window of the page, created on first use of the button (null before).
CSuggestThresholdsDlg* SuggestThresholdsOf(CDataProcessDlg* page);
