#include "report_compare.h"

#include "commissioning_report.h"
#include "report_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Values as the files keep them (two decimals) are the same when they print the same.
bool Same(double a, double b) { return std::fabs(a - b) < 0.005; }

}  // namespace

bool CompareWithEarlierReport(const std::string& path, const std::string& jsonText, const CommissioningReport& r,
                              ReportComparison* out, std::string* error)
{
    const QJsonObject j = QJsonDocument::fromJson(QByteArray::fromStdString(jsonText)).object();
    const QJsonArray margins = j.value("margins").toArray();
    if (!IsOurReport(jsonText, ReportFileKind::Json) || margins.size() != RADAR_GATE_COUNT ||
        !j.value("parameters").isArray()) {
        *error = path + " is not a JSON report of this tool";
        return false;
    }
    ReportComparison c;
    c.path = path;
    c.created = j.value("created").toString().toStdString();
    c.serialBefore = j.value("serial").toString().toStdString();
    c.firmwareBefore = j.value("firmware_version").toString().toStdString();
    c.firmwareAfter = r.firmwareVersion.source == ReportValueSource::NotKnown ? std::string() : r.firmwareVersion.text;
    c.firmwareChanged = c.firmwareBefore != c.firmwareAfter;
    for (const auto& v : j.value("parameters").toArray()) {
        const QJsonObject o = v.toObject();
        const std::string attribute = o.value("attribute").toString().toStdString();
        for (const ParamField& f : ParamFields())
            if (f.attribute == attribute && !Same(f.Get(r.params), o.value("value").toDouble()))
                c.parameters.push_back({attribute, f.Unit(), o.value("value").toDouble(), f.Get(r.params)});
    }
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        const QJsonObject o = margins[g].toObject();
        const ReportGateMargin& m = r.margins[g];
        c.gates.push_back({o.value("trigger").toDouble(), m.trigger, o.value("trigger_margin").toDouble(), m.triggerMargin,
                           o.value("motionless").toDouble(), m.motionless, o.value("motionless_margin").toDouble(),
                           m.motionlessMargin});
    }
    const QJsonValue verdict = j.value("verdict");
    c.hadVerdict = verdict.isObject();
    c.passBefore = verdict.toObject().value("pass").toBool();
    *out = std::move(c);
    return true;
}
