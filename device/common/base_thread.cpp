/*
 * Runs a caller's body on a native thread, a Windows thread or a pthread. StartThread stores the
 * body and its argument in the Impl and launches; the trampoline enters Run, which names the
 * thread, runs the body and publishes the exit code. Stopping is cooperative: the stop flag is
 * only a request, and StopThread and the destructor then wait for the body to return. The Impl
 * keeps a plain pointer to the body, which must therefore outlive the run.
 */
#include "base_thread.h"

#include <cstring>
#include <string>

#if defined(_WIN32)
#include "base_string.h"

#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

struct CBaseThread::Impl {
    CBaseThread* owner = nullptr;
    IThreadFuncInterface* body = nullptr;
    intptr_t value = 0;
    std::string name;
#if defined(_WIN32)
    HANDLE handle = nullptr;
#else
    pthread_t handle{};
    bool joinable = false;
#endif

    // Runs on the new thread itself, because the macOS call can name only the calling thread.
    void NameThisThread() const
    {
#if defined(_WIN32)
        // SetThreadDescription exists from Windows 10 1607 on; older systems keep no names.
        using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        FARPROC proc = kernel ? GetProcAddress(kernel, "SetThreadDescription") : nullptr;
        if (proc) {
            SetDescription set = nullptr;
            static_assert(sizeof set == sizeof proc, "function pointer sizes differ");
            // Copying the bytes gives the generic FARPROC its real signature without a cast
            // between unrelated function types.
            std::memcpy(&set, &proc, sizeof set);
            set(GetCurrentThread(), Utf8ToWide(name).c_str());
        }
#elif defined(__APPLE__)
        pthread_setname_np(name.c_str());
#elif defined(__linux__)
        // The kernel keeps 15 bytes of a name.
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#endif
    }

    void Run()
    {
        NameThisThread();
        unsigned int rc = body->ThreadRun(owner, value);
        // The exit code is stored before the running flag drops, so whoever sees the thread as
        // ended also reads its final code.
        owner->m_exitCode.store(rc);
        owner->m_running.store(false);
    }

#if defined(_WIN32)
    static unsigned __stdcall Trampoline(void* arg)
    {
        static_cast<Impl*>(arg)->Run();
        return 0;
    }
#else
    static void* Trampoline(void* arg)
    {
        static_cast<Impl*>(arg)->Run();
        return nullptr;
    }
#endif

    // A thread that joined itself would wait forever, so this is checked ahead of Join.
    bool IsSelf() const
    {
#if defined(_WIN32)
        return handle && GetThreadId(handle) == GetCurrentThreadId();
#else
        return joinable && pthread_equal(handle, pthread_self());
#endif
    }

    // Clearing the handle or flag makes a repeated Join do nothing, as when the destructor follows
    // StopThread.
    void Join()
    {
#if defined(_WIN32)
        if (handle) {
            WaitForSingleObject(handle, INFINITE);
            CloseHandle(handle);
            handle = nullptr;
        }
#else
        if (joinable) {
            pthread_join(handle, nullptr);
            joinable = false;
        }
#endif
    }

    // Starts Run on a new thread with the requested stack (0: the platform's default).
    bool Launch(size_t stackSize)
    {
#if defined(_WIN32)
        // _beginthreadex takes a 32-bit size, so larger requests are clamped. The flag makes the
        // size a reservation instead of memory committed at once.
        const unsigned size = stackSize > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<unsigned>(stackSize);
        uintptr_t h = _beginthreadex(nullptr, size, &Trampoline, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        handle = reinterpret_cast<HANDLE>(h);
        return handle != nullptr;
#else
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0) return false;
        // Sizes below what the system accepts are refused by it; the default stack serves then.
        if (stackSize > 0) pthread_attr_setstacksize(&attr, stackSize);
        int rc = pthread_create(&handle, &attr, &Trampoline, this);
        pthread_attr_destroy(&attr);
        joinable = rc == 0;
        return joinable;
#endif
    }
};

CBaseThread::CBaseThread() : m_impl(std::make_unique<Impl>()) { m_impl->owner = this; }

CBaseThread::~CBaseThread()
{
    // A body that polls IsStopRequested() ends instead of keeping the destructor waiting.
    m_stop.store(true);
    if (!m_impl->IsSelf()) m_impl->Join();
}

int CBaseThread::StartThread(const char* name, IThreadFuncInterface* body, intptr_t value, int flags,
                             size_t stackSize, int priority)
{
    (void)flags;
    (void)priority;
    if (!body || m_impl->IsSelf()) return 0;
    // Joining first keeps an earlier thread from seeing the fields change under it. No stop
    // request is raised here, so a body that waits for one must be stopped beforehand.
    m_impl->Join();
    m_impl->body = body;
    m_impl->value = value;
    m_impl->name = name ? name : "";
    m_stop.store(false);
    m_exitCode.store(0);
    // Set before the launch: a short body may finish before Launch returns, and raising the flag
    // afterwards would leave it up for good.
    m_running.store(true);
    if (!m_impl->Launch(stackSize)) {
        m_running.store(false);
        return 0;
    }
    return 1;
}

void CBaseThread::StopThread()
{
    m_stop.store(true);
    if (m_impl->IsSelf()) return;
    m_impl->Join();
}

int CBaseThread::IsThreadExit() const { return m_running.load() ? 0 : 1; }
