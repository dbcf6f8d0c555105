#include "file_sha256.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

std::string FileSha256(const std::string& path, uint64_t maxBytes, std::string* error)
{
    std::string ignored;
    if (!error) error = &ignored;
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) {
        *error = "no such file";
        return {};
    }
    if (!info.isFile()) {
        *error = "not a regular file";
        return {};
    }
    if (static_cast<uint64_t>(info.size()) > maxBytes) {
        *error = "larger than " + std::to_string(maxBytes) + " bytes";
        return {};
    }
    QFile f(info.filePath());
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString().toStdString();
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    uint64_t total = 0;
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(1 << 16);
        if (chunk.isEmpty() && f.error() != QFileDevice::NoError) {
            *error = f.errorString().toStdString();
            return {};
        }
        total += static_cast<uint64_t>(chunk.size());
        if (total > maxBytes) {
            *error = "larger than " + std::to_string(maxBytes) + " bytes";
            return {};
        }
        hash.addData(chunk);
    }
    return hash.result().toHex().toStdString();
}
