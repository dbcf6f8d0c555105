// A tiny HTTP/1.0 file server on 127.0.0.1 for catalogue tests: GET /<name> answers the file
// <root>/<name> (404 otherwise), a redirect set with Redirect(), or nothing at all for a name
// set with Stall(). Served from the thread that owns it, so a client that waits in
// its own event loop on that thread is answered meanwhile.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>

class LoopbackHttpServer : public QObject {
public:
    explicit LoopbackHttpServer(const QString& root) : m_root(root)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QString Url(const QString& name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(name);
    }
    int Requests() const { return m_requests; }
    // GET /<name> answers "302 Found" to location.
    void Redirect(const QString& name, const QByteArray& location) { m_redirects.insert(name, location); }
    // GET /<name> is read and never answered (the connection stays open).
    void Stall(const QString& name) { m_stalled.insert(name); }

private:
    void Serve(QTcpSocket* s)
    {
        QByteArray& buf = m_pending[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n")) return;
        ++m_requests;
        const QList<QByteArray> line = buf.left(buf.indexOf("\r\n")).split(' ');
        m_pending.remove(s);
        QByteArray body;
        QByteArray status = "404 Not Found";
        QByteArray headers;
        if (line.size() >= 2 && line[0] == "GET") {
            const QString name = QString::fromUtf8(line[1]).mid(1);
            QFile f(QDir(m_root).filePath(name));
            if (m_stalled.contains(name)) return;
            if (m_redirects.contains(name)) {
                status = "302 Found";
                headers = "Location: " + m_redirects.value(name) + "\r\n";
            } else if (!name.contains(QStringLiteral("..")) && f.open(QIODevice::ReadOnly)) {
                body = f.readAll();
                status = "200 OK";
            }
        }
        s->write("HTTP/1.0 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }

    QString m_root;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QHash<QString, QByteArray> m_redirects;
    QSet<QString> m_stalled;
    int m_requests = 0;
};
