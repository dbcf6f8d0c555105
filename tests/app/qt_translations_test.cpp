// Qt's own texts follow the UI language: in Chinese the standard buttons and the file dialogs
// come from the toolkit's catalogue, in English they stay Qt's own.
#include "app/qt_translations.h"

#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

TEST(QtTranslations, ChineseLoadsTheToolkitCatalogueEnglishNone)
{
    QTranslator zh;
    ASSERT_TRUE(LoadQtTranslations(zh, UiLanguage::Chinese)) << "qt6-translations-l10n installed (tools/packages)";
    // Texts of QMessageBox's standard buttons and of QFileDialog.
    EXPECT_EQ(zh.translate("QPlatformTheme", "OK"), QString::fromUtf8("确定"));
    EXPECT_EQ(zh.translate("QPlatformTheme", "Cancel"), QString::fromUtf8("取消"));
    EXPECT_FALSE(zh.translate("QFileDialog", "Look in:").isEmpty());

    QTranslator en;
    EXPECT_FALSE(LoadQtTranslations(en, UiLanguage::English));
    EXPECT_TRUE(en.isEmpty());

    // No catalogue where it is looked for: nothing loaded, nothing fails.
    QTemporaryDir empty;
    QTranslator none;
    EXPECT_FALSE(LoadQtTranslations(none, UiLanguage::Chinese, empty.path()));
    EXPECT_TRUE(none.isEmpty());
}
