// The parameter page's "Compare with Module" window: every field with the page's value, the
// module's last-read value and the unit, the rows that differ highlighted (the comparison of
// `halvex8k params diff`). Modeless, so it stays in view while the page asks what to do; it
// opens beside the main window, follows the page's edits while open and can show the rows that
// differ only.
#pragma once

#include "params/core/param_fields.h"

#include <QColor>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLabel;
class QTableWidget;

class CParamCompareWnd : public QWidget {
    Q_OBJECT
public:
    // Background of a row (and of a page field) whose value the module does not hold.
    static QColor DiffersColor() { return QColor(255, 214, 120); }

    explicit CParamCompareWnd(QWidget* owner);

    // Fills the table (texts in the UI language, fonts from the owner page) and shows the
    // window, scrolled to the first row that differs; the first time beside the owner's window.
    void ShowRows(const std::vector<ParamComparisonRow>& rows);
    // Fills the table of the open window, leaving where it is and what is in view alone.
    void SetRows(const std::vector<ParamComparisonRow>& rows);

    QTableWidget* Table() const { return m_table; }
    QCheckBox* DifferencesOnly() const { return m_differencesOnly; }
    QString Summary() const;

private:
    void PlaceBesideOwner();
    void ShowDifferencesOnly(bool only);

    QLabel* m_summary = nullptr;
    QCheckBox* m_differencesOnly = nullptr;
    bool m_placed = false;
    QTableWidget* m_table = nullptr;
    QWidget* m_owner = nullptr;
};
