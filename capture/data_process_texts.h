// Interface texts of the capture page and the small conversions its parts share.
#pragma once

#include "resources/string_table.h"

#include <QString>

#include <cmath>
#include <initializer_list>

namespace capture_page {

enum : int {
    kExportText = 10650,
    kLoadingText = 10651,
    kOpenFailedText = 10652,
    kWriteFailedText = 10653,
    kDeviceBusyText = 10588,
    kCreateFailedText = 10654,
    kFolderFailedText = 10655,
    kNothingToExportText = 10656,
    kCsvFailedText = 10657,
    kCsvDoneText = 10658,
    kNotRegularText = 10580,
    kReadFailedText = 10581,
    kLoadedText = 10582,
    kShownPartText = 10583,
    kShownPartExportText = 10584,
    kLinkLostText = 10585,
    kRecordingIntoText = 10586,
    kRecordedText = 10587,
    kLinkLostOneText = 10861,
    kRecordedOneText = 10862,
    kLoadedOneText = 10863,
};

inline QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

inline QString FormatText(int id, const QString& arg)
{
    QString t = Text(id);
    return t.replace(QStringLiteral("%s"), arg);
}

// The text with its successive "%s" replaced by args in order.
inline QString FormatTexts(int id, std::initializer_list<QString> args)
{
    QString t = Text(id);
    int at = 0;
    for (const QString& a : args) {
        at = t.indexOf(QStringLiteral("%s"), at);
        if (at < 0) break;
        t.replace(at, 2, a);
        at += static_cast<int>(a.size());
    }
    return t;
}

inline int Trunc(double v) { return static_cast<int>(std::trunc(v)); }


}  // namespace capture_page
