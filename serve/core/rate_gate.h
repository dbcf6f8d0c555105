// At most one message an interval: a value that comes after a quiet interval goes at once;
// values that come sooner wait, and only the newest of them goes once the interval is up. The
// caller keeps the value; the gate keeps the time.
//
//   RateGate gate(50);
//   if (gate.Offer(now)) Send(latest);          // else latest is pending
//   ...                                         // later, at gate.DueMs() or after:
//   if (gate.TakeDue(now)) Send(latest);
#pragma once

#include <cstdint>

class RateGate {
public:
    explicit RateGate(int64_t intervalMs) : m_intervalMs(intervalMs) {}

    // A new value at nowMs: true when it goes now (and counts as sent), false when it waits.
    bool Offer(int64_t nowMs);
    // True once when a waiting value may go at nowMs (it then counts as sent).
    bool TakeDue(int64_t nowMs);
    bool Pending() const { return m_pending; }
    // When the waiting value may go; meaningless without one.
    int64_t DueMs() const { return m_lastSentMs + m_intervalMs; }
    // Nothing waits, and the next value goes at once.
    void Reset();

private:
    int64_t m_intervalMs;
    int64_t m_lastSentMs = 0;
    bool m_sentOnce = false;
    bool m_pending = false;
};
