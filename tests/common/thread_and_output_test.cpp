#include "base_buffer.h"
#include "base_string.h"
#include "base_thread.h"
#include "dbg_output.h"
#include "time_utils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

struct Body : IThreadFuncInterface {
    std::atomic<int> runs{0};
    std::atomic<bool> stop{false};
    intptr_t seen = 0;
    unsigned int ThreadRun(CBaseThread*, intptr_t value) override
    {
        seen = value;
        while (!stop.load()) HQ_Sleep(1);
        ++runs;
        return 7;
    }
};

TEST(BaseThread, ExitStateAroundARun)
{
    CBaseThread t;
    Body body;
    EXPECT_NE(t.IsThreadExit(), 0);  // before the first start
    ASSERT_NE(t.StartThread("ReadData", &body, 42, 0, 0x400000, 0), 0);
    EXPECT_EQ(t.IsThreadExit(), 0);
    body.stop = true;
    t.StopThread();
    EXPECT_NE(t.IsThreadExit(), 0);
    EXPECT_EQ(body.runs.load(), 1);
    EXPECT_EQ(body.seen, 42);
    EXPECT_EQ(t.GetExitCode(), 7u);
    // restartable
    body.stop = false;
    ASSERT_NE(t.StartThread("ReadData", &body, 1, 0, 0, 0), 0);
    body.stop = true;
    t.StopThread();
    EXPECT_EQ(body.runs.load(), 2);
}

std::vector<std::string> g_lines;
void Collect(void* ctx, const char* data, int len)
{
    static_cast<std::vector<std::string>*>(ctx)->emplace_back(data, static_cast<size_t>(len));
}

TEST(DbgOutput, KeepsCallersLineEndAndStopsAfterRemoval)
{
    std::vector<std::string> lines;
    DbgOutputSetTag(nullptr, 0);
    DbgOutputSetTimeType(0);
    DbgOutputSetIncludePIDTID(0);
    DbgOutputAddCallback(&Collect, &lines);
    DbgOutputA(2, "%s, result: %s\r\n", "ReadSetting_RadarOperatorConfig", "Success");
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
    DbgOutputDelCallback(&Collect);
    DbgOutputSetTimeType(0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), std::string("2026-12-21 08:16:32.123 x\r\n").size());
    EXPECT_EQ(lines[0].substr(lines[0].size() - 3), "x\r\n");
}

TEST(BaseBuffer, SetBufferFromItsOwnStorage)
{
    CBaseBuffer b;
    b.AppendBuffer("abcdef", 6);
    b.SetBuffer(b.GetBuffer() + 4, 2);  // keep the unparsed tail, as the stream readers do
    ASSERT_EQ(b.GetAvailSize(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetBuffer()), 2), "ef");
    b.AppendBuffer(b.GetBuffer(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.GetBuffer()), 4), "efef");
}

TEST(BaseString, FormatAndUtf8RoundTrip)
{
    CBaseStringA s;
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
