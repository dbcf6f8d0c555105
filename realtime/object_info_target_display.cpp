#include "object_info_dlg.h"
#include "object_info_page_helpers.h"

#include "controls/color_static.h"
#include "controls/skin_button.h"
#include "imaging/bitmap.h"
#include "resources/string_ids.h"

#include <algorithm>

using namespace object_info_page;

void CObjectInfoDlg::RefreshTargetDisplay()
{
    ShowTargetDisplay();
}

void CObjectInfoDlg::ShowTargetDisplay()
{
    if (!m_created) return;
    if (!m_frozen) {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_shownState = m_latestState;
        m_shownRange = m_latestRange;
    }
    const int32_t state = PresenceState(static_cast<uint8_t>(m_shownState));
    const int32_t range = m_shownRange;
    const bool linkLost = m_linkLost.load() != 0;
    // Updates come at most once a display frame, and the statics are only touched when what
    // they show changes.
    const std::vector<ColorStaticTextLine> before = m_rangeText->TextLines();
    m_rangeText->ClearTextLines();
    QString line;
    if (linkLost) line = Text(strid::kNoData);
    else if (state == 0) line = Format(10300, 0.0);
    else if (state == 1 || state == 2) line = Format(10300, range / 100.0);
    // Any other state shows no range text (and keeps the picture).
    // The text ends in a line break; as a line of its own it would only push the warning line
    // out of the static with the interface font's line height.
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
    // Without a link the supply state is not known either.
    const bool warning = !linkLost && m_config && m_config->PowerInterferenceState == 2;
    int pictureIndex = -1;
    if (!line.isEmpty()) {
        if (!warning) {
            m_rangeText->AddTextLines(line, Trunc(14 * m_scale), 0xFFFFFF, 400, 0);
            pictureIndex = state == 0 ? 0 : 1;
        } else {
            m_rangeText->AddTextLines(line, Trunc(12 * m_scale), 0xFFFFFF, 400, 0);
            m_rangeText->AddTextLines(Text(strid::kDetectedAbnormalPowerSupply), Trunc(12 * m_scale), 0x0000FF, 700, 0);
            pictureIndex = state == 0 ? 2 : 3;
        }
    }
    if (linkLost) {
        // No picture: neither "no target" nor "target" is known without a link.
        if (m_statusPictureId != 0) {
            m_statusPictureId = 0;
            m_status->SetBackgroundImage(nullptr);
            m_status->update();
        }
    } else if (pictureIndex >= 0 && m_statusPictureId != 191 + pictureIndex) {
        m_statusPictureId = 191 + pictureIndex;
        m_status->SetBackgroundImage(m_pictures[static_cast<size_t>(pictureIndex)].get());
        m_status->update();
    }
    const auto& after = m_rangeText->TextLines();
    const bool same = before.size() == after.size() &&
                      std::equal(before.begin(), before.end(), after.begin(), [](const auto& a, const auto& b) {
                          return a.text == b.text && a.size == b.size && a.color == b.color && a.weight == b.weight &&
                                 a.alignment == b.alignment;
                      });
    if (!same) m_rangeText->update();
}

void CObjectInfoDlg::OnPostDraw(QPainter*, const QRect&, uint64_t context)
{
    if (context == 0 && m_warningButton && m_warningButton->isVisible() && m_config && m_config->PowerInterferenceState == 2)
        m_warningButton->update();
}
