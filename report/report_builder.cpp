#include "report_builder.h"

#include "analysis/capture_stats_files.h"
#include "params/core/param_file.h"
#include "device/common/base_string.h"

#include <QDateTime>

namespace {

const std::vector<double> kReportQuantiles = {0.5, 0.9, 0.99};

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
    r.referencePath = in.referencePath;
    if (!r.referencePath.empty() &&
        LoadParamFile(Utf8ToWide(r.referencePath).c_str(), r.reference) != ParamFileResult::Ok)
        return fail(ReportBuildStatus::FileError, "cannot load the reference file " + r.referencePath);
    if (in.emptyFiles.empty()) return fail(ReportBuildStatus::NoReports, "the recording holds no reports");

    // The statistics first at the nominal rate; the measured one replaces it below.
    const CaptureStatsRun run = StatsOfCaptureFiles(in.emptyFiles, r.params, kReportQuantiles, kReportNominalFps);
    if (Stopped(in)) return fail(ReportBuildStatus::Interrupted, "interrupted");
    if (!run.ok) return fail(ReportBuildStatus::FileError, "cannot read " + run.failedPath);
    if (run.stats.records == 0) return fail(ReportBuildStatus::NoReports, "the recording holds no reports");
    r.stats = run.stats;
    if (in.emptySeconds > 0) {
        r.recordedSeconds = in.emptySeconds;
        r.stats.framesPerSecond = static_cast<double>(run.stats.records) / in.emptySeconds;
    } else {
        r.stats.framesPerSecond = kReportNominalFps;
        r.recordedSeconds = static_cast<double>(run.stats.records) / kReportNominalFps;
    }
    for (size_t i = 0; i < r.stats.presence.reports.size(); ++i)
        r.stats.presence.seconds[i] = static_cast<double>(r.stats.presence.reports[i]) / r.stats.framesPerSecond;

    for (const std::string& f : in.emptyFiles) {
        ReportCaptureFile c;
        if (!HashReportCapture(f, &c)) return fail(ReportBuildStatus::FileError, "cannot read " + f);
        r.captures.push_back(c);
    }
    CompleteCommissioningReport(&r);
    *out = std::move(r);
    return result;
}
