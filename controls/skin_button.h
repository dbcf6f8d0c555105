// A push, check or radio button drawn from pictures per state (normal, pressed, hot,
// disabled, disabled-pressed, fallback), off-screen first and then in one copy.
#pragma once

#include "color_static_listener.h"

#include <QFont>
#include <QImage>
#include <QPushButton>

#include <array>
#include <cstdint>
#include <memory>

namespace Gdiplus {
class Bitmap;
}

class CASkinButton : public QPushButton {
    Q_OBJECT
public:
    enum CheckMode { kPush = 0,
                     kCheckBox = 2,
                     kRadio = 4 };
    enum Picture { kNormal = 0,
                   kPressed,
                   kHot,
                   kDisabled,
                   kDisabledPressed,
                   kFallback,
                   kPictureCount };

    explicit CASkinButton(QWidget* parent = nullptr);
    ~CASkinButton() override;

    void SetDrawListener(IColorStaticDrawListener* listener, uint64_t context);
    void SetCheckMode(int mode);

    // Copies of the given pictures (any may be null); a missing disabled picture becomes a grey
    // copy of the normal one, a missing disabled-pressed one a grey copy of the pressed one.
    // Text rectangle empty, 12 pt font, centred caption in white; the caption is cleared.
    void SetImages(Gdiplus::Bitmap* normal, Gdiplus::Bitmap* pressed, Gdiplus::Bitmap* hot, Gdiplus::Bitmap* disabled,
                   Gdiplus::Bitmap* disabledPressed, Gdiplus::Bitmap* fallback, uint32_t backColorRef);
    // PNG resources (ids above 0) as the normal and pressed pictures.
    void SetImagesFromResources(int normalId, int pressedId, uint32_t backColorRef);

    void SetCheck(bool checked);
    bool GetCheck() const { return m_checked; }
    const Gdiplus::Bitmap* PictureAt(Picture which) const { return m_pictures[which].get(); }
    // The picture the button would be drawn with now, or null (then a raised edge is drawn).
    const Gdiplus::Bitmap* CurrentPicture() const;
    QImage Render(qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PaintContent(QPainter& p, const QRect& r);
    void Toggle();

    IColorStaticDrawListener* m_listener = nullptr;
    uint64_t m_context = 0;
    int m_checkMode = kPush;
    bool m_checked = false;
    bool m_hot = false;
    bool m_pressed = false;
    std::array<std::unique_ptr<Gdiplus::Bitmap>, kPictureCount> m_pictures;
    uint32_t m_backColor;
    uint32_t m_textColor = 0xFFFFFF;
    QFont m_font;
};
