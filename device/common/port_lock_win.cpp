#if defined(_WIN32)

#include "port_lock.h"

// A COM port opens exclusively on Windows, so the port's own open refuses a second user; a
// job's gaps between its opens are not covered there.
CPortLock::~CPortLock() { Release(); }

bool CPortLock::TryAcquire(const std::string&, std::string*, bool* busy)
{
    if (busy) *busy = false;
    m_fd = 0;
    return true;
}

void CPortLock::Release() { m_fd = -1; }

#endif
