// The CSV export: rows whose reals read back, rows made from energies byte for byte those of
// their decoded values, files replaced whole, devices and FIFOs refused without a wait, and
// failures that leave an earlier file alone.
#include "capture/core/capture_csv.h"
#include "capture/core/capture_csv_export.h"
#include "capture/core/capture_reader.h"
#include "capture_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- CSV -------------------------------------------------------------------------------------

TEST(CaptureCsv, OneRowPerRecordWithDigitsThatReadBack)
{
    TempFolder dir;
    RealtimeRecord a = MakeRecord(321, 0x12, 7);
    a.moving[5] = 123457;  // 50.915... dB
    RealtimeRecord b = MakeRecord(5, 0, -4);
    WriteBytes(dir / "1.dat", Concat({Bytes(17, 0xEE), Frame(a)}));
    WriteBytes(dir / "2.dat", Frame(b));
    const CaptureCsvExport r = ExportCaptureCsv({dir / "1.dat", dir / "2.dat"}, dir / "out.csv", 7.0, kTrigger30);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(r.counters.bytesSkipped, 17u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 3)
        << "a temporary file was left";

    std::istringstream in(ReadAll(dir / "out.csv"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line + "\n", CCaptureCsvWriter::Header());
    EXPECT_EQ(line.substr(0, 40), "index,time_s,state,range_m,moving_db_0,m");
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, ',')) cells.push_back(cell);
        rows.push_back(cells);
    }
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 4u + 32u + 1u);
    EXPECT_EQ(rows[0][0], "0");
    EXPECT_EQ(rows[1][0], "1");
    EXPECT_EQ(std::strtod(rows[1][1].c_str(), nullptr), 1.0 / 7.0);
    EXPECT_EQ(rows[0][2], "18");
    EXPECT_EQ(std::strtod(rows[0][3].c_str(), nullptr), 3.21);
    CaptureRow expected;
    DecodeCaptureRow(a, kTrigger30, &expected);
    for (int g = 0; g < 16; ++g) {
        EXPECT_EQ(std::strtod(rows[0][4 + static_cast<size_t>(g)].c_str(), nullptr), expected.movingDb[g]) << g;
        EXPECT_EQ(std::strtod(rows[0][20 + static_cast<size_t>(g)].c_str(), nullptr), expected.motionlessDb[g]) << g;
    }
    EXPECT_EQ(std::strtod(rows[0][36].c_str(), nullptr), 0.7 * 5);
    EXPECT_EQ(rows[1][4], "0");
}

// Sends 30,000 rows through one writer and parses the file again. The expected numbers are
// computed afresh from row and gate, so the 960,000 gate values need not be kept.
TEST(CaptureCsv, EveryCellReadsBackOverManyDistinctAndRepeatedValues)
{
    // More distinct values than the writer keeps texts for, repeated and interleaved, over
    // several output blocks: each cell must still read back as its own double.
    TempFolder dir;
    const std::filesystem::path path = dir / "many.csv";
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const int rows = 30000;
    // Energies run from 0 to 200002, and even gates are negated so that both signs are written.
    // Row 0, gate 0 gives -0.0, which compares equal to 0.0, so the check holds for either zero.
    auto value = [](int r, int g) { return EnergyToDb((r * 7919 + g * 104729) % 200003) * (g % 2 ? 1.0 : -1.0); };
    {
        CCaptureCsvWriter writer(f, 7.0);
        writer.WriteHeader();
        CaptureRow row;
        for (int r = 0; r < rows; ++r) {
            for (int g = 0; g < CAPTURE_GATES; ++g) {
                row.movingDb[g] = value(r, g);
                // Repeats after 97 rows, so row 97 has the motionless values of row 0, while the
                // moving values beside them keep changing.
                row.motionlessDb[g] = value(r % 97, g);
            }
            row.strongestRangeM = 0.7 * (r % 16);
            ASSERT_TRUE(writer.WriteRow(r, row));
        }
        // Flushed and checked while the writer exists. The block then ends the writer before the
        // FILE it writes to is closed.
        ASSERT_TRUE(writer.Flush());
    }
    std::fclose(f);
    std::istringstream in(ReadAll(path));
    std::string line;
    std::getline(in, line);
    int r = 0;
    for (; std::getline(in, line); ++r) {
        std::vector<double> cells;
        // strtod leaves end on the comma or on the final zero byte. For "12,0.5" it stops at the
        // comma, the next pass starts at "0.5", and the one after that ends the loop.
        for (const char* p = line.c_str(); *p;) {
            char* end = nullptr;
            cells.push_back(std::strtod(p, &end));
            p = *end == ',' ? end + 1 : end;
        }
        // An ASSERT, because the lines below index up to cell 36.
        ASSERT_EQ(cells.size(), 37u) << r;
        ASSERT_EQ(cells[1], r / 7.0) << r;
        for (int g = 0; g < CAPTURE_GATES; ++g) {
            ASSERT_EQ(cells[4 + static_cast<size_t>(g)], value(r, g)) << r << " " << g;
            ASSERT_EQ(cells[20 + static_cast<size_t>(g)], value(r % 97, g)) << r << " " << g;
        }
        ASSERT_EQ(cells[36], 0.7 * (r % 16)) << r;
    }
    // r has counted the lines read, so missing rows and surplus rows both show up here.
    EXPECT_EQ(r, rows);
}

TEST(CaptureCsv, AFileOrASymlinkToOneIsReplacedWhole)
{
    TempFolder dir;
    WriteBytes(dir / "a.dat", Frames(3, 1));
    auto exportTo = [&](const std::string& out) { return ExportCaptureCsv({dir / "a.dat"}, out, 7.0, kTrigger30); };
    ASSERT_TRUE(exportTo(dir / "expected.csv").ok);
    const std::string expected = ReadAll(dir / "expected.csv");
    namespace fs = std::filesystem;

    // A regular file is replaced and keeps its permissions.
    dir.Write("plain.csv", "old");
    fs::permissions(dir / "plain.csv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(exportTo(dir / "plain.csv").ok);
    EXPECT_EQ(ReadAll(dir / "plain.csv"), expected);
    EXPECT_EQ(fs::status(dir / "plain.csv").permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // Symlinks are followed: to a regular file, and dangling (the file it names is made).
    dir.Write("real.csv", "old");
    fs::create_symlink(dir / "real.csv", dir / "link.csv");
    fs::create_symlink(dir / "made.csv", dir / "dangling.csv");
    for (const char* link : {"link.csv", "dangling.csv"}) {
        ASSERT_TRUE(exportTo(dir / link).ok) << link;
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / link))) << link;
    }
    EXPECT_EQ(ReadAll(dir / "real.csv"), expected);
    EXPECT_EQ(ReadAll(dir / "made.csv"), expected);
    // Nothing but the files named is left in the folder (no temporary file).
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "dangling.csv", "expected.csv", "link.csv", "made.csv", "plain.csv",
                                               "real.csv"}));
}

TEST(CaptureCsv, ADeviceOrAFifoIsRefusedAtOnceAndLeftAsItWas)
{
    namespace fs = std::filesystem;
    TempFolder dir;
    WriteBytes(dir / "a.dat", Frames(3, 1));
    ASSERT_EQ(::mkfifo((dir / "unread.csv").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "read.csv").c_str(), 0600), 0);
    fs::create_symlink(dir / "unread.csv", dir / "to-fifo.csv");
    fs::create_symlink("/dev/null", dir / "to-null.csv");
    // A reader already waits on one FIFO: nothing may reach it either.
    const int reader = ::open((dir / "read.csv").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::string cases[] = {dir / "unread.csv", dir / "read.csv", dir / "to-fifo.csv", dir / "to-null.csv", "/dev/null"};
    for (const std::string& out : cases) {
        SCOPED_TRACE(out);
        // On a thread of its own: an export that waited for a reader is reported, then freed by
        // opening the FIFO's other end, rather than hanging the test.
        std::atomic<bool> done{false};
        CaptureCsvExport r;
        std::thread exporter([&] {
            r = ExportCaptureCsv({dir / "a.dat"}, out, 7.0, kTrigger30);
            done.store(true);
        });
        if (!hxtest::WaitUntil([&] { return done.load(); }, std::chrono::seconds(5))) {
            ADD_FAILURE() << "the export waited on the output";
            const int drain = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
            char sink[4096];
            hxtest::WaitUntil([&] {
                while (drain >= 0 && ::read(drain, sink, sizeof sink) > 0) {
                }
                return done.load();
            });
            exporter.join();
            if (drain >= 0) ::close(drain);
        }
        if (exporter.joinable()) exporter.join();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.outputNotFile);
        EXPECT_FALSE(r.inputFailed);
        EXPECT_EQ(r.failedPath, out);
        EXPECT_EQ(r.rows, 0);
    }
    char byte = 0;
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "the waiting reader got something";
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "unread.csv")));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "read.csv")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "to-fifo.csv")));
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 5) << "no file was left beside";
}

TEST(CaptureCsv, ARowMadeFromTheEnergiesIsTheRowOfTheirDecodedValues)
{
    // Every energy of the shared table once, its ends and what lies outside it, on both gate
    // kinds and at every gate, so the strongest gate moves too.
    std::vector<int32_t> energies;
    energies.reserve(kEnergyDbTableSize);
    for (int32_t e = 0; e < kEnergyDbTableSize; ++e) energies.push_back(e);
    for (int32_t e : {-1, -65536, std::numeric_limits<int32_t>::min(), 65536, 65537, 1000000,
                      std::numeric_limits<int32_t>::max()})
        energies.push_back(e);
    const double trigger[CAPTURE_GATES] = {0, 3, 10, 20, 30, 40, 45, 48, 48.2, 50, 60, 70, 80, 90, 93, 100};
    CCaptureCsvFormatter fromEnergies(7.0), fromRow(7.0);
    char a[CCaptureCsvFormatter::kMaxRow], b[CCaptureCsvFormatter::kMaxRow];
    int differ = 0;
    for (size_t k = 0; k < energies.size(); ++k) {
        RealtimeRecord r = MakeRecord(static_cast<uint16_t>(k * 7), static_cast<uint8_t>(k % 5));
        for (int g = 0; g < kRealtimeGates; ++g) {
            r.moving[g] = energies[(k + static_cast<size_t>(g) * 977) % energies.size()];
            r.motionless[g] = energies[(k * 3 + static_cast<size_t>(g)) % energies.size()];
        }
        CaptureRow row;
        DecodeCaptureRow(r, trigger, &row);
        const auto index = static_cast<int64_t>(k);
        const std::string got(a, fromEnergies.Row(index, r, trigger, a));
        const std::string expected(b, fromRow.Row(index, row, b));
        if (got != expected && ++differ <= 3) ADD_FAILURE() << got << "\nexpected\n"
                                                            << expected;
    }
    EXPECT_EQ(differ, 0);
}

TEST(CaptureCsv, TheExportOfManyReportsHasTheRowsOfTheirDecodedValuesInOrder)
{
    TempFolder dir;
    // Random energies, in and beyond the shared table, over many output blocks and two files.
    constexpr size_t kReports = 32891;
    std::mt19937 rng(5);
    Bytes frames;
    for (size_t i = 0; i < kReports; ++i) {
        RealtimeRecord r = MakeRecord(static_cast<uint16_t>(i), static_cast<uint8_t>(i % 3));
        for (int g = 0; g < kRealtimeGates; ++g) {
            r.moving[g] = static_cast<int32_t>(rng() & 0x7FFFFFFF);
            r.motionless[g] = static_cast<int32_t>(rng() % 70000);
        }
        const Bytes f = Frame(r);
        frames.insert(frames.end(), f.begin(), f.end());
    }
    WriteBytes(dir / "a.dat", frames);
    const CaptureCsvExport r = ExportCaptureCsv({dir / "a.dat", dir / "a.dat"}, dir / "a.csv", 7.0, kTrigger30);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.rows, 2 * static_cast<int64_t>(kReports));
    // The same rows one by one through a single writer.
    std::FILE* f = std::fopen((dir / "b.csv").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    {
        CCaptureCsvWriter writer(f, 7.0);
        writer.WriteHeader();
        int64_t index = 0;
        CaptureRow row;
        for (int pass = 0; pass < 2; ++pass)
            ReadCaptureFile(dir / "a.dat", [&](const RealtimeRecord& rec) {
                DecodeCaptureRow(rec, kTrigger30, &row);
                return writer.WriteRow(index++, row);
            });
        ASSERT_TRUE(writer.Flush());
    }
    std::fclose(f);
    EXPECT_TRUE(ReadAll(dir / "a.csv") == ReadAll(dir / "b.csv"));
}

TEST(CaptureCsv, AFailedExportLeavesAnEarlierFileAlone)
{
    TempFolder dir;
    dir.Write("old.csv", "earlier");
    const CaptureCsvExport r = ExportCaptureCsv({dir / "missing.dat"}, dir / "old.csv", 7.0, kTrigger30);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.inputFailed);
    EXPECT_EQ(r.failedPath, dir / "missing.dat");
    EXPECT_EQ(ReadAll(dir / "old.csv"), "earlier");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
        << "a temporary file was left";

    const CaptureCsvExport w = ExportCaptureCsv({}, dir / "no/such/folder/x.csv", 7.0, kTrigger30);
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(w.inputFailed);
}
