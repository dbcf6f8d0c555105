// The main window over a scripted port enumeration: tests change m_listed as plugging would,
// and the window's own hot-plug timer picks it up.
#pragma once

#include "tests/gui/gui_test_support.h"
#include "app/qmx_halvex8k_tool_dlg.h"
#include "device/common/serial_ports.h"
#include "resources/string_table.h"

#include <QComboBox>

#include <memory>
#include <string>
#include <vector>

class BenchReadyTest : public ShellTest {
protected:
    // A port as the enumeration would list it; its device path does not exist.
    static SerialPortEntry Port(const std::string& name, bool denied = false, const std::string& stable = "")
    {
        SerialPortEntry e;
        e.name = name;
        e.systemPath = "/nonexistent/dev/" + name;
        e.description = "USB serial";
        e.number = PortNumberForName(name);
        e.stablePath = stable;
        e.accessDenied = denied;
        return e;
    }
    // The in-process simulator's port.
    SerialPortEntry SimPort() const
    {
        for (const SerialPortEntry& e : EnumerateSerialPorts())
            if (e.number == m_port) return e;
        return {};
    }
    std::unique_ptr<CQMX_Halvex8K_ToolDlg> MakeListedWindow()
    {
        auto dlg = std::make_unique<CQMX_Halvex8K_ToolDlg>();
        dlg->SetPortEnumerator([this] { return m_listed; });
        EXPECT_TRUE(dlg->Create());
        return dlg;
    }
    static QComboBox* List(CQMX_Halvex8K_ToolDlg& dlg) { return qobject_cast<QComboBox*>(dlg.Item(CQMX_Halvex8K_ToolDlg::kPortList)); }
    static QString SelectedText(CQMX_Halvex8K_ToolDlg& dlg)
    {
        QComboBox* list = List(dlg);
        return list->currentIndex() >= 0 ? list->itemText(list->currentIndex()) : QString();
    }
    static QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

    std::vector<SerialPortEntry> m_listed;
};
