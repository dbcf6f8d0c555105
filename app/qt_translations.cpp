#include "qt_translations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadQtTranslations(QTranslator& translator, UiLanguage lang, const QString& folder)
{
    if (lang != UiLanguage::Chinese) return false;
    const QString dir = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // qt_zh_CN is the catalogue that pulls in the per-module ones (qtbase_zh_CN, ...).
    return translator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"), dir);
}
