#include "param_compare_wnd.h"

#include "resources/string_table.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

}  // namespace

CParamCompareWnd::CParamCompareWnd(QWidget* owner) : QWidget(owner, Qt::Window), m_owner(owner)
{
    setObjectName(QStringLiteral("ParamCompareWnd"));
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_differencesOnly = new QCheckBox(this);
    connect(m_differencesOnly, &QCheckBox::toggled, this, &CParamCompareWnd::ShowDifferencesOnly);
    m_table = new QTableWidget(0, 4, this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_summary);
    layout->addWidget(m_differencesOnly);
    layout->addWidget(m_table);
}

QString CParamCompareWnd::Summary() const { return m_summary->text(); }

void CParamCompareWnd::ShowDifferencesOnly(bool only)
{
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QTableWidgetItem* item = m_table->item(r, 0);
        m_table->setRowHidden(r, only && item && !item->data(Qt::UserRole).toBool());
    }
}

void CParamCompareWnd::PlaceBesideOwner()
{
    // Right of the main window where the screen has room, else left of it, else at its right
    // edge; never beyond the screen.
    const QWidget* main = m_owner ? m_owner->window() : nullptr;
    if (!main) return;
    const QRect outer = main->frameGeometry();
    const QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(outer.topLeft(), outer.size() * 2);
    const int gap = 8;
    int x = outer.right() + gap;
    if (x + width() > avail.right()) x = outer.left() - gap - width();
    if (x < avail.left()) x = avail.right() - width();
    x = std::max(x, avail.left());
    const int y = std::clamp(outer.top(), avail.top(), std::max(avail.top(), avail.bottom() - height()));
    move(x, y);
}

void CParamCompareWnd::ShowRows(const std::vector<ParamComparisonRow>& rows)
{
    SetRows(rows);
    if (!m_placed) {
        PlaceBesideOwner();
        m_placed = true;
    }
    show();
    raise();
    for (int r = 0; r < m_table->rowCount(); ++r) {
        if (m_table->item(r, 0)->data(Qt::UserRole).toBool()) {
            m_table->scrollToItem(m_table->item(r, 0), QAbstractItemView::PositionAtTop);
            break;
        }
    }
}

void CParamCompareWnd::SetRows(const std::vector<ParamComparisonRow>& rows)
{
    if (m_owner) setFont(m_owner->font());
    setWindowTitle(Text(strid::kCompareWithModule));
    m_differencesOnly->setText(Text(strid::kDifferencesOnly));
    m_table->setHorizontalHeaderLabels({Text(strid::kAttribute), Text(strid::kPage), Text(strid::kModuleColumn), Text(strid::kUnit)});
    m_table->setRowCount(static_cast<int>(rows.size()));
    int differing = 0;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ParamComparisonRow& row = rows[static_cast<size_t>(r)];
        // Two values that differ get the decimals that tell them apart.
        const auto [page, module] = row.differs ? ParamValueTexts(row.page, row.module, row.unit)
                                                : std::pair{ParamValueText(row.page, row.unit), ParamValueText(row.module, row.unit)};
        const QString cells[] = {QString::fromStdString(row.attribute), QString::fromStdString(page),
                                 QString::fromStdString(module), QString::fromStdString(row.unit)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, row.differs);
            if (c == 1 || c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row.differs) {
                item->setBackground(DiffersColor());
                QFont bold = font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_table->setItem(r, c, item);
        }
        if (row.differs) ++differing;
    }
    m_summary->setText(QString::asprintf(LoadStringUtf8(strid::kOfValuesDifferFromThe), differing, static_cast<int>(rows.size())));
    m_table->resizeColumnsToContents();
    m_table->resizeRowsToContents();
    // Wide enough for every column beside the vertical scroll bar; about 20 rows high.
    const QMargins margins = layout()->contentsMargins();
    const int width = m_table->horizontalHeader()->length() + m_table->verticalScrollBar()->sizeHint().width() +
                      2 * m_table->frameWidth() + margins.left() + margins.right() + QFontMetrics(font()).averageCharWidth() * 4;
    if (!m_placed) resize(width, QFontMetrics(font()).height() * 30);
    ShowDifferencesOnly(m_differencesOnly->isChecked());
}
