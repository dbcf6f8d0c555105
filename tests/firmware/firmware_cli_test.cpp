// halvex8k fw info, flash and catalogue against the in-process simulator: what they print and
// how their failures map to exit codes.
#include "tests/support/cli_run.h"
#include "device/common/data_folder.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "sim/module_simulator.h"
#include "resources/ui_language.h"

#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

using hxtest::Cli;
using hxtest::CliRun;

namespace {

// Gives each test its own simulated module and folder under one random name. The commands under
// test open the port by that name, as a user would, while the fixture uses the number to set
// faults.
class FirmwareCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected outputs below are English, so the language must not depend on the machine.
        SetProcessPreferredUILanguages({"en-US"});
        m_name = "fw-cli-" + std::to_string(std::random_device{}() % 100000);
        m_port = RegisterInProcessSimulatorPort(m_name, hxsim::SimOptions{});
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_GT(m_port, 0);
        m_dir = fs::temp_directory_path() / m_name;
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        UnregisterInProcessSimulatorPort(m_port);
        // With an error code, remove_all reports a failure instead of throwing, so leftovers in
        // the folder cannot turn a passed test into a failed one.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Binary mode keeps the bytes as given on each platform. The stream closes at the end of its
    // statement, so a command can read the file at once; an existing file of that name is
    // replaced.
    std::string Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream((m_dir / name).string(), std::ios::binary) << bytes;
        return (m_dir / name).string();
    }
    std::string m_name;
    int m_port = 0;
    fs::path m_dir;
};

TEST_F(FirmwareCli, InfoPrintsWhatTheModuleHolds)
{
    const CliRun r = Cli({"fw", "info", "--port", m_name});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_EQ(r.out, "Running: App0\nDevice ID: 0x48583841\nPartitions: App0 App1\n");
    EXPECT_EQ(r.err, "");
    const CliRun j = Cli({"fw", "info", "--port", m_name, "--json"});
    EXPECT_EQ(j.out, "{\"running\":\"App0\",\"device_id\":1213741121,\"partitions\":[0,1]}\n");
}

TEST_F(FirmwareCli, FailuresMapToExitCodes)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{"flash", "--port", "no-such-port-x", "--partition", "0", "x.bin"}, CLI_PORT_ERROR, "No such port"},
        {{"flash", "--port", m_name, "--partition", "0", Write("empty.bin", "")}, CLI_FILE_ERROR, "Bin file error!"},
        {{"flash", "--port", m_name, "--partition", "5", Write("a.bin", "abcd")}, CLI_USAGE, "no partition 5"},
        {{"flash", "--port", m_name, "--partition", "x", "a.bin"}, CLI_USAGE, "--partition"},
        {{"flash", "--port", m_name, "a.bin"}, CLI_USAGE, "--partition"},
        // Not a serial port: the page's box and its cause as one line.
        {{"flash", "--port", "/dev/null", "--partition", "0", Write("b.bin", "abcd")}, CLI_PORT_ERROR, "Failed to open the port device! Cause: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    }
}

TEST_F(FirmwareCli, InfoThatFailsIsOneLineWithItsExitCode)
{
    WithInProcessSimulator(m_port, [](hxsim::ModuleSimulator& s) { s.Faults().noAcks = true; });
    const std::string silent = "halvex8k: fw info: no answer from the module on " + m_name +
                               " to the running-mode query (check the port and the baud rate 115200)\n";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;  // the whole of it, or its start
        bool whole;
    } cases[] = {
        {{"fw", "info", "--port", m_name}, CLI_NO_ANSWER, silent, true},
        {{"fw", "info", "--port", m_name, "--json"}, CLI_NO_ANSWER, silent, true},
        // Not a serial port: the page's box (two lines there) as one line.
        {{"fw", "info", "--port", "/dev/null"}, CLI_PORT_ERROR, "halvex8k: Failed to open the port device! Cause: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3] + " " + c.args.back());
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.whole) EXPECT_EQ(r.err, c.err);
        else EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(hxtest::Lines(r.err), 1) << r.err;
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << "nothing was learnt";
    }
}

TEST_F(FirmwareCli, CatalogueListAndFetchTheDemoCatalogue)
{
    CBaseStringA data;
    GetDataFolderA(data);
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(data.str() + "/Catalogue/index.json")).toString().toStdString();
    const CliRun list = Cli({"catalogue", "list", "--url", url});
    ASSERT_EQ(list.code, CLI_OK) << list.err;
    EXPECT_EQ(list.out.rfind("v1.1.0  ", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("\nv1.3.0  "), std::string::npos);
    const CliRun fetch = Cli({"catalogue", "fetch", "v1.3.0", "--url", url, "--home", m_dir.string()});
    ASSERT_EQ(fetch.code, CLI_OK) << fetch.err;
    EXPECT_NE(fetch.out.find("  APP1.bin\n"), std::string::npos) << fetch.out;
    EXPECT_TRUE(fs::exists(m_dir / "FW_Image" / "v1.3.0" / "APP0.bin"));
    EXPECT_EQ(Cli({"catalogue", "fetch", "v9.9.9", "--url", url, "--home", m_dir.string()}).code, CLI_REFUSED);
    // Plain http:// to another machine breaks the catalogue's rules: refused, not tried.
    EXPECT_EQ(Cli({"catalogue", "list", "--url", "http://example.invalid/i.json"}).code, CLI_REFUSED);
    EXPECT_EQ(Cli({"catalogue", "list", "--home", m_dir.string()}).code, CLI_USAGE) << "no address configured";
}

// What an index says reaches the terminal escaped; a version text with a control character
// (NUL included) refuses the index whole, so --json never prints a broken list.
TEST_F(FirmwareCli, CatalogueListPrintsControlCharactersEscaped)
{
    // 64 characters is the length of a SHA-256 digest in hex. The package does not exist, and
    // listing does not need it.
    const std::string sha(64, 'a');
    // The doubled backslashes put JSON escapes into the file; the characters themselves arise when
    // the index is parsed. The text mixes ESC, BEL and U+009B with ordinary accented letters,
    // which must come through unchanged.
    const std::string notes = "\\u001b]0;owned\\u0007 red \\u009b31m \\u00e9t\\u00e9";
    const std::string index = Write("index.json", "{\"versions\": [{\"version\": \"v1.3.0\", \"package\": \"p.zip\", \"sha256\": \"" +
                                                      sha + "\", \"size\": 5, \"notes\": \"" + notes + "\"}]}");
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(index)).toString().toStdString();
    const CliRun list = Cli({"catalogue", "list", "--url", url});
    ASSERT_EQ(list.code, CLI_OK) << list.err;
    EXPECT_EQ(list.out, "v1.3.0  5 bytes  \\x1b]0;owned\\x07 red \\u009b31m \xc3\xa9t\xc3\xa9\n");
    const CliRun json = Cli({"catalogue", "list", "--url", url, "--json"});
    ASSERT_EQ(json.code, CLI_OK) << json.err;
    EXPECT_NE(json.out.find("\"notes\":\"\\u001b]0;owned\\u0007"), std::string::npos) << json.out;

    // Both are still plain text here: the zero character is written as an escape of six
    // characters, so the C string does not end early.
    for (const char* bad : {"v1\\u0000.4", "v1.4\\u001b[2J"}) {
        SCOPED_TRACE(bad);
        // The second entry is sound, so a list that skipped just the bad one would show up as
        // output.
        const std::string text = "{\"versions\": [{\"version\": \"" + std::string(bad) + "\", \"package\": \"p.zip\", \"sha256\": \"" +
                                 sha + "\", \"size\": 5}, {\"version\": \"v1.5.0\", \"package\": \"q.zip\", \"sha256\": \"" + sha + "\"}]}";
        // Replaces the earlier index under the same name, which is why url can be used again.
        Write("index.json", text);
        const CliRun r = Cli({"catalogue", "list", "--url", url, "--json"});
        EXPECT_NE(r.code, CLI_OK);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("catalogue"), std::string::npos) << r.err;
    }
}

}  // namespace
