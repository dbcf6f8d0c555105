/*
 * Keeps delayed messages in one unsorted list, served by a single one-shot timer set for the
 * earliest due time. Queuing a message or delivering a batch ends in Rearm, which works that time
 * out again; the timer's timeout enters PostDue, which takes out what is due and posts it. Due
 * times are absolute readings of Now, so a replacement clock has to be installed before messages
 * are queued.
 */
#include "delay_post_msg.h"

#include "device/common/time_utils.h"

#include <algorithm>

CDelayPostMsgEngine::CDelayPostMsgEngine()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CDelayPostMsgEngine::PostDue);
}

CDelayPostMsgEngine::~CDelayPostMsgEngine() = default;

uint64_t CDelayPostMsgEngine::Now() const { return m_clock ? m_clock() : MS_GetTime(); }

void CDelayPostMsgEngine::SetClockForTest(std::function<uint64_t()> clock) { m_clock = std::move(clock); }

bool CDelayPostMsgEngine::DelayPostMsg(QObject* target, unsigned message, uintptr_t wParam, intptr_t lParam, int delayMs)
{
    if (!target) return false;
    m_pending.push_back({target, message, wParam, lParam, Now() + static_cast<uint64_t>(std::max(delayMs, 0))});
    Rearm();
    return true;
}

bool CDelayPostMsgEngine::HasDelayPostMsg(QObject* target, unsigned message, uintptr_t wParam, intptr_t lParam) const
{
    // A destroyed target turns its pointer null, so the first test keeps a null query from
    // matching such an entry.
    return std::any_of(m_pending.begin(), m_pending.end(), [&](const Pending& p) {
        return p.target && p.target.data() == target && p.message == message && p.wParam == wParam && p.lParam == lParam;
    });
}

int CDelayPostMsgEngine::PendingCount() const { return static_cast<int>(m_pending.size()); }

void CDelayPostMsgEngine::PostDue()
{
    const uint64_t now = Now();
    std::vector<Pending> due;
    // Being stable, the partition posts due messages in the order they were queued, not by due
    // time.
    auto split = std::stable_partition(m_pending.begin(), m_pending.end(), [now](const Pending& p) { return p.due > now; });
    due.assign(split, m_pending.end());
    m_pending.erase(split, m_pending.end());
    // Entries whose target went away are dropped silently.
    std::erase_if(m_pending, [](const Pending& p) { return p.target.isNull(); });
    for (const Pending& p : due)
        if (p.target) PostWindowMessage(p.target.data(), p.message, p.wParam, p.lParam);
    Rearm();
}

void CDelayPostMsgEngine::Clear()
{
    m_pending.clear();
    m_timer.stop();
}

void CDelayPostMsgEngine::Rearm()
{
    if (m_pending.empty()) {
        m_timer.stop();
        return;
    }
    uint64_t next = m_pending.front().due;
    for (const Pending& p : m_pending) next = std::min(next, p.due);
    const uint64_t now = Now();
    // The cap keeps the wait within int. A longer one merely wakes early, finds nothing due and
    // arms again.
    m_timer.start(next > now ? static_cast<int>(std::min<uint64_t>(next - now, 1u << 30)) : 0);
}

CDelayPostMsgEngine& DelayPostMsgEngine()
{
    static auto* engine = new CDelayPostMsgEngine();  // lives for the process; outlives every widget
    return *engine;
}
