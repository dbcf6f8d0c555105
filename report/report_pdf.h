// The commissioning report as an A4 PDF (Qt's own PDF writer: vector text, fonts embedded as
// subsets, so the text layer carries every value). Needs a QGuiApplication.
#pragma once

#include "commissioning_report.h"

#include <string>

bool WriteCommissioningReportPdf(const CommissioningReport& report, const std::string& path, std::string* error);
