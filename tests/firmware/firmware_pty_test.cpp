// End to end through a pseudo-terminal and the real serial code, with the simulator paced at
// the boot loader's 115200 baud in both directions: a 256 KiB image through halvex8k flash and
// through the firmware page, and a download that hangs up half way, after which fw info shows
// the boot loader and a second flash completes.
#include "tests/support/cli_run.h"
#include "firmware/download_dlg.h"
#include "device/common/file_utils.h"
#include "sim/pty_server.h"
#include "controls/scripted_ui_services.h"
#include "device/common/serial_ports.h"
#include "resources/ui_language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

using hxtest::Cli;
using hxtest::CliRun;

namespace {

// 262144 bytes; the tests below look for that number in the printed texts, so change them
// together.
constexpr size_t kImageSize = 256 * 1024;

// Gives each test its own simulator, folder and image, so a flash in one test does not change the
// module that another starts with.
class FirmwarePty : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProcessPreferredUILanguages({"en-US"});
        hxsim::SimOptions o;
        o.pace = true;
        o.baud = 115200;
        o.fwPacketMax = 1024;
        // Made before the assertion below, because gtest runs TearDown even when SetUp fails, and
        // TearDown calls Stop on it.
        server = std::make_unique<hxsim::PtySimulatorServer>(o);
        std::string error;
        ASSERT_TRUE(server->Start(&error)) << error;
        dir = fs::temp_directory_path() / ("hx_fw_pty_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        image = (dir / "image_v4.0.0.bin").string();
        std::vector<char> bytes(kImageSize);
        // The fixed seed gives the same image bytes on every run.
        std::mt19937 rng(7);
        for (auto& b : bytes) b = static_cast<char>(rng());
        const std::string marker = "HX8K-VERSION=v4.0.0";
        std::copy(marker.begin(), marker.end(), bytes.begin() + 100);
        // Ends the 19-character marker at offset 119; without the zero, random bytes would run on
        // from the version text.
        bytes[100 + marker.size()] = 0;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test opens it.
        std::ofstream(image, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
    }
    void TearDown() override
    {
        server->Stop();
        std::error_code ec;
        // The error_code overload reports a failed removal in ec instead of throwing out of
        // TearDown.
        fs::remove_all(dir, ec);
    }
    std::string Version()
    {
        std::string v;
        // The version is copied out inside the callback, so the simulator is touched only through
        // WithSimulator.
        server->WithSimulator([&](hxsim::ModuleSimulator& s) { v = s.RunningVersion(); });
        return v;
    }
    std::unique_ptr<hxsim::PtySimulatorServer> server;
    fs::path dir;
    std::string image;
};

TEST_F(FirmwarePty, FlashFromTheCommandLine)
{
    const CliRun r = Cli({"flash", "--port", server->DevicePath(), "--partition", "1", image});
    ASSERT_EQ(r.code, CLI_OK) << r.err;
    EXPECT_NE(r.out.find("Image: 262144 bytes, checksum 0x"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Running version: v4.0.0"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("Flashing:"), std::string::npos) << "no progress when stderr is not a terminal";
    const CliRun info = Cli({"fw", "info", "--port", server->DevicePath()});
    ASSERT_EQ(info.code, CLI_OK) << info.err;
    // Partition 1 was flashed, so the module must now run from App1.
    EXPECT_NE(info.out.find("Running: App1"), std::string::npos) << info.out;
}

TEST_F(FirmwarePty, HangUpHalfWayThenASecondFlashCompletes)
{
    // Half of the image is 131072 bytes, so the link goes while packets are still being sent.
    server->WithSimulator([](hxsim::ModuleSimulator& s) { s.Faults().dropLinkAtImagePercent = 50; });
    const CliRun broken = Cli({"flash", "--port", server->DevicePath(), "--partition", "0", image});
    EXPECT_EQ(broken.code, CLI_PORT_ERROR) << broken.err;
    EXPECT_NE(broken.err.find("Failed to download, serial no.: "), std::string::npos) << broken.err;
    EXPECT_NE(broken.err.find("download the image again"), std::string::npos) << broken.err;

    // The module is plugged in again: its boot loader waits for the image.
    server->WithSimulator([](hxsim::ModuleSimulator& s) {
        s.Faults().dropLinkAtMs = -1;
        EXPECT_TRUE(s.InBootLoader());
    });
    std::string error;
    // The same server starts again and its simulator keeps its state, which is why fw info below
    // finds the boot loader. DevicePath is asked anew after this call.
    ASSERT_TRUE(server->Start(&error)) << error;
    const CliRun info = Cli({"fw", "info", "--port", server->DevicePath()});
    ASSERT_EQ(info.code, CLI_OK) << info.err;
    EXPECT_NE(info.out.find("Running: BootLoader"), std::string::npos) << info.out;
    const CliRun again = Cli({"flash", "--port", server->DevicePath(), "--partition", "0", image});
    ASSERT_EQ(again.code, CLI_OK) << again.err;
    EXPECT_NE(again.out.find("Running version: v4.0.0"), std::string::npos) << again.out;
}

TEST_F(FirmwarePty, FlashThroughThePage)
{
    CScriptedUiServices ui;
    // Declared after ui, so it is destroyed first and ui outlives its use as the active services.
    CScopedUiServices scope(&ui);
    SetProgramHome(dir.string());
    // The page's serial setting takes a port number, so the pseudo-terminal's path is registered
    // to get one.
    const int port = RegisterSerialPortPath("fw-pty-page", server->DevicePath());
    ASSERT_GT(port, 0);
    {
        // host comes before page so that page is destroyed first; Qt deletes the children a parent
        // still has, which must not happen to an object on the stack.
        QWidget host;
        CDownloadDlg page;
        ASSERT_TRUE(page.Create(&host));
        ASSERT_TRUE(page.SkinError().isEmpty()) << page.SkinError().toStdString();
        page.SetSerialSetting(SerialSetting{port, 115200, 8, 0, 0});
        // Runs the event loop until no task is running and the page is enabled again, for at least
        // 12000 * 10 ms = 120 s before giving up. Giving up is not reported here, so the checks
        // after it must notice an unfinished download.
        auto pumpUntilIdle = [&] {
            for (int i = 0; i < 12000 && (page.TaskRunning() || !page.isEnabled()); ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }
            QCoreApplication::processEvents();
        };
        qobject_cast<QAbstractButton*>(page.Control("UpdateFWInfoButton"))->click();
        pumpUntilIdle();
        auto* path = qobject_cast<QLineEdit*>(page.Control("DownloadFilePath"));
        path->setText(QString::fromStdString(image));
        // setText does not emit textEdited, so the signal is sent by hand as if the user had typed
        // the path.
        emit path->textEdited(path->text());
        qobject_cast<QAbstractButton*>(page.Control("DownloadButton"))->click();
        pumpUntilIdle();
        const QString info = qobject_cast<QTextEdit*>(page.Control("DownloadInfoEdit"))->toPlainText();
        EXPECT_TRUE(info.contains(QStringLiteral("Download successful! \n"))) << info.toStdString();
        // endsWith also fixes the order: the version line must be the last text, after the success
        // message.
        EXPECT_TRUE(info.endsWith(QStringLiteral("The module now reports version v4.0.0 (before: v1.2.0).\n"))) << info.toStdString();
        EXPECT_EQ(qobject_cast<QLabel*>(page.Control("FileSize"))->text(), QStringLiteral("Size of bin file: 262144 byte"));
        // An assertion rather than an expectation, because the next line reads element 0.
        ASSERT_EQ(ui.Calls().size(), 1u) << "the confirmation only";
        EXPECT_TRUE(ui.Calls()[0].text.startsWith(QStringLiteral("Write this image into the module?")));
    }
    SetProgramHome("");
    // The simulator reboots into the verified image shortly after the last acknowledgement.
    std::string v;
    // Polls for about 5 s; v keeps the last version read, so a failure below shows what the module
    // was running.
    for (int i = 0; i < 500 && (v = Version()) != "v4.0.0"; ++i) QThread::msleep(10);
    EXPECT_EQ(v, "v4.0.0");
}

}  // namespace
