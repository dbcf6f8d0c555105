// Interface texts of the capture page and the small conversions its parts share.
#pragma once

#include "resources/string_table.h"

#include <QString>

#include <cmath>

namespace capture_page {

enum : int {
    kExportText = 10650,
    kLoadingText = 10651,
    kOpenFailedText = 10652,
    kWriteFailedText = 10653,
    kCreateFailedText = 10654,
    kFolderFailedText = 10655,
    kNothingToExportText = 10656,
    kCsvFailedText = 10657,
    kCsvDoneText = 10658,
};

inline QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

inline QString FormatText(int id, const QString& arg)
{
    QString t = Text(id);
    return t.replace(QStringLiteral("%s"), arg);
}

inline int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace capture_page
