#include "request_gate.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char* StatusText(int status)
{
    switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

}  // namespace

RequestGate::RequestGate(AccessPolicy policy, GateLimits limits, QObject* parent)
    : QTcpServer(parent), m_policy(std::move(policy)), m_limits(limits)
{
}

void RequestGate::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    if (m_open >= m_limits.maxConnections || m_pending >= m_limits.maxPending) {
        ++m_refused;
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++m_open;
    ++m_pending;
    socket->setProperty("hxPending", true);
    // The socket buffers no more than a head; a longer one is refused, never gathered.
    socket->setReadBufferSize(static_cast<qint64>(kMaxRequestHead));
    connect(socket, &QObject::destroyed, this, [this] { --m_open; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnHeadBytes(socket); });
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(m_limits.headTimeoutMs, this, [this, guard] {
        if (guard && guard->property("hxPending").toBool()) Refuse(guard, 408, "no request head in time");
    });
}

void RequestGate::OnHeadBytes(QTcpSocket* socket)
{
    if (!socket->property("hxPending").toBool()) return;
    const QByteArray bytes = socket->peek(socket->bytesAvailable());
    HttpHead head;
    size_t headLength = 0;
    switch (ParseHttpHead(bytes.constData(), static_cast<size_t>(bytes.size()), kMaxRequestHead, &head, &headLength)) {
    case HeadParse::Incomplete: return;
    case HeadParse::TooLarge: Refuse(socket, 431, "request head too large"); return;
    case HeadParse::Malformed: Refuse(socket, 400, "malformed request"); return;
    case HeadParse::Complete: break;
    }
    const AccessDecision d = CheckHttpAccess(head, m_policy);
    if (d.status != 200) {
        Refuse(socket, d.status, d.reason);
        return;
    }
    if (static_cast<size_t>(bytes.size()) > headLength) {
        Refuse(socket, 400, "one request a connection");
        return;
    }
    if (d.webSocket && m_admit && !m_admit()) {
        Refuse(socket, 503, "too many live clients");
        return;
    }
    HandOver(socket, d.webSocket);
}

void RequestGate::Refuse(QTcpSocket* socket, int status, const char* reason)
{
    ++m_refused;
    if (socket->property("hxPending").toBool()) {
        socket->setProperty("hxPending", false);
        --m_pending;
    }
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const QByteArray body = QByteArray(reason) + "\n";
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " " + StatusText(status) +
                          "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\nCache-Control: no-store\r\n";
    if (status == 401) response += "WWW-Authenticate: Bearer\r\n";
    response += "\r\n" + body;
    socket->write(response);
    socket->disconnectFromHost();
}

void RequestGate::HandOver(QTcpSocket* socket, bool webSocket)
{
    socket->setProperty("hxPending", false);
    --m_pending;
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    disconnect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->setParent(nullptr);
    // A live socket keeps little in the system's buffers, so a slow reader falls behind by
    // frames it loses (counted), not by seconds of frames still on their way.
    if (webSocket) socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 32 * 1024);
    addPendingConnection(socket);
    emit newConnection();
    // The head is already buffered: let the HTTP server read it now.
    QPointer<QTcpSocket> guard(socket);
    emit socket->readyRead();
    // Anything more on this connection is a second request: it ends the connection.
    if (!webSocket && guard) connect(socket, &QTcpSocket::readyRead, this, [socket] { socket->abort(); });
}
