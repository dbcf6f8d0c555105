// What a commissioning report holds: the module as found (identity, parameters, differences
// against a reference file), a recorded stretch of its reports with their statistics, and per
// gate the margin between the thresholds and what the room showed. The PDF and the JSON are
// two views of it (report_pdf.h, report_json.h); report_builder.h makes one.
#pragma once

#include "report_compare.h"
#include "analysis/capture_stats.h"
#include "params/core/param_fields.h"
#include "params/core/radar_operator_config.h"

#include <string>
#include <vector>

// The margin asked for when none is given: a gate whose threshold keeps less than it over the
// empty room's maximum is marked and fails.
constexpr double kReportLowMarginDb = 3.0;

struct ReportCaptureFile {
    std::string name;  // file name without folder
    std::string path;  // as given
    std::string sha256;  // lower-case hex
    uint64_t bytes = 0;
};

struct ReportGateMargin {
    double trigger = 0, movingMax = 0, movingMean = 0, triggerMargin = 0;
    double motionless = 0, motionlessMax = 0, motionlessMean = 0, motionlessMargin = 0;
    // That threshold keeps less than the margin asked over the maximum (the suggestion's check,
    // ThresholdKeepsMargin).
    bool lowMoving = false, lowMotionless = false;
    bool low = false;  // either margin low
    double fromMetres = 0, toMetres = 0;  // the gate's stretch of range
    bool inDetectionRange = false;  // it starts before DetectRangeMax
    uint64_t falseTriggers = 0;  // empty-room reports over the trigger threshold
    uint64_t walkTriggers = 0;  // walk-through reports over it
    bool walkDetected = false;  // the walk exceeded the trigger threshold at least once
    bool pass = false;  // the verdict (ReportVerdictHolds)
};

// Where an identity value came from: read from the module, given on the command line for an
// offline report, or not known at all.
enum class ReportValueSource { NotKnown,
                               Module,
                               Given };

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
    std::string created;  // local date and time with the UTC offset, "2026-12-21 17:30:05 +01:00"
    std::string toolVersion;
    bool live = false;  // measured on a connected module (else from capture files)
    std::string port;  // live only
    ReportIdentityValue firmwareVersion, runningPartition, serialNumber;
    ReportCustomer customer;
    // The recording's first and last moment as the created time is written; empty when not known
    // (capture files made elsewhere).
    std::string recordingStarted, recordingEnded;
    RadarOperatorConfig params;
    bool powerMeasured = false;  // the power interference state was read from the module
    std::string paramsSource;  // "module" or the parameter file's path
    std::string referencePath;  // empty: no reference
    RadarOperatorConfig reference;
    std::vector<ParamDifference> differences;  // file = the reference, module = the report's value
    double recordedSeconds = 0;
    CaptureStatsResult stats;  // the empty room
    std::vector<ReportCaptureFile> captures;
    // The walk-through (haveWalk): its statistics against the same thresholds, its files, and
    // the range of the target over it (one point per report, at most kReportWalkPoints).
    bool haveWalk = false;
    double walkSeconds = 0;
    CaptureStatsResult walkStats;
    std::vector<ReportCaptureFile> walkCaptures;
    std::vector<float> walkRangeMetres;  // NaN where no target
    double marginDb = kReportLowMarginDb;  // the margin asked for
    ReportGateMargin margins[RADAR_GATE_COUNT];
    int lowMarginGates = 0;
    int failedGates = 0;
    bool pass = false;  // every gate passes
    bool haveComparison = false;  // compared with an earlier report (comparison)
    ReportComparison comparison;
};

constexpr size_t kReportWalkPoints = 2000;

// Fills the margins (thresholds of params against stats), the walk's detections, the verdict
// and the differences against the reference (when referencePath is set).
void CompleteCommissioningReport(CommissioningReport* report);
// SHA-256 and size of a file; false when it cannot be read.
bool HashReportCapture(const std::string& path, ReportCaptureFile* out);
