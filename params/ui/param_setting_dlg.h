// The parameter page: shows and edits the shared parameter record (maximum range, absence
// delay, three rows of sixteen gate thresholds), reads it from and writes it to the module,
// and loads and saves it as a parameter file. The record always holds what the edits show
// once the user has left a field, so a write or save sends what is on screen.
#pragma once

#include "params/core/radar_operator_config.h"

#include <QWidget>

class CDigitalEdit;
class CXEdit;
class IRadarDevice;

class CParamSettingDlg : public QWidget {
    Q_OBJECT
public:
    enum : int {
        kRangeEdit = 2002,
        kDelayEdit = 2003,
        kTriggerFirst = 2010,     // 2010..2025
        kHoldFirst = 2030,        // 2030..2045, hidden
        kMotionlessFirst = 2046,  // 2046..2061
        kReadButton = 2070,
        kWriteButton = 2071,
        kLoadButton = 2072,
        kSaveButton = 2073,
    };
    enum : int { kDelayErrorBalloon = 10154, kDelayWarningBalloon = 10155 };

    CParamSettingDlg();
    ~CParamSettingDlg() override;

    // Given by the main window before Create.
    void SetDevice(IRadarDevice* device, RadarOperatorConfig* config);
    // Builds the page from template 2000 as a hidden child of parent, configures the edits,
    // reads the ParamSetting element of the settings tree into the record and shows it.
    bool Create(QWidget* parent);
    // Window destruction: writes the record into ParamSetting. Runs once.
    void DestroyPage();

    // Every edit shows its record field (thresholds and range with at most two decimals).
    void ShowRecord();

    // The button handlers.
    void OnReadSensorConfig();
    void OnWriteSensorConfig();
    void OnLoadConfigFile();
    void OnSaveConfigFile();

    CDigitalEdit* Edit(int controlId) const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ConfigureEdits();
    void OnEditChange(CXEdit* edit);
    void ValidateDelay();
    // A change typed into the focused edit is taken before a button acts on the record.
    void CommitPendingEdit();

    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig* m_config = nullptr;
    CDigitalEdit* m_rangeEdit = nullptr;
    CDigitalEdit* m_delayEdit = nullptr;
    CDigitalEdit* m_triggerEdits[RADAR_GATE_COUNT] = {};
    CDigitalEdit* m_holdEdits[RADAR_GATE_COUNT] = {};
    CDigitalEdit* m_motionlessEdits[RADAR_GATE_COUNT] = {};
    int m_delayGuard = 0;
    bool m_created = false;
    bool m_destroyed = false;
};
