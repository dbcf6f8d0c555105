#include "live_hub.h"

int64_t LiveEpochMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int LiveHub::AddModule(const std::string& port, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    LiveModuleState s;
    s.info.port = port;
    s.info.name = name;
    s.info.link = LiveLink::Reconnecting;
    m_modules.push_back(s);
    return static_cast<int>(m_modules.size()) - 1;
}

size_t LiveHub::Count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modules.size();
}

void LiveHub::SetWake(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = std::move(wake);
}

void LiveHub::Wake()
{
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        wake = m_wake;
    }
    if (wake) wake();
}

void LiveHub::SetIdentity(int module, const std::string& serial, const std::string& version, double gateMetres)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        LiveModuleState& s = m_modules.at(static_cast<size_t>(module));
        s.info.serial = serial;
        s.info.version = version;
        s.info.gateMetres = gateMetres;
        if (s.info.name.empty()) s.info.name = serial;
        s.identified = true;
    }
    Wake();
}

void LiveHub::SetLink(int module, LiveLink link)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        LiveModuleState& s = m_modules.at(static_cast<size_t>(module));
        if (s.info.link == link && s.linkSeq) return;
        s.info.link = link;
        ++s.linkSeq;
    }
    Wake();
}

void LiveHub::SetThresholds(int module, const LiveThresholds& thresholds)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        LiveModuleState& s = m_modules.at(static_cast<size_t>(module));
        if (s.thresholdsSeq && s.thresholds == thresholds) return;
        s.thresholds = thresholds;
        ++s.thresholdsSeq;
    }
    Wake();
}

void LiveHub::PushRecord(int module, const RealtimeRecord& record, const ReportScanCounters& counters)
{
    const auto arrived = std::chrono::steady_clock::now();
    const int64_t epochMs = LiveEpochMs();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        LiveModuleState& s = m_modules.at(static_cast<size_t>(module));
        s.record = record;
        s.epochMs = epochMs;
        s.arrived = arrived;
        ++s.recordSeq;
        ++s.info.records;
        s.info.otherLengthFrames = counters.otherLengthFrames;
        s.info.badTailers = counters.badTailers;
        s.info.bytesSkipped = counters.bytesSkipped;
    }
    Wake();
}

void LiveHub::AddDropped(int module, uint64_t frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_modules.at(static_cast<size_t>(module)).info.framesDropped += frames;
}

void LiveHub::CountReconnect(int module)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_modules.at(static_cast<size_t>(module)).info.reconnects;
}

LiveModuleState LiveHub::State(int module) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modules.at(static_cast<size_t>(module));
}

std::vector<LiveModuleInfo> LiveHub::Modules() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LiveModuleInfo> out;
    for (const LiveModuleState& s : m_modules) out.push_back(s.info);
    return out;
}
