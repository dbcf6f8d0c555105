// The window's keyboard shortcuts: Ctrl+1..4 for the pages; on the parameter page Ctrl+O and
// Ctrl+S for parameter files, F5 Read and Ctrl+Enter Set. Each presses its button, so a
// disabled button stays disabled; the key is shown in the button's tooltip.
#include "qmx_halvex8k_tool_dlg.h"

#include "controls/dialog_builder.h"

#include <QAbstractButton>
#include <QShortcut>

namespace {

// The sequence goes in brackets behind an existing tip, so "Read" with F5 becomes "Read (F5)";
// without a tip the key stands alone. A tip that already holds the key text is left alone, so
// repeated calls add nothing.
void ShowKeyInToolTip(QAbstractButton* button, const QKeySequence& keys)
{
    if (!button) return;
    const QString key = keys.toString(QKeySequence::NativeText);
    const QString tip = button->toolTip();
    if (tip.contains(key)) return;
    button->setToolTip(tip.isEmpty() ? key : QStringLiteral("%1 (%2)").arg(tip, key));
}

}  // namespace

void CQMX_Halvex8K_ToolDlg::InstallShortcuts()
{
    const std::pair<int, int> pages[] = {{Qt::Key_1, kParamPageButton},
                                         {Qt::Key_2, kRealtimePageButton},
                                         {Qt::Key_3, kCapturePageButton},
                                         {Qt::Key_4, kFirmwarePageButton}};
    for (const auto& [key, buttonId] : pages) {
        const QKeySequence keys(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(key)));
        auto* shortcut = new QShortcut(keys, this);
        // A plain int copy for the lambda: capturing a structured binding directly needs C++20.
        // The button is looked up by this id at each key press, so no button pointer is kept.
        const int id = buttonId;
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            if (auto* b = qobject_cast<QAbstractButton*>(Item(id)); b && b->isEnabled()) b->click();
        });
        ShowKeyInToolTip(qobject_cast<QAbstractButton*>(Item(buttonId)), keys);
    }
    const std::pair<QKeySequence, int> paramKeys[] = {
        {QKeySequence(Qt::ControlModifier | Qt::Key_O), CParamSettingDlg::kLoadButton},
        {QKeySequence(Qt::ControlModifier | Qt::Key_S), CParamSettingDlg::kSaveButton},
        {QKeySequence(Qt::Key_F5), CParamSettingDlg::kReadButton},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Return), CParamSettingDlg::kWriteButton},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Enter), CParamSettingDlg::kWriteButton},
    };
    for (const auto& [keys, buttonId] : paramKeys) {
        auto* shortcut = new QShortcut(keys, this);
        const int id = buttonId;
        connect(shortcut, &QShortcut::activated, this, [this, id] {
            // These shortcuts belong to the whole window and fire on any page; without this test
            // F5 on another page would press the hidden Read button.
            if (!m_paramPage.isVisible()) return;
            if (auto* b = DlgItemAs<QAbstractButton>(&m_paramPage, id); b && b->isEnabled()) b->click();
        });
        // Return and keypad Enter are separate Qt keys bound to the same button. Skipping Enter
        // keeps the tooltip to one of them, since the contains test would not see the two names as
        // equal.
        if (keys[0].key() != Qt::Key_Enter) ShowKeyInToolTip(DlgItemAs<QAbstractButton>(&m_paramPage, buttonId), keys);
    }
}
