// One module's live view served from a stream that is already running elsewhere (the window's
// realtime page): the records are handed in, no port is opened. Listens on every address with
// a token made at start, as `halvex8k serve --listen 0.0.0.0:8642` does; another free port
// when 8642 is taken.
//
//   LiveShare share;
//   if (share.Start(module, &error)) ShowUrl(share.Url(host));
//   reader thread: share.PushRecord(record);
//   share.Stop();   // also on destruction
#pragma once

#include "live_pump.h"
#include "live_server.h"
#include "serve/core/live_hub.h"

#include <QObject>

#include <memory>
#include <string>

struct LiveShareModule {
    std::string serial, version, port, name;
    double gateMetres = 0.7;
    LiveThresholds thresholds;
};

class LiveShare : public QObject {
    Q_OBJECT
public:
    explicit LiveShare(QObject* parent = nullptr);
    ~LiveShare() override;

    // webRoot empty: the installed page (or the source tree's).
    bool Start(const LiveShareModule& module, std::string* error, int port = 8642, const std::string& webRoot = {});
    void Stop();
    bool Running() const { return m_server != nullptr; }
    int Port() const { return m_server ? m_server->Port() : 0; }
    const std::string& Token() const { return m_token; }
    // http://host:port/?token=...
    std::string Url(const std::string& host) const;
    // Any thread, while running (the caller stops handing records in before Stop).
    void PushRecord(const RealtimeRecord& record);
    void SetLink(LiveLink link);
    // The address others reach this machine by: its first non-loopback IPv4 address, else
    // its host name.
    static std::string ThisMachine();

private:
    std::unique_ptr<LiveHub> m_hub;
    std::unique_ptr<LivePump> m_pump;
    std::unique_ptr<LiveServer> m_server;
    std::string m_token;
    ReportScanCounters m_counters;
};

// The page's folder: share/halvex8k/web of an installed tree, else the source tree's web/.
std::string LiveWebFolder();
