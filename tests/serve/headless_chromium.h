// Debian's Chromium without a display, driven over its DevTools protocol (a WebSocket on a
// loopback port it picks itself): open a page, evaluate script in it, take a screenshot.
// Every wait is bounded.
#pragma once

#include "serve_harness.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QWebSocket>

#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

namespace hxserve {

class HeadlessChromium {
public:
    HeadlessChromium()
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            if (o.contains("id")) m_replies[o["id"].toInt()] = o;
        });
    }
    ~HeadlessChromium()
    {
        if (m_socket.state() == QAbstractSocket::ConnectedState) Call("Browser.close");
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    // False with a reason when Chromium could not be started or reached.
    bool Start(std::string* why)
    {
        const std::string profile = (m_folder.path() / "profile").string();
        QStringList args = {"--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                            "--disable-component-update", "--disable-sync", "--remote-debugging-port=0",
                            "--user-data-dir=" + QString::fromStdString(profile), "about:blank"};
        if (::geteuid() == 0) args.prepend("--no-sandbox");  // Chromium refuses root otherwise
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());  // its D-Bus complaints
        m_process.start("chromium", args);
        if (!m_process.waitForStarted(10000)) {
            *why = "chromium did not start";
            return false;
        }
        // It writes its port and the browser's socket path when it listens.
        const std::string portFile = profile + "/DevToolsActivePort";
        std::string port, path;
        if (!WaitFor([&] {
                std::ifstream in(portFile);
                return std::getline(in, port) && std::getline(in, path) && !path.empty();
            },
                     30s)) {
            *why = "chromium never listened for DevTools";
            return false;
        }
        m_socket.open(QUrl(QString::fromStdString("ws://127.0.0.1:" + port + path)));
        if (!WaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10s)) {
            *why = "no DevTools connection";
            return false;
        }
        return true;
    }
    // A new page of w x h CSS pixels showing url; its session id.
    std::string Open(const std::string& url, int w, int h)
    {
        const QJsonObject target = Call("Target.createTarget", {{"url", "about:blank"}});
        const QJsonObject attached =
            Call("Target.attachToTarget", {{"targetId", target["result"]["targetId"]}, {"flatten", true}});
        std::string session = attached["result"]["sessionId"].toString().toStdString();
        Call("Emulation.setDeviceMetricsOverride",
             {{"width", w}, {"height", h}, {"deviceScaleFactor", 1}, {"mobile", false}}, session);
        Call("Page.navigate", {{"url", QString::fromStdString(url)}}, session);
        return session;
    }
    void Navigate(const std::string& session, const std::string& url)
    {
        Call("Page.navigate", {{"url", QString::fromStdString(url)}}, session);
    }
    // The value of a script expression in the page (JSON types), null when it failed.
    QJsonValue Eval(const std::string& session, const std::string& expression)
    {
        const QJsonObject r = Call("Runtime.evaluate",
                                   {{"expression", QString::fromStdString(expression)}, {"returnByValue", true}}, session);
        if (r["result"].toObject().contains("exceptionDetails")) return QJsonValue();
        return r["result"]["result"]["value"];
    }
    std::string Text(const std::string& session, const std::string& expression)
    {
        return Eval(session, expression).toString().toStdString();
    }
    bool Screenshot(const std::string& session, const std::string& file)
    {
        const QJsonObject r = Call("Page.captureScreenshot", {{"format", "png"}}, session);
        const QByteArray png = QByteArray::fromBase64(r["result"]["data"].toString().toLatin1());
        QFile out(QString::fromStdString(file));
        return !png.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(png) == png.size();
    }

private:
    QJsonObject Call(const char* method, const QJsonObject& params = {}, const std::string& session = {})
    {
        const int id = ++m_nextId;
        QJsonObject message{{"id", id}, {"method", method}, {"params", params}};
        if (!session.empty()) message["sessionId"] = QString::fromStdString(session);
        m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
        WaitFor([&] { return m_replies.count(id) != 0; }, 20s);
        QJsonObject reply = m_replies[id];
        m_replies.erase(id);
        return reply;
    }

    TempFolder m_folder;
    QProcess m_process;
    QWebSocket m_socket;
    int m_nextId = 0;
    std::map<int, QJsonObject> m_replies;
};

}  // namespace hxserve
