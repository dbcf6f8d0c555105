#include "live_share.h"

#include "serve/core/http_access.h"

#include "device/common/base_string.h"
#include "device/common/data_folder.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include <filesystem>

std::string LiveWebFolder()
{
    CBaseStringA data;
    if (GetDataFolderA(data)) {
        const std::filesystem::path installed = std::filesystem::path(data.str()) / "web";
        if (std::filesystem::exists(installed / "index.html")) return installed.string();
    }
    return HX_SOURCE_WEB_DIR;
}

LiveShare::LiveShare(QObject* parent) : QObject(parent) {}

LiveShare::~LiveShare() { Stop(); }

bool LiveShare::Start(const LiveShareModule& module, std::string* error, int port, const std::string& webRoot)
{
    Stop();
    m_hub = std::make_unique<LiveHub>();
    const int i = m_hub->AddModule(module.port, module.name);
    m_hub->SetIdentity(i, module.serial, module.version, module.gateMetres);
    m_hub->SetThresholds(i, module.thresholds);
    m_hub->SetLink(i, LiveLink::Connected);
    m_pump = std::make_unique<LivePump>(*m_hub);
    LiveServerOptions options;
    options.address = "0.0.0.0";
    options.port = port;
    options.token = m_token = MakeAccessToken();
    options.webRoot = webRoot.empty() ? LiveWebFolder() : webRoot;
    options.chartRoot = "/usr/share/javascript/chart.js";
    m_server = std::make_unique<LiveServer>(*m_hub, options);
    if (!m_server->Start(error)) {
        // The usual port is taken (a `halvex8k serve` runs): any free one will do.
        options.port = 0;
        m_server = std::make_unique<LiveServer>(*m_hub, options);
        if (!m_server->Start(error)) {
            Stop();
            return false;
        }
    }
    LiveServer* server = m_server.get();
    m_pump->Add([server] { server->Pump(); });
    return true;
}

void LiveShare::Stop()
{
    m_server.reset();
    m_pump.reset();
    m_hub.reset();
    m_token.clear();
}

std::string LiveShare::Url(const std::string& host) const
{
    return "http://" + host + ":" + std::to_string(Port()) + "/?token=" + m_token;
}

void LiveShare::PushRecord(const RealtimeRecord& record)
{
    ++m_counters.recordsDecoded;
    if (m_hub) m_hub->PushRecord(0, record, m_counters);
}

void LiveShare::SetLink(LiveLink link)
{
    if (m_hub) m_hub->SetLink(0, link);
}

std::string LiveShare::ThisMachine()
{
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString().toStdString();
    return QHostInfo::localHostName().toStdString();
}
