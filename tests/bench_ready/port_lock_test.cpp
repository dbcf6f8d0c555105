// The window and a provisioning run keep off each other's port: the window refuses a port
// whose lock another holder has, and holds the lock itself while it is connected.
#include "bench_ready_fixture.h"

#include "device/common/port_lock.h"
#include "sim/pty_server.h"
#include "resources/string_ids.h"

#include <QAbstractButton>

using Dlg = CQMX_Halvex8K_ToolDlg;

TEST_F(BenchReadyTest, APortAProvisioningRunHoldsIsRefusedAndTheWindowHoldsItsOwn)
{
    hxsim::PtySimulatorServer server{hxsim::SimOptions{}};
    std::string error;
    if (!server.Start(&error)) GTEST_SKIP() << "no pseudo-terminals here: " << error;
    m_listed = {};
    auto dlg = MakeListedWindow();
    ASSERT_TRUE(dlg->SelectPortText(QString::fromStdString(server.DevicePath()), &error)) << error;
    auto button = [&] { return qobject_cast<QAbstractButton*>(dlg->Item(Dlg::kConnectButton))->text(); };

    CPortLock provisioning;
    ASSERT_TRUE(provisioning.TryAcquire(server.DevicePath(), &error)) << error;
    ClickConnect(*dlg);
    Pump();
    EXPECT_EQ(button(), Str(strid::kConnect));  // still "Connect"
    ASSERT_FALSE(Messages().empty());
    EXPECT_TRUE(Messages().back().text.contains("in use by another provisioning run")) << Messages().back().text.toStdString();
    bool opened = false;
    server.WithSimulator([&](hxsim::ModuleSimulator& sim) { opened = !sim.ReceivedCommands().empty(); });
    EXPECT_FALSE(opened) << "nothing is sent to a port that is refused";

    provisioning.Release();
    ClickConnect(*dlg);
    ASSERT_TRUE(PumpUntil([&] { return button() == Str(strid::kDisconn); }));
    bool busy = false;
    EXPECT_FALSE(provisioning.TryAcquire(server.DevicePath(), &error, &busy));
    EXPECT_TRUE(busy) << error;

    ClickConnect(*dlg);  // disconnect
    ASSERT_TRUE(PumpUntil([&] { return button() == Str(strid::kConnect); }));
    EXPECT_TRUE(provisioning.TryAcquire(server.DevicePath(), &error)) << error;
    dlg.reset();
    server.Stop();
}
