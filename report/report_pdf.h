// The commissioning report as an A4 PDF (Qt's own PDF writer: vector text, fonts embedded as
// subsets, so the text layer carries every value). Needs a QGuiApplication.
#pragma once

#include "commissioning_report.h"

#include <string>

// The PDF's bytes into out; false with the reason when it cannot be drawn.
bool RenderCommissioningReportPdf(const CommissioningReport& report, std::string* out, std::string* error);
// The walk-through's coverage of the detection range as the report says it: the stretches it
// reached and those it did not (UTF-8).
std::string ReportCoverageSentence(const CommissioningReport& report, bool chinese);
