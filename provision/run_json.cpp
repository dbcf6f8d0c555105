#include "run_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonValue TextOrNull(const std::string& s) { return s.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(s)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

QJsonObject StepObject(const ProvisionStepResult& s)
{
    return {{"name", Q(s.name)},
            {"outcome", Q(s.outcome)},
            {"exit_code", s.exitCode},
            {"duration_ms", static_cast<qint64>(s.durationMs)},
            {"detail", Q(s.detail)}};
}

// The gates generation reported disturbed, as numbers: [] when it reported none, null without
// a generation.
QJsonValue DisturbedGates(const ProvisionRunResult& r)
{
    QJsonArray gates;
    for (const QString& g : QString::fromStdString(r.disturbedGates).split(',', Qt::SkipEmptyParts)) gates.append(g.toInt());
    if (!gates.isEmpty()) return gates;
    for (const auto& s : r.steps)
        if (s.name == "thresholds" && s.outcome == "ok") return gates;
    return {};
}

std::string Line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

}  // namespace

std::string ProvisionRunJson(const ProvisionRunResult& r, const std::string& recordError)
{
    QJsonArray steps;
    for (const auto& s : r.steps) steps.append(StepObject(s));
    const QJsonValue thresholds =
        r.thresholds.empty() ? QJsonValue() : QJsonDocument::fromJson(QByteArray::fromStdString(r.thresholds)).array();
    QJsonObject o{{"id", static_cast<qint64>(r.id)},
                  {"serial", Q(r.serial)},
                  {"port", Q(r.port)},
                  {"recipe", Q(r.recipe)},
                  {"recipe_sha256", Q(r.recipeSha256)},
                  {"image_sha256", TextOrNull(r.imageSha256)},
                  {"params_sha256", TextOrNull(r.paramsSha256)},
                  {"thresholds", thresholds},
                  {"disturbed_gates", DisturbedGates(r)},
                  {"power_interference", TextOrNull(r.powerInterference)},
                  {"host", Q(r.host)},
                  {"station", TextOrNull(r.station)},
                  {"operator", TextOrNull(r.operatorName)},
                  {"lot", TextOrNull(r.lot)},
                  {"attempt", r.attempt},
                  {"previous_run", r.previousRun ? QJsonValue(static_cast<qint64>(r.previousRun)) : QJsonValue()},
                  {"outcome", Q(r.outcome)},
                  {"exit_code", r.exitCode},
                  {"version_before", Q(r.versionBefore)},
                  {"version_after", Q(r.versionAfter)},
                  {"started", Q(r.started)},
                  {"finished", TextOrNull(r.finished)},
                  {"report", TextOrNull(r.reportPath)},
                  {"report_verdict", TextOrNull(r.reportVerdict)},
                  {"steps", steps}};
    if (!recordError.empty()) o.insert("record_error", Q(recordError));
    return Line(o);
}

std::string ProvisionStepsJsonLines(const ProvisionRunResult& r)
{
    std::string lines;
    for (size_t i = 0; i < r.steps.size(); ++i) {
        QJsonObject o = StepObject(r.steps[i]);
        o.insert("run", static_cast<qint64>(r.id));
        o.insert("seq", static_cast<int>(i));
        o.insert("serial", Q(r.serial));
        o.insert("recipe", Q(r.recipe));
        lines += Line(o) + "\n";
    }
    return lines;
}
