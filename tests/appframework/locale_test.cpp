// The QApplication the library creates leaves the process locale as the host had it, and
// brings Qt's own texts in the language of the library's windows.

#include <QWidget>

#include "app_fixture.h"

#include "appframework/qttranslations.h"
#include "common/clocale.h"
#include "tests/support/localeguard.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace r206;
using namespace r206::app;

namespace {

// The decimal separator follows LC_NUMERIC: 2.5 gives "2.50" in the C locale and "2,50" where a
// comma is used, so the text reveals a changed locale.
std::string printed(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// translate() returns the source text when no loaded catalogue has the entry, so "Save" means
// either English or nothing loaded.
QString stockSave()
{
    return QCoreApplication::translate("QPlatformTheme", "Save");
}

// The environment asks for pt_BR (the test presets' LC_ALL), which QApplication's
// constructor makes the process locale; the library's application object puts the host's
// back at once, whole or category by category.
TEST_F(AppTest, TheLibrarysQApplicationLeavesTheHostsLocaleAsItWas)
{
    // This has to come before ensureQt(), because QApplication's constructor takes the locale from
    // the environment. The last argument makes it replace an LC_ALL that is already set.
    ASSERT_EQ(::setenv("LC_ALL", localetest::kBrazilianLocale, 1), 0);
    // The second round switches LC_NUMERIC alone, so the host's locale is a mixed one that no
    // single locale name describes.
    for (const char* numeric : {"C", localetest::kBrazilianLocale}) {
        const localetest::ProcessLocaleGuard c("C");
        ASSERT_TRUE(c.ok());
        ASSERT_NE(std::setlocale(LC_NUMERIC, numeric), nullptr) << numeric << " is not generated";
        // Taken after the host's settings and before Qt starts, this is the state expected both
        // while the library's QApplication lives and after it is gone.
        const ProcessLocale before = ProcessLocale::current();
        const std::string shown = printed(2.5);
        application().ensureQt();
        ASSERT_TRUE(application().ownsQtApplication());
        EXPECT_EQ(ProcessLocale::current(), before) << numeric;
        EXPECT_EQ(printed(2.5), shown) << numeric;
        shutdownApplication();
        EXPECT_EQ(ProcessLocale::current(), before) << numeric;
    }
}

TEST(QtTranslations, TheDispatchersLanguageNumbersNameQtsLanguages)
{
    // Numbers outside 1 to 3 fall back to pt_BR, on either side of the range.
    const std::pair<int, const char*> cases[] = {{1, "pt_BR"}, {2, "es"},    {3, "en"},
                                                 {0, "pt_BR"}, {4, "pt_BR"}, {-1, "pt_BR"}};
    for (const auto& [number, name] : cases)
        EXPECT_EQ(qtLanguageName(number), QString::fromLatin1(name)) << number;
}

TEST(QtTranslations, DebiansCataloguesAreFoundAndEnglishNeedsNone)
{
    for (const char* language : {"pt_BR", "es"}) {
        const QString file = qtTranslationFile(QString::fromLatin1(language));
        EXPECT_TRUE(QFileInfo(file).isFile()) << language << ": install qt6-translations-l10n";
        EXPECT_TRUE(file.endsWith(QStringLiteral("/qtbase_") + QString::fromLatin1(language) + ".qm"));
    }
    // An empty path means there is nothing to load: English is the language of Qt's source texts,
    // and an unknown language or a missing folder gives the same result instead of an error.
    EXPECT_TRUE(qtTranslationFile(QStringLiteral("en")).isEmpty());
    EXPECT_TRUE(qtTranslationFile(QStringLiteral("xx_NOWHERE")).isEmpty());
    EXPECT_TRUE(qtTranslationFile(QStringLiteral("pt_BR"), QStringLiteral("/nonexistent")).isEmpty());
}

TEST_F(AppTest, QtsStockTextsSpeakTheWindowsLanguageFromTheFirstWindow)
{
    // No QApplication exists yet, so the choice has to be remembered and applied once ensureQt()
    // creates one.
    setQtLanguage(QStringLiteral("pt_BR")); // the dispatcher's first language, before any DBSync
    application().ensureQt();
    EXPECT_EQ(stockSave(), QStringLiteral("Salvar"));
    struct Case {
        const char* language;
        const char* save;
    };
    // Going from Spanish to English shows that the previous catalogue is taken out, as a leftover
    // one would still answer "Guardar".
    for (const Case& c : {Case{"es", "Guardar"}, Case{"en", "Save"}, Case{"pt_BR", "Salvar"}}) {
        setQtLanguage(QString::fromLatin1(c.language));
        EXPECT_EQ(stockSave(), QString::fromUtf8(c.save)) << c.language;
    }
    // The loop ended on pt_BR, so "Save" here proves that the catalogue is gone and not that
    // English was chosen.
    unloadQtTranslations(); // LibExit
    EXPECT_EQ(stockSave(), QStringLiteral("Save"));
}

TEST_F(AppTest, AHostsQApplicationGetsTheCatalogueAndLosesItAgain)
{
    hostApplication();
    setQtLanguage(QStringLiteral("es"));
    EXPECT_EQ(stockSave(), QStringLiteral("Guardar"));
    unloadQtTranslations();
    EXPECT_EQ(stockSave(), QStringLiteral("Save"));
    // The test ends with pt_BR as the last language chosen instead of Spanish, and with its
    // catalogue unloaded.
    setQtLanguage(QStringLiteral("pt_BR"));
    unloadQtTranslations();
}

} // namespace
