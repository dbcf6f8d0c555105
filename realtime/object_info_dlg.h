// The realtime page as the main window drives it: built from template 3000, it takes the
// device handle and the shared record, and offers the hooks of the connect, disconnect and
// resize sequences. The stream, the charts and the status picture are not on it yet; the hooks
// keep the page's own state (scale, font, the thresholds last applied) so that the sequences
// run whole.
#pragma once

#include "radar_operator_config.h"

#include <QFont>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class IRadarDevice;

class CObjectInfoDlg : public QWidget {
    Q_OBJECT
public:
    CObjectInfoDlg();
    ~CObjectInfoDlg() override;

    void SetDevice(IRadarDevice* device, RadarOperatorConfig* config);
    // Builds the page from template 3000 as a hidden child of parent.
    bool Create(QWidget* parent);
    // Window destruction: stops the stream. Runs once.
    void DestroyPage();

    // After every connect: takes the record's thresholds and interference state.
    void ApplyRecord();
    void StopRealtime();
    bool IsRunning() const { return m_running; }

    void SetScaleFactor(double scale) { m_scale = scale; }
    double ScaleFactor() const { return m_scale; }
    // The font of the range text (the main window replaces it when the scale changes).
    void ReplaceTextFont(const QFont& font) { m_textFont = font; }
    const QFont& TextFont() const { return m_textFont; }
    void RefreshTargetDisplay();
    void SetupCharts();

    // The hooks called so far, in order, for the tests of the sequences that call them.
    const std::vector<std::string>& HookCalls() const { return m_hookCalls; }
    void ClearHookCalls() { m_hookCalls.clear(); }
    // The thresholds taken by the last ApplyRecord.
    const RadarOperatorConfig& AppliedRecord() const { return m_applied; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig* m_config = nullptr;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_running = false;
    double m_scale = 1.0;
    QFont m_textFont;
    RadarOperatorConfig m_applied;
    std::vector<std::string> m_hookCalls;
};
