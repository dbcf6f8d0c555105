#include "report_builder.h"

#include "analysis/capture_stats_files.h"
#include "capture/core/capture_reader.h"
#include "params/core/param_file.h"
#include "device/common/base_string.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool Stopped(const ReportInputs& in) { return in.stop && in.stop->load(); }

}  // namespace

std::string ReportTimeText(const QDateTime& moment)
{
    const int offset = moment.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    const QString zone = QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return (moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + zone).toStdString();
}

ReportBuildResult BuildCommissioningReport(const ReportInputs& in, CommissioningReport* out)
{
    ReportBuildResult result;
    auto fail = [&](ReportBuildStatus status, std::string error) {
        result.status = status;
        result.error = std::move(error);
        return result;
    };
    CommissioningReport r;
    r.chinese = in.chinese;
    r.created = in.created.empty() ? ReportTimeText(QDateTime::currentDateTime()) : in.created;
    r.toolVersion = in.toolVersion;
    r.live = in.live;
    r.port = in.port;
    r.firmwareVersion = in.firmwareVersion;
    r.runningPartition = in.runningPartition;
    r.serialNumber = in.serialNumber;
    r.customer = in.customer;
    r.recordingStarted = in.recordingStarted;
    r.recordingEnded = in.recordingEnded;
    r.params = in.params;
    r.powerMeasured = in.powerMeasured;
    r.paramsSource = in.paramsSource;
    r.referencePath = in.referenceShown.empty() ? in.referencePath : in.referenceShown;
    if (!in.referencePath.empty() &&
        LoadParamFile(Utf8ToWide(in.referencePath).c_str(), r.reference) != ParamFileResult::Ok)
        return fail(ReportBuildStatus::FileError, "cannot load the reference file " + in.referencePath);
    if (in.emptyFiles.empty()) return fail(ReportBuildStatus::NoReports, "the recording holds no reports");

    r.marginDb = in.marginDb;
    auto measure = [&](const std::vector<std::string>& files, double seconds, const char* what, CaptureStatsResult* stats,
                       double* recorded, std::vector<ReportCaptureFile>* captures) {
        const CaptureStatsRun run = StatsOfCaptureFiles(files, r.params, kDefaultQuantileLevels, kReportNominalFps, in.stop);
        if (run.interrupted || Stopped(in)) return fail(ReportBuildStatus::Interrupted, "interrupted");
        if (!run.ok) return fail(ReportBuildStatus::FileError, "cannot read " + run.failedPath + ": " + run.failedWhy);
        if (run.stats.records == 0) return fail(ReportBuildStatus::NoReports, std::string("the ") + what + " holds no reports");
        *stats = run.stats;
        // The rate over a measured stretch (to the hundredth of a second, as the record keeps it).
        const double measured = std::round(seconds * 100.0) / 100.0;
        stats->framesPerSecond = measured > 0 ? static_cast<double>(run.stats.records) / measured : kReportNominalFps;
        *recorded = measured > 0 ? measured : static_cast<double>(run.stats.records) / kReportNominalFps;
        for (size_t i = 0; i < stats->presence.reports.size(); ++i)
            stats->presence.seconds[i] = static_cast<double>(stats->presence.reports[i]) / stats->framesPerSecond;
        for (const std::string& f : files) {
            ReportCaptureFile c;
            if (!HashReportCapture(f, &c)) return fail(ReportBuildStatus::FileError, "cannot read " + f);
            captures->push_back(c);
        }
        return result;
    };
    if (measure(in.emptyFiles, in.emptySeconds, "recording", &r.stats, &r.recordedSeconds, &r.captures).status !=
        ReportBuildStatus::Ok)
        return result;
    if (!in.walkFiles.empty()) {
        r.haveWalk = true;
        if (measure(in.walkFiles, in.walkSeconds, "walk-through", &r.walkStats, &r.walkSeconds, &r.walkCaptures).status !=
            ReportBuildStatus::Ok)
            return result;
        // The target's range over the walk, one point per stride of reports.
        const uint64_t stride = std::max<uint64_t>(1, (r.walkStats.records + kReportWalkPoints - 1) / kReportWalkPoints);
        uint64_t n = 0;
        for (const std::string& f : in.walkFiles)
            ReadCaptureFile(
                f,
                [&](const RealtimeRecord& rec) {
                    if (n++ % stride == 0)
                        r.walkRangeMetres.push_back(PresenceState(rec.targetState) ? static_cast<float>(RangeMetres(rec))
                                                                                   : std::numeric_limits<float>::quiet_NaN());
                    return true;
                },
                in.stop);
        if (Stopped(in)) return fail(ReportBuildStatus::Interrupted, "interrupted");
    }
    CompleteCommissioningReport(&r);
    if (!in.comparePath.empty()) {
        QFile f(QString::fromStdString(in.comparePath));
        std::string error;
        if (!f.open(QIODevice::ReadOnly))
            return fail(ReportBuildStatus::FileError, "cannot read " + in.comparePath);
        if (!CompareWithEarlierReport(in.compareShown.empty() ? in.comparePath : in.compareShown, f.readAll().toStdString(),
                                      r, &r.comparison, &error))
            return fail(ReportBuildStatus::FileError, error);
        r.haveComparison = true;
    }
    *out = std::move(r);
    return result;
}
