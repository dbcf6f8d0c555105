#include "url_fetch.h"

#include "device/common/path_utf8.h"
#include "regular_file.h"

#include "device/common/safe_file_writer.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Roughly the longest time a stop request goes unnoticed while a peer is silent.
constexpr int kStopPollMs = 100;

// Receives the resource piece by piece; false from sink stops the transfer.
using Sink = std::function<bool(const char* data, qint64 n)>;
// Bytes so far and in total (-1 or 0 while unknown); false cancels.
using Progress = std::function<bool(qint64, qint64)>;

struct Transfer {
    bool ok = false;
    bool sinkStopped = false;  // the sink refused more
    bool cancelled = false;  // the stop check or the progress said so
    std::string error;
    FetchFailure failure = FetchFailure::None;
};

// Our words for the network layer's failures, and their kind. Redirects to another scheme
// are refused by the layer itself before they reach the catalogue's own check.
std::string NetworkErrorText(const QNetworkReply& reply, int timeoutMs, FetchFailure* kind)
{
    const QString url = reply.url().toString();
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const std::string to = QString::fromUtf8(reply.rawHeader("Location")).toStdString();
    const std::string where = url.toStdString();
    *kind = FetchFailure::NoAnswer;
    switch (reply.error()) {
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::InsecureRedirectError:
        *kind = FetchFailure::Refused;
        if (status >= 300 && status < 400)
            return "redirect refused: " + where + " sends to " + (to.empty() ? "another address" : to) +
                   ", which is neither https:// nor http://";
        return "not an address that can be fetched: " + where;
    case QNetworkReply::TooManyRedirectsError:
        *kind = FetchFailure::Refused;
        return "redirect refused: too many redirects from " + where;
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return "the server sent nothing for " +
               (timeoutMs % 1000 ? std::to_string(timeoutMs) + " ms" : std::to_string(timeoutMs / 1000) + " s") + ": " +
               where;
    case QNetworkReply::ConnectionRefusedError: return "the server refused the connection: " + where;
    case QNetworkReply::HostNotFoundError: return "no such server: " + where;
    case QNetworkReply::RemoteHostClosedError: return "the server closed the connection early: " + where;
    case QNetworkReply::SslHandshakeFailedError:
        *kind = FetchFailure::Refused;
        return "the server's certificate was not accepted: " + where;
    default: break;
    }
    if (status >= 400) {
        *kind = FetchFailure::Refused;
        return "the server answered HTTP status " + std::to_string(status) + ": " + where;
    }
    return "network error " + std::to_string(static_cast<int>(reply.error())) + ": " + where;
}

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
    if (!OpenRegularFileForReading(url.toLocalFile(), f, &t.error)) {
        t.failure = FetchFailure::File;
        return t;
    }
    const qint64 total = f.size();
    qint64 done = 0;
    char buf[65536];
    for (;;) {
        if ((control.stop && control.stop()) || !progress(done, total)) {
            t.cancelled = true;
            t.error = "cancelled";
            t.failure = FetchFailure::Cancelled;
            return t;
        }
        const qint64 n = f.read(buf, sizeof buf);
        if (n < 0) {
            t.error = "cannot read " + url.toLocalFile().toStdString();
            t.failure = FetchFailure::File;
            return t;
        }
        if (n == 0) break;
        if (!sink(buf, n)) {
            t.sinkStopped = true;
            t.error = "stopped";
            t.failure = FetchFailure::Refused;
            return t;
        }
        done += n;
    }
    progress(done, total);
    t.ok = true;
    return t;
}

Transfer ReadNetwork(const QUrl& url, const FetchControl& control, const Sink& sink, const Progress& progress)
{
    Transfer t;
    QEventLoop loop;
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setTransferTimeout(control.transferTimeoutMs);
    // Every hop is checked against the catalogue's rules before it is followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    std::string refusedRedirect;
    qint64 received = 0, total = -1;
    QObject::connect(reply.get(), &QNetworkReply::redirected, &loop, [&](const QUrl& to) {
        std::string why;
        if (IsAllowedCatalogueUrlFrom(control.origin, to.toString().toStdString(), &why)) {
            emit reply->redirectAllowed();
        } else {
            refusedRedirect = "redirect refused: " + why;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (t.sinkStopped || t.cancelled) return;
        const QByteArray chunk = reply->readAll();
        if (!sink(chunk.constData(), chunk.size())) {
            t.sinkStopped = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop, [&](qint64 r, qint64 n) {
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
    if (!reply->isFinished()) {
        poll.start();
        loop.exec();
        poll.stop();
    }
    // An aborted reply is closed: reading it would only warn.
    if (!t.sinkStopped && !t.cancelled && refusedRedirect.empty() && reply->isOpen()) {
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty() && !sink(rest.constData(), rest.size())) t.sinkStopped = true;
    }
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (t.sinkStopped) {
        t.error = "stopped";
        t.failure = FetchFailure::Refused;  // the sink's own limit or a write it could not make
    } else if (t.cancelled) {
        t.error = "cancelled";
        t.failure = FetchFailure::Cancelled;
    } else if (!refusedRedirect.empty()) {
        t.error = refusedRedirect;
        t.failure = FetchFailure::Refused;
    } else if (reply->error() != QNetworkReply::NoError) {
        t.error = NetworkErrorText(*reply, control.transferTimeoutMs, &t.failure);
    } else if (http != 0 && (http < 200 || http > 299)) {
        t.error = "the server answered HTTP status " + std::to_string(http) + ": " + url.toString().toStdString();
        t.failure = FetchFailure::Refused;
    } else {
        t.ok = true;
    }
    return t;
}

Transfer Read(const std::string& text, const FetchControl& control, const Sink& sink, const Progress& progress)
{
    Transfer t;
    if (!IsAllowedCatalogueUrlFrom(control.origin.empty() ? text : control.origin, text, &t.error)) {
        t.failure = FetchFailure::Refused;
        return t;
    }
    FetchControl own = control;
    if (own.origin.empty()) own.origin = text;
    const QUrl url(QString::fromStdString(text));
    return url.isLocalFile() ? ReadLocal(url, own, sink, progress) : ReadNetwork(url, own, sink, progress);
}

// Where a downloaded file goes: a new name, or a regular file to replace. The name is the
// tool's own in its own folder, so a symbolic link, device, FIFO or folder there was put there
// by someone else: it is refused, never followed, written through or replaced.
bool ArchivePlace(const fs::path& path, std::string* error)
{
    std::error_code ec;
    const fs::file_status own = fs::symlink_status(path, ec);
    if (!fs::exists(own) || fs::is_regular_file(own)) return true;
    *error = (fs::is_symlink(own) ? "a symbolic link, not followed: " : "not a regular file, left as it is: ") +
             hxpath::ToUtf8(path);
    return false;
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
    if (fromScheme == QStringLiteral("file")) return true;
    if (fromScheme == QStringLiteral("https") && scheme == QStringLiteral("https")) return true;
    if (fromScheme == QStringLiteral("http") && scheme != QStringLiteral("file") && IsLoopback(url.host())) return true;
    *error = (scheme == QStringLiteral("file") ? "a remote catalogue may not name a local file: "
                                               : "an address less safe than the catalogue's own (" + origin + "): ") +
             text;
    return false;
}

bool FetchUrlToMemory(const std::string& url, uint64_t maxBytes, const FetchControl& control, std::string* out,
                      std::string* error, FetchFailure* failure)
{
    out->clear();
    const Transfer t = Read(
        url, control,
        [&](const char* data, qint64 n) {
            if (out->size() + static_cast<uint64_t>(n) > maxBytes) return false;
            out->append(data, static_cast<size_t>(n));
            return true;
        },
        [](qint64, qint64) { return true; });
    if (!t.ok) {
        *error = t.sinkStopped ? "larger than " + std::to_string(maxBytes) + " bytes: " + url : t.error;
        out->clear();
    }
    if (failure) *failure = t.ok ? FetchFailure::None : t.failure;
    return t.ok;
}

bool FetchUrlToFile(const std::string& url, const std::string& path, const std::string& expectedSha256,
                    uint64_t expectedSize, uint64_t maxBytes, const FetchControl& control,
                    const FetchProgress& progress, std::string* error, FetchFailure* failure)
{
    FetchFailure kind = FetchFailure::File;
    const auto fail = [&](std::string why) {
        *error = std::move(why);
        if (failure) *failure = kind;
        return false;
    };
    const fs::path target = hxpath::FromUtf8(path);
    std::string why;
    if (!ArchivePlace(target, &why)) return fail(why);
    std::error_code ec;
    fs::remove(target, ec);  // a failed fetch leaves no archive, not even an older one
    CSafeFileWriter file;
    if (!file.Open(target, &why, FileNaming::ByTool)) return fail("cannot write " + path + ": " + why);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    uint64_t received = 0;
    std::string limitError;
    bool writeFailed = false;
    const auto start = std::chrono::steady_clock::now();
    const Transfer t = Read(
        url, control,
        [&](const char* data, qint64 n) {
            received += static_cast<uint64_t>(n);
            if (received > maxBytes || (expectedSize && received > expectedSize)) {
                limitError = "the package is larger than announced";
                return false;
            }
            hash.addData(QByteArrayView(data, n));
            writeFailed = !file.Write(data, static_cast<size_t>(n));
            return !writeFailed;
        },
        [&](qint64 done, qint64 total) {
            if (!progress) return true;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double speed = seconds > 0 ? static_cast<double>(done) / 1024.0 / seconds : 0.0;
            const uint64_t announced = total > 0 ? static_cast<uint64_t>(total) : expectedSize;
            return progress(static_cast<uint64_t>(done), announced, speed);
        });
    kind = FetchFailure::Refused;
    if (writeFailed) {
        kind = FetchFailure::File;
        file.Commit(&why);  // only for the reason: a failed write is never put in place
        why = "cannot write " + path + (why.empty() ? "" : ": " + why);
    } else if (t.cancelled) {
        kind = FetchFailure::Cancelled;
        why = "cancelled";
    } else if (!t.ok) {
        if (limitError.empty()) kind = t.failure;
        why = !limitError.empty() ? limitError : t.error;
    } else if (expectedSize && received != expectedSize) {
        why = "the package is smaller than announced";
    } else if (QString::fromLatin1(hash.result().toHex()).toStdString() != expectedSha256) {
        why = "the package's SHA-256 does not match the catalogue";
    } else {
        if (file.Commit(&why)) {
            if (failure) *failure = FetchFailure::None;
            return true;
        }
        kind = FetchFailure::File;
        why = "cannot write " + path + ": " + why;
    }
    file.Abandon();
    fs::remove(target, ec);
    return fail(why);
}
