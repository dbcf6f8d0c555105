// The live view on one port: the page and its files, /api/modules and the /live WebSocket,
// over Qt's HTTP server behind a RequestGate. Runs on the thread that made it; the hub's
// readers wake it through Pump().
//
//   LiveServer server(hub, options);
//   if (!server.Start(&error)) ...;        // server.Port() is the port listened on
//   ... Pump() on every hub change (LivePump does it) ...
#pragma once

#include "request_gate.h"
#include "serve/core/client_queue.h"
#include "serve/core/live_hub.h"
#include "serve/core/rate_gate.h"

#include <QAbstractHttpServer>
#include <QTimer>

#include <list>
#include <memory>
#include <string>
#include <vector>

class QWebSocket;

struct LiveServerOptions {
    std::string address = "127.0.0.1";
    int port = 8642;  // 0: any free port
    std::string token;  // empty: none (a loopback address only)
    std::string webRoot;  // the page's folder
    std::string chartRoot;  // the chart library's folder
    bool chinese = false;  // the settings' language
    int maxClients = 256;  // live sockets at once
    size_t clientQueue = 64;  // records waiting for one client
    int messageIntervalMs = 50;  // per module: at most 20 messages a second
};

class LiveServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    LiveServer(LiveHub& hub, LiveServerOptions options, QObject* parent = nullptr);
    ~LiveServer() override;

    bool Start(std::string* error);
    int Port() const { return m_port; }
    int Clients() const { return static_cast<int>(m_clients.size()); }
    const RequestGate* Gate() const { return m_gate; }
    // Sends what changed in the hub since the last call; records at most one an interval per
    // module (the newest one once the interval is up).
    void Pump();

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Client {
        std::unique_ptr<QWebSocket> socket;
        LiveClientQueue queue;
        bool closed = false;
    };
    struct Seen {
        uint64_t recordSeq = 0, thresholdsSeq = 0;
        RateGate gate{50};
        std::string serial;
    };
    void OnWebSocket();
    void Drain(Client& client);
    void Sweep();
    void Broadcast(int module, const LiveModuleState& state);
    void Respond(const QHttpServerRequest& request, QTcpSocket* socket, int status, const QByteArray& type,
                 const QByteArray& body);

    LiveHub& m_hub;
    LiveServerOptions m_options;
    RequestGate* m_gate = nullptr;
    int m_port = 0;
    std::list<Client> m_clients;
    std::vector<Seen> m_seen;
    QTimer m_dueTimer;
};
