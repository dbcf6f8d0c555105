// The modules' live state, written by their reader threads and read by the web server and the
// MQTT feed on another thread. Writers never wait on readers: each update takes one short lock
// and then calls the wake function (which must not block: it posts, it does not serve).
//
//   LiveHub hub;
//   int i = hub.AddModule("/dev/ttyUSB0", "Hall");
//   hub.SetWake([&] { PostToServerThread(); });
//   // reader thread:  hub.SetIdentity(i, serial, version, 0.7); hub.SetLink(i, LiveLink::Connected);
//   //                 hub.PushRecord(i, record, counters);
//   // server thread:  LiveModuleState s = hub.State(i);  if (s.recordSeq != seen) ...
#pragma once

#include "live_json.h"

#include "realtime/core/report_frame_scanner.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct LiveModuleState {
    LiveModuleInfo info;
    bool identified = false;  // serial and version read at least once
    uint64_t recordSeq = 0;  // grows with every record
    RealtimeRecord record;
    int64_t epochMs = 0;  // when the record arrived (wall clock)
    std::chrono::steady_clock::time_point arrived{};  // and on the steady clock
    uint64_t thresholdsSeq = 0;  // grows when the thresholds change
    LiveThresholds thresholds;
    uint64_t linkSeq = 0;  // grows when the link state changes
};

class LiveHub {
public:
    int AddModule(const std::string& port, const std::string& name);
    size_t Count() const;
    // Called after every change, from the changing thread.
    void SetWake(std::function<void()> wake);

    void SetIdentity(int module, const std::string& serial, const std::string& version, double gateMetres);
    void SetLink(int module, LiveLink link);
    void SetThresholds(int module, const LiveThresholds& thresholds);  // counts a change only
    void PushRecord(int module, const RealtimeRecord& record, const ReportScanCounters& counters);
    void AddDropped(int module, uint64_t frames);
    void CountReconnect(int module);

    LiveModuleState State(int module) const;
    std::vector<LiveModuleInfo> Modules() const;

private:
    void Wake();

    mutable std::mutex m_mutex;
    std::vector<LiveModuleState> m_modules;
    std::function<void()> m_wake;
};

// Milliseconds since the epoch now.
int64_t LiveEpochMs();
