// The firmware page offscreen through the main window: skin choice and skin faults, the
// worker tasks with both windows disabled, the image path and its setting, the catalogue
// buttons against the demo catalogue, all against the in-process simulator.
#include "tests/gui/gui_test_support.h"

#include "device/appdata/app_settings.h"
#include "device/common/data_folder.h"
#include "firmware/download_dlg.h"
#include "app/qmx_halvex8k_tool_app.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "loopback_http_server.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/radar_device.h"
#include "resources/string_table.h"
#include "device/common/time_utils.h"
#include "resources/ui_language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;
using Dlg = CQMX_Halvex8K_ToolDlg;

namespace {

// Fills the bytes with a repeating pattern and lays the version marker over it from offset 8,
// ended by a zero byte. For "v2.5.0" the marker has 13 + 6 = 19 characters, so the zero lands at
// index 27 and size must be at least 28; the smallest image in these tests has 500 bytes.
std::vector<uint8_t> Image(size_t size, const std::string& version)
{
    std::vector<uint8_t> img(size);
    // The cast keeps the low eight bits: index 20 gives 261, stored as 5. As 13 is odd, the
    // pattern repeats after 256 bytes and not sooner.
    for (size_t i = 0; i < size; ++i) img[i] = static_cast<uint8_t>(i * 13 + 1);
    const std::string marker = "HX8K-VERSION=" + version;
    std::copy(marker.begin(), marker.end(), img.begin() + 8);
    img[8 + marker.size()] = 0;
    return img;
}

// Turns the path below the data folder into a file URL, so the catalogue tests take the same
// address path as a network catalogue but need no server.
QString DemoCatalogueUrl()
{
    CBaseStringA data;
    GetDataFolderA(data);
    return QUrl::fromLocalFile(QString::fromStdString(data.str()) + QStringLiteral("/Catalogue/index.json")).toString();
}

// The helpers drive the page through its controls by name, the way the skin connects them. The
// usual order in a test is MakeWindow, OpenPage, then Type or Click, then WaitTask before looking
// at labels, the log or the message boxes.
class FirmwarePage : public ShellTest {
protected:
    // Reaches the page through the main window's own button, so the wiring between both windows is
    // covered too. The skin check is an EXPECT because a fatal ASSERT needs a function returning
    // void, and this one returns the page.
    CDownloadDlg& OpenPage(Dlg& dlg)
    {
        qobject_cast<QAbstractButton*>(dlg.Item(Dlg::kFirmwarePageButton))->click();
        Pump();
        CDownloadDlg& page = dlg.DownloadPage();
        EXPECT_TRUE(page.SkinError().isEmpty()) << page.SkinError().toStdString();
        // Puts 250 ms in place of the downloader's own wait for a module reset; it has to be set
        // before a test starts a download.
        page.Downloader().SetResetWaitMs(250);
        return page;
    }
    // Goes through the real button, and Qt ignores click() on a disabled one. Tests that want to
    // reach the handler in spite of a disabled control call Notify instead. A failed ASSERT leaves
    // this helper, not the calling test.
    static void Click(CDownloadDlg& page, const char* name)
    {
        auto* b = qobject_cast<QAbstractButton*>(page.Control(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    // A task counts as finished when the flag is down and both windows accept input again;
    // checking the flag alone could let a test click a button that is still disabled. Callers
    // assert the result, since the labels and the log are final only then.
    static bool WaitTask(Dlg& dlg, CDownloadDlg& page)
    {
        return PumpUntil([&] { return !page.TaskRunning() && dlg.isEnabled() && page.isEnabled(); });
    }
    // The name must belong to a QLabel of the loaded skin, because the cast result is used
    // directly.
    static QString LabelText(CDownloadDlg& page, const char* name) { return qobject_cast<QLabel*>(page.Control(name))->text(); }
    // toPlainText gives line breaks as a single \n, which is why the texts expected here end in \n
    // while the reporter tests of the same messages expect \r\n.
    static QString Info(CDownloadDlg& page) { return qobject_cast<QTextEdit*>(page.Control("DownloadInfoEdit"))->toPlainText(); }
    // Qt emits textEdited for user input but not for setText, so the signal is sent by hand.
    // Without it the edit would show the text while the page kept its old path.
    static void Type(CDownloadDlg& page, const QString& text)
    {
        auto* e = qobject_cast<QLineEdit*>(page.Control("DownloadFilePath"));
        e->setText(text);
        emit e->textEdited(text);
    }
    // Asks the simulator itself which version it runs, independent of what the page logged. It
    // waits until the boot loader is left and a version is present; should the wait end before
    // that, the last value seen is returned and the caller's comparison fails.
    std::string RunningVersionAfterBoot()
    {
        // The simulator's clock runs while a handle has it open.
        IRadarDevice* d = QMX_Interface_RadarDevice_Serial_Create();
        QMX_Interface_RadarDevice_Serial_OpenByPortNum(d, m_port, 115200, 8, 0, 0, 2, 0, 0, 0, 500, 50);
        std::string v;
        PumpUntil([&] {
            bool boot = true;
            // Both values are taken in one visit to the simulator, so the version belongs to the
            // same moment as the boot flag. The flag starts as true, which keeps the loop waiting
            // until a visit has really cleared it.
            WithSim([&](hxsim::ModuleSimulator& s) {
                boot = s.InBootLoader();
                v = s.RunningVersion();
            });
            return !boot && !v.empty();
        });
        QMX_Interface_RadarDevice_Serial_Destroy(d);
        return v;
    }
    // Uses one fixed name in the test's home folder, so a second call in the same test replaces
    // the first image.
    std::string WriteImage(const std::vector<uint8_t>& bytes)
    {
        const fs::path p = Home() / "image_v2.bin";
        // The stream is a temporary, destroyed at the end of this statement. The file is therefore
        // flushed and closed before its path is handed out.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return p.string();
    }
};

TEST_F(FirmwarePage, SkinFollowsTheFirstPreferredLanguage)
{
    struct Case {
        std::vector<std::string> languages;
        const char* folder;
        const char* caption;
    } cases[] = {{{"zh-TW"}, "Skin/CHS", "读取固件信息"}, {{"zh-CN", "en-US"}, "Skin/CHS", "读取固件信息"}, {{"en-US"}, "Skin/ENG", "Read Firmware Info"}, {{"de-DE", "zh-CN"}, "Skin/ENG", "Read Firmware Info"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languages.front());
        SetProcessPreferredUILanguages(c.languages);
        QWidget host;
        CDownloadDlg page;
        ASSERT_TRUE(page.Create(&host));
        EXPECT_TRUE(page.SkinError().isEmpty()) << page.SkinError().toStdString();
        EXPECT_EQ(page.SkinPath(), QString::fromStdString((Home() / c.folder / "Download" / "Download_FW.xml").string()));
        EXPECT_EQ(qobject_cast<QAbstractButton*>(page.Control("UpdateFWInfoButton"))->text(), QString::fromUtf8(c.caption));
        // Until a listing finds a newer version the catalogue's controls stay disabled.
        for (const char* name : {"VersionCombo", "GetFWButton", "GetFWAndDownloadButton"})
            EXPECT_FALSE(page.Control(name)->isEnabled()) << name;
        EXPECT_TRUE(page.Control("DownloadingInfoLable")->isHidden());
    }
}

// A skin nested levels deep (widgets in widgets).
std::string Nested(int levels)
{
    // Gives well-formed XML, so nothing but the depth can be objected to. A level takes 24 + 9 =
    // 33 bytes, which makes 660039 bytes for 20000 levels and stays below the size limit of
    // 1048576.
    std::string text = "<ui version=\"4.0\"><class>X</class>";
    for (int i = 0; i < levels; ++i) text += "<widget class=\"QWidget\">";
    for (int i = 0; i < levels; ++i) text += "</widget>";
    return text + "</ui>";
}

// Each faulty skin must leave a page that can still be created and called: the reason is shown in
// a label, there are no controls, and calls that would use them return quietly.
TEST_F(FirmwarePage, BrokenSkinIsNamedNeverACrash)
{
    CBaseStringA data;
    GetDataFolderA(data);
    // The intact skin comes from the data folder, while the broken variants are written below the
    // home folder, where the page looks for its skin. The source is thus never altered.
    std::ifstream in(data.str() + "/Skin/ENG/Download/Download_FW.xml");
    std::string skin((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fatal on purpose: the first case passes this position to replace, which throws when the text
    // is not found. The closing quote in the search text keeps longer names such as
    // GetVersionProgressText from matching.
    ASSERT_NE(skin.find("name=\"GetVersionProgress\""), std::string::npos);
    // Each text breaks one rule: a renamed control, a file cut off inside a tag, too many levels,
    // too many bytes. The 1100000 blanks of the last case exceed the limit by themselves and,
    // standing after the root element, leave the XML well-formed.
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {std::string(skin).replace(skin.find("name=\"GetVersionProgress\""), 25, "name=\"SomethingElse\"    "),
         "has no control named \"GetVersionProgress\""},
        {"<ui version=\"4.0\"><widget class=", "cannot be loaded"},
        // Deeper than any real skin: the loader would recurse once per level and overflow.
        {Nested(20000), "is refused: it is nested deeper than 64 levels"},
        {skin + std::string(1100000, ' '), "is refused: it is larger than 1048576 bytes"},
    };
    fs::create_directories(Home() / "Skin" / "ENG" / "Download");
    for (const Case& c : cases) {
        // Overwrites the same file for each case; the page created below it reads the new text.
        WriteFileText(Home() / "Skin" / "ENG" / "Download" / "Download_FW.xml", c.text);
        QWidget host;
        CDownloadDlg page;
        ASSERT_TRUE(page.Create(&host));
        EXPECT_NE(page.SkinError().toStdString().find(c.expected), std::string::npos) << page.SkinError().toStdString();
        auto* label = page.findChild<QLabel*>(QStringLiteral("SkinError"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), page.SkinError());
        // Also holds for the first case, whose file does contain this button: one missing control
        // is enough for the page to offer none of them.
        EXPECT_EQ(page.Control("DownloadButton"), nullptr);
        page.Notify(QStringLiteral("click"), QStringLiteral("DownloadButton"));  // ignored
        CBaseStringW newer;
        // A direct call, as the main window could make it, has to return false on a page without
        // controls as well.
        EXPECT_FALSE(page.FindNewerLocalFirmware("v1.0", newer));
    }
}

// Walks the full sequence on one window: read the module's information, choose App1, cancel a
// download, then carry one out. The later steps depend on the earlier ones, since the cancelled
// attempt must leave partition and path as they were for the next click.
TEST_F(FirmwarePage, ReadInfoThenDownloadOnTheWorkerWithBothWindowsDisabled)
{
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    EXPECT_EQ(page.GetSerialSetting().PortNum, m_port);

    Click(page, "UpdateFWInfoButton");
    // Looked at before any events are pumped, so the click handler itself must have disabled the
    // window before it returned.
    EXPECT_FALSE(dlg->isEnabled());
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_EQ(LabelText(page, "RunningMode"), QStringLiteral("Current Firmware: App0"));
    EXPECT_EQ(LabelText(page, "DeviceId"), QStringLiteral("Device ID: 0x48583841"));
    auto* combo = qobject_cast<QComboBox*>(page.Control("DownLoadAppCombo"));
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("App1"));
    EXPECT_EQ(combo->itemData(1).toInt(), 1);
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice. Without this
    // line the page would not learn of the new partition.
    emit combo->activated(1);
    EXPECT_EQ(page.SelectedPartition(), 1);

    // 3001 leaves a remainder of 1 when divided by 4, so the image needs padding for its checksum.
    // The size label, the progress bar and the confirmation below must nevertheless show the
    // image's own 3001 bytes.
    const auto image = Image(3001, "v2.5.0");
    const std::string imagePath = WriteImage(image);
    Type(page, QString::fromStdString(imagePath));
    // Cancelled at the confirmation: nothing reaches the module, it keeps running its image.
    m_ui.QueueMessageAnswer(HX_IDCANCEL);
    // Drops the commands of the information query, so the loop below judges just the cancelled
    // attempt.
    ClearCommands();
    Click(page, "DownloadButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_TRUE(Info(page).endsWith(QStringLiteral("Download cancelled: nothing was sent.\n"))) << Info(page).toStdString();
    // The range covers queries as well as writes: before the user agrees, not even the running
    // mode is asked again. The confirmation has to make do with what was read earlier.
    for (uint16_t code : CommandCodes()) EXPECT_TRUE(code < 0x0070 || code > 0x0075) << "firmware command " << code;
    ASSERT_EQ(Messages().size(), 1u);
    // Empties the recorded boxes so that the count after the second attempt is again 1.
    m_ui.ClearCalls();

    // No answer is queued this time; the scripted interface then accepts the question, as the
    // completed download shows.
    Click(page, "DownloadButton");
    EXPECT_FALSE(dlg->isEnabled());
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_TRUE(Info(page).contains(QStringLiteral("Download successful! \n"))) << Info(page).toStdString();
    // The old version comes from the query before the download and the new one from the module
    // after its restart, so this line also shows that the module answered again.
    EXPECT_TRUE(Info(page).endsWith(QStringLiteral("The module now reports version v2.5.0 (before: v1.2.0).\n")))
        << Info(page).toStdString();
    EXPECT_EQ(LabelText(page, "FileSize"), QStringLiteral("Size of bin file: 3001 byte"));
    EXPECT_EQ(LabelText(page, "DownloadProgressText"), QStringLiteral("Download Progress: 100.00%"));
    EXPECT_EQ(qobject_cast<QProgressBar*>(page.Control("DownloadProgress"))->value(), 3001);
    EXPECT_TRUE(page.Control("DownloadingInfoLable")->isHidden());
    // Asked first, with what is about to be written and what the module runs now.
    ASSERT_EQ(Messages().size(), 1u);
    // The checksum line is taken from the label instead of being computed here, which ties the
    // question to what the page displays.
    EXPECT_EQ(Messages()[0].text, QStringLiteral("Write this image into the module?\r\n\r\nFile: %1\r\nSize: 3001 bytes\r\n%2\r\n"
                                                 "Partition: App1\r\nFirmware the module runs now: v1.2.0")
                                      .arg(QString::fromStdString(imagePath), LabelText(page, "FileVerifyNum")));
    EXPECT_EQ(Messages()[0].captionId, 10001);
    EXPECT_EQ(Messages()[0].style, static_cast<uint32_t>(HX_MB_OKCANCEL | HX_MB_ICONQUESTION | HX_MB_TOPMOST));
    // Confirms the page's own message from the simulator's side.
    EXPECT_EQ(RunningVersionAfterBoot(), "v2.5.0");

    Click(page, "ClearEditButton");
    EXPECT_TRUE(Info(page).isEmpty());
    EXPECT_TRUE(qobject_cast<QTextEdit*>(page.Control("DownloadInfoEdit"))->isReadOnly());
}

TEST_F(FirmwarePage, FailedPacketIsShownWithWhatToDoNext)
{
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    Click(page, "UpdateFWInfoButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    WithSim([](hxsim::ModuleSimulator& s) { s.Faults().refusePacket = 1; });
    Type(page, QString::fromStdString(WriteImage(Image(500, "v3.0.0"))));
    Click(page, "DownloadButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_TRUE(Info(page).contains(QStringLiteral("Failed to download, serial no.: 1, error code: ")));
    EXPECT_TRUE(Info(page).contains(QString::fromUtf8(LoadStringUtf8(strid::kTheModuleStaysInIts)).trimmed()));
    // Recovery: read the information (boot loader), download again.
    WithSim([](hxsim::ModuleSimulator& s) { s.Faults().refusePacket = -1; });
    Click(page, "UpdateFWInfoButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_EQ(LabelText(page, "RunningMode"), QStringLiteral("Current Firmware: BootLoader"));
    Click(page, "DownloadButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_TRUE(Info(page).contains(QStringLiteral("Download successful! \n")));
    EXPECT_TRUE(Info(page).endsWith(QStringLiteral("The module now reports version v3.0.0 (before: the boot loader (no version)).\n")))
        << Info(page).toStdString();
    EXPECT_TRUE(Messages().back().text.endsWith(QStringLiteral("Firmware the module runs now: the boot loader (no version)")));
    EXPECT_EQ(RunningVersionAfterBoot(), "v3.0.0");
}

TEST_F(FirmwarePage, ImagePathEditsTheDialogAndTheSetting)
{
    WriteSettingsFile("<?xml version=\"1.0\"?>\n<AppConfig Language=\"ENG\"/>\n");
    LoadSettings();
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    // No Download element: one is added (saved at exit) and the path starts as the program folder.
    EXPECT_FALSE(AppConfig().FindChild("Download").IsEmpty());
    EXPECT_EQ(page.ImagePath(), QString::fromStdString(Home().string()));
    auto* edit = qobject_cast<QLineEdit*>(page.Control("DownloadFilePath"));
    EXPECT_EQ(edit->toolTip(), page.ImagePath());

    const QString longPath = QStringLiteral("/") + QString(299, QLatin1Char('p'));
    Type(page, longPath);
    EXPECT_EQ(page.ImagePath(), longPath.left(259));
    EXPECT_EQ(edit->toolTip(), longPath.left(259));
    EXPECT_EQ(AppConfig().FindChild("Download").GetAttribute("DownloadFilePath"), nullptr) << "typing is not stored";

    Click(page, "DownloadButton");  // no such file
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, QString::fromUtf8(LoadStringUtf8(strid::kFailedToOpenTheBin)));
    EXPECT_EQ(Messages()[0].captionId, 10001);
    EXPECT_EQ(Messages()[0].style, static_cast<uint32_t>(HX_MB_TOPMOST | HX_MB_ICONERROR));
    EXPECT_FALSE(page.TaskRunning());

    GetAppSettings().Modified = 0;
    m_ui.QueueDialogAnswer(std::nullopt);
    Click(page, "PathButton");
    EXPECT_EQ(page.ImagePath(), longPath.left(259)) << "cancel keeps the path";
    EXPECT_EQ(GetAppSettings().Modified, 0);
    const QString chosen = QString::fromStdString((Home() / "chosen_v1.bin").string());
    m_ui.QueueDialogAnswer(chosen);
    Click(page, "PathButton");
    EXPECT_EQ(page.ImagePath(), chosen);
    EXPECT_STREQ(AppConfig().FindChild("Download").GetAttribute("DownloadFilePath"), chosen.toUtf8().constData());
    GetAppSettings().Modified = 0;
    m_ui.QueueDialogAnswer(chosen);
    Click(page, "PathButton");
    EXPECT_EQ(GetAppSettings().Modified, 0) << "the same file again changes nothing";
    const auto files = m_ui.CallsOf(CScriptedUiServices::CallKind::OpenFile);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].file.filter, QStringLiteral("Download Files (*.bin)|*.bin|All Files (*.*)|*.*||"));
    EXPECT_EQ(files[2].file.initialName, chosen);

    // The dialog opens in the folder of the last chosen image, also after the path was set to
    // another folder's file by the local scan (and after a restart: the folder is a setting).
    EXPECT_STREQ(AppConfig().FindChild("Download").GetAttribute("ImageFolder"), Home().string().c_str());
    fs::create_directories(Home() / "Firmware");
    WriteFileText(Home() / "Firmware" / "HX8K_v9.0.bin", "image");
    CBaseStringW newer;
    ASSERT_TRUE(page.FindNewerLocalFirmware("v1.0", newer));
    m_ui.QueueDialogAnswer(std::nullopt);
    Click(page, "PathButton");
    const auto again = m_ui.CallsOf(CScriptedUiServices::CallKind::OpenFile);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[3].file.initialDir, QString::fromStdString(Home().string()));
    EXPECT_EQ(again[3].file.initialName, QString());

    // itemselect on an empty partition list keeps the selected partition.
    auto* combo = qobject_cast<QComboBox*>(page.Control("DownLoadAppCombo"));
    ASSERT_EQ(combo->count(), 0);
    page.Downloader().SetSelectedPartition(1);
    page.Notify(QStringLiteral("itemselect"), QStringLiteral("DownLoadAppCombo"));
    EXPECT_EQ(page.SelectedPartition(), 1);
}

// The steps build on each other: the listing enables the controls, the first button stores the
// image, the second stores it again and writes it into the module, and a failed listing at the end
// takes everything back.
TEST_F(FirmwarePage, DemoCatalogueListFetchAndFetchAndDownload)
{
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    page.SetDefaultCatalogueUrl(DemoCatalogueUrl());
    Click(page, "CheckVersionButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    auto* versions = qobject_cast<QComboBox*>(page.Control("VersionCombo"));
    // The demo catalogue also holds v1.1.0, which is older than the running version and so does
    // not appear.
    ASSERT_EQ(versions->count(), 1) << "the module runs v1.2.0";
    EXPECT_EQ(versions->currentText(), QStringLiteral("v1.3.0"));
    for (const char* name : {"VersionCombo", "GetFWButton", "GetFWAndDownloadButton"}) EXPECT_TRUE(page.Control(name)->isEnabled());

    Click(page, "GetFWButton");  // no partition chosen yet: the package's first image
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_EQ(page.ImagePath(), QString::fromStdString((Home() / "FW_Image" / "v1.3.0" / "APP0.bin").string()));
    // Compares the beginning alone, since the speed differs from run to run.
    EXPECT_TRUE(LabelText(page, "GetVersionProgressText").startsWith(QStringLiteral("Download Progress: 100, Speed: ")));
    EXPECT_EQ(qobject_cast<QProgressBar*>(page.Control("GetVersionProgress"))->value(), 100);

    Click(page, "GetFWAndDownloadButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_TRUE(Info(page).contains(QStringLiteral("Download successful! \n"))) << Info(page).toStdString();
    EXPECT_TRUE(Info(page).endsWith(QStringLiteral("The module now reports version v1.3.0 (before: v1.2.0).\n")));
    // Counts over the whole test so far: neither the listing nor the first fetch may have opened a
    // box.
    ASSERT_EQ(Messages().size(), 1u) << "the confirmation only";
    EXPECT_TRUE(Messages()[0].text.contains(QString::fromStdString((Home() / "FW_Image" / "v1.3.0" / "APP0.bin").string())));
    EXPECT_EQ(RunningVersionAfterBoot(), "v1.3.0");
    m_ui.ClearCalls();

    // Nothing configured: the listing cannot log on, and the box says why.
    page.SetDefaultCatalogueUrl({});
    Click(page, "CheckVersionButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, QStringLiteral("Logon Failed\r\nCause: no catalogue address is configured "
                                                 "(CatalogueUrl of Download in appConfig.xml)"));
    // The entry of the earlier listing must be gone, or the user could fetch a version from a
    // catalogue that is no longer reachable.
    EXPECT_EQ(versions->count(), 0);
    EXPECT_FALSE(page.Control("GetFWButton")->isEnabled());
}

TEST_F(FirmwarePage, FetchAndDownloadWithoutAModuleStartsNoWorker)
{
    auto dlg = MakeWindow(false);
    CDownloadDlg& page = OpenPage(*dlg);
    // Port number 0 means that no port is chosen.
    page.SetSerialSetting(SerialSetting{0, 115200, 8, 0, 0});
    // The button is still disabled without a listing and would ignore click(), so the handler is
    // called directly.
    page.Notify(QStringLiteral("click"), QStringLiteral("GetFWAndDownloadButton"));
    EXPECT_FALSE(page.TaskRunning());
    EXPECT_TRUE(dlg->isEnabled());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, QStringLiteral("Port No. cannot be NULL!"));
}

// What plainly is not an image never reaches the module: the box says why, no task starts.
TEST_F(FirmwarePage, FilesThatAreNoImageAreRefusedBeforeTheModuleIsAsked)
{
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    struct Case {
        const char* name;
        std::string content;
        const char* reason;
    } cases[] = {
        {"params.bin", "<?xml version=\"1.0\"?>\n<RadarParam ObjectDisappearDelayTime=\"20\"/>\n", "XML text"},
        {"index.bin", "{\"versions\": []}", "JSON text"},
        {"empty.bin", "", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.ClearCalls();
        ClearCommands();
        WriteFileText(Home() / c.name, c.content);
        Type(page, QString::fromStdString((Home() / c.name).string()));
        Click(page, "DownloadButton");
        EXPECT_FALSE(page.TaskRunning());
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(Messages()[0].text.startsWith(QStringLiteral("This file is not a firmware image: "))) << Messages()[0].text.toStdString();
        EXPECT_TRUE(Messages()[0].text.contains(QString::fromLatin1(c.reason))) << Messages()[0].text.toStdString();
        EXPECT_EQ(Messages()[0].captionId, HX_CAPTION_ERROR);
        EXPECT_EQ(Messages()[0].style & HX_MB_ICONMASK, static_cast<uint32_t>(HX_MB_ICONERROR));
        EXPECT_TRUE(CommandCodes().empty());
        // What the image before left on screen is not taken for this file's.
        EXPECT_EQ(LabelText(page, "FileSize"), QStringLiteral("Size of bin file: -"));
        EXPECT_EQ(LabelText(page, "FileVerifyNum"), QStringLiteral("Checksum: -"));
        EXPECT_EQ(LabelText(page, "DownloadProgressText"), QStringLiteral("Download Progress: -"));
        EXPECT_EQ(qobject_cast<QProgressBar*>(page.Control("DownloadProgress"))->value(),
                  qobject_cast<QProgressBar*>(page.Control("DownloadProgress"))->minimum());
        // As a finished download leaves them, for the next row.
        qobject_cast<QLabel*>(page.Control("FileSize"))->setText(QStringLiteral("Size of bin file: 3001 byte"));
        qobject_cast<QLabel*>(page.Control("FileVerifyNum"))->setText(QStringLiteral("Checksum: 0x1234"));
        qobject_cast<QLabel*>(page.Control("DownloadProgressText"))->setText(QStringLiteral("Download Progress: 100.00%"));
        qobject_cast<QProgressBar*>(page.Control("DownloadProgress"))->setMaximum(3001);
        qobject_cast<QProgressBar*>(page.Control("DownloadProgress"))->setValue(3001);
    }
}

// Download without a chosen partition is refused before anything is said to the module.
TEST_F(FirmwarePage, DownloadWithoutAPartitionIsRefusedBeforeTheModuleIsAsked)
{
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    ASSERT_EQ(page.SelectedPartition(), -1);
    Type(page, QString::fromStdString(WriteImage(Image(3001, "v2.5.0"))));
    ClearCommands();
    Click(page, "DownloadButton");
    EXPECT_FALSE(page.TaskRunning());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, QString::fromUtf8(LoadStringUtf8(strid::kPleaseChooseTheDownloadPartition)));
    EXPECT_TRUE(CommandCodes().empty());
}

namespace {

// Notes whether the main window's baud edit took input while the download asked.
class BaudEditAtQuestion : public CScriptedUiServices {
public:
    explicit BaudEditAtQuestion(QWidget* edit) : m_edit(edit) {}
    int ShowMessage(QWidget* owner, const QString& text, int captionId, uint32_t style) override
    {
        m_enabled.push_back(m_edit->isEnabled());
        return CScriptedUiServices::ShowMessage(owner, text, captionId, style);
    }
    std::vector<bool> m_enabled;

private:
    QWidget* m_edit;
};

}  // namespace

TEST_F(FirmwarePage, TheBaudEditWaitsWhileADownloadRuns)
{
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    Click(page, "UpdateFWInfoButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    auto* combo = qobject_cast<QComboBox*>(page.Control("DownLoadAppCombo"));
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    Type(page, QString::fromStdString(WriteImage(Image(3001, "v2.5.0"))));
    BaudEditAtQuestion ui(dlg->Item(Dlg::kBaudEdit));
    CScopedUiServices scope(&ui);
    ui.QueueMessageAnswer(HX_IDCANCEL);
    Click(page, "DownloadButton");
    EXPECT_FALSE(dlg->Item(Dlg::kBaudEdit)->isEnabled());
    ASSERT_TRUE(WaitTask(*dlg, page));
    ASSERT_FALSE(ui.m_enabled.empty()) << "the confirmation was asked";
    EXPECT_EQ(std::count(ui.m_enabled.begin(), ui.m_enabled.end(), true), 0);
    EXPECT_TRUE(dlg->Item(Dlg::kBaudEdit)->isEnabled()) << "back afterwards";
}

// Catalogue work runs on the worker like every long task: the windows are disabled, a second
// task cannot start meanwhile, and closing the window for a termination signal ends a stalled
// transfer at once with no box left behind.
// The wait for a catalogue that does not answer has a Cancel of its own (the windows are
// disabled meanwhile): it ends the task without a box, says so, and gives the windows back.
TEST_F(FirmwarePage, TheCatalogueWaitCanBeCancelled)
{
    LoopbackHttpServer server(QString::fromStdString(Home().string()));
    server.Stall(QStringLiteral("index.json"));
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    page.SetDefaultCatalogueUrl(server.Url(QStringLiteral("index.json")));
    EXPECT_EQ(page.CatalogueWait(), nullptr);
    Click(page, "CheckVersionButton");
    ASSERT_TRUE(PumpUntil([&] { return server.Requests() == 1; }));
    QWidget* wait = page.CatalogueWait();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isVisible());
    auto* cancel = wait->findChild<QAbstractButton*>(QStringLiteral("CatalogueCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isEnabled()) << "usable while the windows are disabled";
    EXPECT_FALSE(dlg->isEnabled());
    cancel->click();
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_FALSE(wait->isVisible());
    EXPECT_TRUE(Info(page).contains(QString::fromUtf8(LoadStringUtf8(strid::kCancelledTheCatalogueWasNot)).trimmed())) << Info(page).toStdString();
    EXPECT_TRUE(Messages().empty());
    // The next task waits again, uncancelled.
    Click(page, "UpdateFWInfoButton");
    ASSERT_TRUE(WaitTask(*dlg, page));
    EXPECT_EQ(LabelText(page, "RunningMode"), QStringLiteral("Current Firmware: App0"));
    EXPECT_FALSE(wait->isVisible()) << "only catalogue work shows it";
}

// Catalogue work runs on the worker like every long task: the windows are disabled, a second
// task cannot start meanwhile, and closing the window for a termination signal ends a stalled
// transfer at once with no box left behind.
TEST_F(FirmwarePage, CatalogueWorkRunsOnTheWorkerAndEndsWithTheWindow)
{
    // Declared before the window, so it still exists while the window is torn down and the stalled
    // transfer is ended.
    LoopbackHttpServer server(QString::fromStdString(Home().string()));
    server.Stall(QStringLiteral("index.json"));
    auto dlg = MakeWindow();
    CDownloadDlg& page = OpenPage(*dlg);
    page.SetDefaultCatalogueUrl(server.Url(QStringLiteral("index.json")));
    Click(page, "CheckVersionButton");
    EXPECT_TRUE(page.TaskRunning()) << "the click handler returned while the listing goes on";
    EXPECT_FALSE(dlg->isEnabled());
    // Waits until the request has arrived. Otherwise the window might be closed before the
    // transfer began, and the stall would not be tested.
    ASSERT_TRUE(PumpUntil([&] { return server.Requests() == 1; }));
    // Notify goes past the disabled windows, so it is the page's own rule of one task at a time
    // that has to turn both calls down.
    page.Notify(QStringLiteral("click"), QStringLiteral("GetFWButton"));
    page.Notify(QStringLiteral("click"), QStringLiteral("UpdateFWInfoButton"));
    EXPECT_TRUE(page.TaskRunning());
    CQMX_Halvex8K_ToolApp::CloseForShutdown(dlg.get());
    dlg.reset();  // returns once the worker has ended
    Pump();
    // Still the one request of the listing, so the fetch asked for meanwhile did not start later
    // either.
    EXPECT_EQ(server.Requests(), 1);
    // The streamed text is evaluated when the check fails, so indexing the first message is no
    // problem for an empty list.
    EXPECT_TRUE(Messages().empty()) << Messages()[0].text.toStdString();
}

}  // namespace
