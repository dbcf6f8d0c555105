// Fixed-length scrolling sample history of one wave. New samples enter at the newest
// (right-hand) end and the oldest fall out. Appends may come from a reader thread while the
// chart paints on the interface thread; every operation is serialised by the buffer's lock.
#pragma once

#include "device/common/base_buffer.h"
#include "device/common/base_lock.h"
#include "chart_rect.h"
#include "device/common/ptr_list.h"

#include <cstddef>
#include <cstdint>
#include <memory>

enum eWaveSampleType : int32_t {
    WAVE_SAMPLE_INT16 = 0,
    WAVE_SAMPLE_INT32 = 1,
    WAVE_SAMPLE_DOUBLE = 2,
};

class CWaveBuffer {
public:
    CWaveBuffer() = default;
    virtual ~CWaveBuffer() = default;
    CWaveBuffer(const CWaveBuffer&) = delete;
    CWaveBuffer& operator=(const CWaveBuffer&) = delete;

    // Bytes per sample of a type code; unknown codes size as 2-byte samples.
    static int SampleSize(int32_t type);

    // Sample type and samples per screen N. The history is reallocated (zeroed) only when its
    // byte size changes; the pending area is emptied in both cases.
    void SetFormat(int32_t type, int32_t samplesPerScreen);
    // History length = extra + 1 screens. A longer history repeats the old contents, a shorter
    // one keeps the old history's first bytes. Nothing happens when the length is unchanged.
    void SetScreens(int32_t extra);
    // n samples of the buffer's sample type. With whole frames on, only multiples of N samples
    // enter the history; the rest waits in the pending area.
    void Append(const void* samples, int32_t n);
    // Zeroes the history and empties the pending area; the frames-received counter is kept.
    void Clear();
    void SetWholeFrames(int32_t flag);
    // Shows count caller-owned samples of the buffer's type as the newest end of the history
    // instead of a copy; older history samples read as 0. The samples must stay alive and
    // unchanged until the history is next changed (Append, Clear, a resizing SetFormat or
    // SetScreens copy them in first where the old contents matter) or the buffer is destroyed.
    void ShowSamples(const void* samples, int64_t count);
    // The whole history reads as one sample value (the buffer's type), held without a copy.
    void ShowConstant(double value);
    // Copies what is shown into the history's own bytes, before the samples' owner changes them.
    void KeepOwnCopy();

    // Tooltip lookup at plot column x (0 ... W - 1): the last sample of columns x - 1 ... x + 1
    // that set a new running maximum or minimum. holdsData (optional): that sample holds data,
    // appended or shown since the history was last cleared or reallocated, rather than the
    // zeros of a history not yet filled.
    bool FindSampleAt(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom, int32_t x,
                      int32_t* sampleIndex, int32_t* sampleType, double* value, double* y, bool* holdsData = nullptr);

    // Screen points (packed, window coordinates) of the visible window appended to points.
    // min/max may be null. One variant per sample type; BuildPolyline picks it and builds
    // nothing (returns false) for other type codes.
    bool BuildPolyline(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom, CPtrArrayCtrl& points,
                       double* minOut, double* maxOut);
    void BuildPolylineInt16(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom, CPtrArrayCtrl& points,
                            double* minOut, double* maxOut);
    void BuildPolylineInt32(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom, CPtrArrayCtrl& points,
                            double* minOut, double* maxOut);
    void BuildPolylineDouble(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom, CPtrArrayCtrl& points,
                             double* minOut, double* maxOut);

    // More visible samples than the plot's columns: BuildPolyline shows column extremes.
    bool SharesColumns(int32_t plotWidth, int32_t shift, double zoom);

    int32_t GetSampleType();
    int32_t GetSamplesPerScreen();
    int32_t GetScreens();
    int64_t GetFramesReceived();
    void SetFramesReceived(int64_t frames);
    int32_t GetLeftover();
    // Whole samples waiting in the pending area.
    int32_t GetPendingSamples();
    // Samples the history holds (N x R once sized, else 0).
    int64_t GetHistoryLength();
    // History sample at index (0 = oldest) converted to double; false when out of range.
    bool GetHistorySample(int64_t index, double* value);

private:
    template <typename T, bool kFoldChosen, bool kIntProduct>
    void BuildPolylineT(const ChartRect& plot, double vmin, double vmax, int32_t shift, double zoom, CPtrArrayCtrl& points,
                        double* minOut, double* maxOut);
    double ReadSample(int64_t index) const;
    size_t HistoryBytesFor(int32_t type, int32_t n, int32_t screens) const;
    void MoveIntoHistory(const uint8_t* src, int64_t m);
    // Gives the history its own zeroed bytes holding what it shows.
    void OwnHistory();
    // Where history sample i lies when the history is shown rather than owned.
    struct ShownRun {
        const uint8_t* data = nullptr;  // sample at history index `first`
        int64_t first = 0;  // history samples before it read as 0
        size_t stride = 0;  // bytes between samples (0: one constant)
    };
    ShownRun Shown() const;
    // Extremes of history samples [first, first + count) folded into *lo and *hi (NaN left out).
    template <typename T>
    static void ScanSamples(const ShownRun& run, int64_t first, int64_t count, double* lo, double* hi);

    CBaseLock m_lock;
    int32_t m_sampleType = 0;
    int32_t m_samplesPerScreen = 0;
    int32_t m_screens = 2;
    int32_t m_wholeFrames = 0;
    // Without own bytes (m_history null) a history of m_historyBytes reads through the shown
    // samples: m_shownCount of them at the newest end (stride m_shownStride, 0 for a constant).
    std::unique_ptr<uint8_t[]> m_history;
    size_t m_historyBytes = 0;
    const uint8_t* m_shown = nullptr;
    int64_t m_shownCount = 0;
    size_t m_shownStride = 0;
    uint8_t m_constant[8] = {};
    CBaseBuffer m_pending;
    int64_t m_framesReceived = 0;
    int32_t m_leftover = 0;
    // Samples at the newest end that hold data (INT64_MAX: all of them).
    int64_t m_filled = 0;
};
