// halvex8k catalogue fetch against a catalogue server on this machine that trickles its
// package: --timeout bounds the download, and it is no answer (exit 3), not a file error.
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Serves /index.json at once and /pkg.zip one byte every 20 ms of a million announced.
class TricklingServer {
public:
    // Port 0 lets the system pick a free one, which getsockname reads back for Url. The socket
    // listens before the thread starts, so a client that connects early waits in the queue.
    TricklingServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    // The thread is joined before the socket is closed, since Run polls and accepts on it until it
    // sees m_stop.
    ~TricklingServer()
    {
        m_stop.store(true);
        m_thread.join();
        ::close(m_listen);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void Run()
    {
        while (!m_stop.load()) {
            pollfd p{m_listen, POLLIN, 0};
            // Waits 20 ms at most, so that m_stop is looked at even when no client comes.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0) continue;
            char req[2048] = {};
            const ssize_t n = ::recv(c, req, sizeof req - 1, 0);
            const std::string request(req, n > 0 ? static_cast<size_t>(n) : 0);
            if (request.find("GET /index.json") == 0) {
                const std::string body = "{\"versions\":[{\"version\":\"v1.3.0\",\"package\":\"pkg.zip\",\"sha256\":\"" +
                                         std::string(64, 'a') + "\",\"size\":1000000}]}";
                Send(c, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            } else {
                Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
                // At most 3000 of the 1000000 bytes announced, about a minute's worth: the package
                // cannot become complete, and the client's limit of 1 s passes long before the
                // bytes run out.
                for (int i = 0; i < 3000 && !m_stop.load(); ++i) {
                    // MSG_NOSIGNAL turns a closed connection into a failed send; without it the
                    // signal would end the test program.
                    if (::send(c, "x", 1, MSG_NOSIGNAL) != 1) break;
                    pollfd w{c, POLLIN, 0};
                    // Does two jobs: it spaces the bytes 20 ms apart and notices when the client
                    // closes, which makes the socket readable with nothing to read.
                    if (::poll(&w, 1, 20) > 0) {
                        char b[64];
                        if (::recv(c, b, sizeof b, 0) <= 0) break;  // the client went away
                    }
                }
            }
            ::close(c);
        }
    }
    static void Send(int c, const std::string& s) { ::send(c, s.data(), s.size(), MSG_NOSIGNAL); }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(CliCatalogue, ADownloadThatTakesTooLongIsNoAnswer)
{
    TricklingServer server;
    TempFolder home;
    // Bytes keep arriving every 20 ms, so a limit on silence alone would not trigger; the 1 s has
    // to cover the download as a whole.
    const hxtest::CliRun r =
        hxtest::Cli({"catalogue", "fetch", "v1.3.0", "--url", server.Url("/index.json"), "--home", home.str(), "--timeout", "1"});
    EXPECT_EQ(r.code, CLI_NO_ANSWER) << r.err;
    EXPECT_NE(r.err.find("not finished within the time-out of 1 s (--timeout)"), std::string::npos) << r.err;
    EXPECT_EQ(hxtest::Lines(r.err), 1) << r.err;
}

}  // namespace
