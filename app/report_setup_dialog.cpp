#include "report_setup_dialog.h"

#include "capture/data_process_texts.h"
#include "device/appdata/app_settings.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

enum : int {
    kTitleText = 10820,
    kSiteText = 10821,
    kCustomerText = 10822,
    kTechnicianText = 10823,
    kIdText = 10824,
    kEmptySecondsText = 10825,
    kWalkSecondsText = 10826,
    kStartText = 10827,
    kCancelText = 10828,
};

constexpr double kMaxSeconds = 3600;

QLineEdit* Field(QWidget* owner, const char* name)
{
    auto* e = new QLineEdit(owner);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(200);
    return e;
}

QDoubleSpinBox* Seconds(QWidget* owner, const char* name, double minimum)
{
    auto* s = new QDoubleSpinBox(owner);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(minimum, kMaxSeconds);
    s->setDecimals(0);
    s->setSuffix(QStringLiteral(" s"));
    return s;
}

QString Remembered(const char* key)
{
    const char* v = GetAppConfigNode().GetAttribute(key);
    return v ? QString::fromUtf8(v) : QString();
}

}  // namespace

using capture_page::Text;

CReportSetupDialog::CReportSetupDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ReportSetup"));
    setWindowTitle(Text(kTitleText));
    setWindowModality(Qt::WindowModal);
    m_site = Field(this, kReportSiteKey);
    m_customer = Field(this, kReportCustomerKey);
    m_technician = Field(this, kReportTechnicianKey);
    m_id = Field(this, kReportIdKey);
    m_empty = Seconds(this, "ReportEmptySeconds", 1);
    m_walk = Seconds(this, "ReportWalkSeconds", 0);
    auto* form = new QFormLayout(this);
    form->addRow(Text(kSiteText), m_site);
    form->addRow(Text(kCustomerText), m_customer);
    form->addRow(Text(kTechnicianText), m_technician);
    form->addRow(Text(kIdText), m_id);
    form->addRow(Text(kEmptySecondsText), m_empty);
    form->addRow(Text(kWalkSecondsText), m_walk);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* start = buttons->addButton(Text(kStartText), QDialogButtonBox::AcceptRole);
    start->setObjectName(QStringLiteral("ReportStart"));
    start->setDefault(true);
    buttons->addButton(Text(kCancelText), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CReportSetupDialog::Prepare(double emptySeconds, double walkSeconds)
{
    m_site->setText(Remembered(kReportSiteKey));
    m_customer->setText(Remembered(kReportCustomerKey));
    m_technician->setText(Remembered(kReportTechnicianKey));
    m_id->setText(Remembered(kReportIdKey));
    m_empty->setValue(emptySeconds);
    m_walk->setValue(walkSeconds);
}

double CReportSetupDialog::EmptySeconds() const { return m_empty->value(); }
double CReportSetupDialog::WalkSeconds() const { return m_walk->value(); }

ReportCustomer CReportSetupDialog::Customer() const
{
    return {m_site->text().trimmed().toStdString(), m_customer->text().trimmed().toStdString(),
            m_technician->text().trimmed().toStdString(), m_id->text().trimmed().toStdString()};
}

void CReportSetupDialog::Remember() const
{
    XMLNode app = GetAppConfigNode();
    const ReportCustomer c = Customer();
    app.SetAttribute(kReportSiteKey, c.site.c_str());
    app.SetAttribute(kReportCustomerKey, c.customer.c_str());
    app.SetAttribute(kReportTechnicianKey, c.technician.c_str());
    app.SetAttribute(kReportIdKey, c.id.c_str());
}
