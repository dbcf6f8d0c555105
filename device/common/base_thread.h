// Named worker thread running an IThreadFuncInterface body.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CBaseThread;

class IThreadFuncInterface {
public:
    virtual ~IThreadFuncInterface() = default;
    // The thread's body; value is the one given to StartThread. The return value is the
    // thread's exit code.
    virtual unsigned int ThreadRun(CBaseThread* thread, intptr_t value) = 0;
};

class CBaseThread {
public:
    CBaseThread();
    ~CBaseThread();  // raises the stop request and waits for a running body
    CBaseThread(const CBaseThread&) = delete;
    CBaseThread& operator=(const CBaseThread&) = delete;

    // Starts body->ThreadRun(this, value) on a new thread named name (truncated to what the
    // platform allows) with the requested stack size (0: platform default). flags and
    // priority are accepted for callers' sake and unused. Returns nonzero when started; a
    // thread that is still running is waited for first.
    int StartThread(const char* name, IThreadFuncInterface* body, intptr_t value, int flags,
                    size_t stackSize, int priority);
    // Raises the stop request and waits until the body has returned. Safe when not running
    // and from the thread itself (then it only raises the request).
    void StopThread();
    // Nonzero whenever no body is running: before the first start and after it returned.
    int IsThreadExit() const;
    // Set by StopThread; bodies may poll it besides their own flags.
    bool IsStopRequested() const { return m_stop.load(); }
    unsigned int GetExitCode() const { return m_exitCode.load(); }

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::atomic<unsigned int> m_exitCode{0};
    friend struct Impl;
};
