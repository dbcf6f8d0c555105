// Geometry of the balloon tip window: where each entry's icon, title and text go, the
// balloon's size, which way it opens and where its arrow and close button sit. Plain
// integers, no toolkit, so the figures can be checked on their own.
#pragma once

#include <vector>

struct BalloonRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    void Offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const BalloonRect&) const = default;
};

// Measured size of an entry's title and text (0 x 0 for an empty one) and its icon kind.
struct BalloonEntryMetrics {
    int kind = 0;  // 0 none; 1 or 4 information; 2 or 5 warning; 3 or 6 error
    int titleWidth = 0, titleHeight = 0;
    int textWidth = 0, textHeight = 0;
};

struct BalloonEntryRects {
    BalloonRect icon, title, text;  // in balloon coordinates, as drawn
};

enum : int {
    BALLOON_PLACE_CENTRED = 1 << 0,  // the balloon would leave the screen on the right
    BALLOON_PLACE_ABOVE = 1 << 3,  // the balloon would leave the screen at the bottom
};

struct BalloonLayout {
    int width = 0, height = 0;
    int placement = 0;
    std::vector<BalloonEntryRects> entries;  // one per measured entry, same order
    BalloonRect body;  // rounded body (the rest is the arrow)
    int arrowTipX = 0, arrowTipY = 0;
    int arrowBaseLeft = 0, arrowBaseRight = 0, arrowBaseY = 0;
    BalloonRect closeButton;
    int windowX = 0, windowY = 0;  // screen position before any anchor-window shift
};

constexpr int kBalloonArrowHeight = 20;
constexpr int kBalloonCornerEllipse = 14;

// Icon kinds reduced to 0 none, 1 information, 2 warning, 3 error.
int BalloonIconClass(int kind);

// anchor: the screen rectangle the arrow points at; screen: the available area of the screen
// that holds it. The balloon opens right of the anchor, or centred on it when that would leave
// the screen on the right, and is then shifted to stay on the screen, its arrow moving along to
// keep pointing at the anchor.
BalloonLayout LayoutBalloon(const std::vector<BalloonEntryMetrics>& entries, const BalloonRect& anchor,
                            const BalloonRect& screen);
