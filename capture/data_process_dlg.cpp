// The page's life: building it from its template, reading and writing its settings, the
// gate list, and the page events.
#include "data_process_dlg.h"

#include "data_process_texts.h"
#include "suggest_thresholds_dlg.h"
#include "device/appdata/app_settings.h"
#include "controls/dialog_builder.h"
#include "controls/dialog_library.h"
#include "controls/digital_edit.h"
#include "controls/private_messages.h"
#include "charts/wave_wnd.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

using namespace capture_page;

namespace {

// Chart ids, in the order of the listener contexts.
constexpr int kChartIds[3] = {CDataProcessDlg::kMotionChart, CDataProcessDlg::kMotionlessChart, CDataProcessDlg::kDistanceChart};

}  // namespace

CDataProcessDlg::CDataProcessDlg() : QWidget(nullptr) {}

// The worker runs on this object's members, so it is told to stop and waited for before they go.
// DestroyPage returns early for a page that was never created or is already destroyed, hence the
// stop here as well.
CDataProcessDlg::~CDataProcessDlg()
{
    DestroyPage();
    m_stop.store(1);
    m_thread.StopThread();
}

// Belongs before Create, which builds the gate labels from the configuration's range resolution.
// Both pointers are kept without taking ownership, so they have to stay valid while the page uses
// them.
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
    // The lambda supplies the page's own control classes and returns null for the ids it leaves to
    // the builder.
    const int built = BuildDialogFromTemplate(this, 4000, [](const DlgControl& c, QWidget* p) -> QWidget* {
        if (c.id == kSliceEdit) return new CDigitalEdit(p);
        if (c.id == kMotionChart || c.id == kMotionlessChart || c.id == kDistanceChart) return new CWaveWnd(p);
        return nullptr;
    });
    if (built < 0) return false;
    m_messageBox = QMX_AutoDisappearMB_Create(this);
    m_waitingDlg = QMX_WaitingDlg_Create(this);

    m_sliceEdit = DlgItemAs<CDigitalEdit>(this, kSliceEdit);
    m_pathEdit = DlgItemAs<QLineEdit>(this, kSavePathEdit);
    m_gateList = DlgItemAs<QComboBox>(this, kGateList);
    m_captureButton = DlgItemAs<QPushButton>(this, kCaptureButton);
    m_loadButton = DlgItemAs<QPushButton>(this, kLoadButton);
    m_browseButton = DlgItemAs<QPushButton>(this, kBrowseButton);
    m_exportButton = DlgItemAs<QPushButton>(this, kExportButton);
    for (int i = 0; i < 3; ++i) m_charts[i] = DlgItemAs<CWaveWnd>(this, kChartIds[i]);
    CreateInfoLabel();
    AttachSuggestThresholds(this);

    if (m_sliceEdit) {
        m_sliceEdit->SetValueType(EDIT_VALUE_INT32);
        m_sliceEdit->SetMustMinValue(static_cast<double>(CAPTURE_SLICE_MIN_S), 0.0);
        m_sliceEdit->SetMustMaxValue(static_cast<double>(CAPTURE_SLICE_MAX_S), 0.0);
        connect(m_sliceEdit, &QLineEdit::textChanged, this, &CDataProcessDlg::OnSliceEdited);
    }
    if (m_captureButton) connect(m_captureButton, &QPushButton::clicked, this, &CDataProcessDlg::OnCaptureButton);
    if (m_loadButton) connect(m_loadButton, &QPushButton::clicked, this, &CDataProcessDlg::OnLoadButton);
    if (m_browseButton) connect(m_browseButton, &QPushButton::clicked, this, &CDataProcessDlg::OnBrowseButton);
    if (m_exportButton) {
        m_exportButton->setEnabled(false);
        connect(m_exportButton, &QPushButton::clicked, this, &CDataProcessDlg::OnExportButton);
    }
    for (CWaveWnd* chart : m_charts) {
        if (!chart) continue;
        chart->installEventFilter(this);
        // Back to the whole series without touching the arrays, which ResizeSeries might
        // reallocate.
        connect(chart, &CWaveWnd::doubleClicked, this, [this] {
            DismissMouseHelp();
            SetView({0, m_series.Capacity()});
            RefreshCharts();
        });
    }

    ReadCaptureSettings(GetAppConfigNode(), &m_settings);
    {
        // textChanged is already connected: unblocked, setText would run OnSliceEdited and write
        // the setting while it is only being displayed.
        const QSignalBlocker block(m_sliceEdit);
        if (m_sliceEdit) m_sliceEdit->setText(QString::number(m_settings.sliceSeconds));
    }
    if (m_pathEdit) m_pathEdit->setText(QString::fromStdString(m_settings.savePath));
    m_loadPath = m_settings.loadPath;  // the Load Data dialog starts where the last load was
    // Has to precede the next two calls, which return at once while it is false.
    m_created = true;
    SetupCharts();
    ResizeSeries();
    FillGateList();
    if (m_gateList) {
        connect(m_gateList, qOverload<int>(&QComboBox::currentIndexChanged), this, &CDataProcessDlg::OnGateChanged);
    }
    return true;
}

void CDataProcessDlg::FillGateList()
{
    if (!m_gateList) return;
    const QSignalBlocker block(m_gateList);
    m_gateList->clear();
    const double resolution = m_config ? m_config->RangeResolution : kNominalGateMetres;
    for (int g = 0; g < CAPTURE_GATES; ++g) m_gateList->addItem(QString::asprintf("%.1f", g * resolution));
    m_gateList->setCurrentIndex(m_gate.load());
}

void CDataProcessDlg::DestroyPage()
{
    if (!m_created || m_destroyed) return;
    // Set first, so that a later hide event does not stop the scan again and a second call returns
    // at once.
    m_destroyed = true;
    StopNoiseScan();
    // The edit has no change handler, so the folder typed in it is collected here, before the
    // settings are written.
    if (m_pathEdit) m_settings.savePath = m_pathEdit->text().toStdString();
    m_settings.loadPath = m_loadPath;
    WriteCaptureSettings(GetAppConfigNode(), m_settings);
    QMX_AutoDisappearMB_Destroy(m_messageBox);
    QMX_WaitingDlg_Destroy(m_waitingDlg);
    m_messageBox = m_waitingDlg = nullptr;
}

bool CDataProcessDlg::event(QEvent* e)
{
    if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e); m && m->Message() == HX_WM_PRIVATE_1282) {
        // With two runs started, the first end message makes 1 of 2 and is only counted; the
        // second makes 2 of 2 and ends the run for the page. The reset below keeps a surplus
        // message from counting towards a later run.
        if (++m_runsEnded >= m_runsStarted) {
            m_runsEnded = m_runsStarted;
            OnWorkerEnded();
        }
        return true;
    }
    return QWidget::event(e);
}

// ---- page events ----------------------------------------------------------------------------

void CDataProcessDlg::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Spontaneous events come from the window system, as when a minimised window is restored;
    // these keep the user's time window, while showing the page from the program resets it.
    if (!e->spontaneous()) ResizeSeries();
}

void CDataProcessDlg::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // Leaving the page ends a recording or load, but minimising the window lets it go on.
    if (!e->spontaneous() && m_created && !m_destroyed) StopNoiseScan();
}

void CDataProcessDlg::keyPressEvent(QKeyEvent* e)
{
    // Enter and Escape do nothing on the page.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        // Accepted, because an ignored key event would travel on to the parent widget.
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}
