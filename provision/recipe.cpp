#include "recipe.h"

#include "firmware/catalogue/version_compare.h"
#include "realtime/core/sensing_generation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <vector>

namespace {

// 1048576 bytes; a file of exactly this size is still accepted.
constexpr qint64 kMaxRecipeBytes = 1 << 20;

// The where text follows the quoted key directly, so it brings its own leading space and is empty
// for the top level.
bool OnlyKeys(const QJsonObject& o, const QSet<QString>& allowed, const QString& where, std::string* error)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!allowed.contains(it.key())) {
            *error = QStringLiteral("unknown key \"%1\"%2").arg(it.key(), where).toStdString();
            return false;
        }
    }
    return true;
}

// An absent key arrives as an undefined value and fails like a wrong type, which makes "image"
// mandatory inside "firmware". Callers with an optional key test contains() first.
bool PathValue(const QJsonValue& v, const QString& key, const QString& folder, std::string* out, std::string* error)
{
    if (!v.isString() || v.toString().isEmpty()) {
        *error = QStringLiteral("\"%1\" must be a file path").arg(key).toStdString();
        return false;
    }
    // Only the text is resolved; whether the file exists is not checked. With folder
    // "/line/recipes", "../fw/a.bin" becomes "/line/fw/a.bin".
    const QString p = v.toString();
    *out = QDir::cleanPath(QFileInfo(p).isAbsolute() ? p : QDir(folder).filePath(p)).toStdString();
    return true;
}

bool NumberValue(const QJsonObject& o, const QString& key, const QString& where, double* out, std::string* error)
{
    const QJsonValue v = o.value(key);
    // Leaves *out alone, so the caller's default stands when the key is absent.
    if (v.isUndefined()) return true;
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        *error = QStringLiteral("\"%1\"%2 must be a number").arg(key, where).toStdString();
        return false;
    }
    *out = v.toDouble();
    return true;
}

// Qt keeps the last of two equal keys: a recipe with both would do what its reader did not see.
// Walks text that already parsed; false with the key's name when an object repeats one.
bool NoDuplicateKeys(const QByteArray& text, std::string* error)
{
    std::vector<QSet<QString>> keys;  // per open object
    std::vector<bool> inObject;  // per open container
    bool expectKey = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            inObject.push_back(c == '{');
            if (c == '{') keys.emplace_back();
            expectKey = c == '{';
        } else if (c == '}' || c == ']') {
            if (c == '}' && !keys.empty()) keys.pop_back();
            if (!inObject.empty()) inObject.pop_back();
            expectKey = false;
        } else if (c == ',') {
            expectKey = !inObject.empty() && inObject.back();
        } else if (c == '"') {
            const qsizetype start = i++;
            for (; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            if (!expectKey || keys.empty()) continue;
            expectKey = false;
            // The key as JSON reads it, escapes and all.
            const QString key =
                QJsonDocument::fromJson("[" + text.mid(start, i - start + 1) + "]").array().at(0).toString();
            if (keys.back().contains(key)) {
                *error = QStringLiteral("the key \"%1\" is given twice").arg(key).toStdString();
                return false;
            }
            keys.back().insert(key);
        }
    }
    return true;
}

bool LabelValue(const QJsonObject& o, const QString& key, size_t maxChars, std::string* out, std::string* error)
{
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) return true;
    const std::string problem = v.isString() ? LabelProblem(v.toString().toStdString(), maxChars) : "must be a text";
    if (!problem.empty()) {
        *error = "\"" + key.toStdString() + "\" " + problem;
        return false;
    }
    *out = v.toString().toStdString();
    return true;
}

}  // namespace

std::string LabelProblem(const std::string& text, size_t maxChars)
{
    const QString s = QString::fromStdString(text);
    if (s.trimmed().isEmpty()) return "must be a non-empty text";
    if (static_cast<size_t>(s.size()) > maxChars) return "is longer than " + std::to_string(maxChars) + " characters";
    for (const QChar c : s)
        if (!c.isPrint()) return "holds a control character";
    return {};
}

bool ParseRecipe(const std::string& text, const std::string& folderUtf8, ProvisionRecipe* recipe, std::string* error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &pe);
    if (pe.error != QJsonParseError::NoError) {
        *error = QStringLiteral("not JSON (%1 at byte %2)").arg(pe.errorString()).arg(pe.offset).toStdString();
        return false;
    }
    if (!doc.isObject()) {
        *error = "a recipe is one JSON object";
        return false;
    }
    const QString folder = QString::fromStdString(folderUtf8);
    const QJsonObject o = doc.object();
    if (!OnlyKeys(o, {"name", "firmware", "parameters", "thresholds", "report", "output", "station", "operator", "lot"},
                  QString(), error))
        return false;

    ProvisionRecipe r;
    if (!NoDuplicateKeys(QByteArray::fromStdString(text), error)) return false;
    const QJsonValue name = o.value("name");
    if (!name.isString()) {
        *error = "\"name\" must be a non-empty text";
        return false;
    }
    if (!LabelValue(o, "name", kRecipeNameMaxChars, &r.name, error)) return false;

    if (o.contains("firmware")) {
        const QJsonValue fv = o.value("firmware");
        if (!fv.isObject()) {
            *error = "\"firmware\" must be an object";
            return false;
        }
        const QJsonObject f = fv.toObject();
        if (!OnlyKeys(f, {"image", "partition", "version"}, " in \"firmware\"", error)) return false;
        RecipeFirmware fw;
        if (!PathValue(f.value("image"), "image", folder, &fw.image, error)) return false;
        const QJsonValue part = f.value("partition");
        if (!part.isUndefined()) {
            const double d = part.toDouble(-1);
            if (!part.isDouble() || d < 0 || d > 31 || d != std::floor(d)) {
                *error = "\"partition\" in \"firmware\" must be a whole number from 0 to 31";
                return false;
            }
            fw.partition = static_cast<int>(d);
        }
        const QJsonValue ver = f.value("version");
        if (!ver.isString() || ver.toString().isEmpty()) {
            *error = "\"version\" in \"firmware\" must be the version text the image reports (\"v1.3.0\")";
            return false;
        }
        fw.version = ver.toString().toStdString();
        int parses = 0;
        QMX_Upgrade_CompareVersion(fw.version.c_str(), fw.version.c_str(), &parses);
        if (!parses) {
            *error = "\"version\" in \"firmware\" is no version (\"v1.3.0\"): " + fw.version;
            return false;
        }
        r.firmware = fw;
    }
    if (o.contains("parameters") && !PathValue(o.value("parameters"), "parameters", folder, &r.parameters, error))
        return false;
    if (o.contains("thresholds")) {
        const QJsonValue tv = o.value("thresholds");
        if (!tv.isObject()) {
            *error = "\"thresholds\" must be an object";
            return false;
        }
        const QJsonObject t = tv.toObject();
        if (!OnlyKeys(t, {"moving", "motionless"}, " in \"thresholds\"", error)) return false;
        RecipeThresholds th;
        if (!NumberValue(t, "moving", " in \"thresholds\"", &th.moving, error)) return false;
        if (!NumberValue(t, "motionless", " in \"thresholds\"", &th.motionless, error)) return false;
        if (!SensingCoefficientInRange(th.moving) || !SensingCoefficientInRange(th.motionless)) {
            *error = "the coefficients in \"thresholds\" go from 1.0 to 20.0";
            return false;
        }
        r.thresholds = th;
    }
    if (o.contains("report")) {
        const QJsonValue rv = o.value("report");
        if (rv.isObject()) {
            const QJsonObject ro = rv.toObject();
            if (!OnlyKeys(ro, {"seconds"}, " in \"report\"", error)) return false;
            if (!NumberValue(ro, "seconds", " in \"report\"", &r.reportSeconds, error)) return false;
            if (!(r.reportSeconds >= kReportSecondsMin && r.reportSeconds <= kReportSecondsMax)) {
                *error = "\"seconds\" in \"report\" goes from 1 to 3600";
                return false;
            }
            r.report = true;
        } else if (rv.isBool()) {
            r.report = rv.toBool();
        } else {
            *error = "\"report\" must be true, false or {\"seconds\": S}";
            return false;
        }
    }
    if (!LabelValue(o, "station", kRunLabelMaxChars, &r.station, error) ||
        !LabelValue(o, "operator", kRunLabelMaxChars, &r.operatorName, error) ||
        !LabelValue(o, "lot", kRunLabelMaxChars, &r.lot, error))
        return false;
    if (o.contains("output") && !PathValue(o.value("output"), "output", folder, &r.output, error)) return false;
    r.path = recipe->path;
    r.sha256 = QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
    *recipe = r;
    return true;
}

bool LoadRecipe(const std::string& path, ProvisionRecipe* recipe, std::string* error)
{
    const QString p = QString::fromStdString(path);
    const QFileInfo info(p);
    if (!info.exists()) {
        *error = "no such file";
        return false;
    }
    if (!info.isFile()) {
        *error = "not a regular file";
        return false;
    }
    if (info.size() > kMaxRecipeBytes) {
        *error = "larger than 1 MiB, not a recipe";
        return false;
    }
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString().toStdString();
        return false;
    }
    // Asks for one byte above the limit, so a file that grew after the size test is noticed
    // instead of being cut off and parsed.
    const QByteArray bytes = f.read(kMaxRecipeBytes + 1);
    if (bytes.size() > kMaxRecipeBytes) {
        *error = "larger than 1 MiB, not a recipe";
        return false;
    }
    // Must come before ParseRecipe, which carries this field over into its result.
    recipe->path = info.absoluteFilePath().toStdString();
    return ParseRecipe(bytes.toStdString(), info.absolutePath().toStdString(), recipe, error);
}
