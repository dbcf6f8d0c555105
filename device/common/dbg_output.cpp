#include "dbg_output.h"

#include "base_string.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#define HX_GETPID _getpid
#else
#include <unistd.h>
#define HX_GETPID getpid
#endif

namespace {
struct DbgState {
    std::mutex mutex;
    std::vector<std::pair<DbgOutputCallback, void*>> callbacks;
    std::string tag;
    int timeType = 0;
    int pidTid = 0;
    // Zero point of time type 2. The state is built on first use, so the count starts there and
    // not at process start.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
DbgState& State()
{
    static DbgState s;
    return s;
}

// Reads the shared state, so the caller must hold its mutex. With tag "app" and time type 2, a
// line starts like "[app] 1234 ".
std::string Prefix(const DbgState& s)
{
    std::string p;
    if (!s.tag.empty()) p += "[" + s.tag + "] ";
    if (s.timeType == 1) {
        auto now = std::chrono::system_clock::now();
        std::time_t t = std::chrono::system_clock::to_time_t(now);
        int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
        std::tm tm{};
#if defined(_WIN32)
        localtime_s(&tm, &t);
#else
        localtime_r(&t, &tm);
#endif
        char buf[64];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
        p += buf;
    } else if (s.timeType == 2) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - s.start).count();
        p += std::to_string(ms) + " ";
    }
    if (s.pidTid) {
        // The second number is a hash of the thread id cut to at most five digits, so it is not
        // the system's id and two threads may share one.
        p += "[" + std::to_string(HX_GETPID()) + ":" +
             std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 100000) + "] ";
    }
    return p;
}
}  // namespace

void DbgOutputA(int level, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    DbgOutputVA(level, fmt, args);
    va_end(args);
}

// Set while this thread runs the callbacks. A callback that logs (directly or through a
// helper it calls) would otherwise wait forever for the lock its own thread holds.
thread_local bool t_inCallbacks = false;

void DbgOutputVA(int level, const char* fmt, va_list args)
{
    if (!fmt || t_inCallbacks) return;
    CBaseStringA text;
    text.FormatV(fmt, args);
    DbgState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    if (s.callbacks.empty()) return;
    std::string line = Prefix(s) + text.str();
    struct Mark {
        Mark() { t_inCallbacks = true; }
        ~Mark() { t_inCallbacks = false; }
    } mark;
    for (auto& [cb, ctx] : s.callbacks) cb(ctx, line.data(), static_cast<int>(line.size()));
}

void DbgOutputAddCallback(DbgOutputCallback callback, void* context)
{
    if (!callback) return;
    DbgState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    for (auto& entry : s.callbacks) {
        if (entry.first == callback) {
            entry.second = context;
            return;
        }
    }
    s.callbacks.emplace_back(callback, context);
}

// Removal waits for the mutex, so once it returns no other thread is still inside the callback and
// its context can be released.
void DbgOutputDelCallback(DbgOutputCallback callback)
{
    DbgState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    std::erase_if(s.callbacks, [&](const auto& e) { return e.first == callback; });
}

void DbgOutputSetTag(const char* tag, int enable)
{
    DbgState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.tag = (tag && enable) ? tag : "";
}

void DbgOutputSetTimeType(int type)
{
    DbgState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.timeType = type;
}

void DbgOutputSetIncludePIDTID(int include)
{
    DbgState& s = State();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.pidTid = include;
}
