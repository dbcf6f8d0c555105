#include "param_page_texts.h"

#include "resources/string_table.h"

#include <QStringList>

namespace {

QString Text(int id) { return QString::fromUtf8(LoadStringUtf8(id)); }

QString Reason(ParamFileResult result)
{
    switch (result) {
    case ParamFileResult::Missing: return Text(strid::kTheFileDoesNotExist);
    case ParamFileResult::Unreadable: return Text(strid::kTheFileCannotBeRead);
    case ParamFileResult::Malformed: return Text(strid::kTheFileIsNotA);
    case ParamFileResult::NoElement: return Text(strid::kTheFileHoldsNoRadarParam);
    case ParamFileResult::TooLarge: return Text(strid::kTheFileIsLargerThan);
    default: return QString();
    }
}

}  // namespace

QString ParamFileLoadFailedText(ParamFileResult result, const QString& path)
{
    return Text(strid::kFailedToLoadTheParameter) + path + QStringLiteral("\r\n") + Reason(result);
}

QString ParamFileSaveFailedText(const QString& path) { return Text(strid::kFailedToSaveTheParameter) + path; }

QString ParamDifferenceLines(const std::vector<ParamComparisonRow>& rows, int most)
{
    QStringList lines;
    int rest = 0;
    for (const ParamComparisonRow& r : rows) {
        if (!r.differs) continue;
        if (lines.size() >= most) {
            ++rest;
            continue;
        }
        const auto [page, module] = ParamValueTexts(r.page, r.module, r.unit);
        lines << QString::asprintf(LoadStringUtf8(strid::kPageModule), r.attribute.c_str(), page.c_str(), r.unit.c_str(), module.c_str(),
                                   r.unit.c_str());
    }
    if (rest) lines << QString::asprintf(LoadStringUtf8(strid::kAndMore), rest);
    return lines.join(QStringLiteral("\r\n"));
}
