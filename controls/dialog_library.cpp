#include "dialog_library.h"

#include "ui_seam.h"

#include "resources/string_table.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The parent widget may delete the window first. QPointer then turns null, while this object stays
// valid until Destroy frees it.
template <class W>
struct DlgHandle {
    QPointer<W> window;
};

QString FromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

QString Lines(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

void PlaceOver(QWidget* w, QWidget* parent, int x, int y)
{
    // The size must be settled first, since the centring below uses width and height.
    w->adjustSize();
    // Only (0, 0) asks for centring; (0, 50) is taken as a real screen position.
    if (x != 0 || y != 0) {
        w->move(x, y);
        return;
    }
    QRect area;
    if (parent) area = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
    else if (const QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    // For an 800 x 600 area at (100, 100), center() is (499, 399), so a 240 x 80 window goes to
    // (379, 359).
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

}  // namespace

CWaitingDlg::CWaitingDlg(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("QMX_WaitingDlg"));
    // Lets the window appear without taking the keyboard focus from the one in use.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);  // busy indicator
    m_busy->setTextVisible(false);
    m_busy->setFixedHeight(8);
    layout->addWidget(m_label);
    layout->addWidget(m_busy);
    setMinimumWidth(240);
    setStyleSheet(QStringLiteral("CWaitingDlg { border: 1px solid #606060; background: white; }"));
    // A QWidget subclass without its own paint code needs this for the style sheet's background
    // and border to be drawn.
    setAttribute(Qt::WA_StyledBackground, true);
}

void CWaitingDlg::ShowWaiting(int x, int y, const QString& text)
{
    m_label->setText(Lines(text));
    PlaceOver(this, parentWidget(), x, y);
    show();
    raise();
}

CAutoDisappearMB::CAutoDisappearMB(QWidget* parent) : QWidget(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("QMX_AutoDisappearMB"));
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    m_icon = new QLabel(this);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setMinimumWidth(260);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    outer->addLayout(row);
    auto* ok = new QPushButton(QString::fromUtf8(LoadStringUtf8(strid::kOK)), this);  // "OK" in the interface language
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &CAutoDisappearMB::Expire);
    outer->addWidget(ok, 0, Qt::AlignRight);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CAutoDisappearMB::Expire);
}

void CAutoDisappearMB::ShowMessage(const QString& text, const QString& caption, uint32_t style, int displayMs)
{
    m_style = style;
    setWindowTitle(caption);
    m_text->setText(Lines(text));
    // A wrapped label in a top-level window gets the height of its one-line hint, which cut
    // the last sentence: the width is fixed and the height follows it.
    const QFontMetrics metrics(m_text->font());
    int widest = 0;
    for (const QString& line : m_text->text().split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    // With an average character width of 7 the upper bound is 420: a widest line of 300 gives 308,
    // one of 100 gives 260 and one of 900 gives 420 and wraps. The inner max keeps the upper bound
    // from falling below 260, which std::clamp requires.
    const int width = std::clamp(widest + 8, 260, std::max(260, metrics.averageCharWidth() * 60));
    m_text->setFixedWidth(width);
    m_text->setMinimumHeight(m_text->heightForWidth(width));
    // SP_CustomBase stands for "no icon" here; a style without a known icon bit leaves it
    // unchanged and the icon label is hidden.
    QStyle::StandardPixmap icon = QStyle::SP_CustomBase;
    switch (style & HX_MB_ICONMASK) {
    case HX_MB_ICONERROR: icon = QStyle::SP_MessageBoxCritical; break;
    case HX_MB_ICONQUESTION: icon = QStyle::SP_MessageBoxQuestion; break;
    case HX_MB_ICONWARNING: icon = QStyle::SP_MessageBoxWarning; break;
    case HX_MB_ICONINFORMATION: icon = QStyle::SP_MessageBoxInformation; break;
    default: break;
    }
    if (icon != QStyle::SP_CustomBase) m_icon->setPixmap(this->style()->standardIcon(icon).pixmap(32, 32));
    else m_icon->clear();
    m_icon->setVisible(icon != QStyle::SP_CustomBase);
    adjustSize();
    PlaceOver(this, parentWidget(), 0, 0);
    show();
    raise();
    // Starting a running timer restarts it, so a second message gets its full time. Negative times
    // also use the default.
    m_timer.start(displayMs > 0 ? displayMs : kDefaultDisplayMs);
}

void CAutoDisappearMB::Expire()
{
    m_timer.stop();
    hide();
}

QMX_DLG_HANDLE QMX_WaitingDlg_Create(QWidget* parent) { return new DlgHandle<CWaitingDlg>{new CWaitingDlg(parent)}; }

CWaitingDlg* QMX_WaitingDlg_Window(QMX_DLG_HANDLE handle)
{
    // The cast cannot check the handle's kind; a handle from the message box functions must not be
    // passed here.
    return handle ? static_cast<DlgHandle<CWaitingDlg>*>(handle)->window.data() : nullptr;
}

int QMX_WaitingDlg_Show(QMX_DLG_HANDLE handle, int x, int y, const QString& text)
{
    CWaitingDlg* w = QMX_WaitingDlg_Window(handle);
    if (!w) return 0;
    w->ShowWaiting(x, y, text);
    return 1;
}

int QMX_WaitingDlg_Show(QMX_DLG_HANDLE handle, int x, int y, const wchar_t* text)
{
    return QMX_WaitingDlg_Show(handle, x, y, FromWide(text));
}

int QMX_WaitingDlg_Hide(QMX_DLG_HANDLE handle)
{
    CWaitingDlg* w = QMX_WaitingDlg_Window(handle);
    if (!w) return 0;
    w->hide();
    return 1;
}

void QMX_WaitingDlg_Destroy(QMX_DLG_HANDLE handle)
{
    auto* h = static_cast<DlgHandle<CWaitingDlg>*>(handle);
    if (!h) return;
    // Deleting null does nothing, so this also works when the parent has already taken the window.
    // The handle itself is invalid afterwards.
    delete h->window.data();
    delete h;
}

QMX_DLG_HANDLE QMX_AutoDisappearMB_Create(QWidget* parent)
{
    return new DlgHandle<CAutoDisappearMB>{new CAutoDisappearMB(parent)};
}

CAutoDisappearMB* QMX_AutoDisappearMB_Window(QMX_DLG_HANDLE handle)
{
    return handle ? static_cast<DlgHandle<CAutoDisappearMB>*>(handle)->window.data() : nullptr;
}

int QMX_AutoDisappearMB_Show(QMX_DLG_HANDLE handle, const QString& text, const QString& caption, uint32_t style,
                             int displayMs)
{
    CAutoDisappearMB* w = QMX_AutoDisappearMB_Window(handle);
    if (!w) return 0;
    w->ShowMessage(text, caption, style, displayMs);
    return 1;
}

int QMX_AutoDisappearMB_Show(QMX_DLG_HANDLE handle, const wchar_t* text, const wchar_t* caption, uint32_t style,
                             int displayMs)
{
    return QMX_AutoDisappearMB_Show(handle, FromWide(text), FromWide(caption), style, displayMs);
}

void QMX_AutoDisappearMB_Destroy(QMX_DLG_HANDLE handle)
{
    auto* h = static_cast<DlgHandle<CAutoDisappearMB>*>(handle);
    if (!h) return;
    delete h->window.data();
    delete h;
}
