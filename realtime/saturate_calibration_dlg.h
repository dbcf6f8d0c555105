// Saturation detection dialog (template 5000): prepare, the user power cycles the module,
// start. Created hidden with the realtime page and shown by its hidden gesture; the worker
// "CalibrationThread" runs the start step and posts the result code as message 1280. While it
// runs the dialog cannot be closed and its owner (the main window) is disabled. When the
// owner's window closes (a termination signal) the worker is stopped and the dialog hides.
#pragma once

#include "device/common/base_thread.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <atomic>
#include <memory>

class COwnerCloseWatch;
class IModuleProcedureLink;
class IRadarDevice;
class CColorStatic;
class QPushButton;

class CSaturateCalibrationDlg : public QDialog, public IThreadFuncInterface {
    Q_OBJECT
public:
    enum : int { kPrepareButton = 5001,
                 kStartButton = 5002,
                 kStateText = 5003 };

    explicit CSaturateCalibrationDlg(QWidget* parent = nullptr);
    ~CSaturateCalibrationDlg() override;

    // Builds the window from template 5000, hidden.
    bool Create(IRadarDevice* device);
    void SetDevice(IRadarDevice* device) { m_device = device; }

    void OnPrepare();
    void OnStart();
    int State() const { return m_state; }
    bool IsRunning() const { return !m_thread.IsThreadExit(); }
    QString StateText() const;
    // The window disabled while the worker runs.
    QWidget* Owner() const;
    // The page tells the dialog while its realtime stream runs: then neither step can start
    // (both buttons disabled; the procedures refuse as well).
    void SetStreamRunning(bool running);
    bool StreamRunning() const { return m_streamRunning; }

signals:
    // The check's start step began (true) or ended (false): the page keeps its Start disabled.
    void checkRunningChanged(bool running);

public:
    unsigned int ThreadRun(CBaseThread* thread, intptr_t value) override;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void accept() override {}
    void reject() override {}

private:
    void FollowState();
    void SetStateText(int textId);
    void OnResult(int code);
    void EndWithOwner();

    IRadarDevice* m_device = nullptr;
    int m_state = 0;
    bool m_created = false;
    bool m_streamRunning = false;
    COwnerCloseWatch* m_ownerWatch = nullptr;
    CColorStatic* m_stateText = nullptr;
    QPushButton* m_prepare = nullptr;
    QPushButton* m_start = nullptr;
    QPointer<QWidget> m_disabledOwner;  // while the worker runs
    std::unique_ptr<IModuleProcedureLink> m_link;
    CBaseThread m_thread;  // last: stopped before the members the worker uses go
};
