// The parameter page's test fixture: a page over a device handle on the simulator, and the
// helpers its tests share.
#pragma once

#include "gui_test_support.h"

#include "device/appdata/app_settings.h"
#include "controls/digital_edit.h"
#include "params/core/param_fields.h"
#include "params/ui/param_compare_wnd.h"
#include "params/ui/param_setting_dlg.h"
#include "device/radar_catalogue.h"
#include "device/radar_device.h"
#include "resources/string_table.h"
#include "controls/ui_seam.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <optional>

using Page = CParamSettingDlg;

// Gives the parameter page tests their string, balloon and colour lookups, and a fixture in which
// one page edits m_config and talks through m_device. A test calls MakePage before it uses a
// button or field, and Open just when it needs a link to the simulator.
inline QString Str(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

inline std::optional<BalloonEntry> FindBalloon(CXEdit* edit, int id)
{
    if (!edit->Balloon()) return std::nullopt;
    // An entry counts as shown only while it has time left, so a listed but expired balloon is not
    // found.
    for (const BalloonEntry& e : edit->Balloon()->Entries())
        if (e.id == id && e.remainingMs > 0) return e;
    return std::nullopt;
}

inline bool HasBalloon(CXEdit* edit, int id) { return FindBalloon(edit, id).has_value(); }

inline bool Marked(QWidget* edit) { return edit->palette().color(QPalette::Base) == CParamCompareWnd::DiffersColor(); }

class ParamPageTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_device = QMX_Interface_RadarDevice_Serial_Create();
    }
    void TearDown() override
    {
        // The page is deleted before the parent it was created with, and both before the device
        // handle that the page was given.
        m_page.reset();
        m_parent.reset();
        QMX_Interface_RadarDevice_Serial_Destroy(m_device);
        ShellTest::TearDown();
    }
    Page& MakePage()
    {
        m_parent = std::make_unique<QWidget>();
        m_page = std::make_unique<Page>();
        m_page->SetDevice(m_device, &m_config);
        EXPECT_TRUE(m_page->Create(m_parent.get()));
        m_page->show();
        return *m_page;
    }
    void Open()
    {
        ASSERT_TRUE(QMX_Interface_RadarDevice_Serial_OpenByPortNum(m_device, m_port, 115200, 8, 0, 0, 2, 0, 0, 0, 500, 150));
        // Clearing after the open leaves CommandCodes with what the test's own action sends.
        ClearCommands();
    }
    void Press(int button) { qobject_cast<QPushButton*>(m_page->Edit(button) ? nullptr : DlgButton(button))->click(); }
    // Buttons carry their numeric id as object name; the search stops at direct children, so a
    // nested widget with the same name is not taken.
    QWidget* DlgButton(int id) const { return m_page->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly); }

    IRadarDevice* m_device = nullptr;
    RadarOperatorConfig m_config;
    std::unique_ptr<QWidget> m_parent;
    std::unique_ptr<Page> m_page;
};
