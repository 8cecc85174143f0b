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
    EXPECT_EQ(tituloCertificado("CSI 77"), "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: CSI 77");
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

} // namespace
} // namespace r206::reports
