#include "commissioning_report.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

void CompleteCommissioningReport(CommissioningReport* r)
{
    r->lowMarginGates = 0;
    for (int g = 0; g < RADAR_GATE_COUNT; ++g) {
        ReportGateMargin& m = r->margins[g];
        m.trigger = r->params.TriggerGateThreshold[g];
        m.motionless = r->params.MotionlessHoldGateThreshold[g];
        m.movingMax = r->stats.moving.gates[g].max;
        m.movingMean = r->stats.moving.gates[g].mean;
        m.motionlessMax = r->stats.motionless.gates[g].max;
        m.motionlessMean = r->stats.motionless.gates[g].mean;
        m.triggerMargin = m.trigger - m.movingMax;
        m.motionlessMargin = m.motionless - m.motionlessMax;
        m.lowMoving = m.triggerMargin < kReportLowMarginDb;
        m.lowMotionless = m.motionlessMargin < kReportLowMarginDb;
        m.low = m.lowMoving || m.lowMotionless;
        r->lowMarginGates += m.low;
    }
    r->differences.clear();
    if (!r->referencePath.empty()) r->differences = DiffParams(r->reference, r->params);
}

bool HashReportCapture(const std::string& path, ReportCaptureFile* out)
{
    const QString p = QString::fromStdString(path);
    const QFileInfo info(p);
    if (!info.isFile()) return false;
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f)) return false;
    out->path = path;
    out->name = info.fileName().toStdString();
    out->sha256 = h.result().toHex().toStdString();
    out->bytes = static_cast<uint64_t>(info.size());
    return true;
}
