// Renders the parameter page with marked fields, and its comparison window, to PNG: the main
// window connected to an in-process simulator, two thresholds and the range typed, a file
// loaded over the delay. Usage: param_page_screenshot OUT_PREFIX ENG|CHS HOME_DIR SCALE
// (writes OUT_PREFIX_page.png and OUT_PREFIX_compare.png; SCALE 1 or 2 sizes the window).
#include "tests/support/screenshot_home.h"

#include "app/qmx_halvex8k_tool_dlg.h"
#include "controls/digital_edit.h"
#include "controls/scripted_ui_services.h"
#include "params/ui/param_compare_wnd.h"
#include "params/ui/param_setting_dlg.h"
#include "sim/module_simulator.h"
#include "sim/transport/inprocess_sim_transport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTableWidget>

#include <cstdio>

namespace {

void Pump()
{
    // Handling one event can post others, so a fixed ten rounds lets such chains settle without an
    // open-ended wait.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

// As the user types and leaves the field.
void Type(CParamSettingDlg& page, int id, const QString& text)
{
    CDigitalEdit* e = page.Edit(id);
    if (!e) return;
    e->clear();
    for (QChar ch : text) e->TypeChar(ch.unicode());
    e->HandleFocusLoss();
}

void Click(QWidget* w)
{
    // qobject_cast gives null both for a null pointer and for a widget that is no button, so the
    // result of a failed findChild can be passed in and nothing is clicked.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->click();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: param_page_screenshot OUT_PREFIX ENG|CHS HOME_DIR SCALE\n");
        return 2;
    }
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const QString home = QString::fromLocal8Bit(argv[3]);
    // Text that is no number reads as 0 and, like every value but 2, gives scale 1.
    const int scale = QString::fromLocal8Bit(argv[4]).toInt() == 2 ? 2 : 1;
    // HOME_DIR is deleted with all it holds, so that nothing left by an earlier run shows in the
    // pictures; it has to be a folder kept for this purpose alone.
    QDir(home).removeRecursively();
    if (!StartScreenshotHome(home, QString::fromLocal8Bit(argv[2]))) return 1;
    CScriptedUiServices ui;
    // ui is declared first and so outlives the scope that was given its address.
    CScopedUiServices scope(&ui);
    QFile file(home + QStringLiteral("/site.xml"));
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write("<RadarParam ObjectDisappearDelayTime=\"12\" MotionlessHoldGate4Threshold=\"24.5\"/>");
    file.close();

    const int port = RegisterInProcessSimulatorPort("sim-shot", hxsim::SimOptions{});
    int rc = 0;
    {
        // The window lives in an inner block so that it is destroyed before its simulator port is
        // unregistered below.
        CQMX_Halvex8K_ToolDlg dlg;
        if (!dlg.Create()) return 1;
        dlg.SelectPortNumber(port);
        dlg.show();
        const QSize design = dlg.size();
        dlg.resize(design * scale);
        Pump();
        Click(dlg.Item(CQMX_Halvex8K_ToolDlg::kConnectButton));
        Pump();
        CParamSettingDlg& page = dlg.ParamPage();
        Click(page.findChild<QWidget*>(QString::number(CParamSettingDlg::kReadButton)));
        Type(page, CParamSettingDlg::kTriggerFirst + 2, QStringLiteral("42.5"));
        Type(page, CParamSettingDlg::kTriggerFirst + 9, QStringLiteral("36"));
        Type(page, CParamSettingDlg::kRangeEdit, QStringLiteral("8.4"));
        // The answer has to be queued before the click, because the load asks for its file name
        // while click() runs.
        ui.QueueDialogAnswer(file.fileName());
        Click(page.findChild<QWidget*>(QString::number(CParamSettingDlg::kLoadButton)));
        Pump();
        // The results are or-ed, so a page picture that could not be saved still gives exit code 1
        // when the comparison is saved.
        rc |= dlg.grab().save(prefix + QStringLiteral("_page.png")) ? 0 : 1;
        Click(page.findChild<QWidget*>(QString::number(CParamSettingDlg::kCompareButton)));
        Pump();
        if (CParamCompareWnd* wnd = page.CompareWindow()) rc |= wnd->grab().save(prefix + QStringLiteral("_compare.png")) ? 0 : 1;
        else rc = 1;
    }
    UnregisterInProcessSimulatorPort(port);
    return rc;
}
