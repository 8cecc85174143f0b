/*
 * Checks LangTable on its own, with no window or dispatcher around it. The static pick chooses
 * among three texts by a language number that counts from 1, while setString/string and
 * setItem/items hold such triples by key and by component plus property. Each test builds the data
 * it needs, so their order does not matter.
 */
#include "i18n/langtable.h"

#include "common/errors.h"

#include <gtest/gtest.h>

using namespace r206::i18n;

TEST(LangTable, PicksTheLanguagesTextAndFallsBackToTheDesignLanguage)
{
    const LangTexts texts{"&Visualiza", "&Ver", ""};
    EXPECT_EQ(LangTable::pick(texts, 1), QStringLiteral("&Visualiza"));
    EXPECT_EQ(LangTable::pick(texts, 2), QStringLiteral("&Ver"));
    EXPECT_EQ(LangTable::pick(texts, 3), QStringLiteral("&Visualiza")); // empty translation
    // 0 and 4 lie outside the languages 1 to 3 and also give the first text, so a bad number does
    // not index outside the triple.
    EXPECT_EQ(LangTable::pick(texts, 0), QStringLiteral("&Visualiza"));
    EXPECT_EQ(LangTable::pick(texts, 4), QStringLiteral("&Visualiza"));
}

TEST(LangTable, FreeStringsByKeyAndUnknownKeys)
{
    LangTable table;
    table.setString("SemDados", {"Não há dados.", "No hay datos.", "No data."});
    EXPECT_EQ(table.string("SemDados", 2), QStringLiteral("No hay datos."));
    EXPECT_EQ(table.string("SemDados", 3), QStringLiteral("No data."));
    EXPECT_EQ(table.string("Inexistente", 2), QStringLiteral("Inexistente"));
}

TEST(LangTable, DataAndSqlPropertiesAreNeverTranslated)
{
    LangTable table;
    for (const char* property : {"SQL", "DataField", "DisplayFormat", "FieldName", "DatabaseName", "TableName",
                                 "KeyField", "ListField", "EditMask", "FileName", "sql"}) {
        // The lower-case sql at the end of the list shows that the refusal does not depend on
        // case.
        EXPECT_THROW(table.setItem("Q_Relatorio", property, {"a", "b", "c"}), r206::Error) << property;
    }
    EXPECT_TRUE(table.items().empty());
}

TEST(LangTable, SettingAnItemAgainReplacesIt)
{
    LangTable table;
    table.setItem("B_Sair", "text", {"&Sair", "&Salir", "E&xit"});
    table.setItem("B_Sair", "toolTip", {"Fechar a janela", "Cierre la ventana", "Close the window"});
    table.setItem("B_Sair", "text", {"Sair", "Salir", "Exit"});
    ASSERT_EQ(table.items().size(), 2u);
    EXPECT_EQ(table.items()[0].texts[2], QStringLiteral("Exit"));
}
