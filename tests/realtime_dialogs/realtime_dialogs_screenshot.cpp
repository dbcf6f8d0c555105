// Renders the threshold generation and saturation detection dialogs in each of their states to
// PNG files, against an in-process simulated module (not a test):
//     realtime_dialogs_screenshot OUT_DIR ENG|CHS
#include "tests/support/screenshot_home.h"
#include "sim/transport/inprocess_sim_transport.h"
#include "device/appdata/app_settings.h"
#include "controls/dialog_builder.h"
#include "device/common/file_utils.h"
#include "sim/module_simulator.h"
#include "realtime/object_info_dlg.h"
#include "params/core/radar_operator_config.h"
#include "controls/private_messages.h"
#include "device/radar_device.h"
#include "realtime/saturate_calibration_dlg.h"
#include "realtime/core/saturation_check.h"
#include "realtime/sensing_generator_dlg.h"
#include "controls/ui_font.h"
#include "resources/ui_language.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>

#include <cstdio>
#include <functional>

namespace {

// Produces the pictures in three rounds: generation dialog, saturation dialog, whole page. States
// that a run reaches by itself come from a simulated module; failure states are forced by sending
// the dialogs their private messages. Pump waits for a state and Save grabs it, with the output
// directory and failure count shared as globals. main must set the directory and prepare the
// screenshot home before the first round.
QString g_dir;
// A picture that cannot be written is counted and the rest go on; main turns a count above zero
// into exit code 1.
int g_failures = 0;

// Returns when done is true or the time is up, without telling which, so the caller goes on to
// save whatever is on screen.
void Pump(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

void Save(QWidget& w, const char* name)
{
    // Several rounds, because handling layout and paint events can post further ones.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    if (!w.grab().save(g_dir + "/" + name + ".png")) ++g_failures;
}

// Owns a simulator port and the device opened on it. The static counter gives names such as
// sim-shot-1 and sim-shot-2, so ports do not collide.
struct SimPort {
    explicit SimPort(const hxsim::SimOptions& o)
    {
        static int n = 0;
        port = RegisterInProcessSimulatorPort("sim-shot-" + std::to_string(++n), o);
        device = QMX_Interface_RadarDevice_Serial_Create();
        QMX_Interface_RadarDevice_Serial_OpenByPortNum(device, port, 115200, 8, 0, 0, 2, 0, 0, 0, 500, 150);
    }
    ~SimPort()
    {
        // The device is destroyed before its port is unregistered, so it never outlives the port
        // it talks through.
        QMX_Interface_RadarDevice_Serial_Destroy(device);
        UnregisterInProcessSimulatorPort(port);
    }
    int port;
    IRadarDevice* device;
};

hxsim::SimOptions Quick(uint16_t mask)
{
    hxsim::SimOptions o;
    o.scenePerson = false;
    o.generationMs = 1500;
    o.generationExtraMask = mask;
    o.saturationPowerCycleMs = 100;
    return o;
}

void GenerationShots()
{
    {
        CSensingGeneratorDlg d;
        d.Open();
        Save(d, "gen_idle");
        d.OnToggle();
        Save(d, "gen_idle_expanded");
    }
    // Mask 0 gives the plain success and the two shots during the run; mask 0x0005 sets bits 0 and
    // 2 and is taken with the rows expanded.
    for (uint16_t mask : {uint16_t(0), uint16_t(0x0005)}) {
        SimPort sim(Quick(mask));
        CSensingGeneratorDlg d;
        d.m_device = sim.device;
        // Set before Open, so that the edit shows 3.5 from the start.
        d.m_motionlessCoefficient = 3.5;
        d.Open();
        if (mask) d.OnToggle();
        d.findChild<QPushButton*>("3510")->click();
        if (!mask) {
            Save(d, "gen_starting");
            // Waits for the progress bar to reach 30, which gives a picture with a visibly
            // part-filled bar.
            Pump([&] { return d.findChild<QWidget*>("3503")->property("value").toInt() >= 30; });
            Save(d, "gen_running");
        }
        Pump([&] { return !d.IsRunning() && !d.StateLines().empty(); });
        Save(d, mask ? "gen_success_disturbed" : "gen_success");
    }
    // No device is needed here: a progress of 62 followed by a result status gives the same
    // picture as a real run. Status 0 shows the plain failure, 4 the interference text.
    for (uint16_t status : {uint16_t(0), uint16_t(4)}) {
        CSensingGeneratorDlg d;
        d.Open();
        SendWindowMessage(&d, HX_WM_PRIVATE_1280, 62, 0);
        SendWindowMessage(&d, HX_WM_PRIVATE_1281, status, 0);
        Save(d, status ? "gen_interference" : "gen_failed");
    }
}

void SaturationShots()
{
    SimPort sim(Quick(0));
    QWidget owner;
    owner.resize(200, 100);
    auto* dlg = new CSaturateCalibrationDlg(&owner);
    dlg->Create(sim.device);
    dlg->show();
    Save(*dlg, "sat_idle");
    dlg->OnPrepare();
    Save(*dlg, "sat_prepared");
    uint64_t t = 0;
    // The module restarts after the prepare step, so the start has to wait until its clock has
    // passed 2000 ms.
    Pump([&] {
        WithInProcessSimulator(sim.port, [&](hxsim::ModuleSimulator& m) { t = m.NowMs(); });
        return t > 2000;
    });
    dlg->OnStart();
    Save(*dlg, "sat_running");
    Pump([&] { return dlg->State() == kSaturationFinished; });
    Save(*dlg, "sat_passed");
    for (const auto& [code, name] : {std::pair{kSaturationFailed, "sat_failed"}, std::pair{kSaturationSilent, "sat_interaction_failed"}}) {
        // Hiding and showing puts the dialog back to its first step, so one result does not carry
        // over into the next picture.
        dlg->hide();
        dlg->show();
        // Going through intptr_t keeps the sign of a negative code when it is widened to the
        // message parameter.
        SendWindowMessage(dlg, HX_WM_PRIVATE_1280, static_cast<uintptr_t>(static_cast<intptr_t>(code)), 0);
        Save(*dlg, name);
    }
    dlg->hide();
    dlg->show();
    Save(*dlg, "sat_shown_again");
}

// The realtime page before and after a generation with two disturbed gates: the threshold
// curves of both gate charts follow the module's new thresholds.
void PageShots()
{
    SimPort sim(Quick(0x0005));
    RadarOperatorConfig config;
    QWidget parent;
    parent.resize(680, 432);
    CObjectInfoDlg page;
    page.SetDevice(sim.device, &config);
    // Without a page there is nothing to draw, so the failure is counted and the round ends here.
    if (!page.Create(&parent)) {
        ++g_failures;
        return;
    }
    parent.show();
    page.show();
    Pump([&] { return page.RecordsDecoded() >= 20; });
    Save(page, "page_before_generation");
    // Plays the user: start, wait for the result, accept. The returned result tells the page
    // whether to read the thresholds back.
    page.SetGenerationDialogRunner([](CSensingGeneratorDlg& d) {
        d.Open();
        d.findChild<QPushButton*>("3510")->click();
        Pump([&] { return !d.IsRunning() && !d.StateLines().empty(); });
        d.OnOK();
        return d.result();
    });
    if (auto* b = qobject_cast<QPushButton*>(DlgItem(&page, CObjectInfoDlg::kGenerateButton))) b->click();
    // Counted from after the dialog: with 100 records decoded by then, the picture waits for 120,
    // so that the curves hold new samples.
    const uint64_t after = page.RecordsDecoded();
    Pump([&] { return page.RecordsDecoded() >= after + 20; });
    Save(page, "page_after_generation");
    // The page is taken down while parent, config and device still exist.
    page.DestroyPage();
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt needs the application object before the first widget is made.
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: realtime_dialogs_screenshot OUT_DIR ENG|CHS\n");
        return 2;
    }
    g_dir = QString::fromLocal8Bit(argv[1]);
    // The directory is created first because the screenshot home lies inside it.
    QDir().mkpath(g_dir);
    if (!StartScreenshotHome(g_dir + QStringLiteral("/home"), QString::fromLocal8Bit(argv[2]))) return 1;
    GenerationShots();
    SaturationShots();
    PageShots();
    return g_failures ? 1 : 0;
}
