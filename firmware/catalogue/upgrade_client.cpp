#include "upgrade_client.h"

#include "url_fetch.h"

namespace {
constexpr uint64_t kMaxIndexBytes = 1u << 20;
constexpr uint64_t kMaxPackageBytes = 64u << 20;
}  // namespace

void CUpgradeClient::SetIndexUrl(const std::string& url)
{
    std::lock_guard<std::mutex> l(m_mutex);
    // Setting the same address again keeps the logon; a new one drops the entries, so that the old
    // catalogue's versions are not offered under it.
    if (url != m_url) {
        m_url = url;
        m_loggedOn = false;
        m_entries.clear();
    }
}

std::string CUpgradeClient::IndexUrl() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_url;
}

std::string CUpgradeClient::LastError() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_error;
}

FetchFailure CUpgradeClient::LastFailure() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_failure;
}

void CUpgradeClient::SetStopCheck(std::function<bool()> stop)
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_stop = std::move(stop);
}

int CUpgradeClient::Logon()
{
    const std::string url = IndexUrl();
    FetchControl control;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        control.origin = url;
        control.stop = m_stop;
    }
    std::string text, error;
    std::vector<CatalogueEntry> entries;
    bool ok = false;
    // An index that does not parse, or breaks the rules, is refused like a refused address.
    FetchFailure failure = FetchFailure::Refused;
    if (url.empty())
        error = "no catalogue address is configured (CatalogueUrl of Download in appConfig.xml)";
    else if (FetchUrlToMemory(url, kMaxIndexBytes, control, &text, &error, &failure))
        ok = ParseCatalogueIndex(text, url, &entries, &error);
    if (!ok && failure == FetchFailure::None) failure = FetchFailure::Refused;
    std::lock_guard<std::mutex> l(m_mutex);
    m_loggedOn = ok;
    m_entries = ok ? std::move(entries) : std::vector<CatalogueEntry>{};
    m_error = ok ? std::string() : error;
    m_failure = ok ? FetchFailure::None : failure;
    return ok ? 1 : 0;
}

int CUpgradeClient::GetHistoryVersion(int, std::string& out)
{
    std::lock_guard<std::mutex> l(m_mutex);
    out.clear();
    if (!m_loggedOn) {
        m_error = "not logged on";
        m_failure = FetchFailure::Refused;
        return 0;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (i) out += ';';
        out += m_entries[i].version;
    }
    return 1;
}

int CUpgradeClient::GetVersionInfo(int, const char* version, std::string& v1, std::string& v2, std::string& v3,
                                   std::string& v4, std::string& v5)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (m_loggedOn && version) {
        for (const CatalogueEntry& e : m_entries) {
            if (e.version != version) continue;
            v1 = e.version;
            v2 = e.packageUrl;
            v3 = e.sha256;
            v4 = std::to_string(e.size);
            v5 = e.notes;
            return 1;
        }
    }
    m_error = std::string("the catalogue has no version ") + (version ? version : "");
    m_failure = FetchFailure::Refused;
    return 0;
}

int CUpgradeClient::DownloadFile(const char* url, const char* localPath, const std::string& sha256, intptr_t context,
                                 INetFileCopyProgressListener* listener, int)
{
    if (!url || !localPath) return 0;
    uint64_t size = 0;
    FetchControl control;
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // The index's rules hold for its packages, however they are reached.
        control.origin = m_url;
        control.stop = m_stop;
        for (const CatalogueEntry& e : m_entries)
            if (e.packageUrl == url && e.sha256 == sha256) size = e.size;
    }
    std::string error;
    FetchFailure failure = FetchFailure::None;
    const bool ok = FetchUrlToFile(
        url, localPath, sha256, size, kMaxPackageBytes, control,
        [&](uint64_t received, uint64_t total, double speed) {
            return !listener || listener->OnNetFileCopyProgress(context, received, total, speed) != 0;
        },
        &error, &failure);
    std::lock_guard<std::mutex> l(m_mutex);
    m_error = ok ? std::string() : error;
    m_failure = ok ? FetchFailure::None : failure;
    return ok ? 1 : 0;
}
