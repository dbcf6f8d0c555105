// Choosing the interface language in the window: stored as AppConfig Language (ENG or CHS)
// and applied at the next start, since every page builds its texts once; a note says so.
#include "qmx_halvex8k_tool_dlg.h"

#include "controls/ui_seam.h"
#include "device/appdata/app_settings.h"
#include "device/common/dbg_output.h"
#include "main_window_helpers.h"
#include "resources/ui_language.h"
#include "resources/string_ids.h"

#include <QActionGroup>
#include <QMenu>
#include <QToolButton>

using mainwnd::Text;

namespace {

// Beside the log and data folder buttons.
const QRect kLanguageButtonRect(122, 257, 32, 19);

}  // namespace

void CQMX_Halvex8K_ToolDlg::CreateLanguageButton()
{
    m_languageButton = new QToolButton(this);
    m_languageButton->setObjectName(QStringLiteral("LanguageButton"));
    m_languageButton->setGeometry(kLanguageButtonRect);
    m_languageButton->setPopupMode(QToolButton::InstantPopup);
    m_languageButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_languageButton->setToolTip(Text(strid::kInterfaceLanguage));
    const bool chinese = CurrentUiLanguage() == UiLanguage::Chinese;
    m_languageButton->setText(chinese ? QStringLiteral("中") : QStringLiteral("EN"));
    auto* menu = new QMenu(m_languageButton);
    auto* group = new QActionGroup(menu);
    const std::pair<const char*, QString> languages[] = {{"ENG", QStringLiteral("English")},
                                                         {"CHS", QStringLiteral("中文（简体）")}};
    for (const auto& [code, name] : languages) {
        QAction* action = menu->addAction(name);
        action->setCheckable(true);
        action->setChecked((std::string(code) == "CHS") == chinese);
        action->setData(QString::fromLatin1(code));
        group->addAction(action);
        const std::string value = code;
        connect(action, &QAction::triggered, this, [this, value] { ChooseLanguage(value); });
    }
    m_languageButton->setMenu(menu);
}

void CQMX_Halvex8K_ToolDlg::ChooseLanguage(const std::string& code)
{
    XMLNode app = GetAppConfigNode();
    const char* stored = app.GetAttribute("Language");
    if (stored && LocaleNameForLanguage(stored) == LocaleNameForLanguage(code.c_str())) return;
    app.SetAttribute("Language", code.c_str());
    DbgOutputA(2, "Interface language %s chosen; it applies at the next start.\r\n", code.c_str());
    UiServices().ShowMessage(this, Text(strid::kTheInterfaceLanguageChangesWhen), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
}
