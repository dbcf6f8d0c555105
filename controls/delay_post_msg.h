// Messages posted to a widget after a delay, with a test for one already pending. Used on the
// UI thread; the engine's clock can be replaced so tests step time instead of waiting.
#pragma once

#include "private_messages.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <vector>

class CDelayPostMsgEngine : public QObject {
    Q_OBJECT
public:
    CDelayPostMsgEngine();
    ~CDelayPostMsgEngine() override;

    // Posts (message, wParam, lParam) to target once delayMs have passed. False for a null target.
    bool DelayPostMsg(QObject* target, unsigned message, uintptr_t wParam, intptr_t lParam, int delayMs);
    // True while such a message to target is waiting for its time.
    bool HasDelayPostMsg(QObject* target, unsigned message, uintptr_t wParam, intptr_t lParam) const;
    int PendingCount() const;

    // Millisecond clock the due times are measured with (default: MS_GetTime).
    void SetClockForTest(std::function<uint64_t()> clock);
    // Posts every message whose time has come (the timer calls this; a test may too).
    void PostDue();
    // Drops every pending message.
    void Clear();

private:
    struct Pending {
        QPointer<QObject> target;
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
        uint64_t due;
    };
    uint64_t Now() const;
    void Rearm();

    std::vector<Pending> m_pending;
    std::function<uint64_t()> m_clock;
    QTimer m_timer;
};

// The process-wide engine (created on first use, on the UI thread).
CDelayPostMsgEngine& DelayPostMsgEngine();
#define gDelayPostMsgEngine (DelayPostMsgEngine())
