#include "commissioning_report.h"

#include "analysis/threshold_suggest.h"
#include "device/common/file_sha256.h"

#include <cmath>
#include <QFileInfo>

void CompleteCommissioningReport(CommissioningReport* r)
{
    r->lowMarginGates = 0;
    r->failedGates = 0;
    const double gateMetres = r->params.RangeResolution > 0 ? r->params.RangeResolution : kNominalGateMetres;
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
        m.lowMoving = !ThresholdKeepsMargin(m.trigger, m.movingMax, r->marginDb);
        m.lowMotionless = !ThresholdKeepsMargin(m.motionless, m.motionlessMax, r->marginDb);
        m.low = m.lowMoving || m.lowMotionless;
        r->lowMarginGates += m.low;
        m.fromMetres = g * gateMetres;
        m.toMetres = (g + 1) * gateMetres;
        // In centimetres, so 7 gates of 0.7 m end at 4.9 m and not a float's breadth below it.
        m.inDetectionRange = std::lround(m.fromMetres * 100.0) < std::lround(r->params.DetectRangeMax * 100.0);
        m.falseTriggers = r->stats.moving.gates[g].above;
        m.walkTriggers = r->haveWalk ? r->walkStats.moving.gates[g].above : 0;
        m.walkDetected = m.walkTriggers > 0;
        // Quiet in the empty room by the margin asked, and with a walk-through, seen in every
        // gate of the detection range.
        m.pass = !m.low && (!r->haveWalk || !m.inDetectionRange || m.walkDetected);
        r->failedGates += !m.pass;
    }
    r->pass = r->failedGates == 0;
    r->differences.clear();
    if (!r->referencePath.empty()) r->differences = DiffParams(r->reference, r->params);
}

bool HashReportCapture(const std::string& path, ReportCaptureFile* out)
{
    const QString p = QString::fromStdString(path);
    const QFileInfo info(p);
    if (!info.isFile()) return false;
    const std::string sum = FileSha256(path);
    if (sum.empty()) return false;
    out->path = path;
    out->name = info.fileName().toStdString();
    out->sha256 = sum;
    out->bytes = static_cast<uint64_t>(info.size());
    return true;
}
