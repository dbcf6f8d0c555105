// The left column under the page buttons, laid out top to bottom at the design size from the
// texts it holds: the status panel, the log / data folder / language row, the port list on a
// row of its own under its label, the baud rate, Refresh and Connect, and Report... . Every
// row is as high and every button as wide as its text needs in the interface language; the
// resize tool scales the result.
#include "qmx_halvex8k_tool_dlg.h"

#include "log_pane.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kLeft = 4;
constexpr int kRight = 154;  // the page area starts at 164
constexpr int kGap = 4;

int TextWidth(const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text); }

int ButtonHeight(const QWidget* w) { return std::max(20, w->fontMetrics().height() + 8); }

// The template's label left of a field (its static has no id of its own).
QLabel* LabelBeside(const QWidget* window, const QWidget* field)
{
    for (QLabel* label : window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QRect g = label->geometry();
        if (g.right() < field->x() && g.bottom() >= field->y() && g.top() <= field->geometry().bottom()) return label;
    }
    return nullptr;
}

}  // namespace

void CQMX_Halvex8K_ToolDlg::LayOutLeftColumn()
{
    const int width = kRight - kLeft;
    int y = m_statusLine->y();
    // Three lines: state, port and baud, version and serial.
    const int statusHeight = 3 * m_statusLine->fontMetrics().lineSpacing() + 4;
    m_statusLine->setGeometry(kLeft, y, width, statusHeight);
    y += statusHeight + kGap;

    // Log and data folder take what their texts need; the language button, a word without a
    // menu arrow, the rest of the row.
    const int rowHeight = ButtonHeight(m_logButton);
    const int logWidth = TextWidth(m_logButton, m_logButton->text()) + 16;
    const int folderWidth = TextWidth(m_folderButton, m_folderButton->text()) + 16;
    m_logButton->setGeometry(kLeft, y, logWidth, rowHeight);
    m_folderButton->setGeometry(kLeft + logWidth + kGap, y, folderWidth, rowHeight);
    const int languageLeft = kLeft + logWidth + folderWidth + 2 * kGap;
    m_languageButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_languageButton->setGeometry(languageLeft, y, std::max(kRight - languageLeft, 24), rowHeight);
    y += rowHeight + 2 * kGap;

    // The port list has the column's whole width: stable names are long.
    const int fieldHeight = std::max(22, m_portList->fontMetrics().height() + 10);
    if (QLabel* portLabel = LabelBeside(this, m_portList)) {
        const int labelHeight = portLabel->fontMetrics().height() + 2;
        portLabel->setGeometry(kLeft, y, width, labelHeight);
        y += labelHeight + 2;
    }
    m_portList->setGeometry(kLeft, y, width, fieldHeight);
    y += fieldHeight + kGap;

    if (QLabel* baudLabel = LabelBeside(this, m_baudEdit)) {
        const int labelWidth = TextWidth(baudLabel, baudLabel->text()) + 6;
        baudLabel->setGeometry(kLeft, y, labelWidth, fieldHeight);
        baudLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_baudEdit->setGeometry(kLeft + labelWidth, y, width - labelWidth, fieldHeight);
    } else {
        m_baudEdit->setGeometry(kLeft, y, width, fieldHeight);
    }
    y += fieldHeight + 2 * kGap;

    const int buttonHeight = ButtonHeight(m_connectButton);
    const int half = (width - kGap) / 2;
    if (QWidget* refresh = Item(kRefreshButton)) refresh->setGeometry(kLeft, y, half, buttonHeight);
    m_connectButton->setGeometry(kLeft + half + kGap, y, width - half - kGap, buttonHeight);
    y += buttonHeight + 2 * kGap;

    // Report... under Connect (it is added by its own action).
    if (QWidget* report = findChild<QWidget*>(QStringLiteral("1110"), Qt::FindDirectChildrenOnly))
        report->setGeometry(kLeft, y, width, buttonHeight);
}
