/*
 * Formats one batch on helper threads while the calling thread writes the text of the batch
 * before. Two sets of text buffers make this possible and swap roles after a batch is formatted,
 * so rows come out one WriteTo late and Finish must follow the last WriteTo.
 */
#include "capture_csv_batches.h"

#include <algorithm>
#include <thread>

CCaptureCsvRowBatches::CCaptureCsvRowBatches(double fps, const double triggerDb[CAPTURE_GATES], unsigned threads)
{
    std::copy(triggerDb, triggerDb + CAPTURE_GATES, m_trigger);
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned i = 0; i < threads; ++i) m_formatters.push_back(std::make_unique<CCaptureCsvFormatter>(fps));
    m_text[0].resize(threads);
    m_text[1].resize(threads);
    // Rounded up so that the parts cover a full batch: 6 threads give parts of 2731 records, the
    // last one 2729.
    m_partSize = (kBatch + threads - 1) / threads;
    m_records.reserve(kBatch);
}

bool CCaptureCsvRowBatches::Add(const RealtimeRecord& record)
{
    m_records.push_back(record);
    return m_records.size() < kBatch;
}

void CCaptureCsvRowBatches::FormatPart(size_t part, int64_t firstIndex)
{
    const size_t begin = std::min(part * m_partSize, m_records.size());
    const size_t end = std::min(begin + m_partSize, m_records.size());
    std::vector<char>& text = m_text[m_current][part];
    // Sized for the longest rows, since Row checks no bounds, then cut to what was used.
    text.resize((end - begin) * CCaptureCsvFormatter::kMaxRow);
    CCaptureCsvFormatter& formatter = *m_formatters[part];
    CaptureRow row;
    size_t used = 0;
    for (size_t i = begin; i < end; ++i) {
        DecodeCaptureRow(m_records[i], m_trigger, &row);
        used += formatter.Row(firstIndex + static_cast<int64_t>(i), row, text.data() + used);
    }
    text.resize(used);
}

int64_t CCaptureCsvRowBatches::WriteTo(CCaptureCsvWriter& writer, int64_t firstIndex)
{
    const size_t count = m_records.size();
    if (count == 0) return 0;
    // A short batch starts fewer threads: 5000 records in parts of 2048 need 3.
    const size_t parts = std::min(m_formatters.size(), (count + m_partSize - 1) / m_partSize);
    std::vector<std::thread> helpers;
    for (size_t part = 0; part < parts; ++part) helpers.emplace_back([this, part, firstIndex] { FormatPart(part, firstIndex); });
    Finish(writer);  // the batch before, while this one is formatted
    // Joined before the swap and the clear, as the helpers read m_current and m_records.
    for (std::thread& t : helpers) t.join();
    m_heldParts = parts;
    m_current ^= 1;
    m_records.clear();
    return static_cast<int64_t>(count);
}

void CCaptureCsvRowBatches::Finish(CCaptureCsvWriter& writer)
{
    std::vector<std::vector<char>>& held = m_text[m_current ^ 1];
    for (size_t part = 0; part < m_heldParts; ++part) writer.WriteText(held[part].data(), held[part].size());
    m_heldParts = 0;
}
