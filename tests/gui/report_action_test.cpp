// "Report..." of the main window, offscreen through the UI seam, against the in-process
// simulator: the report of the connected module (PDF and JSON), its recording kept beside it,
// the realtime stream stopped for it and started again, and the cases in which no report is
// made.
#include "app/report_action.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "app/report_setup_dialog.h"
#include "device/appdata/app_settings.h"
#include "gui_test_support.h"
#include "tests/support/temp_folder.h"
#include "resources/string_table.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "sim/module_simulator.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSignalSpy>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using Dlg = CQMX_Halvex8K_ToolDlg;

namespace {

QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

class ReportActionTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        dlg = MakeWindow();
        dlg->show();
        action = ReportActionOf(*dlg);
        ASSERT_NE(action, nullptr);
        action->SetSeconds(2.0);
        pdf = Home() / "out" / "report.pdf";
        fs::create_directories(pdf.parent_path());
    }
    void TearDown() override
    {
        dlg.reset();
        ShellTest::TearDown();
    }
    void Connect()
    {
        ClickConnect(*dlg);
        ASSERT_TRUE(PumpUntil([&] { return QMX_Interface_RadarDevice_IsConnected(dlg->Device()) != 0; }));
    }
    QAbstractButton* ReportButton() const { return dlg->findChild<QAbstractButton*>(QStringLiteral("1110")); }
    // Clicks Report..., starts it in its setup dialog, with the PDF's path as the file dialog's
    // answer.
    void StartReport()
    {
        m_ui.QueueDialogAnswer(QString::fromStdString(pdf.string()));
        ReportButton()->click();
        AcceptSetup();
    }
    void AcceptSetup()
    {
        ASSERT_NE(action->Setup(), nullptr);
        ASSERT_TRUE(action->Setup()->isVisible());
        action->Setup()->findChild<QAbstractButton*>(QStringLiteral("ReportStart"))->click();
    }
    // The record folders of the report runs beside the PDF.
    std::vector<fs::path> RecordFolders() const
    {
        std::vector<fs::path> folders;
        for (const auto& e : fs::directory_iterator(Home() / "out"))
            if (e.is_directory() && e.path().filename().string().rfind("report_", 0) == 0) folders.push_back(e.path());
        return folders;
    }
    std::vector<fs::path> CaptureFiles(const fs::path& record) const
    {
        std::vector<fs::path> files;
        if (fs::is_directory(record / "empty"))
            for (const auto& e : fs::directory_iterator(record / "empty")) files.push_back(e.path());
        return files;
    }

    std::unique_ptr<Dlg> dlg;
    CReportAction* action = nullptr;
    fs::path pdf;
};

}  // namespace

TEST_F(ReportActionTest, TheConnectedModulesReportIsWrittenWithItsRecordingAndTheStreamResumes)
{
    WithSim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_TRIGGER_GATE_THRESHOLD + 2, 100000); });  // 50 dB
    Connect();
    dlg->RealtimePage().StartRealtime();
    ASSERT_TRUE(dlg->RealtimePage().IsRunning());
    QSignalSpy finished(action, &CReportAction::Finished);

    StartReport();
    ASSERT_TRUE(action->IsBusy());
    EXPECT_FALSE(dlg->RealtimePage().IsRunning()) << "one user of the stream at a time";
    ASSERT_NE(action->Progress(), nullptr);
    EXPECT_TRUE(action->Progress()->isVisible());
    EXPECT_EQ(action->Progress()->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(action->Progress()->isVisible());
    EXPECT_TRUE(dlg->RealtimePage().IsRunning()) << "the stream the report stopped runs again";

    ASSERT_TRUE(fs::is_regular_file(pdf));
    QFile head(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(head.open(QIODevice::ReadOnly));
    EXPECT_TRUE(head.read(5).startsWith("%PDF-"));

    QFile jf(QString::fromStdString((Home() / "out" / "report.json").string()));
    ASSERT_TRUE(jf.open(QIODevice::ReadOnly));
    const QJsonObject j = QJsonDocument::fromJson(jf.readAll()).object();
    const hxsim::SimOptions id;  // the simulator's identity
    EXPECT_EQ(j.value("serial").toString().toStdString(), id.serialNumber);
    EXPECT_EQ(j.value("firmware_version").toString().toStdString(), id.version);
    EXPECT_EQ(j.value("source").toString(), QStringLiteral("module"));
    EXPECT_EQ(j.value("port").toString().toStdString(), m_portName);
    // The recording's start and end with the UTC offset, as the command line gives them.
    const QRegularExpression moment(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d$)"));
    for (const char* key : {"created", "recording_started", "recording_ended"})
        EXPECT_TRUE(moment.match(j.value(key).toString()).hasMatch()) << key << " " << j.value(key).toString().toStdString();
    EXPECT_LT(j.value("recording_started").toString(), j.value("recording_ended").toString());
    // The module's thresholds, not the window's record: read for the report.
    const QJsonArray margins = j.value("margins").toArray();
    ASSERT_EQ(margins.size(), 16);
    EXPECT_NEAR(margins.at(2).toObject().value("trigger").toDouble(), 50.0, 0.01);

    // The recording in the run's record folder, named from the serial, with its hash in the JSON.
    const std::vector<fs::path> records = RecordFolders();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].filename().string().rfind("report_" + id.serialNumber + "_", 0), 0u) << records[0];
    EXPECT_FALSE(fs::exists(records[0] / "INCOMPLETE"));
    EXPECT_TRUE(fs::exists(records[0] / "manifest.sha256"));
    EXPECT_EQ(ReadText(records[0] / "report.pdf"), ReadText(pdf));
    const std::vector<fs::path> files = CaptureFiles(records[0]);
    ASSERT_EQ(files.size(), 1u);
    const QJsonArray captures = j.value("captures").toArray();
    ASSERT_EQ(captures.size(), 1);
    EXPECT_EQ(captures.at(0).toObject().value("file").toString().toStdString(), files[0].filename().string());
    EXPECT_GT(fs::file_size(files[0]), 0u);

    ASSERT_FALSE(Messages().empty());
    EXPECT_TRUE(Messages().back().text.contains(QString::fromStdString(pdf.string())));
}

TEST_F(ReportActionTest, CancelStopsTheRecordingAndLeavesNothing)
{
    Connect();
    action->SetSeconds(60.0);
    QSignalSpy finished(action, &CReportAction::Finished);
    StartReport();
    ASSERT_TRUE(action->IsBusy());
    ASSERT_TRUE(PumpUntil([&] { return action->RecordsSoFar() > 0; }));
    const size_t before = Messages().size();
    QAbstractButton* cancel = action->Progress()->findChild<QAbstractButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), Str(strid::kCancel));
    cancel->click();
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(Home() / "out" / "report.json"));
    // The cancelled run's folder stays marked, without a report.
    std::vector<fs::path> records = RecordFolders();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(ReadText(records[0] / "INCOMPLETE").find("cancelled"), std::string::npos);
    EXPECT_FALSE(fs::exists(records[0] / "report.pdf"));
    EXPECT_EQ(Messages().size(), before) << "the user's own cancel needs no message";
    // The module is back in data transfer mode, and a new report can start.
    WithSim([](hxsim::ModuleSimulator& sim) {
        EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_DATA_TRANSFER));
    });
    action->SetSeconds(1.0);
    StartReport();
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    EXPECT_EQ(RecordFolders().size(), 2u) << "a folder of its own for the next run";
}

TEST_F(ReportActionTest, NoReportWithoutAModuleOrWhileTheCapturePageRecords)
{
    // Not connected: said, and no file is asked for.
    ReportButton()->click();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, Str(strid::kDeviceNotConnected));
    EXPECT_FALSE(action->IsBusy());

    Connect();
    const size_t before = Messages().size();
    qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kCapturePageButton))->click();
    dlg->CapturePage().OnCaptureButton();
    ASSERT_TRUE(dlg->CapturePage().IsCapturing());
    ReportButton()->click();
    EXPECT_FALSE(action->IsBusy());
    EXPECT_TRUE(dlg->CapturePage().IsCapturing()) << "the user's recording goes on";
    ASSERT_FALSE(Messages().size() == before);
    EXPECT_EQ(Messages().back().text, Str(strid::kTheCapturePageIsRecording));
    dlg->CapturePage().StopNoiseScan();

    // A cancelled file dialog starts nothing, and neither does a cancelled setup.
    m_ui.QueueDialogAnswer(std::nullopt);
    ReportButton()->click();
    AcceptSetup();
    EXPECT_FALSE(action->IsBusy());
    ReportButton()->click();
    action->Setup()->reject();
    EXPECT_FALSE(action->IsBusy());
}

TEST_F(ReportActionTest, AReportThatCannotBeWrittenIsNamedAndTheWindowClosesDuringARecording)
{
    Connect();
    QSignalSpy finished(action, &CReportAction::Finished);
    // The PDF's name is a folder, or a JSON beside it is not a report of ours: refused by name
    // before anything is recorded.
    const fs::path json = Home() / "out" / "report.json";
    const struct {
        std::function<void()> make, undo;
        fs::path named;
    } cases[] = {
        {[&] { fs::create_directories(pdf); }, [&] { fs::remove(pdf); }, pdf},
        {[&] { WriteText(json, "{\"someone\":\"else\"}"); }, [&] { fs::remove(json); }, json},
    };
    action->SetSeconds(1.0);
    for (const auto& c : cases) {
        c.make();
        const size_t before = Messages().size();
        StartReport();
        EXPECT_FALSE(action->IsBusy());
        ASSERT_EQ(Messages().size(), before + 1);
        EXPECT_TRUE(Messages().back().text.startsWith(Str(strid::kCannotWriteTheReport).left(Str(strid::kCannotWriteTheReport).indexOf(QStringLiteral("%s")))));
        EXPECT_TRUE(Messages().back().text.contains(QString::fromStdString(c.named.string()))) << Messages().back().text.toStdString();
        EXPECT_TRUE(RecordFolders().empty());
        c.undo();
    }
    EXPECT_EQ(finished.count(), 0);

    // Closed while recording: the worker ends before the device handle goes.
    action->SetSeconds(60.0);
    StartReport();
    ASSERT_TRUE(action->IsBusy());
    dlg.reset();
}

TEST_F(ReportActionTest, TheSetupAsksForTheWalkThroughAndTheCustomerAndRemembersThem)
{
    Connect();
    QSignalSpy finished(action, &CReportAction::Finished);
    m_ui.QueueDialogAnswer(QString::fromStdString(pdf.string()));
    ReportButton()->click();
    CReportSetupDialog* setup = action->Setup();
    ASSERT_NE(setup, nullptr);
    const struct {
        const char* field;
        const char* text;
    } fields[] = {{kReportSiteKey, "Hall 3"}, {kReportCustomerKey, "ACME"}, {kReportTechnicianKey, "J. Doe"}, {kReportIdKey, "R-17"}};
    for (const auto& f : fields) setup->findChild<QLineEdit*>(QString::fromLatin1(f.field))->setText(QString::fromUtf8(f.text));
    setup->findChild<QDoubleSpinBox*>(QStringLiteral("ReportEmptySeconds"))->setValue(1);
    setup->findChild<QDoubleSpinBox*>(QStringLiteral("ReportWalkSeconds"))->setValue(1);
    AcceptSetup();
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    // Between the recordings the technician was told to walk.
    bool told = false;
    for (const auto& m : Messages()) told |= m.text.startsWith(Str(strid::kTheEmptyRoomIsRecorded).left(Str(strid::kTheEmptyRoomIsRecorded).indexOf(QStringLiteral("%s"))));
    EXPECT_TRUE(told);

    QFile jf(QString::fromStdString((Home() / "out" / "report.json").string()));
    ASSERT_TRUE(jf.open(QIODevice::ReadOnly));
    const QJsonObject j = QJsonDocument::fromJson(jf.readAll()).object();
    EXPECT_EQ(j.value("site").toString(), QStringLiteral("Hall 3"));
    EXPECT_EQ(j.value("customer").toString(), QStringLiteral("ACME"));
    EXPECT_EQ(j.value("technician").toString(), QStringLiteral("J. Doe"));
    EXPECT_EQ(j.value("report_id").toString(), QStringLiteral("R-17"));
    ASSERT_TRUE(j.value("walk").isObject());
    EXPECT_GT(j.value("walk").toObject().value("statistics").toObject().value("records").toInt(), 0);
    EXPECT_TRUE(j.value("verdict").toObject().value("walk_checked").toBool());
    const std::vector<fs::path> records = RecordFolders();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(CaptureFiles(records[0]).size(), 1u);
    EXPECT_TRUE(fs::is_directory(records[0] / "walk"));

    // Remembered in the settings, and offered again by the next report's setup.
    for (const auto& f : fields) EXPECT_STREQ(GetAppConfigNode().GetAttribute(f.field), f.text) << f.field;
    ReportButton()->click();
    for (const auto& f : fields)
        EXPECT_EQ(setup->findChild<QLineEdit*>(QString::fromLatin1(f.field))->text(), QString::fromUtf8(f.text));
    setup->reject();
}
