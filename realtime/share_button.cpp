#include "share_button.h"

#include "object_info_dlg.h"
#include "object_info_page_helpers.h"

#include "controls/ui_seam.h"
#include "device/common/base_string.h"
#include "device/radar_device.h"
#include "serve/live_share.h"
#include "resources/string_ids.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using object_info_page::Text;

CShareLiveView::CShareLiveView(CObjectInfoDlg* page) : QObject(page), m_page(page)
{
    setObjectName("shareLiveView");
    m_button = new QPushButton(Text(strid::kShare), page);
    m_button->setObjectName("share");
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (Sharing() && m_window) {
            m_window->raise();
            return;
        }
        Start();
    });
    // Watched: the button itself (hidden with the page) and Freeze (placed with the page's
    // layout); never the page, whose posted messages come from its reader thread.
    m_button->installEventFilter(this);
    if (auto* freeze = page->findChild<QPushButton*>(QString::number(CObjectInfoDlg::kFreezeButton))) freeze->installEventFilter(this);
    auto* link = new QTimer(this);
    connect(link, &QTimer::timeout, this, &CShareLiveView::FollowLink);
    link->start(500);
    Place();
}

CShareLiveView::~CShareLiveView()
{
    // Deleted with the page (as its child, once the page's own destructor has stopped the
    // stream): the page is no longer one to talk to, and no record comes any more.
    if (!qobject_cast<CObjectInfoDlg*>(parent())) m_page = nullptr;
    Stop();
}

bool CShareLiveView::Sharing() const { return m_share && m_share->Running(); }

bool CShareLiveView::Start()
{
    IRadarDevice* device = m_page->Device();
    if (!device || !QMX_Interface_RadarDevice_IsConnected(device) || !m_page->IsRunning()) {
        UiServices().ShowMessage(m_page, Text(strid::kConnectTheModuleAndStart), HX_CAPTION_NOTE, HX_MB_ICONINFORMATION);
        return false;
    }
    LiveShareModule module;
    CBaseStringA text;
    if (QMX_Interface_RadarDevice_GetSerialNumber(device, text)) module.serial = text.str();
    if (QMX_Interface_RadarDevice_GetVersion(device, text)) module.version = text.str();
    if (module.serial.empty()) module.serial = "module";
    const RadarOperatorConfig& config = m_page->AppliedRecord();
    module.gateMetres = config.RangeResolution;
    for (int g = 0; g < kRealtimeGates; ++g) {
        module.thresholds.moving[g] = config.TriggerGateThreshold[g];
        module.thresholds.motionless[g] = config.MotionlessHoldGateThreshold[g];
    }
    m_share = std::make_unique<LiveShare>();
    std::string error;
    if (!m_share->Start(module, &error)) {
        m_share.reset();
        UiServices().ShowMessage(m_page, Text(strid::kCouldNotShareTheLive).replace(QStringLiteral("%s"), QString::fromStdString(error)),
                                 HX_CAPTION_ERROR, HX_MB_ICONWARNING);
        return false;
    }
    LiveShare* share = m_share.get();
    m_page->SetRecordTap([share](const RealtimeRecord& r) { share->PushRecord(r); });
    m_linkUp = true;

    m_window = new QDialog(m_page);
    m_window->setObjectName("shareWindow");
    m_window->setWindowTitle(Text(strid::kShareTheLiveView));
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(m_window);
    auto* note = new QLabel(Text(strid::kAnyoneWhoOpensThisAddress), m_window);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_address = new QLineEdit(QString::fromStdString(m_share->Url(LiveShare::ThisMachine())), m_window);
    m_address->setReadOnly(true);
    m_address->setMinimumWidth(m_address->fontMetrics().horizontalAdvance(m_address->text()) + 24);
    layout->addWidget(m_address);
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton(Text(strid::kCopyAddress), m_window);
    auto* stop = new QPushButton(Text(strid::kStopSharing), m_window);
    row->addStretch();
    row->addWidget(copy);
    row->addWidget(stop);
    layout->addLayout(row);
    connect(copy, &QPushButton::clicked, this, [this] {
        if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(m_address->text());
    });
    connect(stop, &QPushButton::clicked, m_window, &QDialog::close);
    // Closing the window ends sharing: nothing is served that nobody sees being served.
    connect(m_window, &QObject::destroyed, this, [this] {
        m_window = nullptr;
        m_address = nullptr;
        Stop();
    });
    m_window->show();
    return true;
}

void CShareLiveView::Stop()
{
    // No record reaches the share once the tap is gone; then the server can go.
    if (m_page) m_page->SetRecordTap({});
    m_share.reset();
    if (m_window) {
        QDialog* window = m_window;
        m_window = nullptr;
        m_address = nullptr;
        window->disconnect(this);
        window->close();
    }
}

void CShareLiveView::FollowLink()
{
    if (!Sharing()) return;
    const bool up = m_page->IsRunning();
    if (up != m_linkUp) m_share->SetLink(up ? LiveLink::Connected : LiveLink::Lost);
    m_linkUp = up;
}

bool CShareLiveView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button && event->type() == QEvent::Hide) Stop();
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &CShareLiveView::Place);
    return QObject::eventFilter(watched, event);
}

void CShareLiveView::Place()
{
    // In the row of small buttons over the range chart's corner (Freeze and its neighbours),
    // left of the leftmost, as high as they are.
    const auto* freeze = m_page->findChild<QPushButton*>(QString::number(CObjectInfoDlg::kFreezeButton));
    if (!freeze || freeze->geometry().isEmpty()) return;
    int left = freeze->geometry().left();
    for (const QPushButton* b : m_page->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
        if (b != m_button && b->isVisible() && b->geometry().top() == freeze->geometry().top()) left = std::min(left, b->geometry().left());
    const int h = freeze->geometry().height();
    const int w = m_button->fontMetrics().horizontalAdvance(m_button->text()) + h;
    m_button->setGeometry(left - std::max(4, h / 5) - w, freeze->geometry().top(), w, h);
    m_button->show();
}

CShareLiveView* AttachShareButton(CObjectInfoDlg* page) { return new CShareLiveView(page); }
