#include "charts/wave_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <numeric>
#include <thread>
#include <vector>

namespace {

std::vector<double> Ramp(int from, int count)
{
    std::vector<double> v(static_cast<size_t>(count));
    std::iota(v.begin(), v.end(), static_cast<double>(from));
    return v;
}

// Reads through the public accessor as doubles, from the oldest sample to the newest, so one
// helper serves the three sample types.
std::vector<double> History(CWaveBuffer& b)
{
    std::vector<double> out;
    for (int64_t i = 0; i < b.GetHistoryLength(); ++i) {
        double v = 0;
        b.GetHistorySample(i, &v);
        out.push_back(v);
    }
    return out;
}

struct Pt {
    int x;
    int y;
    bool operator==(const Pt&) const = default;
};

std::vector<Pt> Points(const CPtrArrayCtrl& list)
{
    std::vector<Pt> out;
    out.reserve(static_cast<size_t>(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i) out.push_back({PointX(list.GetAt(i)), PointY(list.GetAt(i))});
    return out;
}

}  // namespace

TEST(WaveBuffer, AppendBeforeSizingStoresAndCountsNothing)
{
    CWaveBuffer b;
    const auto s = Ramp(1, 10);
    // Without a format the capacity is zero. The samples are dropped and must not reach the frame
    // count or the leftover either.
    b.Append(s.data(), 10);
    EXPECT_EQ(b.GetHistoryLength(), 0);
    EXPECT_EQ(b.GetFramesReceived(), 0);
    EXPECT_EQ(b.GetLeftover(), 0);
    EXPECT_EQ(b.GetPendingSamples(), 0);
}

TEST(WaveBuffer, OversizedAppendKeepsTheNewestCapacity)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 8);  // capacity 16
    const auto s = Ramp(1, 40);
    // More than the capacity arrives at once: of 1 ... 40 the last 16 stay, 25 ... 40.
    b.Append(s.data(), 40);
    EXPECT_EQ(History(b), Ramp(25, 16));
}

TEST(WaveBuffer, AppendsScrollTheHistoryLeft)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_INT32, 4);  // capacity 8
    const int32_t a[] = {1, 2, 3, 4, 5};
    const int32_t c[] = {6, 7, 8, 9};
    b.Append(a, 5);
    // Nine samples for eight places, so 1 drops off the left end.
    b.Append(c, 4);
    EXPECT_EQ(History(b), (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(WaveBuffer, WholeFramesHoldBackIncompleteGroups)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 64);
    b.SetWholeFrames(1);
    const auto first = Ramp(1, 100);
    // 100 = 64 + 36: one whole frame enters the history and 36 samples wait outside it.
    b.Append(first.data(), 100);
    EXPECT_EQ(b.GetPendingSamples(), 36);
    auto h = History(b);
    // The one frame sits in the newer half of the 128 places. Index 63, just before it, still
    // holds the initial zero.
    EXPECT_EQ(std::vector<double>(h.begin() + 64, h.end()), Ramp(1, 64));
    EXPECT_EQ(h[63], 0.0);

    const auto second = Ramp(101, 28);
    // The 36 waiting samples and these 28 complete the second frame, which follows the first
    // without a gap.
    b.Append(second.data(), 28);
    EXPECT_EQ(b.GetPendingSamples(), 0);
    EXPECT_EQ(History(b), Ramp(1, 128));
}

TEST(WaveBuffer, FramesReceivedCountsGroupsAcrossAppends)
{
    struct Case {
        int n;
        std::vector<int> appends;
        int64_t frames;
        int leftover;
    };
    // Frames and leftover are the quotient and remainder of the running total by N: 40 + 40 + 40 =
    // 120 is 1 x 64 + 56. The 200 samples exceed the history of 128 but are counted in full, 3 x
    // 64 + 8.
    const Case cases[] = {
        {64, {40, 40, 40}, 1, 56},
        {64, {64}, 1, 0},
        {64, {200}, 3, 8},
        {16, {1, 1, 14, 16}, 2, 0},
        {7, {3}, 0, 3},
    };
    for (const auto& c : cases) {
        CWaveBuffer b;
        b.SetFormat(WAVE_SAMPLE_INT16, c.n);
        for (int count : c.appends) {
            std::vector<int16_t> s(static_cast<size_t>(count), 1);
            b.Append(s.data(), count);
        }
        EXPECT_EQ(b.GetFramesReceived(), c.frames) << "N=" << c.n;
        EXPECT_EQ(b.GetLeftover(), c.leftover) << "N=" << c.n;
    }
}

TEST(WaveBuffer, ClearZeroesButKeepsTheFrameCounter)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 4);
    const auto s = Ramp(1, 6);
    // Six samples with N = 4 make one frame and a leftover of 2. Clear resets the leftover but not
    // the frame count.
    b.Append(s.data(), 6);
    b.Clear();
    EXPECT_EQ(History(b), std::vector<double>(8, 0.0));
    EXPECT_EQ(b.GetFramesReceived(), 1);
    EXPECT_EQ(b.GetLeftover(), 0);
}

TEST(WaveBuffer, SetScreensEmptiesPendingOnlyOnChange)
{
    // The argument of SetScreens is the number of extra screens, so GetScreens gives one more. A
    // new buffer starts with two.
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 4);
    b.SetWholeFrames(1);
    const auto s = Ramp(1, 3);
    b.Append(s.data(), 3);
    ASSERT_EQ(b.GetPendingSamples(), 3);
    b.SetScreens(1);  // R is already 2
    EXPECT_EQ(b.GetPendingSamples(), 3);
    b.SetScreens(2);
    EXPECT_EQ(b.GetPendingSamples(), 0);
    EXPECT_EQ(b.GetScreens(), 3);

    // The number of screens can be set before the format is known.
    CWaveBuffer unsized;
    unsized.SetScreens(4);
    EXPECT_EQ(unsized.GetScreens(), 5);
}

TEST(WaveBuffer, SetScreensRepeatsOrCutsTheOldHistory)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 4);
    const auto s = Ramp(1, 8);
    b.Append(s.data(), 8);
    // The history grows from 8 to 12 places. The four new ones are filled by starting again from
    // the oldest sample, not with zeros.
    b.SetScreens(2);  // 2 -> 3 screens
    EXPECT_EQ(History(b), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4}));
    // Cutting keeps the start of the history, so it is the newer samples that go.
    b.SetScreens(0);  // 3 -> 1 screen
    EXPECT_EQ(History(b), (std::vector<double>{1, 2, 3, 4}));
}

TEST(WaveBuffer, SetFormatKeepsBytesOfAnEqualSize)
{
    CWaveBuffer b;
    // Two screens of four 4-byte samples. Eight 2-byte samples per screen come to the same 32
    // bytes, so the format change reinterprets them without converting.
    b.SetFormat(WAVE_SAMPLE_INT32, 4);  // 32 bytes
    const int32_t s[] = {1, 2, 3, 4, 5, 6, 7, 8};
    b.Append(s, 8);
    b.SetFormat(WAVE_SAMPLE_INT16, 8);  // 32 bytes again: kept
    double v = 0;
    ASSERT_TRUE(b.GetHistorySample(0, &v));
    // This relies on little-endian order, in which the low half comes first in memory.
    EXPECT_EQ(v, 1.0);  // low half of the int32 1
    // Two screens of eight doubles take 128 bytes, so the old contents can't be kept.
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 8);  // new size: zeroed
    ASSERT_TRUE(b.GetHistorySample(0, &v));
    EXPECT_EQ(v, 0.0);
}

TEST(WaveBufferPolyline, FlatSignalGivesFirstAndLastColumn)
{
    struct Case {
        int type;
        int n;
        int width;
    };
    const Case cases[] = {
        {WAVE_SAMPLE_DOUBLE, 64, 100},  // fewer samples than columns
        {WAVE_SAMPLE_DOUBLE, 1000, 100},  // more samples than columns
        {WAVE_SAMPLE_INT32, 600, 1600},
        {WAVE_SAMPLE_INT16, 16, 335},
        {WAVE_SAMPLE_DOUBLE, 2, 2},
    };
    const ChartRect plot{10, 20, 0, 120};
    for (const auto& c : cases) {
        CWaveBuffer b;
        b.SetFormat(c.type, c.n);
        std::vector<uint8_t> samples(static_cast<size_t>(c.n) * 2 * CWaveBuffer::SampleSize(c.type), 0);
        b.Append(samples.data(), c.n * 2);  // all zero
        ChartRect r = plot;
        r.right = r.left + c.width;
        CPtrArrayCtrl pts;
        ASSERT_TRUE(b.BuildPolyline(r, -100, 100, 0, 1.0, pts, nullptr, nullptr));
        EXPECT_EQ(Points(pts), (std::vector<Pt>{{10, 70}, {10 + c.width - 1, 70}})) << "type " << c.type << " N " << c.n;
    }
}

TEST(WaveBufferPolyline, FewSamplesGetOneColumnEach)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 4);
    // The first four samples fill the older screen and are outside the window. The drawn ones are
    // 0, 10, 0, 10.
    const double s[] = {0, 0, 0, 0, 0, 10, 0, 10};
    b.Append(s, 8);
    CPtrArrayCtrl pts;
    b.BuildPolylineDouble(ChartRect{0, 0, 31, 11}, 0, 10, 0, 1.0, pts, nullptr, nullptr);
    // Columns 0, 10, 20, 30 for the four visible samples; rows 10 (value 0) and 0 (value 10).
    EXPECT_EQ(Points(pts), (std::vector<Pt>{{0, 10}, {10, 0}, {20, 10}, {30, 0}}));
}

// The visible window starts at history index N - shift and holds trunc(N / zoom) samples.
TEST(WaveBufferPolyline, ShiftAndZoomChooseTheWindow)
{
    struct Case {
        const char* name;
        int32_t shift;
        double zoom;
        std::vector<Pt> expected;
    };
    // History 1 ... 12 (N = 4, three screens); rows of a 0 ... 10 range on 11 pixels:
    // nearest(11 - 1.1 v) clamped to 0 ... 10.
    const Case cases[] = {
        {"newest screen", 0, 1.0, {{0, 6}, {10, 4}, {20, 3}, {30, 2}}},
        {"two samples back", 2, 1.0, {{0, 8}, {10, 7}, {20, 6}, {30, 4}}},
        {"zoomed in to half a screen", 0, 2.0, {{0, 6}, {30, 4}}},
        {"zoomed out: two screens, clamped rows merged", 0, 0.5, {{0, 6}, {4, 4}, {9, 3}, {13, 2}, {17, 1}, {21, 0}, {30, 0}}},
        {"shift beyond N clamps to N", 9, 1.0, {{0, 10}, {10, 9}, {20, 8}, {30, 7}}},
    };
    for (const auto& c : cases) {
        CWaveBuffer b;
        b.SetFormat(WAVE_SAMPLE_DOUBLE, 4);
        b.SetScreens(2);
        const auto s = Ramp(1, 12);
        b.Append(s.data(), 12);
        CPtrArrayCtrl pts;
        b.BuildPolylineDouble(ChartRect{0, 0, 31, 11}, 0, 10, c.shift, c.zoom, pts, nullptr, nullptr);
        EXPECT_EQ(Points(pts), c.expected) << c.name;
    }
}

TEST(WaveBufferPolyline, ColumnsKeepTheLargestMagnitude)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 1000);
    std::vector<double> s(2000, 0.0);
    s[1000 + 500] = 0.9;
    s[1000 + 700] = -0.8;
    b.Append(s.data(), 2000);
    CPtrArrayCtrl pts;
    double mn = 0;
    double mx = 0;
    b.BuildPolylineDouble(ChartRect{0, 0, 100, 101}, -1, 1, 0, 1.0, pts, &mn, &mx);
    const auto p = Points(pts);
    const bool peak = std::any_of(p.begin(), p.end(), [](const Pt& q) { return q.y == 5; });  // 0.9 -> row 5
    const bool trough = std::any_of(p.begin(), p.end(), [](const Pt& q) { return q.y == 91; });  // -0.8 -> row 91
    EXPECT_TRUE(peak);
    EXPECT_TRUE(trough);
    EXPECT_LE(p.size(), 2u * 100u);
    EXPECT_DOUBLE_EQ(mx, 0.9);
    EXPECT_DOUBLE_EQ(mn, -0.8);
}

TEST(WaveBufferPolyline, MinMaxOutputsByVariant)
{
    // The 16-bit variant folds each column's chosen value; the others fold lo and hi.
    CWaveBuffer b16;
    b16.SetFormat(WAVE_SAMPLE_INT16, 4);
    const int16_t s16[] = {0, 0, 0, 0, 5, -3, 7, -9};
    b16.Append(s16, 8);
    CWaveBuffer b32;
    b32.SetFormat(WAVE_SAMPLE_INT32, 4);
    const int32_t s32[] = {0, 0, 0, 0, 5, -3, 7, -9};
    b32.Append(s32, 8);
    // Two columns: the first shows sample 5; the second spans -3, 7, -9 with lo -9, hi 7 and
    // chooses -9, the larger magnitude.
    CPtrArrayCtrl pts;
    double mn = 0;
    double mx = 0;
    b16.BuildPolylineInt16(ChartRect{0, 0, 2, 10}, -10, 10, 0, 1.0, pts, &mn, &mx);
    // 7 is in the second column too, but that column chose -9, so the largest chosen value is 5.
    EXPECT_EQ(mn, -9);
    EXPECT_EQ(mx, 5);
    b32.BuildPolylineInt32(ChartRect{0, 0, 2, 10}, -10, 10, 0, 1.0, pts, &mn, &mx);
    EXPECT_EQ(mn, -9);
    EXPECT_EQ(mx, 7);
}

TEST(WaveBufferPolyline, NoHistoryGivesZeroExtremes)
{
    CWaveBuffer b;
    CPtrArrayCtrl pts;
    // Started at 1, so the zeros expected below show that both outputs were written.
    double mn = 1;
    double mx = 1;
    b.BuildPolylineDouble(ChartRect{0, 0, 100, 100}, 0, 1, 0, 1.0, pts, &mn, &mx);
    EXPECT_EQ(pts.GetCount(), 0);
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 0.0);
    // The return value is left open here; what may not happen is success together with points.
    EXPECT_FALSE(b.BuildPolyline(ChartRect{0, 0, 100, 100}, 0, 1, 0, 1.0, pts, nullptr, nullptr) && pts.GetCount() > 0);
}

TEST(WaveBufferPolyline, ZoomOutWithoutExtraScreensStaysInsideTheHistory)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 64);
    const auto s = Ramp(0, 128);
    b.Append(s.data(), 128);
    CPtrArrayCtrl pts;
    double mx = 0;
    // 64 / 0.125 = 512 samples are wanted where 128 exist. A maximum of 127, the newest sample,
    // shows that the window reached the end of the history and took in nothing larger. The minimum
    // output may be null.
    b.BuildPolylineDouble(ChartRect{0, 0, 50, 50}, 0, 200, 0, 0.125, pts, nullptr, &mx);  // asks for 512 samples
    EXPECT_EQ(mx, 127.0);
    EXPECT_GT(pts.GetCount(), 0);
}

TEST(WaveBufferFind, EdgesAndScanStart)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 10);
    const auto s = Ramp(0, 20);  // visible window: 10 ... 19
    b.Append(s.data(), 20);
    const ChartRect plot{5, 0, 15, 100};  // W = 10: one column per sample
    int32_t index = -1;
    int32_t type = -1;
    double value = 0;
    double y = 0;
    EXPECT_FALSE(b.FindSampleAt(plot, 0, 100, 0, 1.0, 10, &index, &type, &value, &y));  // x = W
    EXPECT_FALSE(b.FindSampleAt(plot, 0, 100, 0, 1.0, -1, &index, &type, &value, &y));
    ASSERT_TRUE(b.FindSampleAt(plot, 0, 100, 0, 1.0, 0, &index, &type, &value, &y));
    // x = 0 scans window indices 0 and 1 (values 10, 11): 11 is the last new maximum.
    EXPECT_EQ(value, 11.0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(type, WAVE_SAMPLE_DOUBLE);
    EXPECT_DOUBLE_EQ(y, 89.0);
    ASSERT_TRUE(b.FindSampleAt(plot, 0, 100, 3, 1.0, 4, &index, &type, &value, &y));  // shifted 3 back
    EXPECT_EQ(value, 12.0);  // window starts at history 7; indices 3 ... 5 -> 10, 11, 12
    EXPECT_EQ(index, 8);  // (3 + 5) mod 10
}

// Samples that hold data are told from the zeros of a history not yet filled right up to the
// oldest sample that entered, however the samples came. The oldest stands out (5000, the rest
// 1001 ...), so the lookup reports it where its column is last; the zeros read as 0.
TEST(WaveBufferFind, HoldsDataUpToTheOldestSampleThatEntered)
{
    struct Case {
        const char* name;
        int32_t n;  // samples a screen; the history holds two screens
        std::vector<int32_t> appends;  // appended in these pieces, or
        int32_t shown;  // shown in place (appends empty)
        bool wholeFrames;
        int32_t shift;
        int64_t filled;  // samples that entered the history, counted by hand
    };
    const Case cases[] = {
        {"a few appended", 40, {10}, 0, false, 0, 10},
        {"appended in pieces", 40, {3, 9, 5}, 0, false, 0, 17},
        {"exactly one screen, shifted back", 40, {40}, 0, false, 3, 40},
        {"more than a screen, shifted back", 40, {50}, 0, false, 20, 50},
        {"whole frames hold the rest back", 20, {30}, 0, true, 5, 20},
        {"whole frames completed by a later piece", 20, {15, 10}, 0, true, 5, 20},
        {"shown in place", 40, {}, 25, false, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sample k of everything handed over; the one that ends up oldest in the history peaks.
        int64_t handed = c.shown;
        for (int32_t a : c.appends) handed += a;
        const int64_t pending = c.wholeFrames ? handed % c.n : 0;
        std::vector<double> data(static_cast<size_t>(handed));
        for (size_t k = 0; k < data.size(); ++k) data[k] = 1001.0 + static_cast<double>(k);
        data[static_cast<size_t>(handed - pending - c.filled)] = 5000.0;
        CWaveBuffer b;
        b.SetFormat(WAVE_SAMPLE_DOUBLE, c.n);
        b.SetWholeFrames(c.wholeFrames ? 1 : 0);
        if (c.appends.empty()) b.ShowSamples(data.data(), c.shown);
        size_t at = 0;
        for (int32_t a : c.appends) {
            b.Append(data.data() + at, a);
            at += static_cast<size_t>(a);
        }
        const ChartRect plot{0, 0, c.n, 100};  // one column a sample
        bool sawOldest = false, sawZero = false;
        for (int32_t x = 0; x < c.n; ++x) {
            double value = -1;
            bool holds = false;
            ASSERT_TRUE(b.FindSampleAt(plot, 0, 10000, c.shift, 1.0, x, nullptr, nullptr, &value, nullptr, &holds)) << x;
            EXPECT_EQ(holds, value != 0.0) << "column " << x << " value " << value;
            sawOldest = sawOldest || value == 5000.0;
            sawZero = sawZero || value == 0.0;
        }
        EXPECT_TRUE(sawOldest && sawZero) << "the case must show both sides of the boundary";
    }
}

TEST(WaveBuffer, AppendsFromAnotherThreadAgainstDrawing)
{
    // One thread appends while this one draws, with no lock in the test: the buffer has to guard
    // its own state.
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 16);
    b.SetWholeFrames(1);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        const auto s = Ramp(0, 16);
        // Each append is exactly one frame, so nothing is left pending and the count must come to
        // 2000.
        for (int i = 0; i < 2000; ++i) b.Append(s.data(), 16);
        done = true;
    });
    int builds = 0;
    // The second condition makes sure of one drawing even if the writer finishes first.
    while (!done || builds == 0) {
        CPtrArrayCtrl pts;
        b.BuildPolylineDouble(ChartRect{0, 0, 300, 100}, 0, 16, 0, 1.0, pts, nullptr, nullptr);
        ++builds;
    }
    // Joined first, so the count and history below are final.
    writer.join();
    EXPECT_EQ(b.GetFramesReceived(), 2000);
    EXPECT_EQ(History(b), [] {
        auto v = Ramp(0, 16);
        v.insert(v.end(), v.begin(), v.end());
        return v;
    }());
}

// A buffer showing caller-owned samples (or a constant) reads, draws, finds and then changes
// exactly as one that had the same samples appended to a zeroed history.
TEST(WaveBuffer, ShownSamplesBehaveAsAppendedOnes)
{
    struct Case {
        const char* name;
        int count;  // samples shown; -1: the constant 7.5
    };
    const Case cases[] = {{"fewer than the history", 5}, {"the whole history", 12}, {"more than the history", 20}, {"constant", -1}};
    const ChartRect plot{0, 0, 31, 11};
    // Compares two buffers through everything a chart reads from them: the history, then
    // polylines, extremes and lookups over a grid of shifts and zooms. The columns tried include
    // both ends of the 31-pixel plot.
    auto same = [&](CWaveBuffer& a, CWaveBuffer& b, const std::string& what) {
        EXPECT_EQ(History(a), History(b)) << what;
        for (int32_t shift : {0, 2, 4}) {
            for (double zoom : {1.0, 2.0, 0.5}) {
                CPtrArrayCtrl pa, pb;
                double mina = 0, maxa = 0, minb = 0, maxb = 0;
                a.BuildPolylineDouble(plot, 0, 10, shift, zoom, pa, &mina, &maxa);
                b.BuildPolylineDouble(plot, 0, 10, shift, zoom, pb, &minb, &maxb);
                EXPECT_EQ(Points(pa), Points(pb)) << what << " shift " << shift << " zoom " << zoom;
                EXPECT_EQ(mina, minb) << what;
                EXPECT_EQ(maxa, maxb) << what;
                for (int32_t x : {0, 9, 30}) {
                    int32_t ia = -1, ib = -1, ta = -1, tb = -1;
                    double va = 0, vb = 0, ya = 0, yb = 0;
                    EXPECT_EQ(a.FindSampleAt(plot, 0, 10, shift, zoom, x, &ia, &ta, &va, &ya),
                              b.FindSampleAt(plot, 0, 10, shift, zoom, x, &ib, &tb, &vb, &yb));
                    EXPECT_EQ(ia, ib) << what;
                    EXPECT_EQ(va, vb) << what;
                    EXPECT_EQ(ya, yb) << what;
                }
            }
        }
    };
    for (const auto& c : cases) {
        // The constant is matched by 12 equal samples, enough to fill the three screens of four.
        const auto samples = c.count < 0 ? std::vector<double>(12, 7.5) : Ramp(1, c.count);
        CWaveBuffer a, b;
        for (CWaveBuffer* x : {&a, &b}) {
            x->SetFormat(WAVE_SAMPLE_DOUBLE, 4);
            x->SetScreens(2);  // 12 samples
        }
        // The first buffer of a pair is the reference and receives the samples by Append. The
        // second shows the caller's array, which stays alive until the end of this pass.
        a.Append(samples.data(), static_cast<int32_t>(samples.size()));
        if (c.count < 0) b.ShowConstant(7.5);
        else b.ShowSamples(samples.data(), c.count);
        same(a, b, std::string(c.name) + ": shown");
        // Appending to a buffer that shows outside samples must scroll them as if they had been
        // its own history.
        const auto more = Ramp(50, 3);
        a.Append(more.data(), 3);
        b.Append(more.data(), 3);
        same(a, b, std::string(c.name) + ": appended after");

        // A fresh pair, so that the screen changes meet samples still being shown. The pair above
        // has already been appended to.
        CWaveBuffer d, e;
        for (CWaveBuffer* x : {&d, &e}) {
            x->SetFormat(WAVE_SAMPLE_DOUBLE, 4);
            x->SetScreens(2);
        }
        d.Append(samples.data(), static_cast<int32_t>(samples.size()));
        if (c.count < 0) e.ShowConstant(7.5);
        else e.ShowSamples(samples.data(), c.count);
        d.SetScreens(0);
        e.SetScreens(0);
        same(d, e, std::string(c.name) + ": history cut");
        // From one screen to four: the four samples left by the cut are repeated over 16 places,
        // in both buffers alike.
        d.SetScreens(3);
        e.SetScreens(3);
        same(d, e, std::string(c.name) + ": history repeated");
        d.Clear();
        e.Clear();
        same(d, e, std::string(c.name) + ": cleared");
    }
}

TEST(WaveBuffer, KeptCopyOutlivesChangesToTheShownSamples)
{
    CWaveBuffer b;
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 4);
    b.SetScreens(0);
    auto samples = Ramp(1, 4);
    b.ShowSamples(samples.data(), 4);
    // Must come before the caller changes or frees its array. The overwriting with -1 would show
    // up in the history if the buffer still read from there.
    b.KeepOwnCopy();
    std::fill(samples.begin(), samples.end(), -1.0);
    EXPECT_EQ(History(b), Ramp(1, 4));
    // One screen of four doubles is 32 bytes before and after, so the kept copy is not zeroed.
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 4);  // same size: the contents stay
    EXPECT_EQ(History(b), Ramp(1, 4));
    b.SetFormat(WAVE_SAMPLE_DOUBLE, 2);  // new size: zeroes
    EXPECT_EQ(History(b), std::vector<double>(2, 0.0));
}

// A wave reuses its last polyline until a call changes what it shows; calls that repeat the
// state (the capture page repeats its format and threshold on every drag step) keep it.
TEST(WaveBuffer, ThePolylineFollowsEveryChangeAndSurvivesRepeats)
{
    const auto ramp = Ramp(1, 12);
    const auto more = Ramp(40, 3);
    auto all = [](double v, int n = 12) { return std::vector<double>(static_cast<size_t>(n), v); };
    auto then = [](std::vector<double> a, const std::vector<double>& b) {
        a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(b.size()));
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Step {
        const char* name;
        std::function<void(CWaveBuffer&)> run;
        std::vector<double> history;
        int pending;
    };
    const Step steps[] = {
        {"constant", [](CWaveBuffer& b) { b.ShowConstant(7.5); }, all(7.5), 0},
        {"same constant", [](CWaveBuffer& b) { b.ShowConstant(7.5); }, all(7.5), 0},
        {"same format", [](CWaveBuffer& b) { b.SetFormat(WAVE_SAMPLE_DOUBLE, 4); }, all(7.5), 0},
        {"same screens", [](CWaveBuffer& b) { b.SetScreens(2); }, all(7.5), 0},
        {"other constant", [](CWaveBuffer& b) { b.ShowConstant(3.0); }, all(3.0), 0},
        {"shown samples", [&](CWaveBuffer& b) { b.ShowSamples(ramp.data(), 12); }, ramp, 0},
        {"same format again", [](CWaveBuffer& b) { b.SetFormat(WAVE_SAMPLE_DOUBLE, 4); }, ramp, 0},
        {"constant after samples", [](CWaveBuffer& b) { b.ShowConstant(3.0); }, all(3.0), 0},
        {"appended", [&](CWaveBuffer& b) { b.Append(more.data(), 3); }, then(all(3.0), more), 0},
        {"constant after append", [](CWaveBuffer& b) { b.ShowConstant(3.0); }, all(3.0), 0},
        {"part of a whole frame", [&](CWaveBuffer& b) { b.SetWholeFrames(1); b.Append(more.data(), 3); }, all(3.0), 3},
        {"same format drops it", [](CWaveBuffer& b) { b.SetFormat(WAVE_SAMPLE_DOUBLE, 4); }, all(3.0), 0},
        {"other format", [](CWaveBuffer& b) { b.SetFormat(WAVE_SAMPLE_DOUBLE, 6); }, all(0.0, 18), 0},
        {"samples again", [&](CWaveBuffer& b) { b.ShowSamples(ramp.data(), 12); }, then(all(0.0, 18), ramp), 0},
        {"fewer screens", [](CWaveBuffer& b) { b.SetScreens(1); }, then(all(0.0, 12), Ramp(1, 6)), 0},
    };
    for (const ChartRect plot : {ChartRect{0, 0, 31, 11}, ChartRect{0, 0, 3, 11}}) {  // a column a sample; shared columns
        CWaveBuffer b;
        b.SetFormat(WAVE_SAMPLE_DOUBLE, 4);
        b.SetScreens(2);  // 12 samples
        for (const Step& step : steps) {
            step.run(b);
            SCOPED_TRACE(std::string(step.name) + ", plot " + std::to_string(plot.Width()));
            ASSERT_EQ(History(b), step.history);
            EXPECT_EQ(b.GetPendingSamples(), step.pending);
            CWaveBuffer fresh;  // the same history, built without a polyline before
            const int32_t screens = b.GetScreens();
            fresh.SetFormat(WAVE_SAMPLE_DOUBLE, static_cast<int32_t>(step.history.size()) / screens);
            fresh.SetScreens(screens - 1);
            fresh.Append(step.history.data(), static_cast<int32_t>(step.history.size()));
            CPtrArrayCtrl pb, pf;
            double minb = 0, maxb = 0, minf = 0, maxf = 0;
            // Zoomed out the view reaches the history's end.
            b.BuildPolylineDouble(plot, 0, 50, 0, 0.5, pb, &minb, &maxb);
            fresh.BuildPolylineDouble(plot, 0, 50, 0, 0.5, pf, &minf, &maxf);
            EXPECT_EQ(Points(pb), Points(pf));
            EXPECT_EQ(minb, minf);
            EXPECT_EQ(maxb, maxf);
        }
    }
}
