/*
 * Keeps one of Qt's own catalogues installed for a remembered language. Setting a language stores
 * its name and, with an application running, loads the catalogue through a cached attempt; loading
 * first removes the previous translator. The state is static and unlocked, and pointers that clear
 * themselves notice when the application has gone.
 */
#include "appframework/qttranslations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace r206::app {

namespace {

QString& language()
{
    static QString name = QStringLiteral("pt_BR");
    return name;
}

// The catalogue installed; a child of the QApplication, so it goes with it.
QPointer<QTranslator>& installed()
{
    static QPointer<QTranslator> translator;
    return translator;
}

// The QApplication and language last tried, so that asking again costs nothing.
struct Attempt {
    // Turns null when that application is destroyed, so a later one at the same address is not
    // taken for it.
    QPointer<QCoreApplication> application;
    QString language;
    bool done = false;
};
Attempt& lastAttempt()
{
    static Attempt attempt;
    return attempt;
}

} // namespace

QString qtLanguageName(int languageNumber)
{
    switch (languageNumber) {
    case 2:
        return QStringLiteral("es");
    case 3:
        return QStringLiteral("en");
    default:
        return QStringLiteral("pt_BR");
    }
}

QString qtTranslationFile(const QString& language, const QString& folder)
{
    if (language.isEmpty() || language == QLatin1String("en") || language.startsWith(QLatin1String("en_")))
        return {};
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    // For "es" this looks for qtbase_es.qm in the folder.
    const QFileInfo file(where + QStringLiteral("/qtbase_") + language + QStringLiteral(".qm"));
    return file.isFile() ? file.filePath() : QString();
}

bool setQtLanguage(const QString& name)
{
    language() = name;
    // Without an application this only reports whether a catalogue exists; the stored name is used
    // by a later load.
    if (!QCoreApplication::instance())
        return !qtTranslationFile(name).isEmpty() || name.startsWith(QLatin1String("en"));
    // English loads no catalogue, so success is judged by the name.
    return loadQtTranslations() || name.startsWith(QLatin1String("en"));
}

QString qtLanguage()
{
    return language();
}

bool loadQtTranslations()
{
    QCoreApplication* qt = QCoreApplication::instance();
    Attempt& attempt = lastAttempt();
    // A failed attempt is remembered too: a missing catalogue is not searched for again until the
    // language or application changes or an unload clears the mark.
    if (qt && attempt.done && attempt.application == qt && attempt.language == language())
        return !installed().isNull();
    // Has to come before the attempt is recorded, as it resets the done mark.
    unloadQtTranslations();
    if (!qt)
        return false;
    attempt.application = qt;
    attempt.language = language();
    attempt.done = true;
    const QString file = qtTranslationFile(language());
    if (file.isEmpty())
        return false;
    auto* translator = new QTranslator(qt);
    translator->setObjectName(QStringLiteral("qtbase_") + language());
    if (!translator->load(file) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed() = translator;
    return true;
}

void unloadQtTranslations()
{
    lastAttempt().done = false;
    if (QTranslator* translator = installed().data()) {
        // Taken out of the application before deletion, so lookups no longer reach it.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    installed() = nullptr;
}

} // namespace r206::app
