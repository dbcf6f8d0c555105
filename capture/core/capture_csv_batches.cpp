#include "capture_csv_batches.h"

#include "device/common/vector_state.h"

#include <algorithm>

CCaptureCsvRowBatches::CCaptureCsvRowBatches(double fps, const double triggerDb[CAPTURE_GATES], unsigned threads)
{
    std::copy(triggerDb, triggerDb + CAPTURE_GATES, m_trigger);
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned i = 0; i < threads; ++i) m_formatters.push_back(std::make_unique<CCaptureCsvFormatter>(fps));
    m_partSize = (kBatch + threads - 1) / threads;
    for (Batch& b : m_batches) {
        b.records.reserve(kBatch);
        b.text.resize(threads);
        b.used.resize(threads);
    }
}

CCaptureCsvRowBatches::~CCaptureCsvRowBatches()
{
    Wait();
    StopHelpers();
}

bool CCaptureCsvRowBatches::Add(const RealtimeRecord& record)
{
    std::vector<RealtimeRecord>& records = m_batches[m_filling].records;
    records.push_back(record);
    return records.size() < kBatch;
}

void CCaptureCsvRowBatches::FormatPart(Batch& batch, size_t part, int64_t firstIndex)
{
    ClearUpperVectorState();  // log10 per value beyond the table; see vector_state.h
    const size_t begin = std::min(part * m_partSize, batch.records.size());
    const size_t end = std::min(begin + m_partSize, batch.records.size());
    // Allocated once at its largest and never cleared: only what the rows write is touched.
    if (!batch.text[part]) batch.text[part] = std::make_unique_for_overwrite<char[]>(m_partSize * CCaptureCsvFormatter::kMaxRow);
    char* text = batch.text[part].get();
    CCaptureCsvFormatter& formatter = *m_formatters[part];
    size_t used = 0;
    for (size_t i = begin; i < end; ++i)
        used += formatter.Row(firstIndex + static_cast<int64_t>(i), batch.records[i], m_trigger, text + used);
    batch.used[part] = used;
}

void CCaptureCsvRowBatches::Helper(size_t part)
{
    uint64_t seen = 0;
    for (;;) {
        Batch* batch = nullptr;
        int64_t first = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_started.wait(lock, [&] { return m_quit || m_round != seen; });
            if (m_quit) return;
            seen = m_round;
            batch = m_job;
            first = m_jobFirst;
        }
        if (part < batch->parts) FormatPart(*batch, part, first);
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            last = --m_pending == 0;
        }
        if (last) m_done.notify_one();
    }
}

void CCaptureCsvRowBatches::Wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return m_pending == 0; });
}

int64_t CCaptureCsvRowBatches::WriteTo(CCaptureCsvWriter& writer, int64_t firstIndex)
{
    Batch& batch = m_batches[m_filling];
    const size_t count = batch.records.size();
    if (count == 0) return 0;
    Wait();  // the batch before is formatted; its formatters are free
    batch.parts = std::min(m_formatters.size(), (count + m_partSize - 1) / m_partSize);
    StartHelpers();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_job = &batch;
        m_jobFirst = firstIndex;
        m_pending = m_helpers.size();  // every helper answers, with a part or without
        ++m_round;
    }
    m_started.notify_all();
    WriteHeld(writer);  // the batch before, while this one is formatted
    m_inFlight = true;
    m_filling ^= 1;
    return static_cast<int64_t>(count);
}

void CCaptureCsvRowBatches::StartHelpers()
{
    if (!m_helpers.empty()) return;
    try {
        for (size_t part = 0; part < m_formatters.size(); ++part) m_helpers.emplace_back([this, part] { Helper(part); });
    } catch (...) {
        // No thread to spare: those started end, and the caller hears why.
        StopHelpers();
        throw;
    }
}

void CCaptureCsvRowBatches::StopHelpers()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_started.notify_all();
    for (std::thread& t : m_helpers) t.join();
    m_helpers.clear();
}

void CCaptureCsvRowBatches::WriteHeld(CCaptureCsvWriter& writer)
{
    if (!m_inFlight) return;
    Batch& held = m_batches[m_filling ^ 1];
    for (size_t part = 0; part < held.parts; ++part) writer.WriteText(held.text[part].get(), held.used[part]);
    held.records.clear();
    m_inFlight = false;
}

void CCaptureCsvRowBatches::Finish(CCaptureCsvWriter& writer)
{
    Wait();
    WriteHeld(writer);
}
