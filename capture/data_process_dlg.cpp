#include "data_process_dlg.h"

#include "dialog_builder.h"

#include <QKeyEvent>

CDataProcessDlg::CDataProcessDlg() : QWidget(nullptr) {}

CDataProcessDlg::~CDataProcessDlg() { DestroyPage(); }

void CDataProcessDlg::SetDevice(IRadarDevice* device, RadarOperatorConfig* config)
{
    m_device = device;
    m_config = config;
}

bool CDataProcessDlg::Create(QWidget* parent)
{
    if (m_created || !parent) return m_created;
    setParent(parent);
    hide();
    if (BuildDialogFromTemplate(this, 4000) < 0) return false;
    for (int id : {4011, 4012}) {
        if (auto* b = DlgItem(this, id)) b->setEnabled(false);
    }
    m_created = true;
    SetupCharts();
    return true;
}

void CDataProcessDlg::DestroyPage()
{
    if (!m_created || m_destroyed) return;
    m_destroyed = true;
    StopNoiseScan();
}

void CDataProcessDlg::ResizeSeries()
{
    m_hookCalls.emplace_back("ResizeSeries");
    RefreshCharts();
}

void CDataProcessDlg::StopNoiseScan()
{
    m_hookCalls.emplace_back("StopNoiseScan");
    m_capturing = false;
}

void CDataProcessDlg::SetupCharts() { m_hookCalls.emplace_back("SetupCharts"); }

void CDataProcessDlg::RefreshCharts() { m_hookCalls.emplace_back("RefreshCharts"); }

void CDataProcessDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape do nothing on the page.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
