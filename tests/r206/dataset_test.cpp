// The report's data set and company list, run through the access layer on the demo host
// database, checked row by row.

#include "demo.h"

#include "dbaccess/query.h"
#include "demohost/samples.h"
#include "reports/r206/statements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <variant>

namespace r206::reports {
namespace {

/// An expected value: null, a number, a text, or a date as days from the reference date.
struct Expect {
    // Null is the default kind, so a bare Expect() in a table demands a null column, which differs
    // from leaving the column out: that is not checked at all.
    enum Kind { Null, Number, Text, Date } kind = Null;
    double number = 0;
    std::string text;
    Expect() = default;
    // The constructors are implicit so that the tables can hold plain literals. Without the int
    // overload a literal 0 would be ambiguous between double and a null const char*.
    Expect(double v) : kind(Number), number(v) {}
    Expect(int v) : kind(Number), number(v) {}
    Expect(const char* v) : kind(Text), text(v) {}
    // A named function, since a bare integer already means a number: -18 expects the number -18,
    // while date(-18) expects the day 18 days before the reference date.
    static Expect date(int offset)
    {
        Expect e;
        e.kind = Date;
        e.number = testsupport::testDay(offset).days();
        return e;
    }
};

using Row = std::map<std::string, Variant>;

// Returns the rows in the order the query gives them, which the tests rely on when they index
// them. Each row is keyed by column name, so the column order is lost and has its own test.
std::vector<Row> dataSet(double company, double manifest)
{
    // The returned database is not used; the call makes sure it is set up before the Query, which
    // is given no connection here.
    testing::demoDatabase();
    db::Query q;
    // Preparing comes first, as it supplies the statement whose two parameters the opening call
    // then fills.
    prepareRelatorioEmbarque(q);
    openRelatorioEmbarque(q, company, manifest);
    std::vector<Row> rows;
    for (; !q.Eof(); q.Next()) {
        Row row;
        for (std::size_t i = 0; i < q.FieldCount(); ++i)
            row[q.Fields(i).FieldName()] = q.value(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Compares only the columns listed, so a table can stay with what its case is about. A failed
// ASSERT leaves this function but not the calling test, which goes on to its next row.
void check(const Row& row, const std::map<std::string, Expect>& expected, const std::string& where)
{
    for (const auto& [column, e] : expected) {
        SCOPED_TRACE(where + ", column " + column);
        // Comes before at(), which would throw on an unknown column and end the test without
        // naming it.
        ASSERT_TRUE(row.count(column)) << "no column " << column;
        const Variant& v = row.at(column);
        // The type is asserted before the value is read: text() and dateTime() are dereferenced,
        // and a null must not pass for a 0 or an empty text.
        switch (e.kind) {
        case Expect::Null:
            EXPECT_TRUE(v.isNull()) << v.toString();
            break;
        case Expect::Number:
            ASSERT_TRUE(v.isNumber()) << v.toString();
            // Weights such as 31.7 have no exact binary form, so sums of them may differ in the
            // last digits.
            EXPECT_NEAR(v.toDouble(), e.number, 1e-9);
            break;
        case Expect::Text:
            ASSERT_TRUE(v.text()) << v.toString();
            EXPECT_EQ(*v.text(), e.text);
            break;
        case Expect::Date:
            ASSERT_TRUE(v.dateTime()) << v.toString();
            EXPECT_DOUBLE_EQ(v.dateTime()->days(), e.number);
            break;
        }
    }
}

TEST(DataSet, ColumnsInTheirOrderAndBothParametersBoundByName)
{
    testing::demoDatabase();
    db::Query q;
    prepareRelatorioEmbarque(q);
    // The parameters are already known after preparing, before any value is bound or the query is
    // opened.
    ASSERT_EQ(q.Params().size(), 2u);
    EXPECT_EQ(q.Params()[0].name(), "CODIGO_EMPRESA");
    EXPECT_EQ(q.Params()[1].name(), "SEQUENCIAL_ROMANEIO");
    openRelatorioEmbarque(q, 1, demohost::kManifestTraced);
    EXPECT_TRUE(q.Params()[0].value().real()) << "bound as floating point";
    const std::vector<std::string> columns = {"EMPRESA",
                                              "SEQUENCIAL_ROMANEIO",
                                              "NUMERACAO_DOCUMENTO",
                                              "DESCRICAO_PRODUTO",
                                              "CODIGO_PRODUTO",
                                              "RASTREABILIDADE",
                                              "DATA_DESOSSA",
                                              "DATA_FINAL_CONGELAMENTO",
                                              "ESPECIE_VOLUME",
                                              "QUANTIDADE_CAIXA",
                                              "PESO_BRUTO",
                                              "PESO",
                                              "TIPO_CERTIFICADO",
                                              "CERTIFICADO_SANITARIO",
                                              "NUMERO_PECAS",
                                              "ESTABELECIMENTO_PRODUTOR",
                                              "NUMERO_NOTA_ENTRADA",
                                              "SERIE",
                                              "DATA_PRODUCAO",
                                              "DATA_ABATE",
                                              "DATA_VALIDADE",
                                              "LOTE",
                                              "ID_RASTREIO_ORIGEM",
                                              "ID_ORDEM_RECEBIMENTO"};
    // An assertion, so that the loop never asks for a field beyond the last one.
    ASSERT_EQ(q.FieldCount(), columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        std::string name = q.Fields(i).FieldName();
        // The comparison is about the order and spelling of the columns, not their case. The cast
        // to unsigned char is needed because toupper is undefined for negative values.
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(name, columns[i]);
    }
    // After opening, the net weight shows two decimals; the layouts print their own three.
    EXPECT_EQ(q.FieldByName("PESO").DisplayFormat, "##,###,##0.00");
    // Only the net weight is given a display format; the gross weight keeps its empty one.
    EXPECT_EQ(q.FieldByName("PESO_BRUTO").DisplayFormat, "");
}

TEST(DataSet, TracedOriginOnly)
{
    const auto rows = dataSet(1, demohost::kManifestTraced);
    // Boxes are gathered into rows: 3, 2 and 2 boxes make seven boxes in three rows, each with its
    // summed weights.
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& row : rows)
        check(row,
              {{"EMPRESA", "(1) Norda Alimentos Ltda"},
               {"SEQUENCIAL_ROMANEIO", 1001},
               {"NUMERACAO_DOCUMENTO", " 004521/NORDA/SIF1234"},
               {"ESPECIE_VOLUME", "CAIXA"},
               {"NUMERO_PECAS", "NA"},
               {"ESTABELECIMENTO_PRODUTOR", "1234"},
               {"NUMERO_NOTA_ENTRADA", 88001},
               {"SERIE", "1"},
               {"ID_ORDEM_RECEBIMENTO", 501}},
              "every row");
    // The traced item's SIF, production date, type and document.
    check(rows[0],
          {{"CODIGO_PRODUTO", 1010},
           {"DESCRICAO_PRODUTO", "CARNE BOVINA SEM OSSO CONGELADA - CONTRAFILÉ"},
           {"RASTREABILIDADE", "01.5101.25044"},
           {"DATA_DESOSSA", "12/02/2025"},
           {"DATA_FINAL_CONGELAMENTO", Expect::date(-18)},
           {"QUANTIDADE_CAIXA", 3},
           {"PESO", 61.25},
           {"PESO_BRUTO", 63.65},
           {"TIPO_CERTIFICADO", "GTA"},
           {"CERTIFICADO_SANITARIO", "GTA-700001"},
           {"DATA_PRODUCAO", Expect::date(-16)},
           {"DATA_ABATE", Expect::date(-20)},
           {"DATA_VALIDADE", Expect::date(-20 + 540)},
           {"LOTE", Expect::date(-20)},
           {"ID_RASTREIO_ORIGEM", 7001}},
          "traced item with its data");
    // A traced item without SIF, date, type or document: the supplier's SIF, the lot's
    // slaughter date and the reception's certificate stand in.
    check(rows[1],
          {{"CODIGO_PRODUTO", 1010},
           {"RASTREABILIDADE", "01.4010.25039"},
           {"QUANTIDADE_CAIXA", 2},
           {"PESO", 36.25},
           {"PESO_BRUTO", 37.75},
           {"TIPO_CERTIFICADO", "CSN"},
           {"CERTIFICADO_SANITARIO", "CSN-88001"},
           {"DATA_PRODUCAO", Expect::date(-25)},
           {"DATA_ABATE", Expect::date(-25)},
           {"DATA_VALIDADE", Expect::date(-25 + 365)},
           {"LOTE", Expect::date(-25)},
           {"ID_RASTREIO_ORIGEM", 7002}},
          "traced item without data");
    // Product 1020 comes after both rows of 1010, whose own order is the later lot (day -20)
    // before the earlier one (day -25).
    check(rows[2], {{"CODIGO_PRODUTO", 1020}, {"QUANTIDADE_CAIXA", 2}, {"PESO", 30.5}, {"PESO_BRUTO", 31.7}},
          "second product");
}

TEST(DataSet, BothBranchesAndOuterJoins)
{
    const auto rows = dataSet(1, demohost::kManifestMixed);
    // Five kinds of box; the one whose reception does not use slaughter traceability is in
    // neither branch.
    ASSERT_EQ(rows.size(), 4u);
    // NUMERACAO_DOCUMENTO has neither a number nor the leading space here, only the part that
    // other manifests show after the slash. The filled origin and reception identifiers mark the
    // row as coming from the first branch.
    check(rows[0],
          {{"NUMERACAO_DOCUMENTO", "NORDA/SIF1234"},
           {"CODIGO_PRODUTO", 1010},
           {"QUANTIDADE_CAIXA", 1},
           {"PESO", 22.0},
           {"ID_RASTREIO_ORIGEM", 7003},
           {"ID_ORDEM_RECEBIMENTO", 502},
           {"NUMERO_NOTA_ENTRADA", 88002}},
          "branch 1");
    // The two identifiers are null in the second branch, yet the invoice number and series are
    // still found. The validity adds both periods to the slaughter date: -30 + 700 + 730 is day
    // 1400.
    check(rows[1],
          {{"CODIGO_PRODUTO", 1030},
           {"QUANTIDADE_CAIXA", 2},
           {"PESO", 20.5},
           {"PESO_BRUTO", 21.5},
           {"RASTREABILIDADE", "01.1234.25034"},
           {"TIPO_CERTIFICADO", "CSI"},
           {"CERTIFICADO_SANITARIO", "CSI-1002-C"},
           {"NUMERO_NOTA_ENTRADA", 99004},
           {"SERIE", "2"},
           {"DATA_PRODUCAO", Expect::date(-29)},
           {"DATA_ABATE", Expect::date(-30)},
           {"DATA_VALIDADE", Expect::date(-30 + 700 + 730)},
           {"ID_RASTREIO_ORIGEM", Expect()},
           {"ID_ORDEM_RECEBIMENTO", Expect()}},
          "branch 2 with its reception");
    // The reception's columns turn null while the lot's own, such as the production date, stay
    // filled; an inner join would have dropped the row.
    check(rows[2],
          {{"CODIGO_PRODUTO", 3010},
           {"RASTREABILIDADE", "01.2345.25049"},
           {"TIPO_CERTIFICADO", Expect()},
           {"NUMERO_NOTA_ENTRADA", Expect()},
           {"SERIE", Expect()},
           {"DATA_PRODUCAO", Expect::date(-14)}},
          "branch 2 without a reception");
    // No entry lot: every lot column empty, gross weight empty, the net weight counts.
    check(rows[3],
          {{"CODIGO_PRODUTO", 3020},
           {"QUANTIDADE_CAIXA", 1},
           {"PESO", 12.0},
           {"PESO_BRUTO", Expect()},
           {"RASTREABILIDADE", Expect()},
           {"DATA_DESOSSA", Expect()},
           {"DATA_FINAL_CONGELAMENTO", Expect()},
           {"DATA_PRODUCAO", Expect()},
           {"DATA_ABATE", Expect()},
           {"DATA_VALIDADE", Expect()},
           {"LOTE", Expect()}},
          "no entry lot");
}

TEST(DataSet, ZeroAndMissingSlaughterDatesOriginMAndUnprintedColumns)
{
    const auto rows = dataSet(1, demohost::kManifestDates);
    // Three rows of product 1020, two of 1030 and one each of 2010 and 9010, in that order.
    ASSERT_EQ(rows.size(), 7u);
    // Product 1020, latest lot first: a missing and a zero slaughter date take the printed date.
    check(rows[0],
          {{"NUMERACAO_DOCUMENTO", " 000007/NORDA/SIF1234"},
           {"CODIGO_PRODUTO", 1020},
           {"CERTIFICADO_SANITARIO", "CSI-1003-N"},
           {"DATA_ABATE", Expect::date(-11)},
           {"LOTE", Expect::date(-11)},
           {"DATA_PRODUCAO", Expect::date(-11)},
           {"DATA_VALIDADE", Expect::date(-11 + 730)}},
          "missing slaughter date");
    // A zero date is treated like a missing one. Taken literally it would be a very early day, and
    // this row would sort after the lot of day -30 instead of before it.
    check(rows[1],
          {{"CODIGO_PRODUTO", 1020},
           {"CERTIFICADO_SANITARIO", "CSI-1003-Z"},
           {"DATA_ABATE", Expect::date(-12)},
           {"LOTE", Expect::date(-12)},
           {"DATA_VALIDADE", Expect::date(-12 + 730)},
           {"RASTREABILIDADE", "01.1234.25052"}},
          "zero slaughter date");
    // Here the slaughter date is present, so lot and production date differ by a day, and the
    // validity counts from the former: -30 + 360 + 730 is day 1060.
    check(rows[2],
          {{"CODIGO_PRODUTO", 1020},
           {"LOTE", Expect::date(-30)},
           {"DATA_PRODUCAO", Expect::date(-29)},
           {"DATA_VALIDADE", Expect::date(-30 + 360 + 730)}},
          "dated lot");
    // Two boxes that print alike but differ in the sanitary certificate stay two rows.
    check(rows[3], {{"CODIGO_PRODUTO", 1030}, {"QUANTIDADE_CAIXA", 1}}, "certificate A");
    check(rows[4], {{"CODIGO_PRODUTO", 1030}, {"QUANTIDADE_CAIXA", 1}}, "certificate B");
    // The certificates differ while the lots are equal, so the certificate has to take part in the
    // grouping; otherwise this would be one row with two boxes.
    EXPECT_NE(rows[3].at("CERTIFICADO_SANITARIO").toString(), rows[4].at("CERTIFICADO_SANITARIO").toString());
    EXPECT_EQ(rows[3].at("LOTE").toString(), rows[4].at("LOTE").toString());
    // The expected "XXX" works because DATA_DESOSSA is a text column, unlike the other dates,
    // which are compared as days.
    check(rows[5], {{"CODIGO_PRODUTO", 2010}, {"DATA_DESOSSA", "XXX"}}, "origin M");
    // A product that has no line must still be listed, so its line cannot be a condition for the
    // row.
    check(rows[6], {{"CODIGO_PRODUTO", 9010}, {"DATA_DESOSSA", "25/02/2025"}}, "product without a line");
}

// The lots run from the latest to the earliest, an order in which a null has no obvious place;
// this fixes it ahead of the dated ones.
TEST(DataSet, EmptyLotsComeFirstWithinAProduct)
{
    const auto rows = dataSet(1, demohost::kManifestYesterday);
    ASSERT_EQ(rows.size(), 2u);
    check(rows[0], {{"LOTE", Expect()}, {"PESO", 19.9}}, "empty lot");
    check(rows[1], {{"LOTE", Expect::date(-26)}, {"QUANTIDADE_CAIXA", 2}}, "dated lot");
}

TEST(DataSet, RowsAndBoxesOfTheOtherManifests)
{
    // The box total is checked beside the row count because a join that matches twice could double
    // the quantities without adding a row.
    struct Case {
        double company, manifest;
        std::size_t rows;
        double boxes;
    };
    const Case cases[] = {
        {1, demohost::kManifestManyPages, 120, 180},
        {1, demohost::kManifestNoBoxes, 0, 0},
        {2, demohost::kManifestSaoJoao, 2, 3},
        {12, demohost::kManifestTresRios, 1, 1},
        {2, demohost::kManifestTraced, 0, 0}, // another company's manifest
        {1, 0, 0, 0},                         // the empty manifest field
    };
    for (const auto& k : cases) {
        // Names the manifest in every failure of this pass, as the loop runs the same checks for
        // each case.
        SCOPED_TRACE(k.manifest);
        const auto rows = dataSet(k.company, k.manifest);
        EXPECT_EQ(rows.size(), k.rows);
        double boxes = 0;
        for (const auto& row : rows)
            boxes += row.at("QUANTIDADE_CAIXA").toDouble();
        // Exact comparison is fine for small whole numbers held as doubles; with no rows the sum
        // stays 0.
        EXPECT_EQ(boxes, k.boxes);
    }
    // Order: product code, then lot from the latest.
    const auto many = dataSet(1, demohost::kManifestManyPages);
    // Starts at 1 so that each row has a predecessor to compare with; the assertion on the row
    // count for this manifest is in the table above.
    for (std::size_t i = 1; i < many.size(); ++i) {
        const double p0 = many[i - 1].at("CODIGO_PRODUTO").toDouble(), p1 = many[i].at("CODIGO_PRODUTO").toDouble();
        ASSERT_LE(p0, p1);
        if (p0 == p1) {
            // Strictly greater, so two rows of one product in this manifest may not share a lot.
            EXPECT_GT(many[i - 1].at("LOTE").toDouble(), many[i].at("LOTE").toDouble());
        }
    }
}

// The list query takes no parameters from the test and is opened directly after preparing.
TEST(CompanyList, CompaniesTheUserMaySeeByName)
{
    testing::demoDatabase();
    db::Query q;
    prepareEmpresa(q);
    q.Open();
    std::vector<std::pair<double, std::string>> rows;
    for (; !q.Eof(); q.Next())
        rows.emplace_back(q.FieldByName("CODIGO_EMPRESA").AsFloat(), q.FieldByName("RAZAO_SOCIAL").AsString());
    // The order follows the company name, as the codes 12, 2, 1 show. The code inside the text is
    // padded to two digits, "( 02)", unlike the "(1)" in the data set's EMPRESA column. Company 3,
    // for which the program test prints a manifest, is not in this list.
    const std::vector<std::pair<double, std::string>> expected = {
        {12, "( 12) Cooperativa Agroindustrial Três Rios"},
        {2, "( 02) Frigorífico São João Comercialização de Carnes Ltda"},
        {1, "( 01) Norda Alimentos Ltda"},
    };
    EXPECT_EQ(rows, expected);
}

} // namespace
} // namespace r206::reports
