// A balloon-shaped popup that points at a spot of another widget and shows tip entries (title,
// text, icon). Each entry lives for the display time; when the last one has expired the
// balloon fades out. The mouse over the balloon holds it; its close button hides it.
// Frameless tool window; the shape is the window's mask, the fade its opacity.
#pragma once

#include "balloon_layout.h"
#include "device/common/base_lock.h"

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <optional>
#include <vector>

struct BalloonEntry {
    int id = -1;  // negative: anonymous, matched by its texts
    int kind = 0;  // 0 none; 1/4 information; 2/5 warning; 3/6 error
    BalloonRect iconRect;
    QString title;  // may be empty
    int titleLineSpacing = -1;
    BalloonRect titleRect;
    QString text;
    int textLineSpacing = -1;  // <= -1: one block; > 0: lines split at "\n" with this extra spacing
    BalloonRect textRect;
    int remainingMs = 0;  // 0 = expired (not drawn)
};

class CBalloonWnd : public QWidget {
    Q_OBJECT
public:
    enum { kTimerCountdown = 1,
           kTimerFade = 2,
           kTickMs = 100,
           kFadeStep = 17 };

    CBalloonWnd();
    ~CBalloonWnd() override;

    // Makes the balloon a tool window of parent's top-level window. False for a null parent
    // (the balloon then stays without a window and ShowTip does nothing).
    bool CreateTipWindow(QWidget* parent);

    // Adds or updates an entry and shows the balloon. An empty title means none; anchorRect
    // is in screen coordinates. id >= 0 matches by id, a negative id by text (and title when
    // given). The updated or new entry goes to the bottom of the balloon.
    void ShowTip(const QString& title, const QString& text, int kind, QWidget* anchorWindow, const QRect& anchorRect,
                 int id, int textLineSpacing);
    // Removes the entry with this id; lays the balloon out again or hides it when nothing is
    // left to draw.
    void RemoveEntry(int id);
    void HideTip() { hide(); }

    bool HideOnFocusLoss() const { return m_hideOnFocusLoss; }
    void SetHideOnFocusLoss(bool hide) { m_hideOnFocusLoss = hide; }

    // Timer bodies (the timers call these every 100 ms; tests step them directly).
    void OnCountdownTick();
    void OnFadeTick();
    // Pointer handling in balloon coordinates.
    void OnMouseMove(const QPoint& pos);
    void OnMouseLeave();
    void OnFocusLost();

    // State for the owner and tests.
    std::vector<BalloonEntry> Entries() const;
    int Alpha() const { return m_alpha; }
    bool IsCountdownRunning() const { return m_countdown.isActive(); }
    bool IsFadeRunning() const { return m_fade.isActive(); }
    const BalloonLayout& Layout() const { return m_layout; }
    BalloonRect CloseButtonRect() const { return m_layout.closeButton; }
    bool IsCloseButtonHot() const { return m_closeHot; }
    // The platform focused the balloon when it was shown (not a click); the focus is on its
    // way back to where it was.
    bool HasFocusUninvited() const;
    // The picture as painted (shape, entries and close button).
    QImage RenderPicture() const;
    // Replaces the screen area used for placement (none: the anchor's screen).
    void SetScreenAreaForTest(std::optional<QRect> area) { m_screenOverride = area; }

    // Measures text as the layout does: one block, or lines with extra spacing when > 0.
    static QSize MeasureText(const QFont& font, const QString& text, int lineSpacing);

protected:
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void LayoutAndDraw();
    void DrawShape();
    void ApplyAlpha();
    void DropEntries();
    void OnFocusWindowChanged(QWindow* focus);
    QRect AnchorWindowRect() const;
    QRect ScreenArea() const;

    bool m_created = false;
    std::vector<BalloonEntry> m_entries;
    mutable CBaseLock m_entryLock;
    int m_displayTime = 3000;
    bool m_hideOnFocusLoss = true;
    int m_alpha = 255;
    QFont m_warnFont, m_infoFont, m_titleFont, m_textFont;
    QImage m_shape;
    BalloonLayout m_layout;
    QPointer<QWidget> m_anchor;
    QRect m_anchorWindowRect;
    QRect m_anchorRect;
    bool m_mouseInside = false;
    bool m_closeHot = false;
    QPointer<QWindow> m_focusBeforeShow;  // handed the focus back if showing took it
    bool m_focusRequested = false;  // a click asked for the focus
    bool m_hadFocus = false;  // the balloon's window held the focus (after a click)
    QTimer m_countdown;
    QTimer m_fade;
    std::optional<QRect> m_screenOverride;
};
