#include "object_info_dlg.h"

#include "dialog_builder.h"
#include "string_table.h"

#include <QKeyEvent>
#include <QLabel>

CObjectInfoDlg::CObjectInfoDlg() : QWidget(nullptr) {}

CObjectInfoDlg::~CObjectInfoDlg() { DestroyPage(); }

void CObjectInfoDlg::SetDevice(IRadarDevice* device, RadarOperatorConfig* config)
{
    m_device = device;
    m_config = config;
}

bool CObjectInfoDlg::Create(QWidget* parent)
{
    if (m_created || !parent) return m_created;
    setParent(parent);
    hide();
    if (BuildDialogFromTemplate(this, 3000) < 0) return false;
    if (auto* start = DlgItem(this, 3004)) start->setEnabled(false);
    if (auto* gen = DlgItem(this, 3005)) gen->setEnabled(false);
    m_created = true;
    SetupCharts();
    return true;
}

void CObjectInfoDlg::DestroyPage()
{
    if (!m_created || m_destroyed) return;
    m_destroyed = true;
    StopRealtime();
}

void CObjectInfoDlg::ApplyRecord()
{
    m_hookCalls.emplace_back("ApplyRecord");
    if (m_config) m_applied = *m_config;
    RefreshTargetDisplay();
}

void CObjectInfoDlg::StopRealtime()
{
    m_hookCalls.emplace_back("StopRealtime");
    m_running = false;
}

void CObjectInfoDlg::RefreshTargetDisplay()
{
    m_hookCalls.emplace_back("RefreshTargetDisplay");
    if (auto* range = qobject_cast<QLabel*>(DlgItem(this, 3002))) {
        QString text = QString::asprintf(LoadStringUtf8(10300), 0.0);
        range->setText(text.trimmed());
    }
}

void CObjectInfoDlg::SetupCharts() { m_hookCalls.emplace_back("SetupCharts"); }

void CObjectInfoDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape do nothing on the page.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
