// The port list on a Linux bench: ports the user may not open are marked and the fix is told
// once; the list follows plugging by itself and keeps the selection by name; stable names are
// shown and remembered; a typed path is used like any other port.
#include "bench_ready_fixture.h"

#include "app/app_options.h"
#include "device/appdata/app_settings.h"
#include "resources/ui_language.h"
#include "tests/support/temp_folder.h"
#include "resources/string_ids.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include <filesystem>

using Dlg = CQMX_Halvex8K_ToolDlg;

TEST_F(BenchReadyTest, PortsTheUserMayNotOpenAreMarkedAndTheFixIsToldOnceInTheInterfaceLanguage)
{
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        SetProcessPreferredUILanguages({chinese ? "zh-cn" : "en-US"});
        m_ui.ClearCalls();
        m_listed = {SimPort(), Port("ttyUSB0", true), Port("ttyUSB1", true)};
        auto dlg = MakeListedWindow();
        Pump();

        QComboBox* list = List(*dlg);
        ASSERT_EQ(list->count(), 3);
        EXPECT_FALSE(list->itemText(0).contains(Str(strid::kNoAccess)));
        EXPECT_TRUE(list->itemText(1).endsWith(Str(strid::kNoAccess))) << list->itemText(1).toStdString();
        EXPECT_TRUE(list->itemText(2).endsWith(Str(strid::kNoAccess)));

        // One notice naming both ports, the group and the command.
        auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        const QString notice = messages[0].text;
        EXPECT_TRUE(notice.startsWith(Str(strid::kYouMayNotOpenThese).left(Str(strid::kYouMayNotOpenThese).indexOf(QStringLiteral("%s"))))) << notice.toStdString();
        EXPECT_TRUE(notice.contains(QStringLiteral("ttyUSB0, ttyUSB1")));
        EXPECT_TRUE(notice.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
        EXPECT_EQ(messages[0].captionId, HX_CAPTION_NOTE);

        // Plugging more ports the user may not open tells nothing new.
        m_listed.push_back(Port("ttyACM0", true));
        ASSERT_TRUE(PumpUntil([&] { return list->count() == 4; }));
        Pump();
        EXPECT_EQ(Messages().size(), 1u);

        // Opening such a port names the same fix after the open failure.
        ASSERT_TRUE(dlg->SelectPortNumber(PortNumberForName("ttyUSB1")));
        m_ui.ClearCalls();
        ClickConnect(*dlg);
        messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.startsWith(Str(strid::kFailedToOpenDevice))) << messages[0].text.toStdString();
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("sudo usermod -aG dialout $USER")));
        EXPECT_EQ(messages[0].captionId, HX_CAPTION_ERROR);
        dlg.reset();
    }
}

TEST_F(BenchReadyTest, NoNoticeWhenEveryPortOpens)
{
    m_listed = {SimPort(), Port("ttyUSB0")};
    auto dlg = MakeListedWindow();
    Pump();
    EXPECT_TRUE(Messages().empty());
    // A port that fails to open for another reason keeps the library's reason, never a bare line.
    ASSERT_TRUE(dlg->SelectPortNumber(PortNumberForName("ttyUSB0")));
    ClickConnect(*dlg);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_TRUE(Messages()[0].text.startsWith(Str(strid::kFailedToOpenDevice) + QStringLiteral("\r\n")));
    EXPECT_GT(Messages()[0].text.size(), Str(strid::kFailedToOpenDevice).size() + 2);
}

TEST_F(BenchReadyTest, TheListFollowsPluggingAndKeepsTheSelectionByName)
{
    m_listed = {Port("ttyUSB3")};
    auto dlg = MakeListedWindow();
    ASSERT_TRUE(dlg->PortTimer().isActive());
    EXPECT_LE(dlg->PortTimer().interval(), 1000);
    QComboBox* list = List(*dlg);
    ASSERT_EQ(dlg->Serial().PortNum, PortNumberForName("ttyUSB3"));

    // A port plugged in before the selected one in the list: the selection stays on ttyUSB3.
    m_listed = {Port("ttyUSB2"), Port("ttyUSB3")};
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 2; }));
    EXPECT_EQ(dlg->Serial().PortNum, PortNumberForName("ttyUSB3"));
    EXPECT_TRUE(SelectedText(*dlg).startsWith(QStringLiteral("ttyUSB3")));

    // The selected port unplugged: nothing is selected, as Connect then says.
    m_listed = {Port("ttyUSB2")};
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 1; }));
    EXPECT_EQ(dlg->Serial().PortNum, -1);
    EXPECT_EQ(list->currentIndex(), -1);

    // With nothing selected, a newly plugged port is selected.
    m_listed = {Port("ttyUSB2"), Port("ttyUSB4")};
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 2; }));
    EXPECT_EQ(dlg->Serial().PortNum, PortNumberForName("ttyUSB4"));

    // Everything unplugged, then one port back.
    m_listed.clear();
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 0; }));
    EXPECT_EQ(dlg->Serial().PortNum, -1);
    m_listed = {Port("ttyUSB5")};
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 1; }));
    EXPECT_EQ(dlg->Serial().PortNum, PortNumberForName("ttyUSB5"));

    // Refresh stays: it enumerates at once and keeps the selection too.
    m_listed = {Port("ttyUSB1"), Port("ttyUSB5")};
    qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kRefreshButton))->click();
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(dlg->Serial().PortNum, PortNumberForName("ttyUSB5"));
}

TEST_F(BenchReadyTest, StableNamesAreShownAndRememberedAcrossPlugs)
{
    const std::string byId = "/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0";
    WriteSettingsFile("<?xml version=\"1.0\"?>\n<AppConfig PortName=\"" + byId + "\"/>\n");
    LoadSettings();
    // The module comes back as ttyUSB1 this time; the setting finds it by its stable name.
    m_listed = {Port("ttyUSB0"), Port("ttyUSB1", false, byId)};
    auto dlg = MakeListedWindow();
    EXPECT_EQ(dlg->Serial().PortNum, PortNumberForName("ttyUSB1"));
    EXPECT_EQ(SelectedText(*dlg), QString::fromStdString("ttyUSB1 - " + byId));

    // Choosing another port and connecting remembers that one; a port with a stable name is
    // remembered by it.
    ASSERT_TRUE(dlg->SelectPortNumber(PortNumberForName("ttyUSB0")));
    ClickConnect(*dlg);
    EXPECT_STREQ(AppConfig().GetAttribute("PortName"), "ttyUSB0");
    ASSERT_TRUE(dlg->SelectPortNumber(PortNumberForName("ttyUSB1")));
    ClickConnect(*dlg);
    EXPECT_STREQ(AppConfig().GetAttribute("PortName"), byId.c_str());
}

TEST_F(BenchReadyTest, ATypedPathIsListedAndUsedLikeAnyOtherPort)
{
    m_listed = {SimPort()};
    auto dlg = MakeListedWindow();
    QComboBox* list = List(*dlg);
    ASSERT_TRUE(list->isEditable());
    QLineEdit* edit = list->lineEdit();
    ASSERT_NE(edit, nullptr);

    // A device the enumeration does not list (here /dev/null stands for a pseudo-terminal).
    edit->setText(QStringLiteral("/dev/null"));
    emit edit->editingFinished();
    EXPECT_TRUE(Messages().empty());
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(SelectedText(*dlg), QStringLiteral("/dev/null"));
    const int typed = dlg->Serial().PortNum;
    EXPECT_GT(typed, 0);
    // It stays listed while the enumeration changes around it.
    m_listed = {};
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 1; }));
    EXPECT_EQ(dlg->Serial().PortNum, typed);

    // A listed port by its name; a path that does not exist is refused with its name, and the
    // selection stays.
    m_listed = {SimPort()};
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 2; }));
    std::string error;
    EXPECT_TRUE(dlg->SelectPortText(QString::fromStdString(m_portName), &error)) << error;
    EXPECT_EQ(dlg->Serial().PortNum, m_port);
    edit->setText(QStringLiteral("/dev/no-such-tty"));
    emit edit->editingFinished();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, Str(strid::kNoSuchPort).replace(QStringLiteral("%s"), QStringLiteral("/dev/no-such-tty")));
    EXPECT_EQ(dlg->Serial().PortNum, m_port);
    EXPECT_EQ(edit->text(), SelectedText(*dlg));

    // A port chosen by typing its name connects like one picked from the list.
    ClickConnect(*dlg);
    PumpUntil([&] { return QMX_Interface_RadarDevice_IsConnected(dlg->Device()) != 0; });
    EXPECT_TRUE(QMX_Interface_RadarDevice_IsConnected(dlg->Device()));
}

// A typed path goes from the list once its device is gone, even where the system's
// enumeration still names it (it lists registered virtual ports); the status panel names a
// port without a stable name by its path.
TEST_F(BenchReadyTest, ATypedPortGoesWhenItsDeviceGoes)
{
    const std::filesystem::path link = Home() / "pts-link";
    std::filesystem::create_symlink("/dev/null", link);
    m_listed = {SimPort()};
    auto dlg = MakeListedWindow();
    QComboBox* list = List(*dlg);
    std::string error;
    ASSERT_TRUE(dlg->SelectPortText(QString::fromStdString(link.string()), &error)) << error;
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(dlg->StatusText().contains(QString::fromStdString(link.string()))) << dlg->StatusText().toStdString();
    EXPECT_TRUE(list->toolTip().contains(Str(strid::kAPortTheListDoes)));
    SerialPortEntry typed;
    for (const SerialPortEntry& e : EnumerateSerialPorts())
        if (e.number == dlg->Serial().PortNum) typed = e;
    ASSERT_GT(typed.number, 0);
    m_listed = {SimPort(), typed};
    std::filesystem::remove(link);
    ASSERT_TRUE(PumpUntil([&] { return list->count() == 1; }));
    EXPECT_EQ(list->itemText(0).toStdString().find(link.string()), std::string::npos);
}

TEST(AppOptionsPort, PortTakesANameOrPath)
{
    const struct {
        std::vector<std::string> args;
        bool ok;
        std::string port;
    } cases[] = {
        {{"--port", "/dev/pts/3"}, true, "/dev/pts/3"},
        {{"--port=/dev/serial/by-id/usb-x"}, true, "/dev/serial/by-id/usb-x"},
        {{"--simulator", "--port", "ttyUSB0", "--connect"}, true, "ttyUSB0"},
        {{"--port"}, false, ""},
        {{"--port="}, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        AppOptions o;
        std::string error;
        EXPECT_EQ(ParseAppOptions(c.args, &o, &error), c.ok);
        if (c.ok) EXPECT_EQ(o.port, c.port);
        else EXPECT_EQ(error, "--port needs a port name or path");
    }
    EXPECT_NE(std::string(AppOptionsUsage()).find("--port PATH"), std::string::npos);
}

// An idle window scans the system's devices only when a device folder changed (a node or a
// link came or went), not on every tick of the hot-plug timer.
TEST_F(BenchReadyTest, AnIdleWindowEnumeratesOnlyWhenTheDeviceFoldersChange)
{
    TempFolder devices;
    int scans = 0;
    auto dlg = std::make_unique<CQMX_Halvex8K_ToolDlg>();
    dlg->PortWatch().SetWatchedFolders({devices.str()});
    dlg->SetPortEnumerator([this, &scans] { ++scans; return m_listed; }, false);
    ASSERT_TRUE(dlg->Create());
    const int atStart = scans;
    for (int i = 0; i < 5; ++i) dlg->OnPortTick();
    EXPECT_EQ(scans, atStart);

    m_listed.push_back(Port("ttyUSB0"));
    WriteText(devices.Path() / "ttyUSB0", "");
    dlg->OnPortTick();
    EXPECT_EQ(scans, atStart + 1);
    EXPECT_EQ(List(*dlg)->count(), 1);
    for (int i = 0; i < 5; ++i) dlg->OnPortTick();
    EXPECT_EQ(scans, atStart + 1);
}

// A typed path is remembered in the settings and offered again by the next window while it
// exists; one that is gone is not listed but stays remembered for when it returns.
TEST_F(BenchReadyTest, ATypedPathIsOfferedAgainAfterARestart)
{
    TempFolder dir;
    const std::string link = (dir.Path() / "ttyV0").string();
    std::filesystem::create_symlink("/dev/null", link);
    m_listed = {SimPort()};
    {
        auto dlg = MakeListedWindow();
        std::string error;
        ASSERT_TRUE(dlg->SelectPortText(QString::fromStdString(link), &error)) << error;
        ASSERT_TRUE(dlg->SelectPortText(QStringLiteral("/dev/null"), &error)) << error;
    }  // the window's end stores the settings
    ASSERT_NE(AppConfig().GetAttribute("TypedPorts"), nullptr);
    EXPECT_STREQ(AppConfig().GetAttribute("TypedPorts"), (link + "|/dev/null").c_str());

    std::filesystem::remove(link);
    {
        auto dlg = MakeListedWindow();
        QComboBox* list = List(*dlg);
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(1), QStringLiteral("/dev/null"));
        EXPECT_EQ(SelectedText(*dlg), QStringLiteral("/dev/null")) << "the port chosen last";

        // The link returns while the window runs.
        std::filesystem::create_symlink("/dev/null", link);
        dlg->OnPortTick();
        EXPECT_EQ(list->count(), 3);
    }
    EXPECT_STREQ(AppConfig().GetAttribute("TypedPorts"), (link + "|/dev/null").c_str());
}

// The closed list is as wide as the column allows: it starts where its label's text ends (in
// either language), and a long name shows its start.
// The left column at the design size in both languages: every control inside the column and
// the window, none over another, every button's and label's text whole; the port box has the
// column's width and shows the start of a long name.
TEST_F(BenchReadyTest, TheLeftColumnFitsEveryTextAndThePortBoxUsesItsWidth)
{
    for (const char* language : {"en-US", "zh-cn"}) {
        SCOPED_TRACE(language);
        SetProcessPreferredUILanguages({language});
        m_listed = {Port("ttyUSB0", false, "/dev/serial/by-id/usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0")};
        auto dlg = MakeListedWindow();
        ClickConnect(*dlg);  // three lines in the status panel
        Pump();
        ASSERT_EQ(dlg->size(), QSize(852, 440));
        const QRect column(0, 0, 160, 440);
        std::vector<QWidget*> controls;
        for (QWidget* w : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(dlg.get()) && w->geometry().right() < 162 && !w->isWindow()) controls.push_back(w);
        ASSERT_GE(controls.size(), 14u) << "page buttons, status, log, folder, language, port, baud, refresh, connect, report";
        for (size_t a = 0; a < controls.size(); ++a) {
            const QRect g = controls[a]->geometry();
            const std::string name = controls[a]->objectName().toStdString();
            EXPECT_TRUE(column.contains(g)) << name;
            for (size_t b = a + 1; b < controls.size(); ++b)
                EXPECT_FALSE(g.intersects(controls[b]->geometry())) << name << " over " << controls[b]->objectName().toStdString();
            QString text;
            int room = g.width();
            if (auto* button = qobject_cast<QAbstractButton*>(controls[a])) {
                text = button->text();
                room -= 8;  // the frame and its margins
            } else if (auto* label = qobject_cast<QLabel*>(controls[a]); label && label->textFormat() != Qt::RichText) {
                text = label->text();
            }
            if (!text.isEmpty()) {
                EXPECT_LE(controls[a]->fontMetrics().horizontalAdvance(text), room) << name << ": " << text.toStdString();
            }
        }
        QComboBox* list = List(*dlg);
        EXPECT_GE(list->width(), 140);
        EXPECT_EQ(list->geometry().right(), 153);
        ASSERT_NE(list->lineEdit(), nullptr);
        EXPECT_EQ(list->lineEdit()->cursorPosition(), 0);
        ClickConnect(*dlg);
    }
    SetProcessPreferredUILanguages({"en-US"});
}
