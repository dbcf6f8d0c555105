// The report's numbers as one JSON object (halvex8k report --json); its fields are listed in
// the README.
#pragma once

#include "commissioning_report.h"

#include <string>

std::string CommissioningReportJson(const CommissioningReport& report);
