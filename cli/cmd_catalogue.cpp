#include "cmd_catalogue.h"

#include "cli_application.h"

#include "cli_json.h"
#include "cli_progress.h"

#include "device/appdata/app_settings.h"
#include "device/common/file_utils.h"
#include "firmware/catalogue/firmware_sources.h"
#include "firmware/catalogue/upgrade_client.h"

#include <QCoreApplication>

#include <cstdio>
#include <chrono>
#include <memory>
#include <ostream>

namespace {

// What the catalogue says, fit for a terminal: control characters (C0, DEL and the UTF-8 form
// of C1, which terminals also obey) are printed as \xNN or \u00NN, so an index cannot move
// the cursor, recolour or retitle the terminal.
std::string TerminalText(const std::string& text)
{
    std::string out;
    char buf[8];
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, pass the
        // test for values below 0x20 and turn ordinary UTF-8 text into escapes.
        const auto c = static_cast<unsigned char>(text[i]);
        // Zero stands in for the byte after the last one, so a lone 0xC2 at the end is copied
        // unchanged.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", next);
            out += buf;
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
// Limit for the whole download when --timeout is not given: ten minutes.
constexpr double kFetchTimeoutS = 600.0;

// --url, else CatalogueUrl of the program folder's settings (--home chooses that folder).
bool CatalogueUrl(const CliArgs& args, std::string* url, std::ostream& err)
{
    // Set before the settings are loaded, since they come from that folder. It is applied even
    // when --url is given, because RunFetch later asks for the program folder to keep the package
    // in.
    if (args.Has("--home")) SetProgramHome(args.Value("--home"));
    if (args.Has("--url")) {
        *url = args.Value("--url");
    } else {
        LoadAppSettings();
        const XMLNode download = GetAppConfigNode().FindChild("Download");
        // A missing Download node or attribute leaves the address empty, and so ends in the same
        // error line as an empty --url.
        const char* configured = download ? download.GetAttribute("CatalogueUrl") : nullptr;
        *url = configured ? configured : "";
    }
    if (url->empty()) {
        err << "halvex8k: no catalogue address: give --url or set CatalogueUrl of Download in appConfig.xml\n";
        return false;
    }
    return true;
}

// The exit code of a failed fetch: a server that cannot be reached or stopped sending is no
// answer; an address, redirect, index or package against the catalogue's rules is refused; a
// file that cannot be read or written (a full disk unpacking too) is a file error.
int FetchExitCode(FetchFailure failure)
{
    switch (failure) {
    case FetchFailure::NoAnswer:
    case FetchFailure::Cancelled: return CLI_NO_ANSWER;
    case FetchFailure::File: return CLI_FILE_ERROR;
    case FetchFailure::Refused:
    case FetchFailure::None: break;
    }
    return CLI_REFUSED;
}

int RunList(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    std::string url;
    if (!CatalogueUrl(args, &url, err)) return CLI_USAGE;
    const auto app = MakeCliApplication(CliAppKind::Core, args.verbose);  // for the network layer
    CUpgradeClient client;
    client.SetIndexUrl(url);
    if (!client.Logon()) {
        err << "halvex8k: catalogue " << url << ": " << client.LastError() << "\n";
        return FetchExitCode(client.LastFailure());
    }
    std::string list;
    client.GetHistoryVersion(-1, list);
    CPtrListCtrl parts;
    DevideStringByCharListA(list.c_str(), ";", parts);
    std::string json = "[";
    for (int i = 0; i < parts.GetCount(); ++i) {
        const std::string v = static_cast<const CBaseStringA*>(parts.GetAt(i))->str();
        std::string v1, pkg, sha, size, notes;
        client.GetVersionInfo(-1, v.c_str(), v1, pkg, sha, size, notes);
        if (args.Has("--json")) {
            json += std::string(i ? "," : "") + "{\"version\":" + JsonQuote(v) + ",\"package\":" + JsonQuote(pkg) +
                    ",\"sha256\":" + JsonQuote(sha) + ",\"size\":" + (size.empty() ? "0" : size) + ",\"notes\":" + JsonQuote(notes) + "}";
        } else {
            out << TerminalText(v) << "  " << size << " bytes  " << TerminalText(notes) << "\n";
        }
    }
    FreeStringListA(parts);
    if (args.Has("--json")) out << json << "]\n";
    return CLI_OK;
}

// Progress on a terminal; Ctrl+C and the deadline (--timeout) cancel the download at its next
// piece of data.
class CliDownloadProgress : public INetFileCopyProgressListener {
public:
    explicit CliDownloadProgress(std::chrono::steady_clock::time_point deadline) : m_deadline(deadline) {}
    // Returning 0 cancels the transfer and 1 lets it go on. The clock is looked at only when data
    // arrives, so a server that falls silent is left to the network layer's own bound.
    int OnNetFileCopyProgress(intptr_t, uint64_t received, uint64_t total, double) override
    {
        m_progress.Update(received, total);
        // Once set it stays set, so later calls cancel too, and RunFetch can tell an expired
        // deadline from other failures.
        if (std::chrono::steady_clock::now() >= m_deadline) timedOut = true;
        return CliInterrupted() || timedOut ? 0 : 1;
    }
    bool timedOut = false;

private:
    std::chrono::steady_clock::time_point m_deadline;
    CliProgress m_progress{"Downloading"};
};

int RunFetch(const CliArgs& args, std::ostream& out, std::ostream& err)
{
    std::string url;
    if (!CatalogueUrl(args, &url, err)) return CLI_USAGE;
    const auto app = MakeCliApplication(CliAppKind::Core, args.verbose);  // for the network layer
    const std::string version = args.positionals.at(0);
    CBaseStringA home;
    if (!GetProgramPathA(0, home)) {
        err << "halvex8k: no program folder to keep the package in\n";
        return CLI_FILE_ERROR;
    }
    CUpgradeClient client;
    client.SetIndexUrl(url);
    PackageFetch f;
    bool timedOut = false;
    {
        CliDownloadProgress progress(std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(static_cast<int64_t>(args.timeoutSeconds * 1000.0)));
        f = FetchFirmwarePackage(client, version, home.str(), &progress);
        timedOut = progress.timedOut;
    }
    if (!f.ok) {
        if (CliInterrupted()) {
            err << "halvex8k: " << version << ": interrupted\n";
            return CLI_INTERRUPTED;
        }
        if (timedOut) {
            err << "halvex8k: " << version << ": the download was not finished within the time-out of "
                << CliSecondsText(args.timeoutSeconds) << " s (--timeout)\n";
            return CLI_NO_ANSWER;
        }
        err << "halvex8k: " << version << ": " << f.error << "\n";
        return FetchExitCode(f.failure);
    }
    if (!f.error.empty()) {
        err << "halvex8k: " << version << ": the package was not unpacked: " << f.error << "\n";
        return CLI_REFUSED;
    }
    out << "Package: " << f.packageFolder << "\n";
    CPtrListCtrl files;
    GetLocalFolderFileListA(f.packageFolder.c_str(), 0, files, ".bin", 0, 0);
    for (int i = 0; i < files.GetCount(); ++i) out << "  " << static_cast<const CBaseStringA*>(files.GetAt(i))->str() << "\n";
    FreeFileListW(files);
    return CLI_OK;
}

}  // namespace

std::vector<CliCommand> CatalogueCliCommands()
{
    // These two options are built once, so both sub-commands accept them with the same help text.
    const CliOption urlOption{"--url", "URL", "catalogue index (https:// or file://); default: CatalogueUrl of appConfig.xml"};
    const CliOption homeOption{"--home", "DIR", "program folder (appConfig.xml, FW_Image)"};
    CliCommandSyntax list;
    list.words = {"catalogue", "list"};
    list.summary = "list the firmware versions of the online catalogue";
    list.options = {urlOption, homeOption, {"--json", "", "one JSON list"}};
    // The index is small: a server that sends nothing for 30 s is no answer (exit 3).
    list.timeoutHelp.clear();
    CliCommandSyntax fetch;
    fetch.words = {"catalogue", "fetch"};
    fetch.summary = "download a version's package (SHA-256 checked) and unpack it into FW_Image/<version>";
    fetch.options = {urlOption, homeOption};
    fetch.timeoutHelp = "stop when the download takes longer (a server silent for 30 s is given up sooner)";
    fetch.defaultTimeoutSeconds = kFetchTimeoutS;
    fetch.positionals = {{"VERSION", "version text as the catalogue lists it", true}};
    return {{list, RunList}, {fetch, RunFetch}};
}
