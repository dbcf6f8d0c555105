// The realtime page offscreen against the in-process simulator: the fixture shared by the
// page's test files.
#pragma once

#include "sim/transport/inprocess_sim_transport.h"
#include "device/appdata/app_settings.h"
#include "controls/balloon_wnd.h"
#include "controls/color_static.h"
#include "controls/dialog_builder.h"
#include "device/common/file_utils.h"
#include "controls/keep_awake.h"
#include "log_capture.h"
#include "command_trace.h"
#include "sim/module_simulator.h"
#include "realtime/object_info_dlg.h"
#include "device/radar_device.h"
#include "controls/scripted_ui_services.h"
#include "resources/ui_language.h"
#include "charts/wave_wnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace realtime_page_test {

class RecordingKeepAwake : public IKeepAwake {
public:
    void SetScreenSaverActive(bool active) override { calls.push_back(active ? "saver on" : "saver off"); }
    void SetExecutionState(uint32_t flags) override
    {
        calls.push_back(flags == HX_ES_CONTINUOUS ? "continuous" : "display required");
    }
    std::vector<std::string> calls;
};

inline int g_port = 0;

class RealtimePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_home = fs::temp_directory_path() / ("hx_realtime_" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_home);
        SetProgramHome(m_home.string());
        SetProcessPreferredUILanguages({"en-US"});
        m_scope = std::make_unique<CScopedUiServices>(&m_ui);
        m_previousKeepAwake = SetKeepAwake(&m_keepAwake);
    }
    void TearDown() override
    {
        m_page.reset();
        m_parent.reset();
        if (m_device) QMX_Interface_RadarDevice_Serial_Destroy(m_device);
        if (m_port > 0) UnregisterInProcessSimulatorPort(m_port);
        Pump();
        SetKeepAwake(m_previousKeepAwake);
        m_scope.reset();
        SetProgramHome("");
        std::error_code ec;
        fs::remove_all(m_home, ec);
    }

    void Settings(const std::string& objectInfo)
    {
        std::ofstream(m_home / "appConfig.xml") << "<AppConfig><ObjectInfo " << objectInfo << "/></AppConfig>";
    }

    void Connect(const hxsim::SimOptions& options = {})
    {
        m_port = RegisterInProcessSimulatorPort("sim-rt-" + std::to_string(++g_port), options);
        ASSERT_GT(m_port, 0);
        m_device = QMX_Interface_RadarDevice_Serial_Create();
        ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 0, 1, 1, 500, 150));
    }

    CObjectInfoDlg& Page()
    {
        if (!m_page) {
            LoadAppSettings();
            m_parent = std::make_unique<QWidget>();
            m_parent->resize(852, 440);
            m_page = std::make_unique<CObjectInfoDlg>();
            m_page->SetDevice(m_device, &m_config);
            EXPECT_TRUE(m_page->Create(m_parent.get()));
            // Every update message draws at once, so a test sees each record's display.
            m_page->SetFrameInterval(0);
            m_parent->show();
        }
        return *m_page;
    }

    std::vector<hxsim::ReceivedCommand> Commands()
    {
        std::vector<hxsim::ReceivedCommand> out;
        WithInProcessSimulator(m_port, [&](hxsim::ModuleSimulator& sim) { out = sim.ReceivedCommands(); });
        return out;
    }

    static void Pump()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    static bool PumpUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1500 && !done(); ++i) {
            Pump();
            QThread::msleep(10);
        }
        return done();
    }

    fs::path m_home;
    CScriptedUiServices m_ui;
    std::unique_ptr<CScopedUiServices> m_scope;
    RecordingKeepAwake m_keepAwake;
    IKeepAwake* m_previousKeepAwake = nullptr;
    int m_port = 0;
    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig m_config;
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<CObjectInfoDlg> m_page;
};

inline RealtimeRecord Record(uint8_t state, uint16_t rangeCm)
{
    RealtimeRecord r;
    r.targetState = state;
    r.targetRange = rangeCm;
    for (int g = 0; g < kRealtimeGates; ++g) {
        r.moving[g] = 1000;
        r.motionless[g] = 100;
    }
    return r;
}

}  // namespace realtime_page_test
