/*
 * Fetches a catalogue resource into memory or into a file. Both public fetches go through Read,
 * which checks the address against the origin and hands over to a local or a network reader. The
 * readers push data into a sink and report to a progress callback, and either of these can end the
 * transfer. The sinks enforce the size limits, so a limit holds whatever length the source
 * announces. A file is built under a temporary name and takes its final name only after its size
 * and hash have been checked.
 */
#include "url_fetch.h"

#include "device/common/path_utf8.h"
#include "regular_file.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Roughly the longest time a stop request goes unnoticed while a peer is silent.
constexpr int kStopPollMs = 100;

// Receives the resource piece by piece; false from sink stops the transfer.
using Sink = std::function<bool(const char* data, qint64 n)>;
// Bytes so far and in total (-1 or 0 while unknown); false cancels.
using Progress = std::function<bool(qint64, qint64)>;

// How a read ended. The two flags let the caller replace the plain "stopped" or "cancelled" text
// with its own reason, such as an exceeded limit.
struct Transfer {
    bool ok = false;
    bool sinkStopped = false;  // the sink refused more
    bool cancelled = false;    // the stop check or the progress said so
    std::string error;
};

bool IsLoopback(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress a;
    return a.setAddress(host) && a.isLoopback();
}

Transfer ReadLocal(const QUrl& url, const FetchControl& control, const Sink& sink, const Progress& progress)
{
    Transfer t;
    QFile f;
    if (!OpenRegularFileForReading(url.toLocalFile(), f, &t.error)) return t;
    const qint64 total = f.size();
    qint64 done = 0;
    char buf[65536];
    for (;;) {
        // Asked before each block of up to 64 KiB, so a cancel takes effect between blocks.
        if ((control.stop && control.stop()) || !progress(done, total)) {
            t.cancelled = true;
            t.error = "cancelled";
            return t;
        }
        const qint64 n = f.read(buf, sizeof buf);
        if (n < 0) {
            t.error = "read error: " + f.errorString().toStdString();
            return t;
        }
        if (n == 0) break;
        if (!sink(buf, n)) {
            t.sinkStopped = true;
            t.error = "stopped";
            return t;
        }
        done += n;
    }
    // All data has been handed over by now, so a cancel returned here no longer counts.
    progress(done, total);
    t.ok = true;
    return t;
}

// Runs an asynchronous request to its end inside a local event loop, so the caller sees a blocking
// call. The handlers capture locals by reference, which works because the loop and the reply do
// not outlive this function.
Transfer ReadNetwork(const QUrl& url, const FetchControl& control, const Sink& sink, const Progress& progress)
{
    Transfer t;
    QEventLoop loop;
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setTransferTimeout(control.transferTimeoutMs);
    // Every hop is checked against the catalogue's rules before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    // Declared after nam, so it is destroyed first. The manager is the reply's parent and would
    // otherwise delete it as well.
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    std::string refusedRedirect;
    qint64 received = 0, total = -1;
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        std::string why;
        // Each hop is compared with the catalogue's origin, not with the hop before it, so a chain
        // of redirects cannot loosen the rules step by step.
        if (IsAllowedCatalogueUrlFrom(control.origin, to.toString().toStdString(), &why)) {
            emit reply->redirectAllowed();
        } else {
            refusedRedirect = "redirect refused: " + why;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        // Once the transfer has been given up, the sink must not receive further data.
        if (t.sinkStopped || t.cancelled) return;
        const QByteArray chunk = reply->readAll();
        if (!sink(chunk.constData(), chunk.size())) {
            t.sinkStopped = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 r, qint64 n) {
        // Remembered for the poll timer, which has to repeat the last known figures while no new
        // ones arrive.
        received = r;
        total = n;
        if (!t.cancelled && !t.sinkStopped && !progress(r, n)) {
            t.cancelled = true;
            reply->abort();
        }
    });
    // A stalled peer sends no progress: the stop check and the progress are polled as well.
    QTimer poll;
    poll.setInterval(kStopPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (t.cancelled || t.sinkStopped || reply->isFinished()) return;
        if ((control.stop && control.stop()) || !progress(received, total)) {
            t.cancelled = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished sends no further finished signal, and the loop would wait
    // for it forever.
    if (!reply->isFinished()) {
        poll.start();
        loop.exec();
        poll.stop();
    }
    // An aborted reply is closed: reading it would only warn.
    if (!t.sinkStopped && !t.cancelled && refusedRedirect.empty() && reply->isOpen()) {
        // Bytes still buffered when the loop ended go through the same sink, so they are counted,
        // hashed and limited like the rest.
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty() && !sink(rest.constData(), rest.size())) t.sinkStopped = true;
    }
    // Gives 0 when the reply carries no status code; such a reply is judged by its error alone.
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Our own reasons come first: abort() also sets an error on the reply, and that text would
    // hide why the transfer was aborted.
    if (t.sinkStopped) {
        t.error = "stopped";
    } else if (t.cancelled) {
        t.error = "cancelled";
    } else if (!refusedRedirect.empty()) {
        t.error = refusedRedirect;
    } else if (reply->error() != QNetworkReply::NoError) {
        t.error = reply->errorString().toStdString();
    } else if (http != 0 && (http < 200 || http > 299)) {
        t.error = "HTTP status " + std::to_string(http);
    } else {
        t.ok = true;
    }
    return t;
}

Transfer Read(const std::string& text, const FetchControl& control, const Sink& sink, const Progress& progress)
{
    Transfer t;
    // Without an origin the address is its own origin, so only the general address rules decide.
    if (!IsAllowedCatalogueUrlFrom(control.origin.empty() ? text : control.origin, text, &t.error)) return t;
    FetchControl own = control;
    // The redirect check needs an origin as well, so the address fills in for a missing one.
    if (own.origin.empty()) own.origin = text;
    const QUrl url(QString::fromStdString(text));
    return url.isLocalFile() ? ReadLocal(url, own, sink, progress) : ReadNetwork(url, own, sink, progress);
}

// Where a downloaded file goes: a new name, or a regular file to replace. A symbolic link is
// followed to the file it names; a device, FIFO, folder or dangling link is never removed or
// replaced by the rename.
bool ArchivePlace(const fs::path& path, fs::path* place, std::string* error)
{
    std::error_code ec;
    // Looks at the link itself, while the status call below follows it. A dangling link therefore
    // exists here but is not a regular file there, and is refused.
    const fs::file_status own = fs::symlink_status(path, ec);
    if (!fs::exists(own)) {
        *place = path;
        return true;
    }
    const fs::file_status named = fs::status(path, ec);
    if (!fs::is_regular_file(named)) {
        *error = "not a regular file, left as it is: " + hxpath::ToUtf8(path);
        return false;
    }
    *place = fs::is_symlink(own) ? fs::canonical(path, ec) : path;
    // Following the link can still fail after the check, for instance when its target has just
    // disappeared.
    if (ec) {
        *error = "cannot follow " + hxpath::ToUtf8(path) + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

// Decides by scheme and host alone, whoever named the address. The stricter rule relative to the
// catalogue is in IsAllowedCatalogueUrlFrom.
bool IsAllowedCatalogueUrl(const std::string& text, std::string* error)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || text.empty()) {
        *error = "not a valid address: " + text;
        return false;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https") || scheme == QStringLiteral("file")) return true;
    // Plain HTTP could be altered on the way; only this machine is trusted with it.
    if (scheme == QStringLiteral("http") && IsLoopback(url.host())) return true;
    *error = "only https:// and file:// addresses are accepted (http:// for this machine only): " + text;
    return false;
}

// An address must pass the general rules and also be no weaker than the catalogue that names it.
// An https catalogue can lead only to https, and a loopback http one only to this machine; neither
// can name a local file.
bool IsAllowedCatalogueUrlFrom(const std::string& origin, const std::string& text, std::string* error)
{
    if (!IsAllowedCatalogueUrl(text, error)) return false;
    std::string why;
    if (!IsAllowedCatalogueUrl(origin, &why)) {
        *error = "the catalogue's own address is not allowed: " + why;
        return false;
    }
    const QUrl from(QString::fromStdString(origin));
    const QUrl url(QString::fromStdString(text));
    const QString fromScheme = from.scheme().toLower();
    const QString scheme = url.scheme().toLower();
    // A local index may name whatever the general check lets through, including other local files.
    if (fromScheme == QStringLiteral("file")) return true;
    if (fromScheme == QStringLiteral("https") && scheme == QStringLiteral("https")) return true;
    // The host is tested for https too, so a loopback http catalogue cannot point to a remote
    // https server.
    if (fromScheme == QStringLiteral("http") && scheme != QStringLiteral("file") && IsLoopback(url.host())) return true;
    *error = (scheme == QStringLiteral("file") ? "a remote catalogue may not name a local file: "
                                                : "an address less safe than the catalogue's own (" + origin + "): ") +
             text;
    return false;
}

bool FetchUrlToMemory(const std::string& url, uint64_t maxBytes, const FetchControl& control, std::string* out,
                      std::string* error)
{
    out->clear();
    const Transfer t = Read(
        url, control,
        [&](const char* data, qint64 n) {
            // Tested before appending, so out never grows beyond maxBytes; exactly maxBytes is
            // still accepted.
            if (out->size() + static_cast<uint64_t>(n) > maxBytes) return false;
            out->append(data, static_cast<size_t>(n));
            return true;
        },
        [](qint64, qint64) { return true; });
    if (!t.ok) {
        *error = t.sinkStopped ? "larger than " + std::to_string(maxBytes) + " bytes: " + url : t.error;
        // A partial text must not be taken for a complete one.
        out->clear();
    }
    return t.ok;
}

bool FetchUrlToFile(const std::string& url, const std::string& path, const std::string& expectedSha256,
                    uint64_t expectedSize, uint64_t maxBytes, const FetchControl& control,
                    const FetchProgress& progress, std::string* error)
{
    // Shared by all fetches of the process, so two that run at once for the same path get
    // different temporary names, such as download.zip.part0 and download.zip.part1.
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    fs::path target;
    if (!ArchivePlace(hxpath::FromUtf8(path), &target, error)) return false;
    fs::path temp = target;
    // The temporary file lies beside the target, which keeps the final rename within one folder.
    temp += ".part" + std::to_string(counter.fetch_add(1));
    fs::remove(target, ec);  // a failed fetch leaves no archive, not even an older one
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) {
        *error = "cannot write " + hxpath::ToUtf8(temp);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    uint64_t received = 0;
    std::string limitError;
    const auto start = std::chrono::steady_clock::now();
    const Transfer t = Read(
        url, control,
        [&](const char* data, qint64 n) {
            received += static_cast<uint64_t>(n);
            // An expectedSize of 0 means unknown and leaves maxBytes as the only limit. The test
            // comes before the write, so the excess chunk never reaches the disk.
            if (received > maxBytes || (expectedSize && received > expectedSize)) {
                limitError = "the package is larger than announced";
                return false;
            }
            hash.addData(QByteArrayView(data, n));
            file.write(data, n);
            // A failed write, such as on a full disk, ends the transfer here.
            return static_cast<bool>(file);
        },
        [&](qint64 done, qint64 total) {
            if (!progress) return true;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // In KiB per second: 1048576 bytes after 2 seconds give 512. The test avoids a
            // division by zero on the very first report.
            const double speed = seconds > 0 ? static_cast<double>(done) / 1024.0 / seconds : 0.0;
            // While the source reports no total (-1 or 0), the size from the index stands in for
            // it.
            const uint64_t announced = total > 0 ? static_cast<uint64_t>(total) : expectedSize;
            return progress(static_cast<uint64_t>(done), announced, speed);
        });
    // Closing flushes the last buffered bytes and can fail itself, so it must come before the
    // stream is tested and before the rename.
    file.close();
    // The first reason found wins, and size and hash are compared only after a complete transfer.
    // The digest is rendered in lower-case hex and compared exactly, so expectedSha256 must be
    // lower case too.
    std::string why;
    if (t.cancelled)
        why = "cancelled";
    else if (!t.ok)
        why = !limitError.empty() ? limitError : t.error;
    else if (!file)
        why = "cannot write " + hxpath::ToUtf8(temp);
    else if (expectedSize && received != expectedSize)
        why = "the package is smaller than announced";
    else if (QString::fromLatin1(hash.result().toHex()).toStdString() != expectedSha256)
        why = "the package's SHA-256 does not match the catalogue";
    if (why.empty()) {
        // Until this step nothing stands at the target, so a reader finds either no archive or a
        // fully checked one.
        fs::rename(temp, target, ec);
        if (!ec) return true;
        why = "cannot move the package into place: " + ec.message();
    }
    // Reached by every failure after the temporary file was opened, a failed rename included.
    fs::remove(temp, ec);
    *error = why;
    return false;
}
