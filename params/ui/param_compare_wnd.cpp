#include "param_compare_wnd.h"

#include "resources/string_table.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

}  // namespace

CParamCompareWnd::CParamCompareWnd(QWidget* owner) : QWidget(owner, Qt::Window), m_owner(owner)
{
    setObjectName(QStringLiteral("ParamCompareWnd"));
    auto* layout = new QVBoxLayout(this);
    m_summary = new QLabel(this);
    m_table = new QTableWidget(0, 4, this);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_summary);
    layout->addWidget(m_table);
}

QString CParamCompareWnd::Summary() const { return m_summary->text(); }

void CParamCompareWnd::ShowRows(const std::vector<ParamComparisonRow>& rows)
{
    if (m_owner) setFont(m_owner->font());
    setWindowTitle(Text(strid::kCompareWithModule));
    m_table->setHorizontalHeaderLabels({Text(strid::kAttribute), Text(strid::kPage), Text(strid::kModuleColumn), Text(strid::kUnit)});
    m_table->setRowCount(static_cast<int>(rows.size()));
    int differing = 0, first = -1;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const ParamComparisonRow& row = rows[static_cast<size_t>(r)];
        // Two values that differ get the decimals that tell them apart.
        const auto [page, module] = row.differs ? ParamValueTexts(row.page, row.module, row.unit)
                                                : std::pair{ParamValueText(row.page, row.unit), ParamValueText(row.module, row.unit)};
        const QString cells[] = {QString::fromStdString(row.attribute), QString::fromStdString(page),
                                 QString::fromStdString(module), QString::fromStdString(row.unit)};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c == 1 || c == 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (row.differs) {
                item->setBackground(DiffersColor());
                QFont bold = font();
                bold.setBold(true);
                item->setFont(bold);
            }
            m_table->setItem(r, c, item);
        }
        if (row.differs) {
            ++differing;
            if (first < 0) first = r;
        }
    }
    m_summary->setText(QString::asprintf(LoadStringUtf8(strid::kOfValuesDifferFromThe), differing, static_cast<int>(rows.size())));
    m_table->resizeColumnsToContents();
    m_table->resizeRowsToContents();
    // Wide enough for every column beside the vertical scroll bar; about 20 rows high.
    const QMargins margins = layout()->contentsMargins();
    const int width = m_table->horizontalHeader()->length() + m_table->verticalScrollBar()->sizeHint().width() +
                      2 * m_table->frameWidth() + margins.left() + margins.right() + QFontMetrics(font()).averageCharWidth() * 4;
    resize(width, QFontMetrics(font()).height() * 30);
    show();
    raise();
    if (first >= 0) m_table->scrollToItem(m_table->item(first, 0), QAbstractItemView::PositionAtTop);
}
