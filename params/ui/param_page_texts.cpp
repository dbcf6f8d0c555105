#include "param_page_texts.h"

#include "ui_language.h"

namespace {

bool Chinese() { return CurrentUiLanguage() == UiLanguage::Chinese; }

QString Reason(ParamFileResult result)
{
    const bool zh = Chinese();
    switch (result) {
    case ParamFileResult::Missing: return zh ? QString::fromUtf8("文件不存在。") : QStringLiteral("The file does not exist.");
    case ParamFileResult::Unreadable: return zh ? QString::fromUtf8("文件无法读取。") : QStringLiteral("The file cannot be read.");
    case ParamFileResult::Malformed:
        return zh ? QString::fromUtf8("文件不是有效的XML文件。") : QStringLiteral("The file is not a valid XML file.");
    case ParamFileResult::NoElement:
        return zh ? QString::fromUtf8("文件中没有RadarParam元素。") : QStringLiteral("The file holds no RadarParam element.");
    default: return QString();
    }
}

}  // namespace

QString ParamFileLoadFailedText(ParamFileResult result, const QString& path)
{
    const QString head = Chinese() ? QString::fromUtf8("载入参数文件失败：") : QStringLiteral("Failed to load the parameter file ");
    return head + path + QStringLiteral("\r\n") + Reason(result);
}

QString ParamFileSaveFailedText(const QString& path)
{
    return (Chinese() ? QString::fromUtf8("保存参数文件失败：") : QStringLiteral("Failed to save the parameter file ")) + path;
}
