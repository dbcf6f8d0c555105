// Navigation between the four pages and which page resumes after a reconnect.
#include "qmx_halvex8k_tool_dlg.h"

#include <QAbstractButton>
#include <QPushButton>

// Shows one page at a time and works out which page could resume after a lost link. Every switch
// hides all four pages first, and choosing the firmware page also ends the window's own
// connection. Hooks are kept by page button id, and the visible page is looked up among them when
// the link drops.
void CQMX_Halvex8K_ToolDlg::OnPageButton(int buttonId)
{
    m_paramPage.hide();
    m_realtimePage.hide();
    m_capturePage.hide();
    m_downloadPage.hide();
    if (auto* b = qobject_cast<QAbstractButton*>(Item(buttonId))) b->setChecked(true);
    switch (buttonId) {
    case kParamPageButton: m_paramPage.show(); break;
    case kRealtimePageButton: m_realtimePage.show(); break;
    case kCapturePageButton: m_capturePage.show(); break;
    case kFirmwarePageButton: {
        m_downloadPage.show();
        m_lostKey.clear();  // the firmware page owns the port from here
        m_resumePage = nullptr;
        // Stays disabled until another page is chosen, because this case returns early.
        // HandleDisconnected also waits for a lost port only while this button is enabled.
        m_connectButton->setEnabled(false);
        // The firmware page opens the port itself; this connection ends silently.
        if (QMX_Interface_RadarDevice_IsConnected(m_device)) {
            int flag = 0;
            DisconnectDevice(&flag);
        }
        return;
    }
    default: return;
    }
    m_connectButton->setEnabled(true);
}

// Keeps one entry per page: a second call replaces the hook, and a null one stays listed.
void CQMX_Halvex8K_ToolDlg::SetPageResumeHook(int pageButtonId, IPageLinkResume* hook)
{
    for (auto& [id, h] : m_resumeHooks) {
        if (id == pageButtonId) {
            h = hook;
            return;
        }
    }
    m_resumeHooks.emplace_back(pageButtonId, hook);
}

std::pair<int, IPageLinkResume*> CQMX_Halvex8K_ToolDlg::VisiblePageResume()
{
    const std::pair<int, QWidget*> pages[] = {{kParamPageButton, &m_paramPage},
                                              {kRealtimePageButton, &m_realtimePage},
                                              {kCapturePageButton, &m_capturePage}};
    for (const auto& [id, page] : pages) {
        // Asks whether the page would show if the window did, so a hidden window still has a
        // current page.
        if (!page->isVisibleTo(this)) continue;
        for (const auto& [hookId, hook] : m_resumeHooks)
            if (hookId == id) return {id, hook};
        return {id, nullptr};
    }
    return {0, nullptr};
}
