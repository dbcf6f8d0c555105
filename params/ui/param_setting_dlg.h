// The parameter page: shows and edits the shared parameter record (maximum range, absence
// delay, three rows of sixteen gate thresholds), reads it from and writes it to the module,
// and loads and saves it as a parameter file. The record always holds what the edits show
// once the user has left a field, so a write or save sends what is on screen.
//
// Two marks, counted apart on the line below the gates: fields the module does not hold as the
// page shows them (against its last read, or, before any read, against the values the page
// started with), with the module's value in their tooltip; and fields a loaded file changed
// that were not written since. Both are the page's own values, as are values restored from
// the settings before the first read: a read (Read, or the main window's connect), a file
// load and closing the window ask before they drop them.
#pragma once

#include "params/core/radar_operator_config.h"

#include "params/core/param_fields.h"

#include <QColor>
#include <QKeySequence>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class CDigitalEdit;
class CParamCompareWnd;
class CXEdit;
class IRadarDevice;
class QLabel;

class CParamSettingDlg : public QWidget {
    Q_OBJECT
public:
    enum : int {
        kRangeEdit = 2002,
        kDelayEdit = 2003,
        kTriggerFirst = 2010,  // 2010..2025
        kHoldFirst = 2030,  // 2030..2045, hidden
        kMotionlessFirst = 2046,  // 2046..2061
        kReadButton = 2070,
        kWriteButton = 2071,
        kLoadButton = 2072,
        kSaveButton = 2073,
        // Added to the template at run time.
        kCompareButton = 2074,
        kRevertButton = 2075,
        kMarkLabel = 2076,
    };
    enum : int { kDelayErrorBalloon = 10154,
                 kDelayWarningBalloon = 10155 };

    CParamSettingDlg();
    ~CParamSettingDlg() override;

    // Given by the main window before Create.
    void SetDevice(IRadarDevice* device, RadarOperatorConfig* config);
    // Builds the page from template 2000 as a hidden child of parent, configures the edits,
    // reads the ParamSetting element of the settings tree into the record and shows it.
    bool Create(QWidget* parent);
    // Window destruction: writes the record into ParamSetting. Runs once.
    void DestroyPage();

    // Every edit shows its record field (thresholds and range with at most two decimals). A
    // record that changed outside the page since the page last showed it (the threshold
    // generation's read-back, a connect read made without ReadAfterConnect) holds the
    // module's values and becomes the page's comparison base.
    void ShowRecord();

    // The main window's connect, right after the port opened (the module still in the open's
    // command mode; nothing is bracketed here): reads the module. Without values of the page's
    // own that the module does not hold, the record takes the module's; otherwise the module's
    // values wait for ResolveAfterConnect. Returns the read's result (PARAM_TRANSFER_*); after
    // a failed read the record is as it was. Asks and shows nothing.
    int ReadAfterConnect();
    // Once the connect's exchange has ended: with module values waiting, shows the comparison
    // and asks: Yes writes the page's values in an exchange of its own and reads them back
    // (marking what the module did not take), No takes the module's.
    void ResolveAfterConnect();
    // Closing the window: with values of the page's own never written to the module read in
    // this run, asks Write / Discard / Cancel. False: the window stays (Cancel, or a write
    // that did not succeed).
    bool ConfirmClose();

    // The keys the main window binds to the buttons' slots (F5 Read, Ctrl+Return Set, Ctrl+O
    // Load, Ctrl+S Save; the buttons' tooltips name them); empty for other ids.
    static QKeySequence Shortcut(int buttonId);

    // The page's own values: every marked field's attribute name, in the file's order
    // (hidden hold fields included).
    std::vector<std::string> MarkedAttributes() const;
    // The two marks apart: fields that differ from the module (or, before a read, from the
    // start), and fields a loaded file changed that were not written since.
    std::vector<std::string> DifferingAttributes() const;
    std::vector<std::string> FileChangedAttributes() const;
    // Background of a field a file changed that the module holds as shown.
    static QColor FileChangedColor() { return QColor(176, 214, 255); }
    // Null until the first comparison.
    CParamCompareWnd* CompareWindow() const { return m_compare; }

    CDigitalEdit* Edit(int controlId) const;

public slots:
    // The button handlers.
    void OnReadSensorConfig();
    void OnWriteSensorConfig();
    void OnLoadConfigFile();
    void OnSaveConfigFile();
    // The record against the module's last read, in the comparison window.
    void OnCompareWithModule();
    // Every field back to the module's last-read value.
    void OnRevert();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ConfigureEdits();
    void AddControls();
    void OnEditChange(CXEdit* edit);
    void ValidateDelay();
    // A change typed into the focused edit is taken before a button acts on the record.
    void CommitPendingEdit();
    // The edits from the record, then the marks.
    void Refresh();
    void UpdateMarks();
    CDigitalEdit* FieldEdit(int fieldIndex) const;
    // The record takes the module's values, which become the comparison base.
    void TakeModuleValues(const RadarOperatorConfig& module);
    // With the page holding values that module does not: shows the comparison, asks, and
    // writes (true) or takes the module's values (false). bracket: the write enters and
    // leaves command mode itself.
    bool ResolveAgainst(const RadarOperatorConfig& module, bool bracket);
    // Writes the record, reads it back and tells the outcome.
    void WriteAndVerify(bool bracket);
    void ShowComparison(const RadarOperatorConfig& module);
    // The page's own values that reading module would drop (restored values count before the
    // first read).
    std::vector<ParamDifference> OwnValuesDroppedBy(const RadarOperatorConfig& module) const;

    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig* m_config = nullptr;
    CDigitalEdit* m_rangeEdit = nullptr;
    CDigitalEdit* m_delayEdit = nullptr;
    CDigitalEdit* m_triggerEdits[RADAR_GATE_COUNT] = {};
    CDigitalEdit* m_holdEdits[RADAR_GATE_COUNT] = {};
    CDigitalEdit* m_motionlessEdits[RADAR_GATE_COUNT] = {};
    QLabel* m_markLabel = nullptr;
    CParamCompareWnd* m_compare = nullptr;
    int m_delayGuard = 0;
    bool m_created = false;
    bool m_destroyed = false;

    std::optional<RadarOperatorConfig> m_module;  // the module's last-read values
    RadarOperatorConfig m_start;  // the record when the page was created
    RadarOperatorConfig m_shown;  // the record as the page last showed it
    std::vector<std::string> m_fileChanged;  // fields loaded files changed since the last read or write
    std::vector<std::string> m_restored;  // fields the settings gave at the start
    std::optional<RadarOperatorConfig> m_connectRead;  // read at connect, waiting for the question
};
