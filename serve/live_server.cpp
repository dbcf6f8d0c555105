#include "live_server.h"

#include "serve/core/static_files.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QWebSocket>

#include <chrono>

namespace {

constexpr qint64 kSocketBacklogBytes = 16 * 1024;  // written to a socket before the queue holds back
constexpr qint64 kMaxStaticFile = 4 * 1024 * 1024;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LiveServer::LiveServer(LiveHub& hub, LiveServerOptions options, QObject* parent)
    : QAbstractHttpServer(parent), m_hub(hub), m_options(std::move(options))
{
    m_dueTimer.setSingleShot(true);
    connect(&m_dueTimer, &QTimer::timeout, this, &LiveServer::Pump);
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &LiveServer::OnWebSocket);
}

LiveServer::~LiveServer() { m_clients.clear(); }

bool LiveServer::Start(std::string* error)
{
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(m_options.address))) {
        *error = "--listen: not an IP address: " + m_options.address;
        return false;
    }
    AccessPolicy policy;
    policy.token = m_options.token;
    m_gate = new RequestGate(policy, GateLimits{}, this);
    m_gate->SetSocketAdmission([this] { return Clients() < m_options.maxClients; });
    if (!m_gate->listen(address, static_cast<quint16>(m_options.port))) {
        *error = "cannot listen on " + m_options.address + ":" + std::to_string(m_options.port) + ": " +
                 m_gate->errorString().toStdString();
        return false;
    }
    m_port = m_gate->serverPort();
    bind(m_gate);
    Pump();
    return true;
}

void LiveServer::Respond(const QHttpServerRequest& request, QTcpSocket* socket, int status, const QByteArray& type,
                         const QByteArray& body)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    QHttpServerResponder::HeaderList headers = {
        {"Content-Type", type},
        {"Cache-Control", "no-store"},
        {"Referrer-Policy", "no-referrer"},
        {"X-Content-Type-Options", "nosniff"},
        {"Content-Security-Policy", "default-src 'self'; connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'"},
        {"Connection", "close"},
    };
    const bool head = request.method() == QHttpServerRequest::Method::Head;
    responder.write(head ? QByteArray() : body, headers, static_cast<QHttpServerResponder::StatusCode>(status));
    socket->disconnectFromHost();
}

bool LiveServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const std::string path = request.url().path(QUrl::FullyEncoded).toStdString();
    // Taken without an answer: Qt's server then upgrades it to the live socket (the gate let
    // only allowed upgrades of /live through).
    if (path == "/live" && request.value("upgrade").toLower() == "websocket") return true;
    if (path == "/api/modules") {
        Respond(request, socket, 200, "application/json", QByteArray::fromStdString(LiveModulesJson(m_hub.Modules())));
        return true;
    }
    std::string file;
    const std::string lib = "/lib/chart.js/";
    if (path.rfind(lib, 0) == 0)
        file = ResolveStaticFile(m_options.chartRoot, path.substr(lib.size() - 1));
    else
        file = ResolveStaticFile(m_options.webRoot, path);
    QFile f(QString::fromStdString(file));
    if (file.empty() || f.size() > kMaxStaticFile || !f.open(QIODevice::ReadOnly)) {
        Respond(request, socket, 404, "text/plain; charset=utf-8", "not found\n");
        return true;
    }
    QByteArray body = f.readAll();
    if (file.size() >= 11 && file.compare(file.size() - 11, 11, "/index.html") == 0) {
        // The page's files and its socket carry the token the page was opened with.
        const QByteArray query = m_options.token.empty() ? QByteArray() : "?token=" + QByteArray::fromStdString(m_options.token);
        body.replace("{{QUERY}}", query);
        body.replace("{{LANG}}", m_options.chinese ? "zh" : "en");
    }
    Respond(request, socket, 200, StaticContentType(file), body);
    return true;
}

void LiveServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    Respond(request, socket, 404, "text/plain; charset=utf-8", "not found\n");
}

void LiveServer::OnWebSocket()
{
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket) continue;
        if (Clients() >= m_options.maxClients) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            continue;
        }
        // Clients only listen: anything they send is small and ignored.
        socket->setMaxAllowedIncomingFrameSize(4096);
        socket->setMaxAllowedIncomingMessageSize(4096);
        m_clients.push_back(Client{std::move(socket), LiveClientQueue(m_options.clientQueue), false});
        Client& client = m_clients.back();
        QWebSocket* ws = client.socket.get();
        auto it = std::prev(m_clients.end());
        connect(ws, &QWebSocket::bytesWritten, this, [this, it] { Drain(*it); });
        // Removed later, never while a loop over the clients may be sending to it.
        connect(ws, &QWebSocket::disconnected, this, [this, it] {
            it->closed = true;
            QMetaObject::invokeMethod(this, &LiveServer::Sweep, Qt::QueuedConnection);
        });
        // Once on connect: every module's thresholds and newest record.
        for (size_t i = 0; i < m_hub.Count(); ++i) {
            const LiveModuleState s = m_hub.State(static_cast<int>(i));
            if (!s.identified) continue;
            if (s.thresholdsSeq)
                client.queue.PushControl(s.info.serial, std::make_shared<const std::string>(LiveThresholdsJson(s.info.serial, s.thresholds)));
            if (s.recordSeq)
                client.queue.PushRecord(std::make_shared<const std::string>(LiveRecordJson(s.info.serial, s.epochMs, s.record)),
                                        static_cast<int>(i));
        }
        Drain(client);
    }
}

void LiveServer::Sweep()
{
    for (auto it = m_clients.begin(); it != m_clients.end();) {
        if (it->closed) {
            it->socket->disconnect(this);
            it->socket.release()->deleteLater();
            it = m_clients.erase(it);
        } else {
            ++it;
        }
    }
}

void LiveServer::Drain(Client& client)
{
    QWebSocket* ws = client.socket.get();
    if (client.closed || !ws || ws->state() != QAbstractSocket::ConnectedState) return;
    while (!client.queue.Empty() && ws->bytesToWrite() < kSocketBacklogBytes) {
        const LiveText text = client.queue.Pop();
        ws->sendTextMessage(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())));
    }
}

void LiveServer::Broadcast(int module, const LiveModuleState& state)
{
    const LiveText text = std::make_shared<const std::string>(LiveRecordJson(state.info.serial, state.epochMs, state.record));
    for (Client& c : m_clients) {
        const int dropped = c.queue.PushRecord(text, module);
        if (dropped >= 0) m_hub.AddDropped(dropped, 1);
        Drain(c);
    }
}

void LiveServer::Pump()
{
    const int64_t now = SteadyMs();
    const size_t n = m_hub.Count();
    while (m_seen.size() < n) {
        m_seen.emplace_back();
        m_seen.back().gate = RateGate(m_options.messageIntervalMs);
    }
    int64_t nextDue = -1;
    for (size_t i = 0; i < n; ++i) {
        Seen& seen = m_seen[i];
        const LiveModuleState s = m_hub.State(static_cast<int>(i));
        if (!s.identified) continue;
        if (s.thresholdsSeq != seen.thresholdsSeq) {
            seen.thresholdsSeq = s.thresholdsSeq;
            const LiveText text = std::make_shared<const std::string>(LiveThresholdsJson(s.info.serial, s.thresholds));
            for (Client& c : m_clients) {
                c.queue.PushControl(s.info.serial, text);
                Drain(c);
            }
        }
        bool send = false;
        if (s.recordSeq != seen.recordSeq) {
            seen.recordSeq = s.recordSeq;
            send = seen.gate.Offer(now);
        } else {
            send = seen.gate.TakeDue(now);
        }
        if (send) Broadcast(static_cast<int>(i), s);
        if (seen.gate.Pending() && (nextDue < 0 || seen.gate.DueMs() < nextDue)) nextDue = seen.gate.DueMs();
    }
    if (nextDue >= 0) m_dueTimer.start(static_cast<int>(std::max<int64_t>(0, nextDue - now)));
}
