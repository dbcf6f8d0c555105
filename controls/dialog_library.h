// The dialog library's two windows: a waiting dialog shown while a long operation runs, and
// a message box that closes itself after a while. Both are modeless, so nothing blocks on
// them. Handles are opaque; a handle stays safe to pass after its parent window has gone.
#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>

class QProgressBar;

class CWaitingDlg : public QWidget {
    Q_OBJECT
public:
    explicit CWaitingDlg(QWidget* parent);
    // Shows text; x, y: screen position of the top-left corner, or (0, 0) for centred on the parent.
    void ShowWaiting(int x, int y, const QString& text);
    QString Text() const { return m_label->text(); }

private:
    QLabel* m_label;
    QProgressBar* m_busy;
};

class CAutoDisappearMB : public QWidget {
    Q_OBJECT
public:
    enum { kDefaultDisplayMs = 3000 };
    explicit CAutoDisappearMB(QWidget* parent);
    // style: HX_MB_ICON* bits (ui_seam.h); displayMs 0 = the default time.
    void ShowMessage(const QString& text, const QString& caption, uint32_t style, int displayMs);
    QString Text() const { return m_text->text(); }
    QString Caption() const { return windowTitle(); }
    uint32_t Style() const { return m_style; }
    bool IsCountingDown() const { return m_timer.isActive(); }
    // What the timer does when the time is up (tests call it instead of waiting).
    void Expire();

private:
    QLabel* m_icon;
    QLabel* m_text;
    QTimer m_timer;
    uint32_t m_style = 0;
};

using QMX_DLG_HANDLE = void*;

QMX_DLG_HANDLE QMX_WaitingDlg_Create(QWidget* parent);
int QMX_WaitingDlg_Show(QMX_DLG_HANDLE handle, int x, int y, const wchar_t* text);
int QMX_WaitingDlg_Show(QMX_DLG_HANDLE handle, int x, int y, const QString& text);
int QMX_WaitingDlg_Hide(QMX_DLG_HANDLE handle);
void QMX_WaitingDlg_Destroy(QMX_DLG_HANDLE handle);
// The window behind a handle (null once destroyed or when its parent took it along).
CWaitingDlg* QMX_WaitingDlg_Window(QMX_DLG_HANDLE handle);

QMX_DLG_HANDLE QMX_AutoDisappearMB_Create(QWidget* parent);
int QMX_AutoDisappearMB_Show(QMX_DLG_HANDLE handle, const wchar_t* text, const wchar_t* caption, uint32_t style,
                             int displayMs);
int QMX_AutoDisappearMB_Show(QMX_DLG_HANDLE handle, const QString& text, const QString& caption, uint32_t style,
                             int displayMs);
void QMX_AutoDisappearMB_Destroy(QMX_DLG_HANDLE handle);
CAutoDisappearMB* QMX_AutoDisappearMB_Window(QMX_DLG_HANDLE handle);
