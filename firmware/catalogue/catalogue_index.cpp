#include "catalogue_index.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
bool IsHex64(const QString& s)
{
    if (s.size() != 64) return false;
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}
}  // namespace

bool ParseCatalogueIndex(const std::string& json, const std::string& indexUrl, std::vector<CatalogueEntry>* out,
                         std::string* error)
{
    out->clear();
    QJsonParseError pe{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = "the catalogue index is not a JSON object";
        return false;
    }
    const QJsonValue versions = doc.object().value(QStringLiteral("versions"));
    if (!versions.isArray()) {
        *error = "the catalogue index has no \"versions\" list";
        return false;
    }
    const QUrl base(QString::fromStdString(indexUrl));
    for (const QJsonValue& v : versions.toArray()) {
        const QJsonObject o = v.toObject();
        const QString version = o.value(QStringLiteral("version")).toString();
        const QString package = o.value(QStringLiteral("package")).toString();
        const QString sha = o.value(QStringLiteral("sha256")).toString().toLower();
        const double size = o.value(QStringLiteral("size")).toDouble(0);
        if (version.isEmpty() || version.contains(u';') || package.isEmpty() || !IsHex64(sha) || size < 0 ||
            size > 9.0e15) {
            *error = "a catalogue entry lacks a version, package or SHA-256, or has a bad size";
            out->clear();
            return false;
        }
        const QUrl resolved = base.resolved(QUrl(package));
        if (!resolved.isValid()) {
            *error = "a catalogue entry's package address is not valid";
            out->clear();
            return false;
        }
        CatalogueEntry e;
        e.version = version.toStdString();
        e.packageUrl = resolved.toString().toStdString();
        e.sha256 = sha.toStdString();
        e.size = static_cast<uint64_t>(size);
        e.notes = o.value(QStringLiteral("notes")).toString().toStdString();
        out->push_back(std::move(e));
    }
    return true;
}
