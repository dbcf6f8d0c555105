// The capture and analysis page as the main window drives it: built from template 4000, it
// takes the device handle and the shared record, and offers the hooks of the connect,
// disconnect and resize sequences. Recording and replay are not on it yet.
#pragma once

#include "radar_operator_config.h"

#include <QWidget>

#include <string>
#include <vector>

class IRadarDevice;

class CDataProcessDlg : public QWidget {
    Q_OBJECT
public:
    CDataProcessDlg();
    ~CDataProcessDlg() override;

    void SetDevice(IRadarDevice* device, RadarOperatorConfig* config);
    // Builds the page from template 4000 as a hidden child of parent.
    bool Create(QWidget* parent);
    // Window destruction: stops a recording. Runs once.
    void DestroyPage();

    // Charts redrawn with the record's thresholds (after every connect).
    void ResizeSeries();
    void StopNoiseScan();
    bool IsCapturing() const { return m_capturing; }

    void SetScaleFactor(double scale) { m_scale = scale; }
    double ScaleFactor() const { return m_scale; }
    void SetupCharts();
    void RefreshCharts();

    // The hooks called so far, in order, for the tests of the sequences that call them.
    const std::vector<std::string>& HookCalls() const { return m_hookCalls; }
    void ClearHookCalls() { m_hookCalls.clear(); }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig* m_config = nullptr;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_capturing = false;
    double m_scale = 1.0;
    std::vector<std::string> m_hookCalls;
};
