#include "wave_buffer.h"

#include "chart_math.h"
#include "wave_sample_math.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

using namespace wave_detail;

int CWaveBuffer::SampleSize(int32_t type)
{
    switch (type) {
    case WAVE_SAMPLE_INT32: return 4;
    case WAVE_SAMPLE_DOUBLE: return 8;
    default: return 2;
    }
}

size_t CWaveBuffer::HistoryBytesFor(int32_t type, int32_t n, int32_t screens) const
{
    if (n <= 0 || screens <= 0) return 0;
    return static_cast<size_t>(n) * static_cast<size_t>(screens) * static_cast<size_t>(SampleSize(type));
}

void CWaveBuffer::SetFormat(int32_t type, int32_t samplesPerScreen)
{
    CAutoBaseLock guard(m_lock);
    // The same format again (the capture page sets it on every drag step) changes nothing.
    if (type == m_sampleType && std::max(samplesPerScreen, 0) == m_samplesPerScreen && m_pending.GetAvailSize() == 0) return;
    if (type != m_sampleType && m_shownCount > 0) OwnHistory();  // kept bytes are read as the new type
    m_sampleType = type;
    m_samplesPerScreen = std::max(samplesPerScreen, 0);
    const size_t bytes = HistoryBytesFor(m_sampleType, m_samplesPerScreen, m_screens);
    if (bytes != m_historyBytes) {
        // Zeroes: own bytes come with the first Append.
        m_history.reset();
        m_historyBytes = bytes;
        m_shown = nullptr;
        m_shownCount = 0;
        m_filled = 0;
    }
    m_pending.Delete();
}

void CWaveBuffer::OwnHistory()
{
    if (m_history || m_historyBytes == 0) return;
    const ShownRun run = Shown();
    m_history = std::make_unique<uint8_t[]>(m_historyBytes);  // value-initialised: zero bytes
    const size_t size = static_cast<size_t>(SampleSize(m_sampleType));
    const int64_t length = static_cast<int64_t>(m_historyBytes / size);
    // Starts at the first shown sample, so older slots keep their zeroes. A constant has stride 0
    // and the same bytes are copied into each slot.
    for (int64_t i = std::max<int64_t>(run.first, 0); run.data && i < length; ++i)
        std::memcpy(m_history.get() + static_cast<size_t>(i) * size, run.data + static_cast<size_t>(i - run.first) * run.stride, size);
    m_shown = nullptr;
    m_shownCount = 0;
}

CWaveBuffer::ShownRun CWaveBuffer::Shown() const
{
    ShownRun run;
    const size_t size = static_cast<size_t>(SampleSize(m_sampleType));
    if (m_history) {
        run.data = m_history.get();
        run.stride = size;
        return run;
    }
    if (!m_shown || m_shownCount <= 0) return run;
    // Aligns the view with the newest end. In a history of 10 samples, 4 shown ones start at index
    // 6, while 15 shown ones start at index 0 with their first 5 skipped. For a constant the
    // skipped count is huge, but stride 0 keeps the pointer in place.
    const int64_t length = static_cast<int64_t>(m_historyBytes / size);
    const int64_t count = std::min(m_shownCount, length);
    run.first = length - count;
    run.data = m_shown + static_cast<size_t>(m_shownCount - count) * m_shownStride;
    run.stride = m_shownStride;
    return run;
}

void CWaveBuffer::ShowSamples(const void* samples, int64_t count)
{
    CAutoBaseLock guard(m_lock);
    m_history.reset();
    m_shown = static_cast<const uint8_t*>(samples);
    m_shownCount = samples ? std::max<int64_t>(count, 0) : 0;
    m_filled = m_shownCount;
    m_shownStride = static_cast<size_t>(SampleSize(m_sampleType));
    m_pending.Delete();
}

void CWaveBuffer::KeepOwnCopy()
{
    CAutoBaseLock guard(m_lock);
    OwnHistory();
}

void CWaveBuffer::ShowConstant(double value)
{
    CAutoBaseLock guard(m_lock);
    uint8_t constant[sizeof m_constant] = {};
    switch (m_sampleType) {
    case WAVE_SAMPLE_INT32: {
        const auto v = static_cast<int32_t>(value);
        std::memcpy(constant, &v, sizeof v);
        break;
    }
    case WAVE_SAMPLE_DOUBLE: std::memcpy(constant, &value, sizeof value); break;
    default: {
        const auto v = static_cast<int16_t>(value);
        std::memcpy(constant, &v, sizeof v);
        break;
    }
    }
    const bool same = !m_history && m_shown == m_constant && m_shownStride == 0 && m_shownCount == INT64_MAX &&
                      m_pending.GetAvailSize() == 0 &&
                      std::memcmp(constant, m_constant, sizeof constant) == 0;
    if (same) return;  // a threshold line shown again on every drag step
    std::memcpy(m_constant, constant, sizeof m_constant);
    m_history.reset();
    m_shown = m_constant;
    m_shownCount = INT64_MAX;
    m_filled = INT64_MAX;
    m_shownStride = 0;
    m_pending.Delete();
}

void CWaveBuffer::SetScreens(int32_t extra)
{
    CAutoBaseLock guard(m_lock);
    const int32_t screens = std::max(extra, 0) + 1;
    if (screens == m_screens) return;
    m_screens = screens;
    const size_t bytes = HistoryBytesFor(m_sampleType, m_samplesPerScreen, m_screens);
    if (bytes != m_historyBytes) {
        if (m_shownCount > 0) OwnHistory();  // the old contents are repeated or cut below
        std::unique_ptr<uint8_t[]> grown;
        if (bytes > 0) {
            grown = std::make_unique<uint8_t[]>(bytes);
            if (m_history && m_historyBytes > 0) {
                for (size_t done = 0; done < bytes;) {
                    const size_t chunk = std::min(m_historyBytes, bytes - done);
                    std::memcpy(grown.get() + done, m_history.get(), chunk);
                    done += chunk;
                }
            }
        }
        m_history = std::move(grown);
        m_historyBytes = bytes;
        // The old samples are repeated or cut: where they lie now is not tracked.
        m_filled = m_filled > 0 ? INT64_MAX : 0;
    }
    m_pending.Delete();
}

void CWaveBuffer::SetWholeFrames(int32_t flag)
{
    CAutoBaseLock guard(m_lock);
    m_wholeFrames = flag;
}

void CWaveBuffer::MoveIntoHistory(const uint8_t* src, int64_t m)
{
    const size_t size = static_cast<size_t>(SampleSize(m_sampleType));
    const int64_t capacity = static_cast<int64_t>(m_historyBytes / size);
    if (m <= 0 || capacity <= 0) return;
    m_filled = m >= capacity || m_filled >= capacity - m ? capacity : m_filled + m;
    if (m < capacity) {
        const size_t moved = static_cast<size_t>(m) * size;
        std::memmove(m_history.get(), m_history.get() + moved, m_historyBytes - moved);
        std::memcpy(m_history.get() + (m_historyBytes - moved), src, moved);
    } else {
        std::memcpy(m_history.get(), src + static_cast<size_t>(m - capacity) * size, m_historyBytes);
    }
}

void CWaveBuffer::Append(const void* samples, int32_t n)
{
    if (n <= 0 || !samples) return;
    CAutoBaseLock guard(m_lock);  // N is read under the lock: SetFormat may run on another thread
    const int32_t frame = m_samplesPerScreen;
    OwnHistory();
    if (!m_history || frame <= 0) return;

    // Counts frames whether or not whole frames are on: with N = 100 and 30 left over, 250 new
    // samples make 280, which is 2 frames and a leftover of 80.
    const int64_t total = static_cast<int64_t>(m_leftover) + n;
    m_framesReceived += total / frame;
    m_leftover = static_cast<int32_t>(total % frame);

    const size_t size = static_cast<size_t>(SampleSize(m_sampleType));
    const auto* in = static_cast<const uint8_t*>(samples);
    if (m_pending.GetAvailSize() == 0) {
        // Nothing waiting: move straight from the caller's samples, keep only the remainder.
        int64_t m = n;
        // With whole frames on and N = 100, 250 samples split into 200 that enter the history and
        // 50 that wait. With the flag off nothing is held back.
        const int64_t r = m_wholeFrames ? m % frame : 0;
        m -= r;
        MoveIntoHistory(in, m);
        if (r > 0) m_pending.AppendBuffer(in + static_cast<size_t>(m) * size, static_cast<size_t>(r) * size);
        return;
    }
    m_pending.AppendBuffer(in, static_cast<size_t>(n) * size);
    // Waiting samples go in ahead of the new ones, which keeps time order: 50 waiting plus 70 new
    // give 100 to move and 20 to keep. If the flag was switched off meanwhile, r is 0 and all of
    // them move.
    int64_t m = static_cast<int64_t>(m_pending.GetAvailSize() / size);
    const int64_t r = m_wholeFrames ? m % frame : 0;
    m -= r;
    MoveIntoHistory(m_pending.GetBuffer(), m);
    if (r > 0) m_pending.SetBuffer(m_pending.GetBuffer() + static_cast<size_t>(m) * size, static_cast<size_t>(r) * size);
    else m_pending.Delete();
}

void CWaveBuffer::Clear()
{
    CAutoBaseLock guard(m_lock);
    m_leftover = 0;
    if (m_history && m_historyBytes > 0) std::memset(m_history.get(), 0, m_historyBytes);
    m_shown = nullptr;
    m_shownCount = 0;
    m_filled = 0;
    m_pending.Delete();
}

// Samples older than the shown run read as 0. The upper end is not checked here, so callers have
// to keep index below the history length.
double CWaveBuffer::ReadSample(int64_t index) const
{
    const ShownRun run = Shown();
    if (!run.data || index < run.first) return 0.0;
    const uint8_t* p = run.data + static_cast<size_t>(index - run.first) * run.stride;
    switch (m_sampleType) {
    case WAVE_SAMPLE_INT32: return LoadSample<int32_t>(p);
    case WAVE_SAMPLE_DOUBLE: return LoadSample<double>(p);
    default: return LoadSample<int16_t>(p);
    }
}

bool CWaveBuffer::FindSampleAt(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom, int32_t x,
                               int32_t* sampleIndex, int32_t* sampleType, double* value, double* y, bool* holdsData)
{
    CAutoBaseLock guard(m_lock);
    const int32_t n = m_samplesPerScreen;
    const int32_t w = plot.Width();
    const int32_t h = plot.Height();
    if (n == 0 || m_historyBytes == 0 || x < 0 || x >= w) return false;
    const int32_t s = ChartClamp(shift, 0, n);
    if (sampleType) *sampleType = m_sampleType;

    const int64_t length = static_cast<int64_t>(m_historyBytes / static_cast<size_t>(SampleSize(m_sampleType)));
    if (!(zoom > 0.0) || !std::isfinite(zoom)) zoom = 1.0;
    // Spreads the visible samples over the columns, the first on column 0 and the last on column w
    // - 1. With N = 1000, zoom 3 and w = 101, 333 samples are visible and u = 3.32, so x = 50
    // searches from about 162.7 to 169.3.
    const double visible = std::trunc(static_cast<double>(n) / zoom);
    const double u = w > 1 ? (visible - 1.0) / (w - 1) : 0.0;
    const int64_t first = ChartNearestInt64(std::max(x - 1, 0) * u);
    const int64_t end = ChartNearestInt64(std::min(x + 1, w - 1) * u);
    // Shift moves the view back in time: with N = 1000 and two screens, shift 0 reads from index
    // 1000, the newer screen, and shift 200 from index 800.
    const int64_t base = static_cast<int64_t>(n) - s;

    double runMax = -DBL_MAX;
    double runMin = DBL_MAX;
    for (int64_t i = std::max<int64_t>(first, 0); i <= end; ++i) {
        const int64_t index = base + i;
        if (index < 0 || index >= length) break;
        const double v = ReadSample(index);
        // The outputs are overwritten at each new extreme, so the last one wins: 5, 7, 6, 6.5
        // reports 6, since 6.5 is neither above 7 nor below 6.
        if (v > runMax) runMax = v;
        else if (v < runMin) runMin = v;
        else continue;
        if (value) *value = v;
        if (y) *y = RowFromProduct(v * h, vmin, vmax, h);
        // A position within one screen, not a history index: N = 1000, s = 200 and i = 900 give
        // 100.
        if (sampleIndex) *sampleIndex = static_cast<int32_t>((s + i) % n);
        if (holdsData) *holdsData = index >= length - std::min(m_filled, length);
    }
    // Also reached when no sample lay inside the history; value, y, sampleIndex and holdsData then
    // keep what the caller put there.
    return true;
}

int32_t CWaveBuffer::GetSampleType()
{
    CAutoBaseLock guard(m_lock);
    return m_sampleType;
}
int32_t CWaveBuffer::GetSamplesPerScreen()
{
    CAutoBaseLock guard(m_lock);
    return m_samplesPerScreen;
}
int32_t CWaveBuffer::GetScreens()
{
    CAutoBaseLock guard(m_lock);
    return m_screens;
}
int64_t CWaveBuffer::GetFramesReceived()
{
    CAutoBaseLock guard(m_lock);
    return m_framesReceived;
}
void CWaveBuffer::SetFramesReceived(int64_t frames)
{
    CAutoBaseLock guard(m_lock);
    m_framesReceived = frames;
}
int32_t CWaveBuffer::GetLeftover()
{
    CAutoBaseLock guard(m_lock);
    return m_leftover;
}

int32_t CWaveBuffer::GetPendingSamples()
{
    CAutoBaseLock guard(m_lock);
    return static_cast<int32_t>(m_pending.GetAvailSize() / static_cast<size_t>(SampleSize(m_sampleType)));
}

int64_t CWaveBuffer::GetHistoryLength()
{
    CAutoBaseLock guard(m_lock);
    return static_cast<int64_t>(m_historyBytes / static_cast<size_t>(SampleSize(m_sampleType)));
}

bool CWaveBuffer::GetHistorySample(int64_t index, double* value)
{
    CAutoBaseLock guard(m_lock);
    const int64_t length = static_cast<int64_t>(m_historyBytes / static_cast<size_t>(SampleSize(m_sampleType)));
    if (m_historyBytes == 0 || index < 0 || index >= length || !value) return false;
    *value = ReadSample(index);
    return true;
}
