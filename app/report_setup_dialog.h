// What Report... asks before it starts: how long to record the empty room and the walk-through
// (0: none), and the site, customer, technician and report id, which the settings remember for
// the next report. Window-modal and not blocking: accepted() starts the report.
#pragma once

#include "report/commissioning_report.h"

#include <QDialog>

class QDoubleSpinBox;
class QLineEdit;

class CReportSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit CReportSetupDialog(QWidget* owner);

    // Fills the fields: the remembered texts from the settings, the lengths given.
    void Prepare(double emptySeconds, double walkSeconds);
    double EmptySeconds() const;
    double WalkSeconds() const;
    ReportCustomer Customer() const;
    // Stores the texts in the settings (the window saves them at its end).
    void Remember() const;

private:
    QLineEdit *m_site, *m_customer, *m_technician, *m_id;
    QDoubleSpinBox *m_empty, *m_walk;
};
