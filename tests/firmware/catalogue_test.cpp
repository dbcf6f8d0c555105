// The catalogue client and the firmware sources: index parsing, listing newer versions,
// verified package fetches (file:// and HTTP on loopback), hostile archives and version
// texts, the partition's image in a package, fetch-and-download, the local folder scan.
#include "sim/transport/inprocess_sim_transport.h"
#include "firmware/catalogue/catalogue_index.h"
#include "firmware/catalogue/firmware_sources.h"
#include "firmware/fetch_and_download.h"
#include "firmware/catalogue/local_firmware_scan.h"
#include "firmware/catalogue/package_size_check.h"
#include "device/common/unzipper.h"
#include "loopback_http_server.h"
#include "sim/module_simulator.h"
#include "device/radar_device.h"
#include "device/common/dbg_output.h"
#include "recording_reporter.h"
#include "resources/string_table.h"
#include "resources/ui_language.h"
#include "firmware/catalogue/upgrade_client.h"
#include "firmware/catalogue/url_fetch.h"
#include "firmware/catalogue/version_compare.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <zip.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Opens in binary mode so that hashes and comparisons work on the exact bytes. A file that can't
// be opened gives an empty string, not an error.
std::string Slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Creates missing parent folders and replaces what the file held. The stream is a temporary, so it
// is flushed and closed at the end of its statement, and the next line of a test can read, hash or
// serve the file.
void Spit(const fs::path& p, const std::string& s)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}
// Gives 64 lower-case hex digits, the form in which ParseCatalogueIndex hands out hashes.
std::string Sha(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}
std::string FileUrl(const fs::path& p) { return QUrl::fromLocalFile(QString::fromStdString(p.string())).toString().toStdString(); }

// For an entry marked as a symbolic link, the content is the link's target path, not file data.
struct ZipEntry {
    std::string name;
    std::string content;
    bool symlink = false;
};
// Returns void because gtest's ASSERT macros need that. A failed ASSERT leaves only this helper,
// and the calling test runs on with its failure recorded.
void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries)
{
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const ZipEntry& e : entries) {
        // The last argument, 0, leaves the buffer owned by the caller. libzip reads it only in
        // zip_close, so the entries must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, e.content.data(), e.content.size(), 0);
        const zip_int64_t idx = zip_file_add(z, e.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        ASSERT_GE(idx, 0) << e.name;
        // On Unix the upper 16 bits of the external attributes hold the file mode. 0120777 is the
        // symbolic link type with all permissions, so an unpacker that honours modes would create
        // a link here.
        if (e.symlink) zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(idx), 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    // The archive is written only here. Until this call succeeds, there is nothing complete on
    // disk to hash.
    ASSERT_EQ(zip_close(z), 0);
}

// Records how often progress was reported and the last values seen. Returning 1 lets the transfer
// go on; the Cancel listener further down returns 0 to stop it.
class CountingListener : public INetFileCopyProgressListener {
public:
    int OnNetFileCopyProgress(intptr_t, uint64_t received, uint64_t total, double) override
    {
        ++calls;
        last = received;
        lastTotal = total;
        return 1;
    }
    int calls = 0;
    uint64_t last = 0, lastTotal = 0;
};

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetProcessPreferredUILanguages({"en-US"});
        static std::atomic<int> n{0};
        m_dir = fs::temp_directory_path() / ("hx_catalogue_" + std::to_string(std::random_device{}()) + "_" + std::to_string(n++));
        fs::create_directories(m_dir / "server");
        fs::create_directories(m_dir / "home");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // A package per version: APP0.bin and APP1.bin (or the given entries), indexed.
    void Publish(const std::vector<std::string>& versions, const std::vector<ZipEntry>& entries = {},
                 const std::string& corruptHashOf = {})
    {
        std::string json = "{\"versions\": [";
        for (size_t i = 0; i < versions.size(); ++i) {
            const std::string& v = versions[i];
            const std::string name = "pkg_" + std::to_string(i) + ".zip";
            std::vector<ZipEntry> e = entries;
            // Images are binary (the image check refuses text).
            if (e.empty())
                e = {{"APP0.bin", "HX8K-VERSION=" + v + std::string(1, '\0') + std::string(100, '\xa5')},
                     {"APP1.bin", "HX8K-VERSION=" + v + std::string(1, '\0') + std::string(60, '\xb6')}};
            WriteZip(m_dir / "server" / name, e);
            std::string sha = Sha(Slurp(m_dir / "server" / name));
            if (v == corruptHashOf) sha[0] = sha[0] == '0' ? '1' : '0';
            json += std::string(i ? "," : "") + "{\"version\": \"" + v + "\", \"package\": \"" + name +
                    "\", \"sha256\": \"" + sha + "\", \"size\": " + std::to_string(fs::file_size(m_dir / "server" / name)) + "}";
        }
        json += "]}";
        Spit(m_dir / "server" / "index.json", json);
        m_client.SetIndexUrl(FileUrl(m_dir / "server" / "index.json"));
    }
    std::string Home() const { return (m_dir / "home").string(); }

    fs::path m_dir;
    CUpgradeClient m_client;
};

TEST_F(Catalogue, ListingKeepsOnlyNewerVersionsInCatalogueOrder)
{
    struct Case {
        std::vector<std::string> catalogue;
        std::string module;  // as the module gives it
        std::vector<std::string> newer;
    } cases[] = {
        {{"1.1.0", "1.2.0", "1.3.0"}, "v1.2.0", {"1.3.0"}},  // compared with its "v" removed
        {{"v1.1.0", "v1.2.0"}, "v1.2.0", {}},  // nothing newer
        {{"v1.4.0", "v1.3.0", "v0.9"}, "v1.2.0", {"v1.4.0", "v1.3.0"}},
        {{"v1.3.0", "v1.2.x", "../v9"}, "", {"v1.3.0"}},  // no module: every version that parses
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        Publish(c.catalogue);
        const CatalogueListing l = ListNewerCatalogueVersions(m_client, StripLeadingV(c.module));
        ASSERT_TRUE(l.ok) << m_client.LastError();
        EXPECT_EQ(l.newer, c.newer);
    }
    m_client.SetIndexUrl("");
    EXPECT_EQ(ListNewerCatalogueVersions(m_client, "1.0").failureText, 10431);
    m_client.SetIndexUrl(FileUrl(m_dir / "missing.json"));
    EXPECT_EQ(ListNewerCatalogueVersions(m_client, "1.0").failureText, 10431);
}

TEST_F(Catalogue, IndexIsRefusedWholeWhenAnEntryIsMalformed)
{
    std::vector<CatalogueEntry> out;
    std::string error;
    const std::string good = std::string(64, 'a');
    for (const std::string& json : std::vector<std::string>{"not json", "{\"v\": []}",
                                                            "{\"versions\": [{\"version\": \"v1\", \"package\": \"p.zip\", \"sha256\": \"abc\"}]}",
                                                            "{\"versions\": [{\"version\": \"v1;v2\", \"package\": \"p.zip\", \"sha256\": \"" + good + "\"}]}",
                                                            "{\"versions\": [{\"version\": \"\", \"package\": \"p.zip\", \"sha256\": \"" + good + "\"}]}",
                                                            // control characters, NUL included, in a version text
                                                            "{\"versions\": [{\"version\": \"v1\\u0000.2\", \"package\": \"p.zip\", \"sha256\": \"" + good + "\"}]}",
                                                            "{\"versions\": [{\"version\": \"v1\\u001b[2J\", \"package\": \"p.zip\", \"sha256\": \"" + good + "\"}]}",
                                                            "{\"versions\": [{\"version\": \"v1\\u009b\", \"package\": \"p.zip\", \"sha256\": \"" + good + "\"}]}",
                                                            "{\"versions\": [{\"version\": \"v1\\n\", \"package\": \"p.zip\", \"sha256\": \"" + good + "\"}]}"}) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(ParseCatalogueIndex(json, "https://example.invalid/fw/index.json", &out, &error));
        EXPECT_TRUE(out.empty());
    }
    ASSERT_TRUE(ParseCatalogueIndex("{\"versions\": [{\"version\": \"v1\", \"package\": \"p/v1.zip\", \"sha256\": \"" +
                                        std::string(64, 'A') + "\", \"size\": 10}]}",
                                    "https://example.invalid/fw/index.json", &out, &error));
    EXPECT_EQ(out[0].packageUrl, "https://example.invalid/fw/p/v1.zip");
    EXPECT_EQ(out[0].sha256, std::string(64, 'a'));
    for (const char* url : {"http://example.invalid/index.json", "ftp://x/index.json", "index.json", ""})
        EXPECT_FALSE(IsAllowedCatalogueUrl(url, &error)) << url;
    for (const char* url : {"https://example.invalid/index.json", "file:///tmp/index.json", "http://127.0.0.1:8080/i.json",
                            "http://localhost/i.json"})
        EXPECT_TRUE(IsAllowedCatalogueUrl(url, &error)) << url;
}

// Follows one good fetch to its results on disk: the archive stays in FW_Image as download.zip,
// and its content goes into a subfolder named after the version.
TEST_F(Catalogue, FetchUnpacksIntoTheVersionFolderWithProgress)
{
    Publish({"v1.3.0"});
    CountingListener progress;
    const PackageFetch f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), &progress);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(fs::path(f.packageFolder), fs::path(Home()) / "FW_Image" / "v1.3.0");
    EXPECT_TRUE(fs::exists(fs::path(Home()) / "FW_Image" / "download.zip")) << "the archive is kept";
    // The partition number selects the file name, so 1 gives APP1.bin. A partition the package has
    // no image for, and a negative number, give an empty path.
    EXPECT_EQ(PartitionImageInPackage(f.packageFolder, 1), (fs::path(f.packageFolder) / "APP1.bin").string());
    EXPECT_EQ(PartitionImageInPackage(f.packageFolder, 2), "");
    EXPECT_EQ(PartitionImageInPackage(f.packageFolder, -1), "");
    EXPECT_GE(progress.calls, 2);
    // The last report must cover the whole archive, or a progress display would stop short of the
    // end.
    EXPECT_EQ(progress.last, fs::file_size(fs::path(Home()) / "FW_Image" / "download.zip"));
    // A total of 0 means the size isn't known and gives 0 percent, which also avoids a division by
    // zero. The result is cut, not rounded: 199 of 200 is 99.5 and gives 99, so 100 appears only
    // when everything has arrived.
    for (auto [r, t, pc] : {std::tuple{50ull, 0ull, 0}, {50ull, 200ull, 25}, {199ull, 200ull, 99}, {200ull, 200ull, 100}})
        EXPECT_EQ(PackageProgressPercent(r, t), pc);
    // Nothing chosen: no fetch and no message.
    EXPECT_EQ(FetchFirmwarePackage(m_client, "", Home(), nullptr).failureText, 0);
}

TEST_F(Catalogue, HashMismatchLeavesNoArchive)
{
    Publish({"v1.3.0"}, {}, "v1.3.0");
    Spit(fs::path(Home()) / "FW_Image" / "download.zip", "an older archive");
    const PackageFetch f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.failureText, 10433);
    EXPECT_NE(f.error.find("SHA-256"), std::string::npos) << f.error;
    EXPECT_FALSE(fs::exists(fs::path(Home()) / "FW_Image" / "download.zip"));
    for (const auto& e : fs::directory_iterator(fs::path(Home()) / "FW_Image"))
        EXPECT_TRUE(e.is_directory()) << "no temporary file left: " << e.path();
    EXPECT_TRUE(fs::is_empty(fs::path(Home()) / "FW_Image" / "v1.3.0"));
}

#ifndef _WIN32
// A FIFO named as the index or the package fails the fetch at once (it used to block in open()
// for ever); a FIFO or a symbolic link where the archive goes is left as it is.
TEST_F(Catalogue, OnlyRegularFilesAreReadOrReplaced)
{
    const fs::path fifo = m_dir / "server" / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Runs f on a thread; should it block on the FIFO, a writer ends the wait so the test can fail.
    const auto bounded = [&](auto f) {
        std::atomic<bool> done{false};
        std::thread t([&] { f(); done = true; });
        const bool inTime = hxtest::WaitUntil([&] { return done.load(); }, std::chrono::seconds(10));
        if (!inTime) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        t.join();
        return inTime;
    };
    m_client.SetIndexUrl(FileUrl(fifo));
    EXPECT_TRUE(bounded([&] { EXPECT_EQ(m_client.Logon(), 0); })) << "the index on a FIFO blocked";
    EXPECT_NE(m_client.LastError().find("not a regular file"), std::string::npos) << m_client.LastError();

    Publish({"v1.3.0"});
    std::string index = Slurp(m_dir / "server" / "index.json");
    index.replace(index.find("pkg_0.zip"), 9, "fifo");
    Spit(m_dir / "server" / "index.json", index);
    PackageFetch f;
    EXPECT_TRUE(bounded([&] { f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr); })) << "the package on a FIFO blocked";
    EXPECT_FALSE(f.ok);
    EXPECT_NE(f.error.find("not a regular file"), std::string::npos) << f.error;

    // The archive's own place: a FIFO stays a FIFO, the fetch fails.
    Publish({"v1.3.0"});
    const fs::path archive = fs::path(Home()) / "FW_Image" / "download.zip";
    fs::create_directories(archive.parent_path());
    ASSERT_EQ(::mkfifo(archive.c_str(), 0600), 0);
    EXPECT_TRUE(bounded([&] { f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr); }));
    EXPECT_FALSE(f.ok);
    EXPECT_TRUE(fs::is_fifo(archive)) << "never replaced";
    fs::remove(archive);
    const fs::path real = m_dir / "elsewhere.zip";
    Spit(real, "old");
    // The archive's name is the tool's own in its own folder: a link planted there is refused,
    // never written through (the file it names, outside the folder, stays as it was).
    fs::create_symlink(real, archive);
    f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.failure, FetchFailure::File);
    EXPECT_NE(f.error.find("a symbolic link, not followed"), std::string::npos) << f.error;
    EXPECT_TRUE(fs::is_symlink(archive)) << "the link is left as it is";
    EXPECT_EQ(Slurp(real), "old");
    fs::remove(archive);
    f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_TRUE(fs::exists(fs::path(f.packageFolder) / "APP0.bin"));
    EXPECT_EQ(Slurp(real), "old");
}
#endif

// The version text becomes a folder name under FW_Image, so it has to be checked before any path
// is built from it. The rows cover parent steps, bare dots, both kinds of slash, an absolute path
// and a space.
TEST_F(Catalogue, HostileVersionTextsNeverNameAFolder)
{
    for (const std::string v : {"../evil", "v1/../../x", "..", ".", "v1\\x", "/abs", "v 1"}) {
        SCOPED_TRACE(v);
        Publish({v});
        const PackageFetch f = FetchFirmwarePackage(m_client, v, Home(), nullptr);
        EXPECT_FALSE(f.ok);
        EXPECT_EQ(f.failureText, 10432);
        // FW_Image itself must be missing, which shows that the refusal comes before the first
        // folder is created.
        EXPECT_FALSE(fs::exists(fs::path(Home()) / "FW_Image")) << "nothing is written";
        EXPECT_FALSE(fs::exists(m_dir / "evil"));
    }
}

TEST_F(Catalogue, EscapingZipEntriesAreRefusedAndNothingIsUnpacked)
{
    const std::string outside = (m_dir / "outside.bin").string();
    // Three ways out of the version's folder: a parent step in the name, an absolute name, and a
    // symbolic link whose target lies elsewhere. In the first two a good APP0.bin comes before the
    // bad entry.
    for (const std::vector<ZipEntry>& entries :
         {std::vector<ZipEntry>{{"APP0.bin", "good"}, {"../APP0.bin", "evil"}},
          std::vector<ZipEntry>{{"APP0.bin", "good"}, {outside, "evil"}},
          std::vector<ZipEntry>{{"APP0.bin", "/etc/passwd", true}}}) {
        SCOPED_TRACE(entries.back().name);
        // Starts each row without the folders of the row before, so leftovers can't hide or fake a
        // result.
        fs::remove_all(fs::path(Home()) / "FW_Image");
        Publish({"v1.3.0"}, entries);
        const PackageFetch f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr);
        EXPECT_FALSE(f.ok) << "a refused package fails the fetch";
        EXPECT_EQ(f.failureText, 10611);
        EXPECT_FALSE(f.error.empty());
        // The good APP0.bin must be missing as well: one bad entry refuses the package as a whole,
        // whatever its position.
        EXPECT_EQ(PartitionImageInPackage(f.packageFolder, 0), "");
        EXPECT_EQ(FirstImageInPackage(f.packageFolder), "");
        EXPECT_FALSE(fs::exists(fs::path(Home()) / "FW_Image" / "APP0.bin"));
        EXPECT_FALSE(fs::exists(outside));
    }
}

// A refused package stops fetch-and-download with its reason, logged and shown, even when the
// version's folder still holds the image of an earlier fetch: nothing is written into the
// module. Packages that unpack to too much are refused before anything is unpacked.
TEST_F(Catalogue, RefusedPackageStopsFetchAndDownloadWithItsReason)
{
    const int port = RegisterInProcessSimulatorPort("cat-refused", hxsim::SimOptions{});
    std::vector<std::string> logged;
    const DbgOutputCallback keep = [](void* ctx, const char* data, int len) {
        static_cast<std::vector<std::string>*>(ctx)->emplace_back(data, static_cast<size_t>(len));
    };
    DbgOutputAddCallback(keep, &logged);
    Publish({"v1.3.0"});
    ASSERT_TRUE(FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr).ok);
    ASSERT_NE(PartitionImageInPackage((fs::path(Home()) / "FW_Image" / "v1.3.0").string(), 0), "");
    const std::string zeros(9u << 20, '\0');
    const std::string seven(7u << 20, '\0');
    struct Case {
        std::vector<ZipEntry> entries;
        const char* reason;
    } cases[] = {
        {{{"APP0.bin", "fresh"}, {"../APP0.bin", "evil"}}, "leaves the destination"},
        {{{"APP0.bin", zeros}}, "unpacks to more than 8388608 bytes"},
        {{{"APP0.bin", seven}, {"APP1.bin", seven}, {"APP2.bin", seven}, {"APP3.bin", seven}, {"APP4.bin", seven}, {"APP5.bin", seven}, {"APP6.bin", seven}, {"APP7.bin", seven}, {"APP8.bin", seven}, {"APP9.bin", seven}},
         "the package unpacks to more than 67108864 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        Publish({"v1.3.0"}, c.entries);
        CRecordingReporter rec;
        CFirmwareDownloader fw(rec);
        fw.SetSerialSetting(SerialSetting{port, 115200, 8, 0, 0});
        fw.SetSelectedPartition(0);
        PackageFetch f;
        logged.clear();
        EXPECT_FALSE(FetchAndDownload(m_client, fw, rec, "v1.3.0", Home(), nullptr, &f));
        EXPECT_NE(f.error.find(c.reason), std::string::npos) << f.error;
        EXPECT_TRUE(fs::is_empty(fs::path(Home()) / "FW_Image" / "v1.3.0")) << "nothing of the earlier fetch is left";
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, "The package was refused.\r\nCause: " + f.error);
        ASSERT_EQ(rec.info.size(), 1u) << "no download was started";
        EXPECT_EQ(rec.info[0], "Firmware package v1.3.0: " + f.error + "\r\n");
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(f.error), std::string::npos);
    }
    DbgOutputDelCallback(keep);
    UnregisterInProcessSimulatorPort(port);
}

TEST_F(Catalogue, PackageWithoutThePartitionsImage)
{
    Publish({"v1.3.0"}, {{"APP0.bin", "HX8K-VERSION=v1.3.0 zero"}, {"extra.bin", "x"}});
    const PackageFetch f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(PartitionImageInPackage(f.packageFolder, 1), "");
    EXPECT_EQ(FirstImageInPackage(f.packageFolder), (fs::path(f.packageFolder) / "APP0.bin").string());

    // Fetch-and-download with partition 1 selected stops with 10410, no download attempted.
    CRecordingReporter rec;
    CFirmwareDownloader fw(rec);
    fw.SetSerialSetting(SerialSetting{0, 115200, 8, 0, 0});
    fw.SetSelectedPartition(1);
    EXPECT_FALSE(FetchAndDownload(m_client, fw, rec, "v1.3.0", Home(), nullptr, nullptr));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, LoadStringUtf8(strid::kBinFileError));
    EXPECT_EQ(rec.boxes[0].caption, 10001);
}

// Served over HTTP on loopback: listing, fetch, and fetch-and-download into the simulator.
TEST_F(Catalogue, OverHttpOnLoopback)
{
    Publish({"v1.1.0", "v1.3.0"});
    LoopbackHttpServer server(QString::fromStdString((m_dir / "server").string()));
    // Set after Publish, which has just pointed the client at the file address.
    m_client.SetIndexUrl(server.Url(QStringLiteral("index.json")).toStdString());
    const CatalogueListing l = ListNewerCatalogueVersions(m_client, "1.2.0");
    ASSERT_TRUE(l.ok) << m_client.LastError();
    EXPECT_EQ(l.newer, std::vector<std::string>{"v1.3.0"});

    const int port = RegisterInProcessSimulatorPort("cat-http", hxsim::SimOptions{});
    {
        // The inner block ends the downloader and its reporter before the simulator's port is
        // unregistered below.
        CRecordingReporter rec;
        CFirmwareDownloader fw(rec);
        fw.SetSerialSetting(SerialSetting{port, 115200, 8, 0, 0});
        fw.SetResetWaitMs(250);
        ASSERT_TRUE(fw.ReadFirmwareInfo());
        fw.SetSelectedPartition(1);
        CountingListener progress;
        PackageFetch f;
        EXPECT_TRUE(FetchAndDownload(m_client, fw, rec, "v1.3.0", Home(), &progress, &f)) << f.error;
        EXPECT_GT(server.Requests(), 2);
        EXPECT_GE(progress.calls, 1);
        EXPECT_TRUE(rec.boxes.empty());
        EXPECT_EQ(rec.info.back(), "Download successful! \r\n");
    }
    // A broken address on the same server fails the fetch cleanly.
    m_client.SetIndexUrl(server.Url(QStringLiteral("nothing.json")).toStdString());
    EXPECT_EQ(ListNewerCatalogueVersions(m_client, "1.2.0").failureText, 10431);
    UnregisterInProcessSimulatorPort(port);
}

// The page fetches on its worker thread (a thread Qt did not start) while the UI thread runs.
TEST_F(Catalogue, HttpFetchFromAWorkerThread)
{
    Publish({"v1.3.0"});
    LoopbackHttpServer server(QString::fromStdString((m_dir / "server").string()));
    m_client.SetIndexUrl(server.Url(QStringLiteral("index.json")).toStdString());
    std::atomic<bool> done{false};
    // Written by the worker and read here only after the join, so it needs no lock; the atomic
    // flag only ends the wait.
    PackageFetch f;
    std::thread worker([&] {
        f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), nullptr);
        done = true;
    });
    // Keeps handling this thread's events while the worker fetches. The loop gives up after 3000
    // turns of at least 5 ms, about 15 seconds.
    for (int i = 0; i < 3000 && !done; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    worker.join();
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_NE(PartitionImageInPackage(f.packageFolder, 0), "");
}

// The first address's rules hold for every redirect and every package the index names: a
// loopback catalogue stays on this machine, a remote one never names a local file.
TEST_F(Catalogue, RedirectsAndPackagesKeepTheRulesOfTheFirstAddress)
{
    Publish({"v1.3.0"});
    LoopbackHttpServer server(QString::fromStdString((m_dir / "server").string()));
    server.Redirect(QStringLiteral("moved.json"), server.Url(QStringLiteral("index.json")).toUtf8());
    server.Redirect(QStringLiteral("away.json"), "http://example.invalid/index.json");
    server.Redirect(QStringLiteral("secure.json"), "https://example.invalid/index.json");
    server.Redirect(QStringLiteral("local.json"), QByteArray::fromStdString(FileUrl(m_dir / "server" / "index.json")));
    m_client.SetIndexUrl(server.Url(QStringLiteral("moved.json")).toStdString());
    EXPECT_EQ(m_client.Logon(), 1) << "a redirect on this machine is followed: " << m_client.LastError();
    for (const char* name : {"away.json", "secure.json", "local.json"}) {
        SCOPED_TRACE(name);
        m_client.SetIndexUrl(server.Url(QString::fromLatin1(name)).toStdString());
        EXPECT_EQ(m_client.Logon(), 0);
        // (Qt itself never follows a redirect to a local file.)
        if (std::string(name) != "local.json") {
            EXPECT_NE(m_client.LastError().find("redirect refused"), std::string::npos) << m_client.LastError();
        }
    }

    // A package's address is checked with the index, for every entry.
    const std::string sha(64, 'a');
    const auto index = [&](const std::string& package) {
        return "{\"versions\": [{\"version\": \"v1\", \"package\": \"p.zip\", \"sha256\": \"" + sha +
               "\"}, {\"version\": \"v2\", \"package\": \"" + package + "\", \"sha256\": \"" + sha + "\"}]}";
    };
    struct Case {
        const char* indexUrl;
        std::string package;
        bool ok;
    } cases[] = {
        {"https://example.invalid/fw/index.json", "file:///dev/zero", false},
        {"https://example.invalid/fw/index.json", "http://127.0.0.1/p.zip", false},
        {"https://example.invalid/fw/index.json", "https://mirror.example.invalid/p.zip", true},
        {"http://127.0.0.1:9/index.json", "file:///tmp/p.zip", false},
        {"http://127.0.0.1:9/index.json", "http://example.invalid/p.zip", false},
        {"http://127.0.0.1:9/index.json", "http://localhost:9/p.zip", true},
        {"file:///srv/fw/index.json", "https://example.invalid/p.zip", true},
        {"file:///srv/fw/index.json", "file:///srv/other/p.zip", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.indexUrl) + " names " + c.package);
        std::vector<CatalogueEntry> out;
        std::string error;
        EXPECT_EQ(ParseCatalogueIndex(index(c.package), c.indexUrl, &out, &error), c.ok) << error;
        EXPECT_EQ(out.size(), c.ok ? 2u : 0u);
    }
    // Served for real: an index on loopback HTTP naming a local file is not trusted.
    Spit(m_dir / "server" / "index.json", index(FileUrl(m_dir / "server" / "pkg_0.zip")));
    m_client.SetIndexUrl(server.Url(QStringLiteral("index.json")).toStdString());
    EXPECT_EQ(m_client.Logon(), 0);
    EXPECT_NE(m_client.LastError().find("local file"), std::string::npos) << m_client.LastError();
}

namespace {
// Counts Qt's warnings while it lives.
class QtWarningCount {
public:
    QtWarningCount()
    {
        s_count = 0;
        s_previous = qInstallMessageHandler(&Handler);
    }
    ~QtWarningCount() { qInstallMessageHandler(s_previous); }
    int Count() const { return s_count; }
    static QString Last() { return s_last; }

private:
    static void Handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Debug and information messages aren't counted. Nothing is passed on to the previous
        // handler, so messages stay silent while an object lives.
        if (type == QtWarningMsg || type == QtCriticalMsg) {
            ++s_count;
            s_last = text;
        }
    }
    // Atomic because the transfers run on worker threads, where Qt can log as well.
    static inline std::atomic<int> s_count{0};
    static inline QString s_last;
    static inline QtMessageHandler s_previous = nullptr;
};
}  // namespace

// A transfer that is stopped (stalled peer and stop check, a listener that cancels, an index
// above its limit) ends at once and quietly: no Qt warning of a read after the abort.
TEST_F(Catalogue, AbortedTransfersEndOnStopWithoutWarnings)
{
    Publish({"v1.3.0"});
    // 3 MiB of blanks is not valid JSON either, but the expected error is about the size, so the
    // limit has to act before the text is parsed.
    Spit(m_dir / "server" / "big.json", std::string(3u << 20, ' '));
    LoopbackHttpServer server(QString::fromStdString((m_dir / "server").string()));
    server.Stall(QStringLiteral("stalled.json"));
    QtWarningCount warnings;

    std::atomic<bool> stop{false};
    m_client.SetStopCheck([&] { return stop.load(); });
    m_client.SetIndexUrl(server.Url(QStringLiteral("stalled.json")).toStdString());
    std::atomic<bool> done{false};
    int logon = -1;
    std::thread worker([&] {
        logon = m_client.Logon();
        done = true;
    });
    // Handles this thread's events until the condition holds, for at most 4000 turns of 2 ms or
    // more, so at least 8 seconds. The condition is asked once more at the end, and that answer is
    // returned.
    const auto pumpUntil = [](const std::function<bool()>& p) {
        for (int i = 0; i < 4000 && !p(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return p();
    };
    // Waits until the request has reached the server, so that the stop hits a transfer already
    // under way and not one that never began.
    ASSERT_TRUE(pumpUntil([&] { return server.Requests() == 1; }));
    stop = true;
    EXPECT_TRUE(pumpUntil([&] { return done.load(); })) << "the stop check ends a stalled transfer";
    worker.join();
    EXPECT_EQ(logon, 0);
    EXPECT_EQ(m_client.LastError(), "cancelled");
    // The flag stays true, so a check left in place would cancel the transfers that follow. It
    // also refers to a local variable of this test.
    m_client.SetStopCheck(nullptr);

    // The transfer time-out aborts a stalled transfer from inside Qt.
    FetchControl control;
    control.transferTimeoutMs = 200;
    std::string text, error;
    done = false;
    // Starts as true, so the check below passes only if the call really returned false.
    bool fetched = true;
    std::thread timed([&] {
        fetched = FetchUrlToMemory(server.Url(QStringLiteral("stalled.json")).toStdString(), 1000, control, &text, &error);
        done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    timed.join();
    EXPECT_FALSE(fetched);
    EXPECT_FALSE(error.empty());

    m_client.SetIndexUrl(server.Url(QStringLiteral("big.json")).toStdString());
    EXPECT_EQ(m_client.Logon(), 0);
    EXPECT_NE(m_client.LastError().find("larger than"), std::string::npos) << m_client.LastError();

    // The hash in the index no longer fits this file. That doesn't matter, because the listener
    // cancels before the archive is complete, and the error expected is "cancelled" and not a hash
    // mismatch.
    Spit(m_dir / "server" / "pkg_0.zip", std::string(2u << 20, 'z'));  // big enough to arrive in pieces
    std::string index = Slurp(m_dir / "server" / "index.json");
    // Puts 2097152 in place of the old size, so that the index agrees with the larger file. The 8
    // is the length of the text "size": with its quotes and blank; the number runs up to the first
    // closing brace, which works because size is the last field of the only entry.
    index.replace(index.find("\"size\": ") + 8, index.find('}') - index.find("\"size\": ") - 8, std::to_string(2u << 20));
    Spit(m_dir / "server" / "index.json", index);
    m_client.SetIndexUrl(server.Url(QStringLiteral("index.json")).toStdString());
    class Cancel : public INetFileCopyProgressListener {
    public:
        // Lets a report with nothing received pass and returns 0 at the first bytes, so the cancel
        // comes in the middle of the transfer.
        int OnNetFileCopyProgress(intptr_t, uint64_t received, uint64_t, double) override { return received > 0 ? 0 : 1; }
    } cancel;
    const PackageFetch f = FetchFirmwarePackage(m_client, "v1.3.0", Home(), &cancel);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.error, "cancelled");
    // One count covers all four ways of ending above: stop check, time-out, size limit and
    // cancelling listener. The last text is shown to help find the cause.
    EXPECT_EQ(warnings.Count(), 0) << QtWarningCount::Last().toStdString();
}

TEST_F(Catalogue, LocalScanPicksTheNewestWhateverTheOrder)
{
    const std::vector<std::vector<std::string>> orders = {
        {"a_v1.1.bin", "b_v1.3.bin", "c_v1.2.bin"}, {"a_v1.3.bin", "b_v1.1.bin", "c_v1.2.bin"}, {"a_v1.2.bin", "b_v1.1.bin", "c_v1.3.bin"}};
    for (const auto& names : orders) {
        fs::remove_all(m_dir / "Firmware");
        for (const auto& n : names) Spit(m_dir / "Firmware" / n, "x");
        Spit(m_dir / "Firmware" / "noversion.bin", "x");  // no lower-case v: ignored
        Spit(m_dir / "Firmware" / "z_V9.0.bin", "x");  // upper-case V only: ignored
        LocalFirmwareMatch m;
        ASSERT_TRUE(FindNewerFirmwareInFolder((m_dir / "Firmware").string(), "v1.0", &m));
        EXPECT_EQ(m.version, "v1.3");
        EXPECT_EQ(fs::path(m.path).filename().string().substr(2), "v1.3.bin");
        EXPECT_FALSE(FindNewerFirmwareInFolder((m_dir / "Firmware").string(), "v1.3", &m));
    }
}

}  // namespace

namespace {

// Sets the uncompressed size of every entry, in the local and the central headers alike (so
// the archive stays consistent), to size: a header that understates what the entry inflates to.
void UnderstateSizes(const fs::path& zip, uint32_t size)
{
    std::string bytes = Slurp(zip);
    const auto put32 = [&](size_t at) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    for (size_t at = 0; at + 30 <= bytes.size(); ++at) {
        if (bytes.compare(at, 4, "PK\x03\x04") == 0) put32(at + 22);
        if (bytes.compare(at, 4, "PK\x01\x02") == 0 && at + 28 <= bytes.size()) put32(at + 24);
    }
    Spit(zip, bytes);
}

}  // namespace

// An entry whose header says 100 bytes but which inflates to 300 000 is stopped at the entry
// limit as it streams, by the size check and by the unzipper alike, and nothing of it is left.
TEST_F(Catalogue, AnUnderstatedEntryIsStoppedAtTheLimitAsItStreams)
{
    const fs::path zip = m_dir / "understated.zip";
    WriteZip(zip, {{"APP0.bin", std::string(300000, '\0')}});
    UnderstateSizes(zip, 100);
    int err = 0;
    zip_t* z = zip_open(zip.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    ASSERT_NE(z, nullptr) << "still a consistent archive";
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_EQ(st.size, 100u) << "the header understates";
    zip_discard(z);

    struct Case {
        uint64_t limit;
        bool passes;
    } cases[] = {{1000, false}, {299999, false}, {300000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        std::string error;
        const bool checked = CheckPackageUnpackedSize(zip.string(), c.limit, 1u << 30, &error);
        const fs::path out = m_dir / ("out" + std::to_string(c.limit));
        CUnzipper unzip;
        const bool unpacked = unzip.Unzip(zip.string().c_str(), out.string().c_str(), true, c.limit);
        if (c.passes) {
            // libzip itself may refuse the size it was told at the end; never beyond the limit.
            if (checked) {
                EXPECT_TRUE(error.empty()) << error;
            }
            continue;
        }
        EXPECT_FALSE(checked);
        EXPECT_NE(error.find("unpacks to more than " + std::to_string(c.limit) + " bytes"), std::string::npos) << error;
        EXPECT_FALSE(unpacked);
        EXPECT_NE(unzip.GetLastError().find("unpacks to more than " + std::to_string(c.limit) + " bytes"),
                  std::string::npos)
            << unzip.GetLastError();
        EXPECT_FALSE(unzip.WriteFailed());
        EXPECT_FALSE(fs::exists(out / "APP0.bin"));
        for (const auto& e : fs::directory_iterator(out)) ADD_FAILURE() << "left behind: " << e.path();
    }
}

// A server that takes the request and then says nothing: after the transfer time-out the fetch
// is no answer, in our words (not the network layer's "Operation canceled").
TEST_F(Catalogue, ASilentServerIsNoAnswerInOurWords)
{
    LoopbackHttpServer server(QString::fromStdString((m_dir / "server").string()));
    server.Stall(QStringLiteral("silent.json"));
    FetchControl control;
    control.transferTimeoutMs = 300;
    std::string text, error;
    FetchFailure failure = FetchFailure::None;
    const std::string url = server.Url(QStringLiteral("silent.json")).toStdString();
    EXPECT_FALSE(FetchUrlToMemory(url, 1000, control, &text, &error, &failure));
    EXPECT_EQ(failure, FetchFailure::NoAnswer);
    EXPECT_EQ(error, "the server sent nothing for 300 ms: " + url);
}
