#include "rate_gate.h"

bool RateGate::Offer(int64_t nowMs)
{
    if (!m_sentOnce || nowMs - m_lastSentMs >= m_intervalMs) {
        m_sentOnce = true;
        m_lastSentMs = nowMs;
        m_pending = false;
        return true;
    }
    m_pending = true;
    return false;
}

bool RateGate::TakeDue(int64_t nowMs)
{
    if (!m_pending || nowMs - m_lastSentMs < m_intervalMs) return false;
    m_pending = false;
    m_lastSentMs = nowMs;
    return true;
}

void RateGate::Reset()
{
    m_sentOnce = false;
    m_pending = false;
}
