// The window's connect read goes through the parameter page, so values of the page's own are
// not dropped by a connect without being asked, and the question waits until the connect's
// exchange has ended; closing the window asks before unwritten values go.
#include "gui_test_support.h"

#include "app/qmx_halvex8k_tool_app.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "controls/digital_edit.h"
#include "controls/ui_seam.h"
#include "device/radar_catalogue.h"
#include "params/ui/param_setting_dlg.h"
#include "resources/string_table.h"
#include "sim/transport/inprocess_sim_transport.h"

#include <QAbstractButton>

#include <algorithm>

namespace {

// Notes whether the module was in command mode each time the user was asked something.
class CommandModeAtQuestion : public CScriptedUiServices {
public:
    explicit CommandModeAtQuestion(int port) : m_port(port) {}
    int ShowMessage(QWidget* owner, const QString& text, int captionId, uint32_t style) override
    {
        bool inCommandMode = false;
        WithInProcessSimulator(m_port, [&](hxsim::ModuleSimulator& sim) { inCommandMode = sim.InCommandMode(); });
        m_inCommandMode.push_back(inCommandMode);
        return CScriptedUiServices::ShowMessage(owner, text, captionId, style);
    }
    std::vector<bool> m_inCommandMode;

private:
    int m_port;
};

}  // namespace

TEST_F(ShellTest, AConnectAsksBeforeItDropsTheParameterPagesOwnValues)
{
    struct Case {
        int answer;
        uint32_t moduleGate3;  // linear, afterwards
        double pageGate3;
    } cases[] = {{HX_IDNO, 1000u, 30.0}, {HX_IDYES, 100000u, 50.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        WithSim([](hxsim::ModuleSimulator& sim) { sim.SetParam(PARAM_TRIGGER_GATE_THRESHOLD + 3, 1000u); });
        CommandModeAtQuestion ui(m_port);
        CScopedUiServices scope(&ui);
        auto dlg = MakeWindow();
        ClickConnect(*dlg);
        ClickConnect(*dlg);  // disconnected again, the page holding what it read
        CParamSettingDlg& page = dlg->ParamPage();
        TypeAndLeave(page.Edit(CParamSettingDlg::kTriggerFirst + 3), QStringLiteral("50"));
        ui.ClearCalls();
        ui.m_inCommandMode.clear();
        ClearCommands();
        ui.QueueMessageAnswer(c.answer);
        ClickConnect(*dlg);
        const auto messages = ui.CallsOf(CScriptedUiServices::CallKind::Message);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0].style, HX_MB_YESNO | HX_MB_ICONQUESTION);
        EXPECT_TRUE(messages[0].text.contains(QStringLiteral("TriggerGate3Threshold"))) << messages[0].text.toStdString();
        EXPECT_EQ(std::count(ui.m_inCommandMode.begin(), ui.m_inCommandMode.end(), true), 0)
            << "the module is not held in command mode while a box waits";
        EXPECT_DOUBLE_EQ(page.Edit(CParamSettingDlg::kTriggerFirst + 3)->text().toDouble(), c.pageGate3);
        WithSim([&](hxsim::ModuleSimulator& sim) { EXPECT_EQ(sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 3), c.moduleGate3); });
        // The connect's exchange ends first (function mode, leave); a write is one of its own.
        const std::vector<uint16_t> codes = CommandCodes();
        const auto leave = std::find(codes.begin(), codes.end(), RADAR_CMD_LEAVE_CMD_MODE);
        ASSERT_NE(leave, codes.end());
        EXPECT_EQ(std::find(codes.begin(), leave, RADAR_CMD_WRITE_PARAM), leave) << "no write inside the connect's exchange";
        EXPECT_EQ(std::count(codes.begin(), codes.end(), RADAR_CMD_ENTER_CMD_MODE), c.answer == HX_IDYES ? 2 : 1);
        ClickConnect(*dlg);
    }
}

// Closing the window with values never written to the module read in this run asks Write /
// Discard / Cancel; a termination asks nothing.
TEST_F(ShellTest, ClosingWithUnwrittenValuesAsksWriteDiscardOrCancel)
{
    struct Case {
        const char* name;
        bool edit;  // a value of the page's own
        int answer;  // 0 Write, 1 Discard, 2 Cancel
        bool refuseWrite;  // the module does not answer the write
        bool shutdown;  // a termination signal instead of the close button
        bool asked, closed;
        uint32_t moduleGate3;
    } cases[] = {
        {"nothing unwritten", false, 2, false, false, false, true, 1000u},
        {"write", true, 0, false, false, true, true, 100000u},
        {"discard", true, 1, false, false, true, true, 1000u},
        {"cancel", true, 2, false, false, true, false, 1000u},
        {"write refused", true, 0, true, false, true, false, 1000u},
        {"termination", true, 2, false, true, false, true, 1000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WithSim([](hxsim::ModuleSimulator& sim) {
            sim.Faults().noAcks = false;
            sim.SetParam(PARAM_TRIGGER_GATE_THRESHOLD + 3, 1000u);
        });
        auto dlg = MakeWindow();
        dlg->show();
        ClickConnect(*dlg);
        Pump();
        if (c.edit) TypeAndLeave(dlg->ParamPage().Edit(CParamSettingDlg::kTriggerFirst + 3), QStringLiteral("50"));
        m_ui.ClearCalls();
        if (c.asked) m_ui.QueueMessageAnswer(c.answer);
        WithSim([&](hxsim::ModuleSimulator& sim) { sim.Faults().noAcks = c.refuseWrite; });
        if (c.shutdown) CQMX_Halvex8K_ToolApp::CloseForShutdown(dlg.get());
        else dlg->close();
        Pump();
        const auto messages = Messages();
        const bool asked = !messages.empty() && messages[0].buttons.size() == 3;
        EXPECT_EQ(asked, c.asked);
        if (asked) {
            EXPECT_EQ(messages[0].buttons, (QStringList{QString::fromUtf8(LoadStringUtf8(strid::kWrite)), QString::fromUtf8(LoadStringUtf8(strid::kDiscard)),
                                                        QString::fromUtf8(LoadStringUtf8(strid::kParamPageCancel))}));
        }
        EXPECT_EQ(dlg->isVisible(), !c.closed);
        WithSim([&](hxsim::ModuleSimulator& sim) {
            sim.Faults().noAcks = false;
            EXPECT_EQ(sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 3), c.moduleGate3);
        });
        dlg.reset();
        Pump();
    }
}
