#include "skin_button.h"

#include "imaging/bitmap.h"
#include "color_static.h"
#include "imaging/gdiplus_helpers.h"
#include "png_resources.h"
#include "private_messages.h"
#include "ui_font.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace {

// Packs a colour as 0x00BBGGRR, red in the lowest byte: red 0x33, green 0x66, blue 0x99 gives
// 0x996633.
uint32_t ToColorRef(const QColor& c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) | (static_cast<uint32_t>(c.blue()) << 16);
}

Gdiplus::Bitmap* Copy(Gdiplus::Bitmap* b) { return b ? Gdiplus_CopyBitmap(b) : nullptr; }

}  // namespace

CASkinButton::CASkinButton(QWidget* parent) : QPushButton(parent)
{
    // Tells Qt not to erase the background before paintEvent, which avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    m_backColor = ToColorRef(palette().color(QPalette::Button));
    m_textColor = ToColorRef(palette().color(QPalette::ButtonText));
    m_font = font();
}

// Defined here because the header only forward-declares Gdiplus::Bitmap, and unique_ptr needs the
// complete type to delete it.
CASkinButton::~CASkinButton() = default;

void CASkinButton::SetDrawListener(IColorStaticDrawListener* listener, uint64_t context)
{
    m_listener = listener;
    m_context = context;
}

void CASkinButton::SetCheckMode(int mode)
{
    // Any value other than the check box and radio modes counts as a push button, which can't stay
    // checked.
    m_checkMode = mode == kCheckBox || mode == kRadio ? mode : kPush;
    if (m_checkMode == kPush) m_checked = false;
}

void CASkinButton::SetImages(Gdiplus::Bitmap* normal, Gdiplus::Bitmap* pressed, Gdiplus::Bitmap* hot, Gdiplus::Bitmap* disabled,
                             Gdiplus::Bitmap* disabledPressed, Gdiplus::Bitmap* fallback, uint32_t backColorRef)
{
    // Replaces the font and text colour taken from the widget in the constructor; captions are
    // drawn with these members, not with the widget's current font.
    m_font = InterfaceFont(PointsToPixels(12), 400);
    m_textColor = 0xFFFFFF;
    m_pictures[kNormal].reset(Copy(normal));
    m_pictures[kPressed].reset(Copy(pressed));
    m_pictures[kHot].reset(Copy(hot));
    // Grey copies are made once here, not at each paint. Without a normal picture there is nothing
    // to derive from, and the slot stays null.
    m_pictures[kDisabled].reset(disabled ? Copy(disabled) : (normal ? Gdiplus_Gray(normal) : nullptr));
    m_pictures[kDisabledPressed].reset(disabledPressed ? Copy(disabledPressed) : (pressed ? Gdiplus_Gray(pressed) : nullptr));
    m_pictures[kFallback].reset(Copy(fallback));
    m_backColor = backColorRef & 0x00FFFFFF;
    // Clears the caption, so a caption meant to appear over the pictures must be set after this
    // call.
    setText(QString());
    update();
}

void CASkinButton::SetImagesFromResources(int normalId, int pressedId, uint32_t backColorRef)
{
    // These bitmaps live only until the function returns; SetImages has taken its copies by then.
    std::unique_ptr<Gdiplus::Bitmap> normal = normalId > 0 ? LoadPngBitmap(normalId) : nullptr;
    std::unique_ptr<Gdiplus::Bitmap> pressed = pressedId > 0 ? LoadPngBitmap(pressedId) : nullptr;
    SetImages(normal.get(), pressed.get(), nullptr, nullptr, nullptr, nullptr, backColorRef);
}

void CASkinButton::SetCheck(bool checked)
{
    m_checked = m_checkMode != kPush && checked;
    // Only checking clears the siblings; unchecking a radio button leaves the group with none
    // checked. The message is sent, not posted, so the siblings are already unchecked when
    // SetCheck returns.
    if (m_checkMode == kRadio && m_checked && parentWidget()) {
        // The other radio buttons of the group (the siblings) are told to uncheck.
        for (auto* other : parentWidget()->findChildren<CASkinButton*>(Qt::FindDirectChildrenOnly))
            if (other != this && other->m_checkMode == kRadio) SendWindowMessage(other, HX_WM_PRIVATE_1280);
    }
    update();
}

const Gdiplus::Bitmap* CASkinButton::CurrentPicture() const
{
    // A checked button looks the same as one held down.
    const bool down = isDown() || m_checked;
    const Gdiplus::Bitmap* chosen = nullptr;
    if (!isEnabled()) chosen = m_pictures[down ? kDisabledPressed : kDisabled].get();
    else if (down) chosen = m_pictures[kPressed].get();
    else chosen = m_pictures[m_hot ? kHot : kNormal].get();
    // A state without its own picture shows the normal one, then the fallback. With only normal
    // and pressed set, hovering therefore changes nothing.
    if (!chosen) chosen = m_pictures[kNormal].get();
    if (!chosen) chosen = m_pictures[kFallback].get();
    return chosen;
}

void CASkinButton::PaintContent(QPainter& p, const QRect& r)
{
    // A listener that returns true from OnPreDraw replaces all built-in drawing, caption included;
    // OnPostDraw is called either way.
    if (!(m_listener && m_listener->OnPreDraw(&p, r, m_context))) {
        const Gdiplus::Bitmap* picture = CurrentPicture();
        QRect fill = r;
        if (!picture || !picture->HasPixels()) {
            // Raised edge and a dark frame.
            p.fillRect(r, QColor(0x33, 0x33, 0x33));
            p.setPen(QColor(0xFF, 0xFF, 0xFF));
            p.drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
            p.drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
            p.setPen(QColor(0x80, 0x80, 0x80));
            p.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
            p.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
            // The frame takes the outermost pixel and the raised edge the next one, so the fill
            // starts two pixels in. For a width of 80, the fill covers columns 2 to 77.
            fill = r.adjusted(2, 2, -2, -2);
        }
        // Drawn before the picture so that its transparent parts show the back colour.
        p.fillRect(fill, ColorRefToColor(m_backColor));
        if (picture && picture->HasPixels()) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRectF(r), picture->Image());
        }
        if (!text().isEmpty()) {
            p.setFont(m_font);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            if (!isEnabled()) {
                // Disabled text is drawn twice, the second time one pixel up and left, which gives
                // an engraved look.
                p.setPen(palette().color(QPalette::Highlight));
                p.drawText(r, Qt::AlignCenter, text());
                p.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
                p.drawText(r.translated(-1, -1), Qt::AlignCenter, text());
            } else {
                p.setPen(ColorRefToColor(m_textColor));
                p.drawText(r, Qt::AlignCenter, text());
            }
        }
    }
    if (m_listener) m_listener->OnPostDraw(&p, r, m_context);
}

QImage CASkinButton::Render(qreal dpr)
{
    QImage image(std::max(1, qRound(width() * dpr)), std::max(1, qRound(height() * dpr)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PaintContent(p, rect());
    return image;
}

void CASkinButton::paintEvent(QPaintEvent*)
{
    const QImage image = Render(devicePixelRatioF());
    QPainter screen(this);
    screen.drawImage(QPoint(0, 0), image);
}

void CASkinButton::enterEvent(QEnterEvent* e)
{
    m_hot = true;
    update();
    QPushButton::enterEvent(e);
}

void CASkinButton::leaveEvent(QEvent* e)
{
    m_hot = false;
    update();
    QPushButton::leaveEvent(e);
}

void CASkinButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Hot stays off after the press until the pointer enters again, so a release over the
        // button shows the normal picture, not the hot one.
        m_hot = false;
        m_pressed = true;
    }
    QPushButton::mousePressEvent(e);
}

void CASkinButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Toggles before the base class emits clicked, so a handler that calls GetCheck sees the new
    // state. The press must have begun on this button and the release must fall inside it.
    if (e->button() == Qt::LeftButton && m_pressed && m_checkMode != kPush && rect().contains(e->position().toPoint())) Toggle();
    QPushButton::mouseReleaseEvent(e);
    m_pressed = false;
    update();
}

void CASkinButton::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space && m_checkMode != kPush) Toggle();
    QPushButton::keyPressEvent(e);
}

void CASkinButton::focusOutEvent(QFocusEvent* e)
{
    m_hot = false;
    // Losing focus abandons a press in progress; a later release no longer toggles.
    m_pressed = false;
    setDown(false);
    update();
    QPushButton::focusOutEvent(e);
}

// A click on a checked radio button leaves it checked; it is cleared by a sibling's message or
// SetCheck(false).
void CASkinButton::Toggle()
{
    if (m_checkMode == kCheckBox) SetCheck(!m_checked);
    else if (m_checkMode == kRadio) SetCheck(true);
}

bool CASkinButton::event(QEvent* e)
{
    if (const CWindowMessageEvent* m = CWindowMessageEvent::From(e); m && m->Message() == HX_WM_PRIVATE_1280) {
        if (m_checked) {
            // Cleared directly and without telling the siblings, so the group's messages can't
            // bounce back and forth.
            m_checked = false;
            setDown(false);
            update();
        }
        return true;
    }
    return QPushButton::event(e);
}
