// The one assembly of a commissioning report, for the window's Report..., `halvex8k report`
// and the provisioning run's report step: what was measured (or given) in, the report out.
//
//   ReportInputs in;
//   in.live = true; in.port = "ttyUSB0";
//   in.serialNumber = {serial, ReportValueSource::Module}; ...
//   in.params = moduleParams; in.paramsSource = "module";
//   in.emptyFiles = {capture}; in.emptySeconds = 60;   // the measured stretch
//   CommissioningReport report;
//   const ReportBuildResult r = BuildCommissioningReport(in, &report);
//   if (r.status == ReportBuildStatus::Ok) { ReportDocuments docs; RenderReportDocuments(report, &docs, &error); }
//   // then CReportRecord::Complete(docs, &error) for the run's record folder (report_record.h)
//
// The rate: over a stretch whose length was measured, the reports it holds divided by that
// length (the module's own rate); otherwise the module's nominal rate. The presence times and
// the recorded seconds follow from it.
#pragma once

#include "commissioning_report.h"

#include <atomic>
#include <string>
#include <vector>

// The module's nominal reports a second, for recordings of unknown length.
constexpr double kReportNominalFps = kNominalReportsPerSecond;

struct ReportInputs {
    bool chinese = false;
    std::string toolVersion;
    std::string created;  // empty: now
    bool live = false;
    std::string port;
    ReportIdentityValue firmwareVersion, runningPartition, serialNumber;
    ReportCustomer customer;
    std::string recordingStarted, recordingEnded;  // ReportTimeText; empty when not known
    RadarOperatorConfig params;  // the module's parameters (thresholds, power interference)
    bool powerMeasured = false;
    std::string paramsSource;  // "module" or a parameter file's path
    std::string referencePath;  // a parameter file to compare with; loaded here
    std::vector<std::string> emptyFiles;  // the empty room's capture files
    double emptySeconds = 0;  // its measured length; 0: not known
    std::vector<std::string> walkFiles;  // a walk-through's (optional)
    double walkSeconds = 0;
    double marginDb = kReportLowMarginDb;  // the margin the verdict asks for
    std::string comparePath;  // an earlier report's JSON to compare with (optional)
    // How the report names the reference and the earlier report (a record's copies keep the
    // names they were given); empty: their paths.
    std::string referenceShown, compareShown;
    const std::atomic<int>* stop = nullptr;  // raised: the build ends as Interrupted
};

enum class ReportBuildStatus {
    Ok,
    FileError,  // a file could not be read (error names it)
    NoReports,  // the recording holds no report
    Interrupted,  // stop was raised
};

struct ReportBuildResult {
    ReportBuildStatus status = ReportBuildStatus::Ok;
    std::string error;  // one line, without a program prefix
};

ReportBuildResult BuildCommissioningReport(const ReportInputs& inputs, CommissioningReport* report);

// "2026-12-21 17:30:05 +01:00": a moment in local time with its UTC offset.
class QDateTime;
std::string ReportTimeText(const QDateTime& moment);
