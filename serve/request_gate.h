// The listening socket in front of the HTTP server: every connection's request head is read
// (at most kMaxRequestHead bytes, within a few seconds) and checked (serve/core/http_access.h)
// before the HTTP server sees a byte of it. Refused requests are answered here and closed.
// One request a connection: bytes after the head (a body, a pipelined request) end it.
#pragma once

#include "serve/core/http_access.h"

#include <QTcpServer>

#include <functional>

class QTcpSocket;

struct GateLimits {
    int maxConnections = 512;  // open sockets, live sockets included
    int maxPending = 256;  // sockets whose head has not come yet
    int headTimeoutMs = 5000;
};

class RequestGate : public QTcpServer {
    Q_OBJECT
public:
    RequestGate(AccessPolicy policy, GateLimits limits, QObject* parent = nullptr);
    // Asked before an upgrade is let through: false answers 503 (too many live clients).
    void SetSocketAdmission(std::function<bool()> admit) { m_admit = std::move(admit); }
    uint64_t Refused() const { return m_refused; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void OnHeadBytes(QTcpSocket* socket);
    void Refuse(QTcpSocket* socket, int status, const char* reason);
    void HandOver(QTcpSocket* socket, bool webSocket);

    AccessPolicy m_policy;
    GateLimits m_limits;
    std::function<bool()> m_admit;
    int m_open = 0;
    int m_pending = 0;
    uint64_t m_refused = 0;
};
