// Shared set-up of the shell's GUI tests: one QApplication, a fresh program folder per test,
// the scripted UI seam, and an in-process module simulator listed as the only serial port.
#pragma once

#include "sim/module_simulator.h"
#include "controls/scripted_ui_services.h"
#include "device/appdata/xml_parser.h"

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CQMX_Halvex8K_ToolDlg;
class CXEdit;

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // appConfig.xml in the program folder before the settings are loaded (LoadSettings).
    void WriteSettingsFile(const std::string& xml);
    void LoadSettings();
    // The main window, created with the simulator's port as the only port (or none).
    std::unique_ptr<CQMX_Halvex8K_ToolDlg> MakeWindow(bool withPort = true);
    void ClickConnect(CQMX_Halvex8K_ToolDlg& dlg);

    // Runs queued UI work (the listener's reports).
    static void Pump();
    // Pumps until done() or a generous deadline; returns done().
    static bool PumpUntil(const std::function<bool()>& done);

    void WithSim(const std::function<void(hxsim::ModuleSimulator&)>& fn);
    std::vector<uint16_t> CommandCodes();
    void ClearCommands();

    std::vector<CScriptedUiServices::Call> Messages() const { return m_ui.CallsOf(CScriptedUiServices::CallKind::Message); }

    std::filesystem::path Home() const { return m_home; }
    XMLNode AppConfig();

    CScriptedUiServices m_ui;
    int m_port = 0;
    std::string m_portName;

private:
    std::filesystem::path m_home;
    std::unique_ptr<CScopedUiServices> m_scope;
};

// Types text into the edit and leaves it, as the user does.
void TypeAndLeave(CXEdit* edit, const QString& text);
std::string ReadFileText(const std::filesystem::path& p);
void WriteFileText(const std::filesystem::path& p, const std::string& text);
