// The simulator behind a pseudo-terminal, reached with plain POSIX calls as a serial port.
#include "sim/pty_server.h"

#include "sim_host.h"
#include "sim/sim_options_cli.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#endif

using namespace simtest;

namespace {

#if !defined(_WIN32)

// Reads until pred holds on what arrived or the peer hangs up; bounded so a broken server
// fails the test instead of hanging it.
template <typename Pred>
Bytes ReadUntil(int fd, Pred pred, bool* hungUp = nullptr)
{
    Bytes got;
    for (int i = 0; i < 500 && !pred(got); ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        uint8_t buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
        if (n <= 0 || (p.revents & POLLHUP)) {
            if (hungUp) *hungUp = true;
            break;
        }
    }
    return got;
}

bool HasAnswer(const Bytes& b, uint16_t word)
{
    for (const auto& a : ParseStream(b).answers)
        if (a.word == word) return true;
    return false;
}

class SimPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
        fd = ::open(server.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0) << server.DevicePath();
        termios t{};
        ASSERT_EQ(tcgetattr(fd, &t), 0);
        EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u) << "raw line";
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u) << "no parity, one stop bit";
    }
    void TearDown() override
    {
        if (fd >= 0) ::close(fd);
        server.Stop();
    }
    hxsim::PtySimulatorServer server;
    int fd = -1;
};

TEST_F(SimPty, CommandAndAnswerThroughTheSlave)
{
    const Bytes enter = CmdFrame(0x00FF, {0x02, 0x00});
    ASSERT_EQ(::write(fd, enter.data(), enter.size()), static_cast<ssize_t>(enter.size()));
    const Bytes got = ReadUntil(fd, [](const Bytes& b) { return HasAnswer(b, 0x01FF); });
    ASSERT_TRUE(HasAnswer(got, 0x01FF));
    bool inCommandMode = false;
    server.WithSimulator([&](hxsim::ModuleSimulator& sim) { inCommandMode = sim.InCommandMode(); });
    EXPECT_TRUE(inCommandMode);
}

TEST_F(SimPty, DropLinkHangsUpTheSlave)
{
    // The stream flows first (data transfer frames), then the master goes away.
    EXPECT_FALSE(ParseStream(ReadUntil(fd, [](const Bytes& b) { return ParseStream(b).reports.size() >= 2; }))
                     .reports.empty());
    server.DropLink();
    EXPECT_FALSE(server.Running());
    bool hungUp = false;
    ReadUntil(
        fd, [](const Bytes&) { return false; }, &hungUp);
    EXPECT_TRUE(hungUp);
}

TEST_F(SimPty, DropLinkFaultClosesTheMaster)
{
    server.WithSimulator([](hxsim::ModuleSimulator& sim) { sim.Faults().dropLinkAtMs = sim.NowMs() + 50; });
    bool hungUp = false;
    ReadUntil(
        fd, [](const Bytes&) { return false; }, &hungUp);
    EXPECT_TRUE(hungUp);
    // The pump closes the master before it marks itself stopped.
    EXPECT_TRUE(hxtest::WaitUntil([&] { return !server.Running(); }));
}

#endif

struct CliCase {
    std::vector<std::string> args;
    bool ok;
};

class SimCli : public ::testing::TestWithParam<CliCase> {};

TEST_P(SimCli, ParsesOrRejects)
{
    hxsim::SimCommandLine cl;
    std::string error;
    EXPECT_EQ(hxsim::ParseSimCommandLine(GetParam().args, &cl, &error), GetParam().ok) << error;
    EXPECT_EQ(error.empty(), GetParam().ok);
}

// The rejected cases cover a missing value, trailing text after a number (64x), numbers out of
// range and an unknown option. The accepted ones include an empty command line and a hexadecimal
// seed.
INSTANTIATE_TEST_SUITE_P(
    Args, SimCli,
    ::testing::Values(CliCase{{}, true}, CliCase{{"--max-frame", "80", "--frame-rate", "7"}, true},
                      CliCase{{"--baud", "115200", "--drop-byte-rate", "0.01", "--no-acks"}, true},
                      CliCase{{"--fail-read-chunk", "2", "--drop-link-at-ms", "5000", "--seed", "0x10"}, true},
                      CliCase{{"--max-frame"}, false}, CliCase{{"--max-frame", "8"}, false},
                      CliCase{{"--max-frame", "64x"}, false}, CliCase{{"--drop-byte-rate", "1.5"}, false},
                      CliCase{{"--baud", "-1"}, false}, CliCase{{"--bogus"}, false},
                      CliCase{{"--state-flags", "16"}, false}, CliCase{{"--fw-packet", "0"}, false},
                      CliCase{{"--fw-info-high", "65536"}, false}, CliCase{{"--late-read-chunk", "-1"}, false},
                      CliCase{{"--drop-link-at-write", "x"}, false}));

TEST(SimCli, ValuesLand)
{
    hxsim::SimCommandLine cl;
    std::string error;
    ASSERT_TRUE(hxsim::ParseSimCommandLine({"--baud", "9600", "--max-frame", "60", "--refuse-packet", "3",
                                            "--interference", "150", "--ack-delay-ms", "250"},
                                           &cl, &error));
    EXPECT_TRUE(cl.options.pace);
    EXPECT_EQ(cl.options.baud, 9600);
    EXPECT_EQ(cl.options.maxFrame, 60);
    EXPECT_EQ(cl.faults.refusePacket, 3);
    EXPECT_EQ(cl.faults.ackDelayMs, 250);
    EXPECT_EQ(cl.options.powerInterferenceState, 2);
    EXPECT_EQ(cl.options.powerInterferenceKHz, 150);
    EXPECT_EQ(cl.options.frameRateHz, 7) << "the module's nominal rate unless asked";
    ASSERT_TRUE(hxsim::ParseSimCommandLine({"--frame-rate", "20", "--fw-packet", "20", "--fw-info-high", "1", "--state-flags", "1"}, &cl,
                                           &error));
    EXPECT_EQ(cl.options.frameRateHz, 20);
    EXPECT_EQ(cl.options.fwPacketMax, 20);
    EXPECT_EQ(cl.options.fwInfoValueHigh, 1);
    EXPECT_EQ(cl.options.reportStateFlags, 1);
    ASSERT_TRUE(hxsim::ParseSimCommandLine({"--late-read-chunk", "1", "--corrupt-read-chunk", "2", "--drop-link-at-write", "3"},
                                           &cl, &error));
    EXPECT_EQ(cl.faults.lateReadChunk, 1);
    EXPECT_EQ(cl.faults.lateReadDelayMs, 3000) << "late by default";
    EXPECT_EQ(cl.faults.corruptReadChunk, 2);
    EXPECT_EQ(cl.faults.dropLinkAtWrite, 3);
}

}  // namespace
