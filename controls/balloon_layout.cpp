#include "balloon_layout.h"

#include <algorithm>

int BalloonIconClass(int kind)
{
    switch (kind) {
    case 1:
    case 4: return 1;
    case 2:
    case 5: return 2;
    case 3:
    case 6: return 3;
    default: return 0;
    }
}

BalloonLayout LayoutBalloon(const std::vector<BalloonEntryMetrics>& entries, const BalloonRect& anchor,
                            const BalloonRect& screen)
{
    const int screenRight = screen.right, screenBottom = screen.bottom;
    BalloonLayout out;
    int y = kBalloonArrowHeight;
    int maxRight = 0;
    for (const BalloonEntryMetrics& m : entries) {
        y += 8;
        const bool hasIcon = m.kind != 0;
        const int x0 = hasIcon ? 54 : 24;
        BalloonEntryRects r;
        r.title = {x0, y, x0 + m.titleWidth + 2, m.titleHeight == 0 ? y : y + m.titleHeight + 2};
        const int textTop = r.title.bottom + 2;
        r.text = {x0, textTop, x0 + m.textWidth + 2, m.textHeight == 0 ? textTop : textTop + m.textHeight + 2};
        r.icon = hasIcon ? BalloonRect{14, y + 2, 44, y + 32} : BalloonRect{};
        maxRight = std::max({maxRight, r.title.right, r.text.right});
        // The tallest of icon and text sets where the next entry starts. Without an icon its
        // rectangle is all zero and cannot win.
        y = std::max({r.icon.bottom, r.title.bottom, r.text.bottom});
        out.entries.push_back(r);
    }
    // Adds 40 and rounds up to a multiple of 4: 101 gives 141, then 144.
    out.width = (maxRight + 40 + 3) / 4 * 4;
    out.height = y + 8;
    const int w = out.width, h = out.height;

    if (anchor.left - 20 + w >= screenRight) out.placement |= BALLOON_PLACE_CENTRED;
    if (anchor.bottom + h >= screenBottom) out.placement |= BALLOON_PLACE_ABOVE;
    const bool centred = (out.placement & BALLOON_PLACE_CENTRED) != 0;
    const bool above = (out.placement & BALLOON_PLACE_ABOVE) != 0;

    out.arrowTipX = centred ? w / 2 : 20;
    out.arrowBaseLeft = centred ? out.arrowTipX - 10 : 20;
    out.arrowBaseRight = centred ? out.arrowTipX + 10 : 40;
    out.arrowTipY = above ? h : 0;
    out.arrowBaseY = above ? h - kBalloonArrowHeight : kBalloonArrowHeight;
    out.body = above ? BalloonRect{0, 0, w, h - kBalloonArrowHeight} : BalloonRect{0, kBalloonArrowHeight, w, h};

    if (above)
        for (BalloonEntryRects& r : out.entries) {
            // The entries were stacked below an arrow of 20; with the arrow at the bottom they
            // move up by that height.
            r.icon.Offset(0, -20);
            r.title.Offset(0, -20);
            r.text.Offset(0, -20);
        }
    out.closeButton = above ? BalloonRect{w - 30, 12, w - 10, 32} : BalloonRect{w - 30, 32, w - 10, 52};
    out.windowX = centred ? anchor.left - w / 2 : anchor.left - 20;
    out.windowY = above ? anchor.top - h - 2 : anchor.bottom + 2;
    // A balloon wider than the room right of the anchor's centre would still hang off the
    // screen, close button included: shift it in, and the arrow with it, short of the corners.
    const int x = std::clamp(out.windowX, screen.left, std::max(screen.left, screenRight - w));
    if (x != out.windowX) {
        const int half = out.arrowBaseRight - out.arrowTipX;  // 10 centred, 20 at the left
        const int margin = kBalloonCornerEllipse / 2;
        // Example: screen 0 to 1000, width 200, anchor.left 950, centred. The window moves from
        // 850 to 800, and the tip from 100 to 150, within 17 to 183.
        const int tip = std::clamp(anchor.left - x, margin + (centred ? half : 0), w - margin - half);
        out.arrowBaseLeft += tip - out.arrowTipX;
        out.arrowBaseRight += tip - out.arrowTipX;
        out.arrowTipX = tip;
        out.windowX = x;
    }
    return out;
}
