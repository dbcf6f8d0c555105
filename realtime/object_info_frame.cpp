// The display update: at most one per display frame, from what the reader stored meanwhile;
// and the freeze, which holds what the charts and texts show while the stream goes on.
#include "object_info_dlg.h"
#include "object_info_page_helpers.h"

#include "charts/wave_wnd.h"
#include "device/common/time_utils.h"
#include "realtime/core/realtime_chart_math.h"

#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace object_info_page;

namespace {
constexpr uint32_t kTitleFlagged = 0xFFFFFF00u;
// Equals the initial m_rangeTitleArgb, so a first frame without a state flag does not rebuild the
// plot.
constexpr uint32_t kTitlePlain = 0xFFFFFFFFu;
}  // namespace

// Falls back to the system clock if SetClock was given an empty function.
uint64_t CObjectInfoDlg::Now() const { return m_clock ? m_clock() : MS_GetTime(); }

// Draws at once or arms a one-shot timer for the rest of the interval. With 16 ms and the last
// frame at 1000, a message at 1005 waits 11 ms and one at 1016 draws immediately.
void CObjectInfoDlg::ScheduleFrame()
{
    if (!m_frameTimer) {
        m_frameTimer = new QTimer(this);
        m_frameTimer->setSingleShot(true);
        connect(m_frameTimer, &QTimer::timeout, this, [this] { DrawFrame(); });
    }
    // The frame already due will pick up whatever the reader stores until then.
    if (m_frameTimer->isActive()) return;
    const uint64_t now = Now();
    // A clock that went backwards counts as no time passed; the unsigned subtraction would
    // otherwise wrap to a huge value and draw at once.
    const uint64_t since = now >= m_lastFrameMs ? now - m_lastFrameMs : 0;
    if (m_frameIntervalMs <= 0 || m_frameUpdates == 0 || since >= static_cast<uint64_t>(m_frameIntervalMs))
        DrawFrame();
    else
        m_frameTimer->start(m_frameIntervalMs - static_cast<int>(since));
}

void CObjectInfoDlg::DrawFrame()
{
    if (!m_created) return;
    m_lastFrameMs = Now();
    ++m_frameUpdates;
    if (m_frozen) {
        // The chart keeps what it shows; on resume the curve is drawn again from the history.
        std::lock_guard<std::mutex> guard(m_streamMutex);
        // Emptying the list on each update keeps it from growing through a long freeze. The
        // history still receives the records, so the curve can be rebuilt from it.
        m_pendingRanges.clear();
        m_rangeRefill = true;
        return;
    }
    std::vector<double> ranges;
    bool refill = false;
    bool energies = false;
    {
        std::lock_guard<std::mutex> guard(m_streamMutex);
        // Under the lock the data is only swapped and copied; the chart work follows after it is
        // released, so the reader is not held up by drawing.
        ranges.swap(m_pendingRanges);
        refill = m_rangeRefill;
        m_rangeRefill = false;
        energies = m_newEnergies;
        m_newEnergies = false;
        if (energies) {
            std::copy(std::begin(m_latestMovingDb), std::end(m_latestMovingDb), m_shownMovingDb);
            std::copy(std::begin(m_latestMotionlessDb), std::end(m_latestMotionlessDb), m_shownMotionlessDb);
            m_hasShownEnergies = true;
        }
    }
    CWaveWnd* range = m_charts[2];
    if (refill) {
        // The ranges swapped out above are not appended here, since the curve is redrawn whole
        // from the history. The mutex must be free at this point: RefillCharts locks it again and
        // it is not recursive.
        RefillCharts();
    } else {
        if (!ranges.empty()) range->WaveBuffer(0).Append(ranges.data(), static_cast<int32_t>(ranges.size()));
        if (energies) {
            m_charts[0]->WaveBuffer(0).Append(m_shownMovingDb, RADAR_GATE_COUNT);
            m_charts[1]->WaveBuffer(0).Append(m_shownMotionlessDb, RADAR_GATE_COUNT);
        }
    }
    ShowTargetDisplay();
    // The title colour follows the state flags; setting it rebuilds the plot, so only on a change.
    const uint32_t title = StateFlag(static_cast<uint8_t>(m_shownState)) ? kTitleFlagged : kTitlePlain;
    if (title != m_rangeTitleArgb) {
        m_rangeTitleArgb = title;
        range->SetTextColor(title);
    }
    if (energies || refill) {
        InvalidateIfIdle(m_charts[0]);
        InvalidateIfIdle(m_charts[1]);
    }
    if (!ranges.empty() || refill) {
        // The presence shading lives in the plot background.
        range->SetPlotDirty();
        InvalidateIfIdle(range);
    }
}

std::vector<uint8_t> CObjectInfoDlg::ShownHistory(size_t* count, size_t* capacity) const
{
    // The frozen copy belongs to the interface thread and needs no lock. Its length stands in as
    // the capacity.
    if (m_frozen) {
        if (count) *count = m_frozenCount;
        if (capacity) *capacity = m_frozenHistory.size();
        return m_frozenHistory;
    }
    std::lock_guard<std::mutex> guard(m_streamMutex);
    if (count) *count = m_history.Count();
    if (capacity) *capacity = m_history.Capacity();
    return m_history.Snapshot();
}

void CObjectInfoDlg::RefillCharts()
{
    if (!m_created) return;
    // The curve from the same records as the shading, so the two stay in step.
    std::vector<double> ranges;
    if (m_frozen) {
        ranges = m_frozenRanges;
    } else {
        // Pending ranges are dropped under the same lock that copies the history. Records arriving
        // between DrawFrame's lock and this one are then not drawn twice, and later ones wait for
        // the next frame.
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_pendingRanges.clear();
        m_rangeRefill = false;
        ranges = m_history.Ranges();
    }
    CWaveWnd* range = m_charts[2];
    range->WaveBuffer(0).Clear();
    if (!ranges.empty()) range->WaveBuffer(0).Append(ranges.data(), static_cast<int32_t>(ranges.size()));
    range->SetPlotDirty();
    InvalidateIfIdle(range);
    // Stays false until a first record has been drawn, so the gate charts are not given a row of
    // zeros.
    if (m_hasShownEnergies) {
        m_charts[0]->WaveBuffer(0).Append(m_shownMovingDb, RADAR_GATE_COUNT);
        m_charts[1]->WaveBuffer(0).Append(m_shownMotionlessDb, RADAR_GATE_COUNT);
        InvalidateIfIdle(m_charts[0]);
        InvalidateIfIdle(m_charts[1]);
    }
}

void CObjectInfoDlg::SetFrozen(bool frozen)
{
    if (!m_created || frozen == m_frozen) return;
    if (frozen && !IsRunning()) return;
    if (frozen) {
        // Hold the present: everything decoded so far is drawn first.
        DrawFrame();
        std::lock_guard<std::mutex> guard(m_streamMutex);
        m_frozenHistory = m_history.Snapshot();
        m_frozenCount = m_history.Count();
        m_frozenRanges = m_history.Ranges();
        m_frozen = true;
    } else {
        m_frozen = false;
        m_frozenHistory.clear();
        m_frozenRanges.clear();
        m_frozenCount = 0;
        {
            std::lock_guard<std::mutex> guard(m_streamMutex);
            m_rangeRefill = true;
            m_newEnergies = true;
        }
        DrawFrame();
    }
    FollowFreeze();
}

// Brings the button's text and enabled state in line with the freeze and the stream, so it has to
// run after either changes.
void CObjectInfoDlg::FollowFreeze()
{
    if (!m_freezeButton) return;
    m_freezeButton->setText(Text(m_frozen ? 10556 : 10555));
    m_freezeButton->setEnabled(IsRunning());
}

void CObjectInfoDlg::PlaceFreezeButton()
{
    if (!m_freezeButton || !m_charts[2]) return;
    // Top right corner of the range chart, above its plot.
    const QRect chart = m_charts[2]->geometry();
    const int w = Trunc(64 * m_scale);
    const int h = std::max(Trunc(20 * m_scale), 1);
    // At scale 1.5 the button is 96 by 30, set 6 in from the right edge and 3 down from the top.
    m_freezeButton->setGeometry(chart.right() - w - Trunc(4 * m_scale), chart.top() + Trunc(2 * m_scale), w, h);
    // The chart is a sibling widget in the same place and could otherwise cover the button.
    m_freezeButton->raise();
}
