// "Share..." on the realtime page: serves the page's own stream as `halvex8k serve` would
// (serve/live_share.h: every address, a token made at start; no port is opened a second time)
// and shows the address with its token. Sharing stops with its window, when the page is hidden
// and when the page (with the main window) goes.
#pragma once

#include <QObject>

#include <memory>

class CObjectInfoDlg;
class LiveShare;
class QDialog;
class QLineEdit;
class QPushButton;

class CShareLiveView : public QObject {
    Q_OBJECT
public:
    explicit CShareLiveView(CObjectInfoDlg* page);
    ~CShareLiveView() override;  // Stop()

    // Starts sharing and shows its window; false (with the reason shown) when it cannot.
    bool Start();
    void Stop();
    bool Sharing() const;
    const LiveShare* Share() const { return m_share.get(); }
    QPushButton* Button() const { return m_button; }
    QDialog* Window() const { return m_window; }
    QLineEdit* AddressEdit() const { return m_address; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    void FollowLink();

    CObjectInfoDlg* m_page;
    QPushButton* m_button = nullptr;
    QDialog* m_window = nullptr;
    QLineEdit* m_address = nullptr;
    std::unique_ptr<LiveShare> m_share;
    bool m_linkUp = true;
};

// Made once by the page when it is built; owned by it.
CShareLiveView* AttachShareButton(CObjectInfoDlg* page);
