#pragma once
// Qt's own texts (the stock print, file and colour dialogs, the buttons Qt names itself) in
// the language of the library's windows. Debian ships them as qtbase_<language>.qm in Qt's
// translations folder (QLibraryInfo::TranslationsPath, package qt6-translations-l10n). The
// library's application object installs the catalogue right after it creates the
// QApplication (before the first window); the session's language (the translation
// dispatcher's language 1, 2 or 3) selects it from then on.

#include <QString>

namespace r206::app {

/// The Qt locale name of a language number of the translation dispatcher: 1 "pt_BR",
/// 2 "es", 3 "en"; any other number "pt_BR", the dispatcher's first language.
QString qtLanguageName(int languageNumber);

/// The path of Qt's own catalogue for `language` ("pt_BR", "es" …) in `folder` (empty: Qt's
/// translations folder), or an empty string when there is none. English needs none: an
/// empty string too, Qt's texts are English.
QString qtTranslationFile(const QString& language, const QString& folder = {});

/// Makes `language` the language of Qt's own texts: remembered for the QApplication to come,
/// and installed at once when there is one (replacing the catalogue installed before).
/// Returns false when the language has no catalogue on this system (Qt's texts stay English).
bool setQtLanguage(const QString& language);
/// The language last set ("pt_BR" until one is set).
QString qtLanguage();
/// Installs the catalogue of qtLanguage() in the running QApplication (the application
/// object calls it once it has made one); false when there is no catalogue or no QApplication.
bool loadQtTranslations();
/// Takes the installed catalogue out of the QApplication (LibExit: a host's QApplication
/// gets its own texts back).
void unloadQtTranslations();

} // namespace r206::app
