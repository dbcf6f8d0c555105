// The online firmware catalogue as the firmware page uses it: log on (fetch and parse the
// index), list its versions, describe one, download a package checked against its SHA-256.
#pragma once

#include "catalogue_index.h"
#include "device/common/net_file_copy_progress.h"
#include "url_fetch.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class CUpgradeClient {
public:
    // The index's address (AppConfig/Download CatalogueUrl); empty: Logon fails.
    void SetIndexUrl(const std::string& url);
    std::string IndexUrl() const;

    // Fetches and parses the index. Nonzero on success.
    int Logon();
    // The versions of the index joined with ';'. kind is accepted (-1: all) and unused.
    int GetHistoryVersion(int kind, std::string& out);
    // 1 version, 2 package address, 3 expected SHA-256, 4 size, 5 notes. Nonzero when the
    // version is in the index.
    int GetVersionInfo(int kind, const char* version, std::string& v1, std::string& v2, std::string& v3,
                       std::string& v4, std::string& v5);
    // Downloads the package at url into localPath, checked against sha256 (and the size the
    // index announced for it); progress goes to listener with context. Nonzero when the
    // archive was written; on failure no archive is left at localPath.
    int DownloadFile(const char* url, const char* localPath, const std::string& sha256, intptr_t context,
                     INetFileCopyProgressListener* listener, int flags);

    // Why the last call failed, in English, and its kind.
    std::string LastError() const;
    FetchFailure LastFailure() const;

    // Polled while a transfer waits (from the thread that runs it); true cancels it.
    void SetStopCheck(std::function<bool()> stop);

private:
    mutable std::mutex m_mutex;
    std::string m_url;
    std::vector<CatalogueEntry> m_entries;
    bool m_loggedOn = false;
    std::string m_error;
    FetchFailure m_failure = FetchFailure::None;
    std::function<bool()> m_stop;
};
