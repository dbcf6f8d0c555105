// The capture page's Export CSV offscreen, through the UI seam: an output that is no file (a FIFO
// nobody reads, a link to a device) is refused at once with its own message, the page keeps
// answering, and the FIFO or device is left as it was.
#include "capture/data_process_dlg.h"
#include "capture_test_support.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "resources/string_table.h"
#include "tests/gui/gui_test_support.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_until.h"

#include <QAbstractButton>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Dlg = CQMX_Halvex8K_ToolDlg;

QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

class CapturePageExportTest : public ShellTest {};

TEST_F(CapturePageExportTest, AFifoOrADeviceChosenForTheCsvIsRefusedAtOnce)
{
    std::unique_ptr<Dlg> dlg = MakeWindow();
    dlg->show();
    CDataProcessDlg& page = dlg->CapturePage();
    qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kCapturePageButton))->click();
    auto button = [&](int id) { return page.findChild<QAbstractButton*>(QString::number(id)); };

    TempFolder dir;
    WriteBytes(dir / "a.dat", Frames(20, 1));
    m_ui.QueueDialogAnswer(QString::fromStdString(dir / "a.dat"));
    button(CDataProcessDlg::kLoadButton)->click();
    ASSERT_TRUE(PumpUntil([&] { return !page.IsCapturing() && button(CDataProcessDlg::kExportButton)->isEnabled(); }));
    m_ui.ClearCalls();

    ASSERT_EQ(::mkfifo((dir / "unread.csv").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", dir / "null.csv");
    const std::string outputs[] = {dir / "unread.csv", dir / "null.csv"};
    for (const std::string& out : outputs) {
        SCOPED_TRACE(out);
        m_ui.ClearCalls();
        m_ui.QueueDialogAnswer(QString::fromStdString(out));
        // A click that waited for a reader is reported and then freed by opening the FIFO's
        // other end, so the test ends either way.
        std::atomic<bool> clicked{false};
        bool freed = false;
        std::thread watchdog([&] {
            if (hxtest::WaitUntil([&] { return clicked.load(); }, std::chrono::seconds(5))) return;
            freed = true;
            const int drain = ::open(out.c_str(), O_RDONLY | O_NONBLOCK);
            char sink[4096];
            hxtest::WaitUntil([&] {
                while (drain >= 0 && ::read(drain, sink, sizeof sink) > 0) {
                }
                return clicked.load();
            });
            if (drain >= 0) ::close(drain);
        });
        button(CDataProcessDlg::kExportButton)->click();
        clicked.store(true);
        watchdog.join();
        EXPECT_FALSE(freed) << "the export waited on the output";
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].text, Str(strid::kNotAFileButA).replace(QStringLiteral("%s"), QString::fromStdString(out)));
        EXPECT_EQ(Messages()[0].captionId, HX_CAPTION_ERROR);
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "unread.csv")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "null.csv")));
    EXPECT_TRUE(fs::is_character_file(fs::status("/dev/null")));
}

}  // namespace
