// Threshold generation dialog (template 3500): the two coefficients, Start, the module's
// progress and its result. The worker "SensingGenerate" runs the whole exchange with the module
// and tells the dialog by messages 1280 (progress) and 1281 (result status, disturbance mask).
#pragma once

#include "device/common/base_thread.h"
#include "params/core/radar_nominal.h"
#include "realtime/core/sensing_result_text.h"

#include <QDialog>
#include <QRect>

#include <atomic>
#include <memory>
#include <vector>

class CDigitalEdit;
class COwnerCloseWatch;
class IModuleProcedureLink;
class IRadarDevice;
class CASkinButton;
class CColorStatic;
class QProgressBar;
class QPushButton;

class CSensingGeneratorDlg : public QDialog, public IThreadFuncInterface {
    Q_OBJECT
public:
    enum : int {
        kMovingEdit = 3501,
        kMotionlessEdit = 3502,
        kProgressBar = 3503,
        kToggleButton = 3504,
        kStartButton = 3510,
        kStateText = 3511,
        kCloseButton = 1,
    };

    explicit CSensingGeneratorDlg(QWidget* parent = nullptr);
    ~CSensingGeneratorDlg() override;

    // Set before DoModal (or Open).
    IRadarDevice* m_device = nullptr;
    double m_rangeResolution = kNominalGateMetres;
    double m_movingCoefficient = 2.0;
    double m_motionlessCoefficient = 2.0;

    // Runs the dialog modally: HX_IDOK when the generation succeeded and "Close" ended it,
    // HX_IDCANCEL otherwise.
    int DoModal();
    // The same without a nested loop: builds and shows the dialog; finished() tells the end.
    void Open();  // NOLINT(bugprone-virtual-near-miss): DoModal's modeless pair; it builds the dialog, then calls open()

    void OnToggle();
    void OnStart();
    void OnOK();
    bool IsRunning() const { return !m_thread.IsThreadExit(); }
    bool Succeeded() const { return m_success.load() != 0; }
    bool Expanded() const { return m_expanded != 0; }
    // The state text's window text (progress), and the lines that replace it after the result.
    QString StateText() const;
    // The result lines as the procedure gave them (empty before the result).
    const std::vector<SensingTextLine>& StateLines() const { return m_lines; }
    QWidget* Item(int id) const;
    // True when the dialog ended because its owner's window closed or the application quits:
    // the worker was stopped (command mode left) and nothing may talk to the module afterwards.
    bool EndedWithOwner() const { return m_endedWithOwner; }

    unsigned int ThreadRun(CBaseThread* thread, intptr_t value) override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void accept() override;  // "Close"
    void reject() override;  // Esc: nothing

private:
    void OnInitDialog();
    void ApplyExpanded();
    void OnProgress(int percent);
    void OnResult(uint16_t status, uint16_t mask);
    void ShowStateLines();
    void EndWithOwner();

    bool m_initialised = false;
    bool m_endedWithOwner = false;
    COwnerCloseWatch* m_ownerWatch = nullptr;
    std::atomic<int> m_success{0};
    int m_expanded = 1;
    QRect m_savedStateRect;
    CDigitalEdit* m_movingEdit = nullptr;
    CDigitalEdit* m_motionlessEdit = nullptr;
    CASkinButton* m_toggle = nullptr;
    CColorStatic* m_stateText = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_closeButton = nullptr;
    std::vector<SensingTextLine> m_lines;
    // Read by the worker; set on the UI thread before it starts.
    double m_runMoving = 2.0;
    double m_runMotionless = 2.0;
    std::unique_ptr<IModuleProcedureLink> m_link;
    CBaseThread m_thread;  // last: stopped before the members the worker uses go
};
