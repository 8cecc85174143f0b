// Title lines, product numbering and the 25-character limit of the title fields.

#include "reports/r206/titles.h"

#include <gtest/gtest.h>

namespace r206::reports {
namespace {

TEST(Titles, FixedTextsJoinedWithoutSeparators)
{
    EXPECT_EQ(tituloRastreabilidade("", ""), "RELATÓRIO DE RASTREABILIDADE nº, emitido em ");
    EXPECT_EQ(tituloRastreabilidade("123/2025", "05/03/2025"),
              "RELATÓRIO DE RASTREABILIDADE nº123/2025, emitido em 05/03/2025");
    EXPECT_EQ(tituloCertificado(""), "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: ");
    EXPECT_EQ(tituloCertificado("CSI 77"),
              "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: CSI 77");
}

TEST(ProductNumbering, NumbersProductsAndKeepsTheTextOfARepeatedBar)
{
    ProductNumbering n;
    n.reset();
    EXPECT_EQ(n.barCaption(false, "ALCATRA"), "Produto 1: ALCATRA");
    // A bar printed again at the top of a page keeps its product's number and text, whatever
    // row the data set stands on.
    EXPECT_EQ(n.barCaption(true, "OUTRA"), "Produto 1: ALCATRA");
    EXPECT_EQ(n.barCaption(false, "PICANHA"), "Produto 2: PICANHA");
    EXPECT_EQ(n.barCaption(false, ""), "Produto 3: ");
    EXPECT_EQ(n.counter(), 3);
    n.reset();
    EXPECT_EQ(n.counter(), 0);
    EXPECT_EQ(n.barCaption(false, "FÍGADO"), "Produto 1: FÍGADO");
}

TEST(Titles, FieldsKeepTheirFirst25Characters)
{
    struct Case {
        std::string typed, kept;
    };
    const Case cases[] = {
        {"", ""},
        {"1234567890123456789012345", "1234567890123456789012345"},
        {"12345678901234567890123456", "1234567890123456789012345"},
        {"ÇÃÉÍÓÚçãéíóúÇÃÉÍÓÚçãéíóúXY", "ÇÃÉÍÓÚçãéíóúÇÃÉÍÓÚçãéíóúX"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(limitTitulo(c.typed), c.kept) << c.typed;
}

TEST(Titles, ATitleIsOneLineOfText)
{
    struct Case {
        std::string text;
        bool refused;
    };
    const Case cases[] = {
        {"", false},
        {"Nº 12/2026 — CSI", false},
        {"ÇÃÉ ação 日本 \xF0\x9F\x90\x84", false}, // accents, CJK, a 4-byte character
        {"a b~", false},                           // space and the last printable ASCII
        {"\xC2\xA0\xC2\xA1", false},               // U+00A0, U+00A1: past the C1 block
        {"\xE2\x80\x8D", false},                   // U+200D, next to the marks
        {"\xE2\x81\xA5", false},                   // U+2065, next to the isolates
        {"12\n2026", true},
        {"12\r", true},
        {"\t", true},
        {"\x1B[31m", true}, // an escape sequence
        {"\x1F", true},
        {"\x7F", true},
        {"\xC2\x80", true},     // U+0080
        {"\xC2\x9F", true},     // U+009F
        {"\xE2\x80\x8E", true}, // U+200E, left-to-right mark
        {"\xE2\x80\xAE", true}, // U+202E, right-to-left override
        {"\xE2\x81\xA6", true}, // U+2066, left-to-right isolate
        {"\xE2\x81\xA9", true}, // U+2069
        {"\xD8\x9C", true},     // U+061C, Arabic letter mark
        {"\xE2\x80\xA8", true}, // U+2028, line separator
        {std::string("a\0b", 3), true},
        {"\xC3", true}, // cut UTF-8
        {"\xFF", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tituloTemControle(c.text), c.refused) << testing::PrintToString(c.text);
}

} // namespace
} // namespace r206::reports
