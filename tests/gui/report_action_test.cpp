// "Report..." of the main window, offscreen through the UI seam, against the in-process
// simulator: the report of the connected module (PDF and JSON), its recording kept beside it,
// the realtime stream stopped for it and started again, and the cases in which no report is
// made.
#include "app/report_action.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "gui_test_support.h"
#include "resources/string_table.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "sim/module_simulator.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QSignalSpy>

#include <filesystem>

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
    // Clicks Report... with the PDF's path as the file dialog's answer.
    void StartReport()
    {
        m_ui.QueueDialogAnswer(QString::fromStdString(pdf.string()));
        ReportButton()->click();
    }
    std::vector<fs::path> CaptureFiles() const
    {
        std::vector<fs::path> files;
        const fs::path folder = Home() / "out" / "report_capture";
        if (fs::is_directory(folder))
            for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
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
    // The module's thresholds, not the window's record: read for the report.
    const QJsonArray margins = j.value("margins").toArray();
    ASSERT_EQ(margins.size(), 16);
    EXPECT_NEAR(margins.at(2).toObject().value("trigger").toDouble(), 50.0, 0.01);

    // The recording beside the report, named with its hash in the JSON.
    const std::vector<fs::path> files = CaptureFiles();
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
    EXPECT_TRUE(CaptureFiles().empty());
    EXPECT_EQ(Messages().size(), before) << "the user's own cancel needs no message";
    // The module is back in data transfer mode, and a new report can start.
    WithSim([](hxsim::ModuleSimulator& sim) {
        EXPECT_EQ(sim.FunctionMode(), static_cast<int>(RADAR_FUNCTION_MODE_DATA_TRANSFER));
    });
    action->SetSeconds(1.0);
    StartReport();
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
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

    // A cancelled file dialog starts nothing.
    m_ui.QueueDialogAnswer(std::nullopt);
    ReportButton()->click();
    EXPECT_FALSE(action->IsBusy());
}

TEST_F(ReportActionTest, AReportThatCannotBeWrittenIsNamedAndTheWindowClosesDuringARecording)
{
    Connect();
    QSignalSpy finished(action, &CReportAction::Finished);
    // The PDF's name is a folder: the recording is made, the report is refused by name.
    fs::create_directories(pdf);
    action->SetSeconds(1.0);
    StartReport();
    ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    ASSERT_FALSE(Messages().empty());
    EXPECT_TRUE(Messages().back().text.startsWith(Str(strid::kCannotWriteTheReport).left(Str(strid::kCannotWriteTheReport).indexOf(QStringLiteral("%s")))));
    EXPECT_TRUE(Messages().back().text.contains(QString::fromStdString(pdf.string())));

    // Closed while recording: the worker ends before the device handle goes.
    fs::remove(pdf);
    action->SetSeconds(60.0);
    StartReport();
    ASSERT_TRUE(action->IsBusy());
    dlg.reset();
}
