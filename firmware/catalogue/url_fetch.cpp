#include "url_fetch.h"

#include "device/common/path_utf8.h"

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

constexpr int kTransferTimeoutMs = 30000;

// Receives the resource piece by piece; false from sink stops the transfer.
using Sink = std::function<bool(const char* data, qint64 n)>;

struct Transfer {
    bool ok = false;
    std::string error;
};

bool IsLoopback(const QString& host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress a;
    return a.setAddress(host) && a.isLoopback();
}

Transfer ReadLocal(const QUrl& url, const Sink& sink, const std::function<void(qint64, qint64)>& progress)
{
    Transfer t;
    QFile f(url.toLocalFile());
    if (!f.open(QIODevice::ReadOnly)) {
        t.error = "cannot read " + url.toLocalFile().toStdString() + ": " + f.errorString().toStdString();
        return t;
    }
    const qint64 total = f.size();
    qint64 done = 0;
    char buf[65536];
    for (;;) {
        const qint64 n = f.read(buf, sizeof buf);
        if (n < 0) {
            t.error = "read error: " + f.errorString().toStdString();
            return t;
        }
        if (n == 0) break;
        if (!sink(buf, n)) {
            t.error = "stopped";
            return t;
        }
        done += n;
        progress(done, total);
    }
    t.ok = true;
    return t;
}

Transfer ReadNetwork(const QUrl& url, const Sink& sink, const std::function<void(qint64, qint64)>& progress)
{
    Transfer t;
    QEventLoop loop;
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setTransferTimeout(kTransferTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    std::unique_ptr<QNetworkReply> reply(nam.get(request));
    bool stopped = false;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        const QByteArray chunk = reply->readAll();
        if (!stopped && !sink(chunk.constData(), chunk.size())) {
            stopped = true;
            reply->abort();
        }
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 total) { progress(received, total); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    if (!stopped) {
        const QByteArray rest = reply->readAll();
        if (!rest.isEmpty() && !sink(rest.constData(), rest.size())) stopped = true;
    }
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (stopped) {
        t.error = "stopped";
    } else if (reply->error() != QNetworkReply::NoError) {
        t.error = reply->errorString().toStdString();
    } else if (http != 0 && (http < 200 || http > 299)) {
        t.error = "HTTP status " + std::to_string(http);
    } else {
        t.ok = true;
    }
    return t;
}

Transfer Read(const std::string& text, const Sink& sink, const std::function<void(qint64, qint64)>& progress)
{
    Transfer t;
    if (!IsAllowedCatalogueUrl(text, &t.error)) return t;
    const QUrl url(QString::fromStdString(text));
    return url.isLocalFile() ? ReadLocal(url, sink, progress) : ReadNetwork(url, sink, progress);
}

}  // namespace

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

bool FetchUrlToMemory(const std::string& url, uint64_t maxBytes, std::string* out, std::string* error)
{
    out->clear();
    const Transfer t = Read(
        url,
        [&](const char* data, qint64 n) {
            if (out->size() + static_cast<uint64_t>(n) > maxBytes) return false;
            out->append(data, static_cast<size_t>(n));
            return true;
        },
        [](qint64, qint64) {});
    if (!t.ok) {
        *error = t.error == "stopped" ? "larger than " + std::to_string(maxBytes) + " bytes: " + url : t.error;
        out->clear();
    }
    return t.ok;
}

bool FetchUrlToFile(const std::string& url, const std::string& path, const std::string& expectedSha256,
                    uint64_t expectedSize, uint64_t maxBytes, const FetchProgress& progress, std::string* error)
{
    static std::atomic<unsigned> counter{0};
    const fs::path target = hxpath::FromUtf8(path);
    fs::path temp = target;
    temp += ".part" + std::to_string(counter.fetch_add(1));
    std::error_code ec;
    fs::remove(target, ec);  // a failed fetch leaves no archive, not even an older one
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file) {
        *error = "cannot write " + hxpath::ToUtf8(temp);
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    uint64_t received = 0;
    bool cancelled = false;
    std::string limitError;
    const auto start = std::chrono::steady_clock::now();
    const Transfer t = Read(
        url,
        [&](const char* data, qint64 n) {
            if (cancelled) return false;
            received += static_cast<uint64_t>(n);
            if (received > maxBytes || (expectedSize && received > expectedSize)) {
                limitError = "the package is larger than announced";
                return false;
            }
            hash.addData(QByteArrayView(data, n));
            file.write(data, n);
            return static_cast<bool>(file);
        },
        [&](qint64 done, qint64 total) {
            if (cancelled || !progress) return;
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double speed = seconds > 0 ? static_cast<double>(done) / 1024.0 / seconds : 0.0;
            const uint64_t announced = total > 0 ? static_cast<uint64_t>(total) : expectedSize;
            if (!progress(static_cast<uint64_t>(done), announced, speed)) cancelled = true;
        });
    file.close();
    std::string why;
    if (cancelled)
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
        fs::rename(temp, target, ec);
        if (!ec) return true;
        why = "cannot move the package into place: " + ec.message();
    }
    fs::remove(temp, ec);
    *error = why;
    return false;
}
