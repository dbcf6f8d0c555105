// Texts of the parameter page that the string table does not carry yet: why a parameter file
// could not be loaded or saved. English and Simplified Chinese, chosen by the UI language.
#pragma once

#include "param_file.h"

#include <QString>

// The message for a failed load of path (result other than Ok).
QString ParamFileLoadFailedText(ParamFileResult result, const QString& path);
// The message for a failed save of path.
QString ParamFileSaveFailedText(const QString& path);
