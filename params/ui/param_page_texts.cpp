/*
 * Composes the page's messages from string table entries, file paths and comparison rows. The load
 * message appends a reason chosen by the result; the difference list turns rows into lines and
 * folds the surplus into one closing line.
 */
#include "param_page_texts.h"

#include "resources/string_table.h"

#include <QStringList>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

QString Reason(ParamFileResult result)
{
    switch (result) {
    case ParamFileResult::Missing: return Text(10501);
    case ParamFileResult::Unreadable: return Text(10502);
    case ParamFileResult::Malformed: return Text(10503);
    case ParamFileResult::NoElement: return Text(10504);
    case ParamFileResult::TooLarge: return Text(10506);
    // A result without a reason of its own leaves the message ending after the path and its line
    // break.
    default: return QString();
    }
}

}  // namespace

QString ParamFileLoadFailedText(ParamFileResult result, const QString& path)
{
    return Text(10500) + path + QStringLiteral("\r\n") + Reason(result);
}

QString ParamFileSaveFailedText(const QString& path) { return Text(10505) + path; }

QString ParamDifferenceLines(const std::vector<ParamComparisonRow>& rows, int most)
{
    QStringList lines;
    int rest = 0;
    for (const ParamComparisonRow& r : rows) {
        if (!r.differs) continue;
        // Differing rows past the limit are only counted: 13 of them with a limit of 10 give ten
        // lines and one that reports 3 more.
        if (lines.size() >= most) {
            ++rest;
            continue;
        }
        const auto [page, module] = ParamValueTexts(r.page, r.module, r.unit);
        lines << QString::asprintf(LoadStringUtf8(10717), r.attribute.c_str(), page.c_str(), r.unit.c_str(), module.c_str(),
                                   r.unit.c_str());
    }
    if (rest) lines << QString::asprintf(LoadStringUtf8(10718), rest);
    return lines.join(QStringLiteral("\r\n"));
}
