// The stream counters the command line prints, summed over the files of a run.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_folder.h"

#include "realtime/core/realtime_record.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(CliCounters, ReplaySumsEveryCounterOverItsFiles)
{
    TempFolder t;
    std::vector<std::string> files;
    for (int f = 0; f < 2; ++f) {
        files.push_back(t / ("c" + std::to_string(f) + ".dat"));
        std::ofstream out(files.back(), std::ios::binary);
        // A header that claims 65535 bytes: a false length, then two real reports.
        out.write("\xF4\xF3\xF2\xF1\xFF\xFF", 6);
        for (int i = 0; i < 2; ++i) {
            const auto frame = BuildReportFrame(EncodeRealtimeRecord(RealtimeRecord{}));
            out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
        }
    }
    const hxtest::CliRun r = hxtest::Cli({"replay", files[0], files[1]});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("records: 4\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("false lengths: 2\n"), std::string::npos) << r.out;
}
