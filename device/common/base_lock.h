// Recursive lock and its scoped guard.
#pragma once

#include <mutex>

// A thread that holds the lock may take it again; each Lock needs its own Unlock on that thread.
class CBaseLock {
public:
    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

// Locks for its own lifetime, so the lock must outlive it. A pointer passed in must not be null.
class CAutoBaseLock {
public:
    explicit CAutoBaseLock(CBaseLock& lock) : m_lock(lock) { m_lock.Lock(); }
    explicit CAutoBaseLock(CBaseLock* lock) : CAutoBaseLock(*lock) {}
    ~CAutoBaseLock() { m_lock.Unlock(); }
    CAutoBaseLock(const CAutoBaseLock&) = delete;
    CAutoBaseLock& operator=(const CAutoBaseLock&) = delete;

private:
    CBaseLock& m_lock;
};
