// halvex8k catalogue list and fetch against a catalogue server on this machine: a trickled
// package is bounded by --timeout (no answer, exit 3); a redirect, index or package against the
// catalogue's rules is refused (4) in our own words; a disk that cannot take the package, or a
// link planted where it goes, is a file error (5).
#include "cli/cli_commands.h"
#include "tests/support/cli_run.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_folder.h"

#include <QCryptographicHash>
#include <QUrl>

#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Serves /index.json at once and /pkg.zip one byte every 20 ms of a million announced, or, for
// the paths it was given, their whole answers.
class TricklingServer {
public:
    explicit TricklingServer(std::map<std::string, std::string> answers = {}) : m_answers(std::move(answers))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        EXPECT_EQ(::listen(m_listen, 8), 0) << std::strerror(errno);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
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
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0) continue;
            char req[2048] = {};
            const ssize_t n = ::recv(c, req, sizeof req - 1, 0);
            const std::string request(req, n > 0 ? static_cast<size_t>(n) : 0);
            const size_t pathEnd = request.find(' ', 4);
            const std::string path = request.size() > 4 && pathEnd != std::string::npos ? request.substr(4, pathEnd - 4) : "";
            if (m_answers.count(path)) {
                Send(c, m_answers.at(path));
            } else if (request.find("GET /index.json") == 0) {
                const std::string body = "{\"versions\":[{\"version\":\"v1.3.0\",\"package\":\"pkg.zip\",\"sha256\":\"" +
                                         std::string(64, 'a') + "\",\"size\":1000000}]}";
                Send(c, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            } else {
                Send(c, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n");
                for (int i = 0; i < 3000 && !m_stop.load(); ++i) {
                    if (::send(c, "x", 1, MSG_NOSIGNAL) != 1) break;
                    pollfd w{c, POLLIN, 0};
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

    std::map<std::string, std::string> m_answers;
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

std::string Answer(const std::string& status, const std::string& headers, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string Index(const std::string& package, const std::string& sha, size_t size)
{
    return "{\"versions\":[{\"version\":\"v1.3.0\",\"package\":\"" + package + "\",\"sha256\":\"" + sha +
           "\",\"size\":" + std::to_string(size) + "}]}";
}

std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A package whose one image inflates from a few hundred bytes to 300 000.
std::string Package(const fs::path& path)
{
    static const std::string image = "HX8K-VERSION=v1.3.0" + std::string(300000, '\0');
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    EXPECT_NE(z, nullptr);
    zip_file_add(z, "APP0.bin", zip_source_buffer(z, image.data(), image.size(), 0), ZIP_FL_ENC_UTF_8);
    EXPECT_EQ(zip_close(z), 0);
    return Slurp(path);
}

std::string Sha(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

TEST(CliCatalogue, EveryFailureHasItsExitCodeAndOurOwnWords)
{
    TempFolder dir;
    const std::string zip = Package(dir / "pkg.zip");
    const std::string sha = Sha(zip);
    const std::string fileUrl = QUrl::fromLocalFile(QString::fromStdString((dir / "pkg.zip").string())).toString().toStdString();
    TricklingServer server({
        {"/to-file.json", Answer("302 Found", "Location: " + fileUrl + "\r\n", "")},
        {"/malformed.json", Answer("200 OK", "", "{\"versions\": [1")},
        {"/missing.json", Answer("404 Not Found", "", "")},
        {"/good.json", Answer("200 OK", "", Index("pkg.zip", sha, zip.size()))},
        {"/pkg-to-file.json", Answer("200 OK", "", Index("pkg-to-file.zip", sha, zip.size()))},
        {"/pkg-to-file.zip", Answer("302 Found", "Location: " + fileUrl + "\r\n", "")},
        {"/wrong-sha.json", Answer("200 OK", "", Index("pkg.zip", std::string(64, 'b'), zip.size()))},
        {"/pkg.zip", Answer("200 OK", "", zip)},
    });
    int closedPort = 0;
    {
        TricklingServer gone;  // its port, closed again
        closedPort = std::stoi(gone.Url("").substr(gone.Url("").rfind(':') + 1));
    }
    struct Case {
        const char* name;
        const char* verb;
        std::string url;
        int code;
        const char* says;
    } cases[] = {
        {"index redirected to file://", "list", server.Url("/to-file.json"), CLI_REFUSED, "redirect refused: "},
        {"package redirected to file://", "fetch", server.Url("/pkg-to-file.json"), CLI_REFUSED, "redirect refused: "},
        {"malformed index", "list", server.Url("/malformed.json"), CLI_REFUSED, "index"},
        {"index not found", "list", server.Url("/missing.json"), CLI_REFUSED, "the server answered HTTP status 404"},
        {"package not as indexed", "fetch", server.Url("/wrong-sha.json"), CLI_REFUSED, "SHA-256 does not match"},
        {"nobody listening", "list", "http://127.0.0.1:" + std::to_string(closedPort) + "/i.json", CLI_NO_ANSWER,
         "the server refused the connection"},
        {"http:// to another machine", "list", "http://example.com/i.json", CLI_REFUSED, "only https:// and file://"},
        {"ftp://", "list", "ftp://example.com/i.json", CLI_REFUSED, "only https:// and file://"},
        {"local index missing", "list",
         QUrl::fromLocalFile(QString::fromStdString((dir / "none.json").string())).toString().toStdString(), CLI_FILE_ERROR,
         "No such file or directory"},
        {"good", "fetch", server.Url("/good.json"), CLI_OK, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder home;
        std::vector<std::string> args = {"catalogue", c.verb, "--url", c.url, "--home", home.str()};
        if (std::string(c.verb) == "fetch") args.push_back("v1.3.0");
        const hxtest::CliRun r = hxtest::Cli(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == CLI_OK) {
            EXPECT_EQ(Slurp(home / "FW_Image" / "v1.3.0" / "APP0.bin").size(), 300019u);
            continue;
        }
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Unknown protocol"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Operation canceled"), std::string::npos) << r.err;
        EXPECT_EQ(hxtest::Lines(r.err), 1) << r.err;
    }

    // A disk that takes the package but not what it unpacks to: a file error.
    {
        TempFolder home;
        hxtest::CliRun r{};
        {
            hxtest::FileSizeLimit limit(100000);
            r = hxtest::Cli({"catalogue", "fetch", "v1.3.0", "--url", server.Url("/good.json"), "--home", home.str()});
        }
        EXPECT_EQ(r.code, CLI_FILE_ERROR) << r.err;
        EXPECT_NE(r.err.find("cannot extract"), std::string::npos) << r.err;
    }
    // A link planted where the package goes is never written through.
    {
        TempFolder home;
        fs::create_directories(home / "FW_Image");
        const fs::path outside = dir / "outside.txt";
        std::ofstream(outside) << "mine";
        fs::create_symlink(outside, home / "FW_Image" / "download.zip");
        const hxtest::CliRun r =
            hxtest::Cli({"catalogue", "fetch", "v1.3.0", "--url", server.Url("/good.json"), "--home", home.str()});
        EXPECT_EQ(r.code, CLI_FILE_ERROR) << r.err;
        EXPECT_NE(r.err.find("a symbolic link, not followed"), std::string::npos) << r.err;
        EXPECT_EQ(Slurp(outside), "mine");
        EXPECT_TRUE(fs::is_symlink(home / "FW_Image" / "download.zip"));
    }
}

}  // namespace
