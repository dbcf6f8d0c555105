// The window's connect read goes through the parameter page, so values of the page's own are
// not dropped by a connect without being asked.
#include "gui_test_support.h"

#include "app/qmx_halvex8k_tool_dlg.h"
#include "controls/digital_edit.h"
#include "controls/ui_seam.h"
#include "device/radar_catalogue.h"
#include "params/ui/param_setting_dlg.h"

#include <QAbstractButton>

TEST_F(ShellTest, AConnectAsksBeforeItDropsTheParameterPagesOwnValues)
{
    auto dlg = MakeWindow();
    ClickConnect(*dlg);
    ClickConnect(*dlg);  // disconnected again, the page holding what it read
    CParamSettingDlg& page = dlg->ParamPage();
    TypeAndLeave(page.Edit(CParamSettingDlg::kTriggerFirst + 3), QStringLiteral("50"));
    m_ui.ClearCalls();
    m_ui.QueueMessageAnswer(HX_IDNO);  // keep the module's values
    ClickConnect(*dlg);
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].style, HX_MB_YESNO | HX_MB_ICONQUESTION);
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral("TriggerGate3Threshold"))) << messages[0].text.toStdString();
    EXPECT_DOUBLE_EQ(page.Edit(CParamSettingDlg::kTriggerFirst + 3)->text().toDouble(), 30.0);
    WithSim([](hxsim::ModuleSimulator& sim) {
        EXPECT_EQ(sim.GetParam(PARAM_TRIGGER_GATE_THRESHOLD + 3), 1000u);  // nothing written
    });
}
