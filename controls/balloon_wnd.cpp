#include "balloon_wnd.h"

#include "device/common/dbg_output.h"
#include "ui_font.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QStringList>
#include <QWindow>

#include <algorithm>

namespace {

const QColor kTitleColor(0, 51, 153);
// Marks what lies outside the balloon. DrawShape fills the picture with it and later leaves such
// pixels out of the mask, so anything drawn in nearly pure red would become a hole.
const QColor kKeyColor(255, 0, 0);

QRect ToQRect(const BalloonRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QStringList SplitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    return lines;
}

QString BlockText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return t;
}

// Has to place lines just as MeasureText counts them, or text leaves the rectangle reserved for
// it. With 16-pixel lines and a spacing of 4, three lines start at 0, 20 and 40 and end at 56, the
// height MeasureText returns.
void DrawText(QPainter& p, const QFont& font, const QColor& color, const BalloonRect& r, const QString& text, int lineSpacing)
{
    if (text.isEmpty()) return;
    p.setFont(font);
    p.setPen(color);
    if (lineSpacing <= 0) {
        p.drawText(ToQRect(r), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs, BlockText(text));
        return;
    }
    const QFontMetrics fm(font);
    int y = r.top;
    for (const QString& line : SplitLines(text)) {
        const int h = fm.height();
        p.drawText(QRect(r.left, y, r.Width(), h), Qt::AlignLeft | Qt::AlignTop, line);
        y += h + lineSpacing;
    }
}

void DrawIcon(QPainter& p, int kind, const BalloonRect& br, const QFont& infoFont, const QFont& warnFont)
{
    if (br.IsEmpty()) return;
    const QRect r = ToQRect(br).adjusted(0, 0, -1, -1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (BalloonIconClass(kind)) {
    case 1:
        p.setPen(QPen(QColor(0, 78, 140), 1));
        p.setBrush(QColor(0, 120, 215));
        p.drawEllipse(r);
        p.setFont(infoFont);
        p.setPen(Qt::white);
        p.drawText(ToQRect(br), Qt::AlignCenter, QStringLiteral("i"));
        break;
    case 2: {
        p.setPen(QPen(QColor(255, 185, 0), 1));
        p.setBrush(QColor(252, 225, 0));
        const QPointF pts[3] = {QPointF(r.center().x() + 0.5, r.top()), QPointF(r.left(), r.bottom()),
                                QPointF(r.right(), r.bottom())};
        p.drawPolygon(pts, 3);
        p.setFont(warnFont);
        p.setPen(Qt::black);
        p.drawText(ToQRect(br).adjusted(0, 0, 0, -1), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("!"));
        break;
    }
    case 3:
        p.setPen(QPen(QColor(165, 38, 19), 1));
        p.setBrush(QColor(240, 58, 23));
        p.drawEllipse(r);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPoint(br.left + 8, br.top + 8), QPoint(br.right - 8, br.bottom - 8));
        p.drawLine(QPoint(br.right - 8, br.top + 8), QPoint(br.left + 8, br.bottom - 8));
        break;
    default: break;
    }
    p.restore();
}

}  // namespace

CBalloonWnd::CBalloonWnd()
{
    m_countdown.setInterval(kTickMs);
    m_fade.setInterval(kTickMs);
    connect(&m_countdown, &QTimer::timeout, this, &CBalloonWnd::OnCountdownTick);
    connect(&m_fade, &QTimer::timeout, this, &CBalloonWnd::OnFadeTick);
}

CBalloonWnd::~CBalloonWnd()
{
    m_countdown.stop();
    m_fade.stop();
    DropEntries();
}

bool CBalloonWnd::CreateTipWindow(QWidget* parent)
{
    if (!parent) return false;
    // A second call changes nothing, even with another parent. Connected twice,
    // OnFocusWindowChanged would run twice for every focus change.
    if (m_created) return true;
    // A tool window stays above its owner without being above every other program.
    setParent(parent->window(),
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setAttribute(Qt::WA_TranslucentBackground, false);
    // Without tracking, moves arrive only while a button is held, and hovering could neither hold
    // the balloon nor light up the close button.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("BALLOONWND"));
    const int dpi = ScreenDpiY();
    m_warnFont = InterfaceFont(PointsToPixels(10, dpi));
    m_infoFont = InterfaceFont(PointsToPixels(14, dpi));
    m_titleFont = InterfaceFont(PointsToPixels(14, dpi));
    m_textFont = InterfaceFont(PointsToPixels(9, dpi));
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &CBalloonWnd::OnFocusWindowChanged);
    m_created = true;
    return true;
}

QSize CBalloonWnd::MeasureText(const QFont& font, const QString& text, int lineSpacing)
{
    if (text.isEmpty()) return QSize(0, 0);
    const QFontMetrics fm(font);
    if (lineSpacing <= 0) {
        const QRect r = fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
                                        BlockText(text));
        return r.size();
    }
    const QStringList lines = SplitLines(text);
    int width = 0;
    for (const QString& l : lines) width = std::max(width, fm.horizontalAdvance(l));
    const int n = static_cast<int>(lines.size());
    // Spacing lies between lines, not below the last. Splitting gives at least one line, so n - 1
    // is never negative.
    return QSize(width, n * fm.height() + lineSpacing * (n - 1));
}

// Stops both timers first, so a fading balloon is taken over and shown at full strength. Expired
// entries stay in the list undrawn until the balloon hides; a match brings one back with a fresh
// display time.
void CBalloonWnd::ShowTip(const QString& title, const QString& text, int kind, QWidget* anchorWindow,
                          const QRect& anchorRect, int id, int textLineSpacing)
{
    if (!m_created) return;
    m_countdown.stop();
    m_fade.stop();
    {
        CAutoBaseLock lock(m_entryLock);
        auto it = m_entries.end();
        if (id >= 0) {
            it = std::find_if(m_entries.begin(), m_entries.end(), [id](const BalloonEntry& e) { return e.id == id; });
        } else {
            // The stored id plays no part here, so an anonymous call can also match an entry that
            // has an id, which then keeps that id and its title.
            it = std::find_if(m_entries.begin(), m_entries.end(), [&](const BalloonEntry& e) {
                return e.text == text && (title.isEmpty() || e.title == title);
            });
        }
        BalloonEntry entry;
        if (it != m_entries.end()) {
            entry = *it;
            m_entries.erase(it);
            entry.kind = kind;
            entry.textLineSpacing = textLineSpacing;
            if (id >= 0) {
                entry.title = title;
                entry.text = text;
            }
        } else {
            entry.id = id;
            entry.kind = kind;
            entry.title = title;
            entry.text = text;
            entry.textLineSpacing = textLineSpacing;
        }
        entry.titleLineSpacing = -1;
        entry.remainingMs = m_displayTime;
        m_entries.push_back(std::move(entry));
    }
    m_anchor = anchorWindow;
    // Remembers where the anchor stood when anchorRect was given. LayoutAndDraw and
    // OnCountdownTick compare against it, so it is taken after m_anchor is set and before the
    // layout.
    m_anchorWindowRect = AnchorWindowRect();
    m_anchorRect = anchorRect;
    LayoutAndDraw();
    m_mouseInside = false;
    m_alpha = 255;
    ApplyAlpha();  // before showing, so a balloon cut off while fading never flashes half faded
    // The balloon's own window is not remembered, as the focus could not be handed back to it; the
    // window stored earlier then stays.
    if (QWindow* before = QGuiApplication::focusWindow(); before != windowHandle() || !windowHandle())
        m_focusBeforeShow = before;
    show();
    m_countdown.start();
}

void CBalloonWnd::RemoveEntry(int id)
{
    if (!m_created) return;
    bool anyLive = false;
    {
        CAutoBaseLock lock(m_entryLock);
        // Removing what is not there changes nothing (a fading balloon keeps fading).
        if (std::erase_if(m_entries, [id](const BalloonEntry& e) { return e.id == id; }) == 0) return;
        anyLive = std::any_of(m_entries.begin(), m_entries.end(), [](const BalloonEntry& e) { return e.remainingMs > 0; });
    }
    if (!anyLive) {
        hide();
        // A window that is hidden already gets no hideEvent, so the list is cleared here as well.
        DropEntries();
        return;
    }
    LayoutAndDraw();
}

QRect CBalloonWnd::AnchorWindowRect() const
{
    if (!m_anchor) return QRect();
    return QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
}

QRect CBalloonWnd::ScreenArea() const
{
    if (m_screenOverride) return *m_screenOverride;
    // The screen under the point the arrow shows, which for a window spanning two screens
    // need not be the one Qt gives the window.
    const QScreen* s = QGuiApplication::screenAt(m_anchorRect.topLeft());
    if (!s && m_anchor) s = m_anchor->screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// Holds the lock to the end because DrawShape reads m_entries without locking and live holds
// pointers into the vector, which an insertion or removal could leave dangling. The callers make
// sure that at least one entry has time left.
void CBalloonWnd::LayoutAndDraw()
{
    CAutoBaseLock lock(m_entryLock);
    std::vector<BalloonEntryMetrics> metrics;
    std::vector<BalloonEntry*> live;
    for (BalloonEntry& e : m_entries) {
        if (e.remainingMs <= 0) continue;
        const QSize t = MeasureText(m_titleFont, e.title, e.titleLineSpacing);
        const QSize x = MeasureText(m_textFont, e.text, e.textLineSpacing);
        metrics.push_back({e.kind, t.width(), t.height(), x.width(), x.height()});
        live.push_back(&e);
    }
    const QRect screen = ScreenArea();
    // Right and bottom are passed as one past the last pixel, while QRect::right names the last
    // pixel itself: left 100 and width 50 give 150 here, where QRect::right would give 149.
    const BalloonRect anchor{m_anchorRect.left(), m_anchorRect.top(), m_anchorRect.left() + m_anchorRect.width(),
                             m_anchorRect.top() + m_anchorRect.height()};
    m_layout = LayoutBalloon(metrics, anchor,
                             {screen.x(), screen.y(), screen.x() + screen.width(), screen.y() + screen.height()});
    for (size_t i = 0; i < live.size(); ++i) {
        live[i]->iconRect = m_layout.entries[i].icon;
        live[i]->titleRect = m_layout.entries[i].title;
        live[i]->textRect = m_layout.entries[i].text;
    }
    DrawShape();

    QPoint pos(m_layout.windowX, m_layout.windowY);
    // The layout rests on the anchor's position at ShowTip. If the anchor has moved 30 pixels to
    // the right since then, the balloon shifts by the same 30.
    if (m_anchor) pos += AnchorWindowRect().topLeft() - m_anchorWindowRect.topLeft();
    setGeometry(pos.x(), pos.y(), m_layout.width, m_layout.height);
    update();
}

void CBalloonWnd::DrawShape()
{
    const int w = m_layout.width, h = m_layout.height;
    m_shape = QImage(w, h, QImage::Format_RGB32);
    m_shape.fill(kKeyColor);
    {
        QPainter p(&m_shape);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        const int tipY = std::min(m_layout.arrowTipY, h - 1);
        const QPoint arrow[3] = {QPoint(m_layout.arrowTipX, tipY), QPoint(m_layout.arrowBaseLeft, m_layout.arrowBaseY),
                                 QPoint(m_layout.arrowBaseRight, m_layout.arrowBaseY)};
        p.drawPolygon(arrow, 3);
        const BalloonRect& b = m_layout.body;
        constexpr qreal kCornerRadius = kBalloonCornerEllipse / 2.0;  // the ellipse's half axes
        p.drawRoundedRect(QRect(b.left, b.top, b.Width() - 1, b.Height() - 1), kCornerRadius, kCornerRadius);
        // Join arrow and body into one outline. Opening downwards the body's top border lies on
        // the arrow's base; opening upwards the body's bottom border is the row above the base,
        // so both rows are cleared.
        p.setPen(QPen(Qt::white, 1));
        const bool above = (m_layout.placement & BALLOON_PLACE_ABOVE) != 0;
        for (int baseY = above ? m_layout.arrowBaseY - 1 : m_layout.arrowBaseY; baseY <= m_layout.arrowBaseY; ++baseY)
            p.drawLine(m_layout.arrowBaseLeft + 1, baseY, m_layout.arrowBaseRight - 1, baseY);

        p.setRenderHint(QPainter::TextAntialiasing, true);
        for (const BalloonEntry& e : m_entries) {
            if (e.remainingMs <= 0) continue;
            DrawIcon(p, e.kind, e.iconRect, m_infoFont, m_warnFont);
            DrawText(p, m_titleFont, kTitleColor, e.titleRect, e.title, e.titleLineSpacing);
            DrawText(p, m_textFont, Qt::black, e.textRect, e.text, e.textLineSpacing);
        }
    }
    // Window region: every pixel that is not the key colour.
    QImage mask(w, h, QImage::Format_MonoLSB);
    mask.setColor(0, qRgb(255, 255, 255));
    mask.setColor(1, qRgb(0, 0, 0));
    mask.fill(0);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(m_shape.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb c = row[x];
            const bool key = qRed(c) == 255 && qGreen(c) <= 16 && qBlue(c) <= 16;
            if (!key) mask.setPixel(x, y, 1);
        }
    }
    setMask(QRegion(QBitmap::fromImage(mask)));
}

// The close button is drawn on a copy, so a change of its hot state needs just a repaint, with no
// new layout or mask. Before the first layout the result is a null image.
QImage CBalloonWnd::RenderPicture() const
{
    QImage img = m_shape.copy();
    if (img.isNull()) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRect r = ToQRect(m_layout.closeButton);
    const QPalette pal = palette();
    const QColor border = m_closeHot ? QColor(180, 180, 180) : QColor(244, 247, 252);
    const QColor fill = m_closeHot ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Button);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawEllipse(r.adjusted(0, 0, -1, -1));
    p.setPen(QPen(m_closeHot ? Qt::white : Qt::black, 3));
    const BalloonRect& c = m_layout.closeButton;
    p.drawLine(QPoint(c.left + 6, c.top + 6), QPoint(c.right - 6, c.bottom - 6));
    p.drawLine(QPoint(c.right - 6, c.top + 6), QPoint(c.left + 6, c.bottom - 6));
    return img;
}

void CBalloonWnd::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, RenderPicture());
}

void CBalloonWnd::ApplyAlpha() { setWindowOpacity(m_alpha / 255.0); }

void CBalloonWnd::DropEntries()
{
    CAutoBaseLock lock(m_entryLock);
    m_entries.clear();
}

std::vector<BalloonEntry> CBalloonWnd::Entries() const
{
    CAutoBaseLock lock(m_entryLock);
    return m_entries;
}

// With 3000 ms an entry is down to 100 after 29 ticks, and the 30th sets it to 0. When nothing is
// left alive no new layout follows, so the picture keeps showing the last entries during the fade.
void CBalloonWnd::OnCountdownTick()
{
    if (!m_anchor || !m_anchor->isVisible()) {
        hide();
        return;
    }
    bool alive = false, expired = false, empty = false;
    {
        CAutoBaseLock lock(m_entryLock);
        empty = m_entries.empty();
        for (BalloonEntry& e : m_entries) {
            if (e.remainingMs > kTickMs) {
                e.remainingMs -= kTickMs;
                alive = true;
            } else if (e.remainingMs > 0) {
                e.remainingMs = 0;
                expired = true;
            }
        }
    }
    // Happens after OnFocusLost has dropped the entries and the pointer has then stopped the fade:
    // OnMouseLeave restarts the countdown with nothing left to show.
    if (empty) {
        hide();
        return;
    }
    if (alive) {
        // An expiry leads to a new layout without the expired entry, which also follows a moved
        // anchor. On other ticks an anchor that has moved or changed size since ShowTip hides the
        // balloon.
        if (expired) LayoutAndDraw();
        else if (AnchorWindowRect() != m_anchorWindowRect) hide();
        return;
    }
    m_countdown.stop();
    m_alpha = 255;
    m_fade.start();
}

// From 255 in steps of 17 the fade takes 15 ticks, about 1.5 seconds: the 14th leaves 17, the 15th
// reaches 0 and hides the window.
void CBalloonWnd::OnFadeTick()
{
    m_alpha -= kFadeStep;
    if (m_alpha <= 0) {
        m_fade.stop();
        hide();
        DropEntries();
        return;
    }
    ApplyAlpha();
}

// Only the first move after the pointer comes in stops the timers and restores full opacity.
// OnMouseLeave has to start the countdown again, or the balloon would stay up.
void CBalloonWnd::OnMouseMove(const QPoint& pos)
{
    if (!m_mouseInside && m_alpha > 0) {
        m_countdown.stop();
        m_fade.stop();
        m_alpha = 255;
        ApplyAlpha();
        m_mouseInside = true;
    }
    const bool hot = m_layout.closeButton.Contains(pos.x(), pos.y());
    if (hot != m_closeHot) {
        m_closeHot = hot;
        update();
    }
}

void CBalloonWnd::OnMouseLeave()
{
    if (!m_mouseInside) return;
    m_mouseInside = false;
    {
        CAutoBaseLock lock(m_entryLock);
        // An entry with 500 ms left goes up to 2000, one with 2600 keeps its time. Expired entries
        // are raised too, so a balloon caught while fading counts down again before it fades.
        for (BalloonEntry& e : m_entries)
            if (e.remainingMs < 2000) e.remainingMs = 2000;
    }
    if (m_closeHot) {
        m_closeHot = false;
        update();
    }
    m_countdown.start();
}

// The entries go at once but m_shape stays, so the last picture is what fades out. A ShowTip
// during that fade starts with an empty list, and the old tips do not return.
void CBalloonWnd::OnFocusLost()
{
    if (!m_hideOnFocusLoss) return;
    m_countdown.stop();
    m_alpha = 255;
    ApplyAlpha();
    m_fade.start();
    DropEntries();
}

void CBalloonWnd::hideEvent(QHideEvent* e)
{
    DbgOutputA(2, "BalloonWnd Hide\r\n");
    m_countdown.stop();
    m_fade.stop();
    m_mouseInside = false;
    m_closeHot = false;
    DropEntries();
    // Takes back what mousePressEvent allowed, so that the next show does not accept the focus
    // until the balloon is clicked again.
    if (QWindow* w = windowHandle()) w->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    m_focusRequested = false;
    QWidget::hideEvent(e);
}

void CBalloonWnd::mouseMoveEvent(QMouseEvent* e)
{
    OnMouseMove(e->position().toPoint());
    QWidget::mouseMoveEvent(e);
}

void CBalloonWnd::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // To the foreground: a click is the one way the balloon takes the focus, which is
        // what lets losing it again end the balloon. Shown, it never takes the focus.
        raise();
        if (QWindow* w = windowHandle()) {
            w->setFlag(Qt::WindowDoesNotAcceptFocus, false);
            m_focusRequested = true;
            // If the balloon's window has the focus already, no change signal would follow, so the
            // handler is called directly to count it as requested. m_focusRequested has to be set
            // before either path.
            if (QGuiApplication::focusWindow() == w) OnFocusWindowChanged(w);
            else w->requestActivate();
        }
    }
    QWidget::mousePressEvent(e);
}

void CBalloonWnd::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton && m_layout.closeButton.Contains(p.x(), p.y())) {
        hide();
        return;
    }
    QWidget::mouseReleaseEvent(e);
}

void CBalloonWnd::leaveEvent(QEvent* e)
{
    OnMouseLeave();
    QWidget::leaveEvent(e);
}

bool CBalloonWnd::HasFocusUninvited() const
{
    QWindow* const mine = windowHandle();
    return mine && QGuiApplication::focusWindow() == mine && !m_focusRequested && !m_hadFocus;
}

void CBalloonWnd::OnFocusWindowChanged(QWindow* focus)
{
    // The balloon's own window, not its owner: a tool window counts as active with its owner.
    // Only a click gives it the focus; some platforms hand every shown window the focus, which
    // must not count.
    QWindow* const mine = windowHandle();
    if (mine && focus == mine) {
        // One request serves one gain of focus. After a click m_hadFocus becomes true and the next
        // change to another window ends the balloon; without a click it stays false and that
        // change is ignored.
        m_hadFocus = m_focusRequested;
        m_focusRequested = false;
        // Shown without being clicked: the window that had the focus gets it back.
        if (!m_hadFocus && m_focusBeforeShow) m_focusBeforeShow->requestActivate();
    } else if (m_hadFocus) {
        // Also reached with a null focus, which Qt reports when no window of this program has it.
        m_hadFocus = false;
        if (isVisible()) OnFocusLost();  // a hidden balloon has nothing left to fade
    }
}
