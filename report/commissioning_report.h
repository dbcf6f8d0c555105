// What a commissioning report holds: the module as found (identity, parameters, differences
// against a reference file), a recorded stretch of its reports with their statistics, and per
// gate the margin between the thresholds and what the room showed. The PDF and the JSON are
// two views of it (report_pdf.h, report_json.h); report_builder.h makes one.
#pragma once

#include "analysis/capture_stats.h"
#include "params/core/param_fields.h"
#include "params/core/radar_operator_config.h"

#include <string>
#include <vector>

// Gates whose threshold is less than this over the recorded maximum are marked.
constexpr double kReportLowMarginDb = 3.0;

struct ReportCaptureFile {
    std::string name;    // file name without folder
    std::string path;    // as given
    std::string sha256;  // lower-case hex
    uint64_t bytes = 0;
};

struct ReportGateMargin {
    double trigger = 0, movingMax = 0, movingMean = 0, triggerMargin = 0;
    double motionless = 0, motionlessMax = 0, motionlessMean = 0, motionlessMargin = 0;
    bool lowMoving = false, lowMotionless = false;  // that margin below kReportLowMarginDb
    bool low = false;  // either margin low
};

// Where an identity value came from: read from the module, given on the command line for an
// offline report, or not known at all.
enum class ReportValueSource { NotKnown, Module, Given };

struct ReportIdentityValue {
    std::string text;  // empty unless known
    ReportValueSource source = ReportValueSource::NotKnown;
};

// Who and where, as the technician typed them (each may be empty).
struct ReportCustomer {
    std::string site, customer, technician, id;
};

struct CommissioningReport {
    bool chinese = false;
    std::string created;      // local date and time with the UTC offset, "2026-12-21 17:30:05 +01:00"
    std::string toolVersion;
    bool live = false;        // measured on a connected module (else from capture files)
    std::string port;         // live only
    ReportIdentityValue firmwareVersion, runningPartition, serialNumber;
    ReportCustomer customer;
    // The recording's first and last moment as the created time is written; empty when not known
    // (capture files made elsewhere).
    std::string recordingStarted, recordingEnded;
    RadarOperatorConfig params;
    bool powerMeasured = false;  // the power interference state was read from the module
    std::string paramsSource;  // "module" or the parameter file's path
    std::string referencePath; // empty: no reference
    RadarOperatorConfig reference;
    std::vector<ParamDifference> differences;  // file = the reference, module = the report's value
    double recordedSeconds = 0;
    CaptureStatsResult stats;
    std::vector<ReportCaptureFile> captures;
    ReportGateMargin margins[RADAR_GATE_COUNT];
    int lowMarginGates = 0;
};

// Fills the margins (thresholds of params against stats) and the differences against the
// reference (when referencePath is set).
void CompleteCommissioningReport(CommissioningReport* report);
// SHA-256 and size of a file; false when it cannot be read.
bool HashReportCapture(const std::string& path, ReportCaptureFile* out);
