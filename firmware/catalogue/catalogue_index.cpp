#include "catalogue_index.h"

#include "url_fetch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {
// Accepts lower case only; the parser lowers the hash first, so upper-case digits in the index
// pass too.
bool IsHex64(const QString& s)
{
    if (s.size() != 64) return false;
    for (QChar c : s)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}
// A version text is shown, compared and used as a folder name: no control character (NUL
// included) may hide in it.
bool HasControlCharacter(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) return true;
    return false;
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
    for (const QJsonValue v : versions.toArray()) {
        const QJsonObject o = v.toObject();
        const QString version = o.value(QStringLiteral("version")).toString();
        const QString package = o.value(QStringLiteral("package")).toString();
        const QString sha = o.value(QStringLiteral("sha256")).toString().toLower();
        const double size = o.value(QStringLiteral("size")).toDouble(0);
        if (version.isEmpty() || version.contains(u';') || HasControlCharacter(version) || package.isEmpty() || !IsHex64(sha) || size < 0 ||
            size > 9.0e15) {
            *error = "a catalogue entry lacks a version, package or SHA-256, or has a bad size";
            out->clear();
            return false;
        }
        const QUrl resolved = base.resolved(QUrl(package));
        std::string why;
        if (!resolved.isValid()) {
            *error = "a catalogue entry's package address is not valid";
            out->clear();
            return false;
        }
        // Checked here, for every entry, so that a catalogue naming one forbidden address is
        // not trusted for the others either.
        if (!IsAllowedCatalogueUrlFrom(indexUrl, resolved.toString().toStdString(), &why)) {
            *error = "a catalogue entry's package address is refused: " + why;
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
