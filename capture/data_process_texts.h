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
    kCsvNotFileText = 10659,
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
    // The table's texts are printf formats: "%s" takes the next argument and "%%" is a percent sign.
    const QString t = Text(id);
    QString out;
    auto next = args.begin();
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'%' && i + 1 < t.size() && t[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else if (t[i] == u'%' && i + 1 < t.size() && t[i + 1] == u's' && next != args.end()) {
            out += *next++;
            ++i;
        } else {
            out += t[i];
        }
    }
    return out;
}

inline int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace capture_page
