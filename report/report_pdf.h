// The commissioning report as an A4 PDF (Qt's own PDF writer: vector text, fonts embedded as
// subsets, so the text layer carries every value). Needs a QGuiApplication.
#pragma once

#include "commissioning_report.h"

#include <string>

// The PDF's bytes into out; false with the reason when it cannot be drawn.
bool RenderCommissioningReportPdf(const CommissioningReport& report, std::string* out, std::string* error);
