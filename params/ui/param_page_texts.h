// The parameter page's messages for a parameter file that could not be loaded or saved, from
// the string table in the UI language.
#pragma once

#include "params/core/param_fields.h"
#include "params/core/param_file.h"

#include <QString>

// The message for a failed load of path (result other than Ok).
QString ParamFileLoadFailedText(ParamFileResult result, const QString& path);
// The message for a failed save of path.
QString ParamFileSaveFailedText(const QString& path);

// The rows that differ, one line each ("TriggerGate0Threshold: page 40.00 dB, module 30.00
// dB"), at most `most` of them and a line saying how many more.
QString ParamDifferenceLines(const std::vector<ParamComparisonRow>& rows, int most = 10);
