#include "base_thread.h"

#include <string>
#include <thread>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif

struct CBaseThread::Impl {
    CBaseThread* owner = nullptr;
    IThreadFuncInterface* body = nullptr;
    intptr_t value = 0;
    std::string name;
#if defined(__unix__) || defined(__APPLE__)
    pthread_t handle{};
    bool joinable = false;
#else
    std::thread thread;
#endif

    void Run()
    {
#if defined(__linux__)
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#elif defined(__APPLE__)
        pthread_setname_np(name.c_str());
#endif
        unsigned int rc = body->ThreadRun(owner, value);
        owner->m_exitCode.store(rc);
        owner->m_running.store(false);
    }

#if defined(__unix__) || defined(__APPLE__)
    static void* Trampoline(void* arg)
    {
        static_cast<Impl*>(arg)->Run();
        return nullptr;
    }
#endif

    bool IsSelf() const
    {
#if defined(__unix__) || defined(__APPLE__)
        return joinable && pthread_equal(handle, pthread_self());
#else
        return thread.joinable() && thread.get_id() == std::this_thread::get_id();
#endif
    }

    void Join()
    {
#if defined(__unix__) || defined(__APPLE__)
        if (joinable) { pthread_join(handle, nullptr); joinable = false; }
#else
        if (thread.joinable()) thread.join();
#endif
    }
};

CBaseThread::CBaseThread() : m_impl(std::make_unique<Impl>()) { m_impl->owner = this; }

CBaseThread::~CBaseThread()
{
    if (!m_impl->IsSelf()) m_impl->Join();
}

int CBaseThread::StartThread(const char* name, IThreadFuncInterface* body, intptr_t value, int flags,
                             size_t stackSize, int priority)
{
    (void)flags;
    (void)priority;
    if (!body || m_impl->IsSelf()) return 0;
    m_impl->Join();
    m_impl->body = body;
    m_impl->value = value;
    m_impl->name = name ? name : "";
    m_stop.store(false);
    m_exitCode.store(0);
    m_running.store(true);
#if defined(__unix__) || defined(__APPLE__)
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize >= 65536) pthread_attr_setstacksize(&attr, stackSize);
    int rc = pthread_create(&m_impl->handle, &attr, &Impl::Trampoline, m_impl.get());
    pthread_attr_destroy(&attr);
    if (rc != 0) { m_running.store(false); return 0; }
    m_impl->joinable = true;
#else
    (void)stackSize;  // std::thread cannot set it; the default is large enough for our bodies
    m_impl->thread = std::thread([this] { m_impl->Run(); });
#endif
    return 1;
}

void CBaseThread::StopThread()
{
    m_stop.store(true);
    if (m_impl->IsSelf()) return;
    m_impl->Join();
}

int CBaseThread::IsThreadExit() const { return m_running.load() ? 0 : 1; }
