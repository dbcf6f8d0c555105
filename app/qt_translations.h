// Qt's own texts (standard buttons of every message box, file and folder dialogs) in the UI
// language, from the toolkit's translation catalogue (Debian: qt6-translations-l10n).
#pragma once

#include "resources/ui_language.h"

#include <QString>

class QTranslator;

// Loads the catalogue for lang into translator; false for English (Qt's own language) and when
// the catalogue is not installed, leaving translator empty.
bool LoadQtTranslations(QTranslator& translator, UiLanguage lang, const QString& folder = QString());
