#include "device/common/base_buffer.h"
#include "device/common/base_lock.h"
#include "device/common/base_string.h"
#include "device/common/base_thread.h"
#include "device/common/qmx_common.h"  // the one-include header must stay self-contained
#include "device/common/dbg_output.h"
#include "device/common/time_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {

// Runs until its own stop flag is set and pays no attention to the thread's stop request. A test
// must therefore set stop before calling StopThread, or the body would not return.
struct Body : IThreadFuncInterface {
    std::atomic<int> runs{0};
    std::atomic<bool> stop{false};
    // Not atomic: the thread writes it, and the test reads it only after StopThread.
    intptr_t seen = 0;
    unsigned int ThreadRun(CBaseThread*, intptr_t value) override
    {
        seen = value;
        while (!stop.load()) HQ_Sleep(1);
        ++runs;
        // An arbitrary value that the test expects back from GetExitCode.
        return 7;
    }
};

TEST(BaseThread, ExitStateAroundARun)
{
    CBaseThread t;
    Body body;
    // The exit state means "not running", so it is also set for a thread that was never started.
    EXPECT_NE(t.IsThreadExit(), 0);  // before the first start
    ASSERT_NE(t.StartThread("ReadData", &body, 42, 0, 0x400000, 0), 0);
    // No race here: the body cannot end while stop is still false.
    EXPECT_EQ(t.IsThreadExit(), 0);
    body.stop = true;
    t.StopThread();
    EXPECT_NE(t.IsThreadExit(), 0);
    EXPECT_EQ(body.runs.load(), 1);
    EXPECT_EQ(body.seen, 42);
    EXPECT_EQ(t.GetExitCode(), 7u);
    // restartable
    body.stop = false;
    // stop had to be cleared first, or the second run would skip its wait loop. runs is not reset,
    // so it reaches 2.
    ASSERT_NE(t.StartThread("ReadData", &body, 1, 0, 0, 0), 0);
    body.stop = true;
    t.StopThread();
    EXPECT_EQ(body.runs.load(), 2);
}

// What a body saw of its own thread.
struct Observer : IThreadFuncInterface {
    std::string name;
    size_t stackSize = 0;
    bool stopSeenInside = false;
    // Selects the branch in ThreadRun: wait for a stop request from outside, or raise one from
    // inside and return.
    bool pollUntilStopped = false;
    unsigned int ThreadRun(CBaseThread* thread, intptr_t) override
    {
#if defined(__linux__)
        // Linux limits a thread name to 16 bytes with its NUL, so 32 bytes hold any name.
        char buf[32] = {};
        pthread_getname_np(pthread_self(), buf, sizeof buf);
        name = buf;
        pthread_attr_t attr;
        // attr is filled in only if this call succeeds, so it is read and destroyed only inside
        // the branch.
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stackSize);
            pthread_attr_destroy(&attr);
        }
#endif
        if (pollUntilStopped) {
            while (!thread->IsStopRequested()) HQ_Sleep(1);
        } else {
            thread->StopThread();  // from the thread itself: raises the request, does not wait
            // A thread that waited for its own end would hang, so the call can only raise the
            // flag, which must be visible at once.
            stopSeenInside = thread->IsStopRequested();
        }
        return 0;
    }
};

TEST(BaseThread, NamedThreadWithTheRequestedStack)
{
#if !defined(__linux__)
    GTEST_SKIP() << "thread names and stack sizes are read back on Linux only";
#else
    struct Case {
        const char* name;
        size_t stack;
        const char* seen;  // the kernel keeps 15 bytes
    } cases[] = {
        {"ReadData", 0x400000, "ReadData"},
        {"CalibrationThread", 0x400000, "CalibrationThre"},
        {"SensingGenerate", 0x800000, "SensingGenerate"},
    };
    // "CalibrationThread" has 17 characters and loses its last two, while "SensingGenerate" has
    // exactly 15 and stays whole.
    for (const Case& c : cases) {
        CBaseThread t;
        Observer body;
        ASSERT_NE(t.StartThread(c.name, &body, 0, 0, c.stack, 0), 0);
        // Needed before the checks even though the body ends by itself: name and stackSize are
        // plain fields written by the other thread.
        t.StopThread();
        EXPECT_EQ(body.name, c.seen) << c.name;
        // At least the requested size, since the system may round a stack up.
        EXPECT_GE(body.stackSize, c.stack) << c.name;
        EXPECT_TRUE(body.stopSeenInside) << c.name;
        EXPECT_NE(t.IsThreadExit(), 0);
    }
#endif
}

TEST(BaseThread, ExitStateWithoutStopAndDestructionWhileRunning)
{
    {
        // Nobody outside calls StopThread here. body is declared after t and so destroyed before
        // it, which is why the block may end only after the body has returned.
        CBaseThread t;
        Observer body;
        ASSERT_NE(t.StartThread("x", &body, 0, 0, 0, 0), 0);
        while (!t.IsThreadExit()) std::this_thread::yield();  // the body ends by itself
        EXPECT_TRUE(body.stopSeenInside);
    }
    // A body that runs until asked to stop does not keep its owner's destructor waiting.
    Observer poller;
    // poller lives outside the block because the thread still uses it while the destructor of t is
    // stopping the run.
    poller.pollUntilStopped = true;
    {
        CBaseThread t;
        ASSERT_NE(t.StartThread("poller", &poller, 0, 0, 0x400000, 0), 0);
        // The poller returns only after a stop request, so it must still be running. The closing
        // brace then leaves that request to the destructor.
        EXPECT_EQ(t.IsThreadExit(), 0);
    }
    CBaseThread never;
    // A start without a body is refused with 0 and leaves the object in its "not running" state.
    EXPECT_EQ(never.StartThread("x", nullptr, 0, 0, 0, 0), 0);
    EXPECT_NE(never.IsThreadExit(), 0);
    never.StopThread();  // nothing running: returns at once
}

std::vector<std::string> g_lines;
// ctx is the vector given to DbgOutputAddCallback. The text is copied by length, so nothing relies
// on a closing NUL.
void Collect(void* ctx, const char* data, int len)
{
    static_cast<std::vector<std::string>*>(ctx)->emplace_back(data, static_cast<size_t>(len));
}

TEST(DbgOutput, KeepsCallersLineEndAndStopsAfterRemoval)
{
    std::vector<std::string> lines;
    // Any prefix left switched on would break the exact comparison below.
    DbgOutputSetTag(nullptr, 0);
    DbgOutputSetTimeType(0);
    DbgOutputSetIncludePIDTID(0);
    DbgOutputAddCallback(&Collect, &lines);
    DbgOutputA(2, "%s, result: %s\r\n", "ReadSetting_RadarOperatorConfig", "Success");
    // Removal takes the function alone, without its context. The line logged next exists only to
    // show that it no longer arrives.
    DbgOutputDelCallback(&Collect);
    DbgOutputA(2, "dropped\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ReadSetting_RadarOperatorConfig, result: Success\r\n");
}

TEST(DbgOutput, TimeStampKindOnePrefixesTheLine)
{
    std::vector<std::string> lines;
    DbgOutputSetTimeType(1);
    DbgOutputAddCallback(&Collect, &lines);
    DbgOutputA(2, "x\r\n");
    // Callback and setting are undone before the first ASSERT, which leaves the test on failure
    // and would otherwise leave the callback with a pointer to a destroyed vector.
    DbgOutputDelCallback(&Collect);
    DbgOutputSetTimeType(0);
    ASSERT_EQ(lines.size(), 1u);
    // The date is only a pattern for the length: 24 characters of time stamp with its blank, plus
    // 3 for the text, make 27.
    EXPECT_EQ(lines[0].size(), std::string("2026-12-21 08:16:32.123 x\r\n").size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "x\r\n");
}

TEST(DbgOutput, TagAndProcessIdsPrefixTheLine)
{
    struct Case {
        const char* tag;
        int enable;
        int pidTid;
        std::string head;  // the line starts with it; "" checks the bare text
    } cases[] = {
        {"QMX", 1, 0, "[QMX] "},
        {"QMX", 0, 0, ""},
        {nullptr, 1, 0, ""},
        {nullptr, 0, 1, "["},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        DbgOutputSetTimeType(0);
        // A tag appears only if it is both set and enabled, so {"QMX", 0} and {nullptr, 1} must
        // both give the bare text.
        DbgOutputSetTag(c.tag, c.enable);
        DbgOutputSetIncludePIDTID(c.pidTid);
        DbgOutputAddCallback(&Collect, &lines);
        DbgOutputA(2, "Start Realtime data show.\r\n");
        DbgOutputDelCallback(&Collect);
        DbgOutputSetTag(nullptr, 0);
        DbgOutputSetIncludePIDTID(0);
        ASSERT_EQ(lines.size(), 1u);
        const std::string body = "Start Realtime data show.\r\n";
        if (c.head.empty()) {
            EXPECT_EQ(lines[0], body) << (c.tag ? c.tag : "(null)");
        } else {
            // rfind with position 0 can match only at the start. For the id case the head is just
            // "[", because the ids change from run to run; the next checks cover the least length
            // and the unchanged ending.
            EXPECT_EQ(lines[0].rfind(c.head, 0), 0u) << lines[0];
            EXPECT_GT(lines[0].size(), c.head.size() + body.size() - 1);
            EXPECT_EQ(lines[0].substr(lines[0].size() - body.size()), body);
        }
    }
}

// Appends under its own lock and logs from inside the callback, which must neither deadlock
// nor reach the sink.
struct Sink {
    CBaseLock lock;
    std::vector<std::string> lines;
};
void CollectAndLog(void* ctx, const char* data, int len)
{
    auto* sink = static_cast<Sink*>(ctx);
    {
        // The guard ends with its block, so the lock is free again before the callback logs.
        CAutoBaseLock guard(sink->lock);
        sink->lines.emplace_back(data, static_cast<size_t>(len));
    }
    // If this line were delivered to the callback too, the function would call itself without end.
    // The exact count of 4 * 200 = 800 lines in the test shows that it is not.
    DbgOutputA(2, "from inside the callback\r\n");
}

TEST(DbgOutput, ThreadsGetWholeLinesAndACallbackMayLog)
{
    Sink sink;
    DbgOutputSetTimeType(1);
    DbgOutputAddCallback(&CollectAndLog, &sink);
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) DbgOutputA(2, "thread %d line %03d %s\r\n", t, i, std::string(300, 'x').c_str());
        });
    }
    for (auto& th : threads) th.join();
    DbgOutputDelCallback(&CollectAndLog);
    DbgOutputSetTimeType(0);
    ASSERT_EQ(sink.lines.size(), static_cast<size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const std::string& line : sink.lines) {
        int t = -1, i = -1;
        // "YYYY-MM-DD HH:MM:SS.mmm " then the caller's text, whole.
        ASSERT_EQ(std::sscanf(line.c_str() + 24, "thread %d line %d", &t, &i), 2) << line;
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        EXPECT_EQ(i, next[static_cast<size_t>(t)]++) << "lines of one thread keep their order";
        EXPECT_EQ(line.size(), 24 + std::string("thread 0 line 000 ").size() + 300 + 2);
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    }
}

TEST(BaseBuffer, SetBufferFromItsOwnStorage)
{
    CBaseBuffer b;
    b.AppendBuffer("abcdef", 6);
    // Source and target overlap in one storage, so the bytes at offset 4 must survive until they
    // have been moved to the front.
    b.SetBuffer(b.GetBuffer() + 4, 2);  // keep the unparsed tail, as the stream readers do
    ASSERT_EQ(b.GetAvailSize(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetBuffer()), 2), "ef");
    // Growing the buffer may move its storage while the source pointer still refers to the old
    // place; the two bytes must be copied correctly all the same.
    b.AppendBuffer(b.GetBuffer(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetBuffer()), 4), "efef");
}

TEST(BaseString, FormatAndUtf8RoundTrip)
{
    CBaseStringA s;
    // Format returns the number of characters: 3.1 padded with zeros to width 5 is "003.1", and
    // "|x" makes it 7.
    EXPECT_EQ(s.Format("%05.1f|%s", 3.14159, "x"), 7);
    EXPECT_STREQ(s.GetString(), "003.1|x");
    std::string utf8 = "\xE9\xBB\x91\xE4\xBD\x93 ok";  // 黑体
    EXPECT_EQ(WideToUtf8(Utf8ToWide(utf8)), utf8);
    EXPECT_EQ(Utf8ToWide("\xE9\xBB").size(), 1u);  // truncated sequence -> one replacement
    CBaseStringA v("v1.2.0");
    v.RemoveCharList("v", 1, 1);
    EXPECT_STREQ(v.GetString(), "1.2.0");
}

}  // namespace
