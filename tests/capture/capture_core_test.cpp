// Capture files, the sliced recorder, the 33 series and the time window, without widgets
// (the CSV export: capture_csv_test.cpp).
#include "capture/core/capture_reader.h"
#include "capture/core/capture_recorder.h"
#include "capture/core/capture_settings.h"
#include "capture_test_support.h"
#include "capture/core/capture_view.h"
#include "tests/realtime/log_capture.h"
#include "tests/support/temp_folder.h"
#include "device/appdata/xml_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Ranges of the records a file yields.
std::vector<int> ReadRanges(const std::string& path, CaptureReadResult* result = nullptr)
{
    std::vector<int> ranges;
    const CaptureReadResult r = ReadCaptureFile(path, [&](const RealtimeRecord& rec) {
        ranges.push_back(rec.targetRange);
        return true;
    });
    if (result) *result = r;
    return ranges;
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

}  // namespace

// ---- reading capture files ---------------------------------------------------------------

TEST(CaptureReader, ToleratesWhatCaptureFilesMayHold)
{
    const Bytes three = Frames(3, 1);
    Bytes badTailer = Frame(MakeRecord(50));
    badTailer[badTailer.size() - 1] = 0x00;
    Bytes n20(30, 0);
    const Bytes n20Frame = BuildReportFrame(Bytes(20, 0xAB));
    struct Case {
        const char* name;
        Bytes content;
        std::vector<int> ranges;
        uint64_t badTailers, otherLength;
    } cases[] = {
        {"empty file", {}, {}, 0, 0},
        {"stray bytes only", Bytes(5000, 0x5A), {}, 0, 0},
        {"starts 50 bytes into a frame", Bytes(three.begin() + 50, three.end()), {2, 3}, 0, 0},
        // The bad frame's header and length are believed: the search resumes where its tailer
        // was expected, so a frame starting there (the bad tailer's own four bytes are the
        // only gap) is read.
        {"wrong tailer", Concat({Frames(1, 1), badTailer, Frames(2, 60)}), {1, 60, 61}, 1, 0},
        {"N = 20 skipped whole", Concat({Frames(1, 1), n20Frame, Frames(1, 2)}), {1, 2}, 0, 1},
        {"partial frame at the end", Concat({Frames(2, 1), Bytes(three.begin(), three.begin() + 100)}), {1, 2}, 0, 0},
    };
    TempFolder dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "f.dat";
        WriteBytes(path, c.content);
        LogCapture log;
        CaptureReadResult r;
        EXPECT_EQ(ReadRanges(path, &r), c.ranges);
        EXPECT_TRUE(r.opened);
        EXPECT_EQ(r.counters.badTailers, c.badTailers);
        EXPECT_EQ(r.counters.otherLengthFrames, c.otherLength);
        EXPECT_EQ(log.Count("Tailer TAG Invalid!\r\n"), static_cast<int>(c.badTailers));
    }
}

TEST(CaptureReader, ResumesAtTheExpectedTailerPositionOfABadFrame)
{
    // A good frame placed exactly 6 + N bytes after the bad frame's header is found; one that
    // starts inside the bad frame's claimed payload is not.
    Bytes bad = BuildReportFrame(Bytes(131, 0));
    bad.resize(6 + 131);  // header, length, payload; no tailer
    const Bytes good = Frame(MakeRecord(7));
    TempFolder dir;
    WriteBytes(dir / "a.dat", Concat({bad, good}));
    EXPECT_EQ(ReadRanges(dir / "a.dat"), std::vector<int>{7});
}

TEST(CaptureReader, SlicesLoseTheFrameAtTheirSeamAndReadAsOneWhenConcatenated)
{
    // A stream of 10 frames cut inside frame 5 into two slice files.
    const Bytes stream = Frames(10, 1);
    const size_t cut = 4 * kRealtimeFrameSize + 70;
    const Bytes first(stream.begin(), stream.begin() + static_cast<long>(cut));
    const Bytes second(stream.begin() + static_cast<long>(cut), stream.end());
    TempFolder dir;
    WriteBytes(dir / "1.dat", first);
    WriteBytes(dir / "2.dat", second);
    WriteBytes(dir / "both.dat", Concat({first, second}));
    EXPECT_EQ(ReadRanges(dir / "1.dat"), Range(1, 4));
    EXPECT_EQ(ReadRanges(dir / "2.dat"), Range(6, 10));
    // Concatenated, the two halves of frame 5 meet again: the slices of one recording hold
    // the stream's blocks back to back.
    EXPECT_EQ(ReadRanges(dir / "both.dat"), Range(1, 10));
}

TEST(CaptureReader, AMissingFileIsNotOpenedAndAStopEndsReading)
{
    CaptureReadResult r;
    EXPECT_TRUE(ReadRanges("/nonexistent/folder/x.dat", &r).empty());
    EXPECT_FALSE(r.opened);

    TempFolder dir;
    WriteBytes(dir / "many.dat", Frames(500, 1));
    int seen = 0;
    ReadCaptureFile(dir / "many.dat", [&](const RealtimeRecord&) { return ++seen < 140; });
    EXPECT_EQ(seen, 140);
}

TEST(CaptureReader, OnlyRegularFilesAreReadAndNothingBlocksInTheOpen)
{
    TempFolder dir;
    std::filesystem::create_directory(dir / "folder.dat");
    ASSERT_EQ(::mkfifo((dir / "fifo.dat").c_str(), 0600), 0);
    WriteBytes(dir / "real.dat", Frames(3, 1));
    std::filesystem::create_symlink(dir / "real.dat", dir / "link.dat");
    const struct {
        const char* name;
        bool opened;
        bool notRegular;
        size_t records;
    } cases[] = {{"folder.dat", false, true, 0}, {"fifo.dat", false, true, 0}, {"real.dat", true, false, 3}, {"link.dat", true, false, 3}, {"missing.dat", false, false, 0}};
    for (const auto& c : cases) {
        // A FIFO without a writer would block a plain open for ever: read on a thread, bounded.
        auto read = std::async(std::launch::async, [&] {
            CaptureReadResult r;
            const size_t n = ReadRanges(dir / c.name, &r).size();
            return std::make_pair(r, n);
        });
        if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.name << " blocked the reader";
            ::close(::open((dir / "fifo.dat").c_str(), O_WRONLY | O_NONBLOCK));  // lets a blocked open return
        }
        const auto [r, n] = read.get();
        EXPECT_EQ(r.opened, c.opened) << c.name;
        EXPECT_EQ(r.notRegular, c.notRegular) << c.name;
        EXPECT_EQ(n, c.records) << c.name;
    }
}

// ---- the series ------------------------------------------------------------------------------

TEST(CaptureSeries, EnergiesAndTheStrongestGate)
{
    // dB of raw energies 1, 0, -5 and 2.
    struct DbCase {
        int32_t energy;
        double db;
    } dbCases[] = {{1, 0.0}, {0, 0.0}, {-5, 0.0}, {2, 3.0103}};
    for (const DbCase& c : dbCases) {
        RealtimeRecord r;
        r.moving[4] = c.energy;
        r.motionless[4] = c.energy;
        CaptureRow row;
        DecodeCaptureRow(r, kTrigger30, &row);
        EXPECT_NEAR(row.movingDb[4], c.db, 5e-5) << c.energy;
        EXPECT_NEAR(row.motionlessDb[4], c.db, 5e-5) << c.energy;
    }

    // Exactly the stream core's conversion on both sides of the table's end.
    for (int32_t v : {65535, 65536, 65537, 2147483647, -2147483647 - 1}) {
        RealtimeRecord r;
        r.moving[0] = v;
        r.motionless[15] = v;
        CaptureRow row;
        DecodeCaptureRow(r, kTrigger30, &row);
        EXPECT_EQ(row.movingDb[0], EnergyToDb(v)) << v;
        EXPECT_EQ(row.motionlessDb[15], EnergyToDb(v)) << v;
    }

    // Gates 3 and 9 over a 30 dB trigger everywhere.
    struct GateCase {
        double gate3, gate9, range;
    } gateCases[] = {{40.0, 38.0, 2.1}, {38.0, 40.0, 6.3}, {25.0, 20.0, 0.0}, {40.0, 40.0, 2.1},
                     // Exactly at the threshold is not over it: the next gate that exceeds it wins.
                     {30.0, 30.5, 6.3},
                     {30.0, 30.0, 0.0}};
    for (const GateCase& c : gateCases) {
        double moving[CAPTURE_GATES] = {};
        moving[3] = c.gate3;
        moving[9] = c.gate9;
        EXPECT_NEAR(StrongestGateRange(moving, kTrigger30), c.range, 1e-12) << c.gate3 << " " << c.gate9;
    }
    // A value above a threshold below 0 dB still has to exceed 0.
    const double negative[CAPTURE_GATES] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    const double zeros[CAPTURE_GATES] = {};
    EXPECT_EQ(StrongestGateRange(zeros, negative), 0.0);
}

TEST(CaptureSeries, CapacityFromSliceAndRate)
{
    EXPECT_EQ(CaptureCapacity(20, 7.0), 140);
    EXPECT_EQ(CaptureCapacity(86400, 7.0), 604800);
    EXPECT_EQ(CaptureCapacity(0, 7.0), 0);
    EXPECT_EQ(CaptureCapacity(20, 0.0), 0);
    EXPECT_EQ(CaptureCapacity(1, 0.5), 1);  // halves away from zero
    EXPECT_EQ(CaptureCapacity(86400, 20.0), CAPTURE_MAX_RECORDS);
    EXPECT_EQ(CaptureCapacity(86400, 1000.0), CAPTURE_MAX_RECORDS);
    EXPECT_EQ(CaptureCapacity(9999999, 7.0), CAPTURE_MAX_RECORDS);
    EXPECT_EQ(CaptureBytesPerHour(7.0), 3553200u);

    CCaptureSeries s;
    EXPECT_TRUE(s.Resize(604800));
    EXPECT_EQ(s.Bytes(), 604800ull * 33 * 8);
    EXPECT_FALSE(s.Resize(604800));
}

TEST(CaptureSettings, ValuesThatWouldSizeNoSeriesOrGigabytesAreCorrectedWhenRead)
{
    const struct {
        const char* fps;
        const char* scanTime;
        double fpsRead;
        int64_t sliceRead;
    } cases[] = {{"7", "9999999", 7.0, 86400}, {"1000", "86400", 7.0, 86400}, {"20", "86400", 20.0, 86400}, {"7", "0", 7.0, 10}, {"7", "-5", 7.0, 10}, {"7", "", 7.0, 20}};
    for (const auto& c : cases) {
        XMLParser xml;
        const std::string text = std::string("<AppConfig><DataProcess RadarDataFPS=\"") + c.fps + "\" ScanTime=\"" + c.scanTime +
                                 "\"/></AppConfig>";
        xml.LoadFromMemory(text.data(), text.size());
        CaptureSettings s;
        ReadCaptureSettings(xml.GetDocument().FindChild("AppConfig"), &s);
        EXPECT_EQ(s.fps, c.fpsRead) << c.fps << " " << c.scanTime;
        EXPECT_EQ(s.sliceSeconds, c.sliceRead) << c.fps << " " << c.scanTime;
        EXPECT_LE(static_cast<int64_t>(CaptureCapacity(s.sliceSeconds, s.fps)) * 33 * 8, 456192000) << c.fps << " " << c.scanTime;
    }
}

TEST(CaptureSettings, ARateOfZeroOrLessFallsBackToTheDefault)
{
    for (const char* fps : {"0", "-3", "abc", "7.5"}) {
        XMLParser xml;
        const std::string text = std::string("<AppConfig><DataProcess RadarDataFPS=\"") + fps + "\" ScanTime=\"30\"/></AppConfig>";
        xml.LoadFromMemory(text.data(), text.size());
        CaptureSettings s;
        ReadCaptureSettings(xml.GetDocument().FindChild("AppConfig"), &s);
        EXPECT_EQ(s.fps, std::string(fps) == "7.5" ? 7.5 : 7.0) << fps;
        EXPECT_EQ(s.sliceSeconds, 30);
    }
}

// ---- the recorder -----------------------------------------------------------------------------

struct RecorderFixture : ::testing::Test {
    CMemoryFileSystem fs;
    CCaptureSeries series;
    std::atomic<int> stop{0};

    CaptureFailure Record(std::deque<Bytes> blocks, CCaptureRecorder** out = nullptr)
    {
        recorder = std::make_unique<CCaptureRecorder>(fs, "/cap", series, kTrigger30);
        CScriptedBlocks source(std::move(blocks), &stop);
        const CaptureFailure f = RunCaptureRecording(*recorder, source, stop);
        if (out) *out = recorder.get();
        return f;
    }
    std::unique_ptr<CCaptureRecorder> recorder;
};

TEST_F(RecorderFixture, TheBlockThatCompletesASliceGoesWholeIntoItAndTheNextFileStartsWithTheNextBlock)
{
    series.Resize(140);
    // Block 1: 139 frames. Block 2: the 140th, the 141st and half of the 142nd.
    const Bytes f141 = Frames(3, 140);
    const Bytes block2(f141.begin(), f141.end() - 70);
    const Bytes block3 = Frames(2, 500);
    EXPECT_EQ(Record({Frames(139, 1), block2, block3}), CaptureFailure::None);
    ASSERT_EQ(fs.order.size(), 2u);
    EXPECT_EQ(fs.files[fs.order[0]], Concat({Frames(139, 1), block2}));
    EXPECT_EQ(fs.files[fs.order[1]], block3);
    EXPECT_EQ(fs.closed, fs.order);
    // The second slice restarted the series; the 141st report was not decoded.
    EXPECT_EQ(series.Count(), 2);
    EXPECT_EQ(recorder->RecordsDecoded(), 142);
}

TEST_F(RecorderFixture, SlicesOf604800Records)
{
    series.Resize(CaptureCapacity(86400, 7.0));
    fs.keepContent = false;
    // 152 blocks of 4000 reports: the 152nd completes the slice (151 x 4000 < 604800).
    std::deque<Bytes> blocks(152, Frames(4000, 1));
    EXPECT_EQ(Record(std::move(blocks)), CaptureFailure::None);
    ASSERT_EQ(fs.order.size(), 1u);  // no file for a next slice that never got a report
    EXPECT_EQ(fs.sizes[fs.order[0]], 152u * 4000 * kRealtimeFrameSize);
    EXPECT_EQ(recorder->RecordsDecoded(), 604800);
    EXPECT_EQ(recorder->Counters().recordsDecoded, 152u * 4000);
}

TEST_F(RecorderFixture, ASliceFileIsMadeOnlyByABlockThatHoldsAReport)
{
    const Bytes one = Frames(1, 50);
    const Bytes secondHalf(one.begin() + 70, one.end());  // no report of its own
    const Bytes stray(CCaptureRecorder::kPendingBytes + 1000, 0x5A);
    const Bytes strayKept(CCaptureRecorder::kPendingBytes, 0x5A);
    struct Case {
        const char* name;
        std::deque<Bytes> blocks;
        int64_t sliceLimit;
        std::vector<Bytes> files;
        int commits;
    } cases[] = {
        {"stopped after the block that fills the slice", {Frames(10, 1)}, 0, {Frames(10, 1)}, 1},
        {"no report at all", {Bytes(500, 0x5A), secondHalf}, 0, {}, 2},
        {"only stray bytes after the full slice", {Frames(10, 1), secondHalf}, 0, {Frames(10, 1)}, 2},
        {"stray bytes go with the next report", {Frames(10, 1), secondHalf, Frames(2, 20)}, 0, {Frames(10, 1), Concat({secondHalf, Frames(2, 20)})}, 3},
        {"a long run of stray bytes keeps only its end", {Frames(10, 1), stray, Frames(1, 30)}, 0, {Frames(10, 1), Concat({strayKept, Frames(1, 30)})}, 3},
        {"the slice limit ends the recording at the full slice", {Frames(6, 1), Frames(4, 7), Frames(10, 11), Frames(1, 21)}, 2, {Concat({Frames(6, 1), Frames(4, 7)}), Frames(10, 11)}, 3},
        {"the limit is not reached early", {Frames(10, 1), Frames(5, 11)}, 2, {Frames(10, 1), Frames(5, 11)}, 2},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs = CMemoryFileSystem();
        stop = 0;
        series.Resize(10);
        recorder = std::make_unique<CCaptureRecorder>(fs, "/cap", series, kTrigger30);
        recorder->SetSliceLimit(c.sliceLimit);
        CScriptedBlocks source(std::move(c.blocks), &stop);
        EXPECT_EQ(RunCaptureRecording(*recorder, source, stop), CaptureFailure::None);
        EXPECT_EQ(source.commits, c.commits);
        ASSERT_EQ(fs.order.size(), c.files.size());
        EXPECT_EQ(recorder->Files(), fs.order);
        for (size_t i = 0; i < c.files.size(); ++i) EXPECT_EQ(fs.files[fs.order[i]], c.files[i]) << i;
        EXPECT_EQ(fs.closed, fs.order);
    }
}

TEST_F(RecorderFixture, ACapacityOfZeroIsRefusedBeforeAnyFile)
{
    series.Resize(0);
    EXPECT_EQ(Record({Frames(3, 1), Frames(3, 1)}), CaptureFailure::NoCapacity);
    EXPECT_TRUE(fs.order.empty());
}

TEST_F(RecorderFixture, AFullDiskStopsTheRecordingAndKeepsWhatWasWritten)
{
    series.Resize(10);
    // Two whole slices fit, the third slice's second block does not.
    fs.diskBytes = 25 * kRealtimeFrameSize + 30;
    EXPECT_EQ(Record({Frames(10, 1), Frames(10, 11), Frames(5, 21), Frames(5, 26), Frames(5, 31)}), CaptureFailure::FileWrite);
    ASSERT_EQ(fs.order.size(), 3u);
    EXPECT_EQ(recorder->FailurePath(), fs.order[2]);
    EXPECT_EQ(fs.closed, fs.order);  // the failed file is closed too
    EXPECT_EQ(fs.files[fs.order[0]], Frames(10, 1));
    EXPECT_EQ(fs.files[fs.order[1]], Frames(10, 11));
    EXPECT_EQ(fs.files[fs.order[2]].size(), 5 * kRealtimeFrameSize + 30);
}

TEST_F(RecorderFixture, AFolderThatTurnsUnwritableStopsTheRecording)
{
    series.Resize(10);
    fs.createsLeft = 1;
    EXPECT_EQ(Record({Frames(10, 1), Frames(10, 11)}), CaptureFailure::FileCreate);
    ASSERT_EQ(fs.order.size(), 1u);
    EXPECT_EQ(fs.files[fs.order[0]], Frames(10, 1));
    EXPECT_EQ(fs.closed, fs.order);

    fs = CMemoryFileSystem();
    fs.folderOk = false;
    EXPECT_EQ(Record({Frames(10, 1)}), CaptureFailure::FolderCreate);
}

TEST(CaptureRecorderDisk, SlicesNeverReplaceAFileAndSortByTime)
{
    // Slices of one record each, made as fast as the machine can: every name is new, and the
    // names sort in the order the files were made.
    TempFolder dir;
    CCaptureSeries series;
    series.Resize(1);
    CCaptureRecorder recorder(DiskCaptureFileSystem(), dir.str(), series, kTrigger30);
    std::atomic<int> stop{0};
    std::deque<Bytes> blocks;
    for (int i = 0; i < 50; ++i) blocks.push_back(Frames(1, static_cast<uint16_t>(i + 1)));
    CScriptedBlocks source(std::move(blocks), &stop);
    EXPECT_EQ(RunCaptureRecording(recorder, source, stop), CaptureFailure::None);
    std::vector<std::string> files = recorder.Files();
    ASSERT_EQ(files.size(), 50u);
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, files);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ReadRanges(files[static_cast<size_t>(i)]), std::vector<int>{i + 1});
}

// The child of the file-size limit test: exits 0 when the recorder saw what it must.
[[noreturn]] void RecordUnderAFileSizeLimit(const std::string& folder, size_t limitBytes, int blockCount)
{
    struct rlimit limit = {limitBytes, limitBytes};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(10);
    CCaptureSeries series;
    series.Resize(100000);
    CCaptureRecorder recorder(DiskCaptureFileSystem(), folder, series, kTrigger30);
    std::atomic<int> stop{0};
    std::deque<Bytes> blocks;
    for (int i = 0; i < blockCount; ++i) blocks.push_back(Frames(1, static_cast<uint16_t>(i + 1)));
    CScriptedBlocks source(std::move(blocks), &stop);
    const CaptureFailure failure = RunCaptureRecording(recorder, source, stop);
    if (failure != CaptureFailure::FileWrite) std::_Exit(20 + static_cast<int>(failure));
    if (source.commits != 51) std::_Exit(12);  // stopped at the block that met the limit
    if (recorder.RecordsInFiles() != 50) std::_Exit(13);
    if (recorder.Counters().recordsDecoded != 51) std::_Exit(14);  // what arrived
    std::_Exit(0);
}

TEST(CaptureRecorderDisk, AFileSizeLimitIsNoticedAtTheBlockThatMeetsItAndTheRecordsKeptAreCounted)
{
    // A real limit (RLIMIT_FSIZE with SIGXFSZ ignored, in a child process): the write that meets
    // it fails as on a full disk, where buffered writes would fail only when the slice closes.
    TempFolder dir;
    constexpr int kBlocks = 200;
    constexpr size_t kLimit = 50 * kRealtimeFrameSize + 70;  // 50 whole reports and part of the 51st
    const std::string folder = dir.str();
    EXPECT_EXIT(RecordUnderAFileSizeLimit(folder, kLimit, kBlocks), ::testing::ExitedWithCode(0), "");
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir.str())) files.push_back(e.path().string());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(files[0]), kLimit);
    EXPECT_EQ(ReadRanges(files[0]), Range(1, 50));
}

// ---- the time window -----------------------------------------------------------------------

TEST(CaptureView, DragMovesTheWindowAndStopsAtTheEnd)
{
    const int pw = 284;
    // 0..69 dragged right by half the plot: 35..104; further right it stops at 70..139.
    CaptureView v = DragCaptureView(0, 70, pw / 2, pw, true, 140);
    EXPECT_EQ(v.start, 35);
    EXPECT_EQ(v.end, 105);
    v = DragCaptureView(35, 70, pw, pw, true, 140);
    EXPECT_EQ(v.start, 70);
    EXPECT_EQ(v.end, 140);
    // Not mirrored: to the right shows earlier records.
    EXPECT_EQ(DragCaptureView(35, 70, pw / 2, pw, false, 140).start, 0);
}

TEST(CaptureView, CtrlWheelStopsAtFiveSecondsAndAtTheWholeSeries)
{
    CaptureView out;
    // 40 records, wheel up: 32 would be under 5 s at 7 frames a second, so 35.
    ASSERT_TRUE(ZoomCaptureView({0, 40}, 100, 200, true, true, 7.0, 140, &out));
    EXPECT_EQ(out.Count(), 35);
    EXPECT_GE(out.start, 0);
    // Wheel down while the window spans all 140: nothing happens.
    EXPECT_FALSE(ZoomCaptureView({0, 140}, 100, 200, true, false, 7.0, 140, &out));
    // Wheel up on the whole series about the middle keeps the cursor's record in the middle.
    ASSERT_TRUE(ZoomCaptureView({0, 140}, 100, 200, true, true, 7.0, 140, &out));
    EXPECT_EQ(out.Count(), 112);
    EXPECT_EQ(out.start, 14);
}

TEST(CaptureView, VisibleColumnsWhileASliceFills)
{
    int32_t from = 0, to = 0;
    // 35 of 140 records on a mirrored plot 50..450: the right-hand quarter.
    CaptureVisibleColumns(50, 450, {0, 140}, 35, true, &from, &to);
    EXPECT_EQ(from, 350);
    EXPECT_EQ(to, 450);
    CaptureVisibleColumns(50, 450, {0, 140}, 35, false, &from, &to);
    EXPECT_EQ(from, 50);
    EXPECT_EQ(to, 150);
    CaptureVisibleColumns(50, 450, {0, 140}, 140, true, &from, &to);
    EXPECT_EQ(from, 50);
    CaptureVisibleColumns(50, 450, {70, 140}, 35, true, &from, &to);
    EXPECT_GT(from, to);  // nothing of this window recorded yet
    EXPECT_DOUBLE_EQ(CaptureSampleTime(14, {70, 140}, 7.0), 12.0);
}
