/*
 * Checks, without a window or a database, the plain functions behind the search with multiple
 * selection: the reset of its parameters, the choice of the active field, the wrapping of the
 * caller's query, the binding of fields to grid columns, the filter on active rows and the list of
 * chosen values.
 */
#include "search/multiselection.h"

#include "common/errors.h"

#include <gtest/gtest.h>

using namespace r206;
using namespace r206::search;

TEST(ParametrosPesquisa, DefaultsAndLimpaParametros)
{
    // The fields get values other than the defaults first, so that the reset is seen to change
    // them.
    TParametrosPesquisa p;
    p.Sql = "select 1 from dual";
    p.ResultField = 4;
    p.DefaultField = 1;
    p.DefaultOperator = 1;
    p.nomeCampoAtivo = "SITUACAO";
    p.Style = pgSingle;
    p.utilizaMultiplasSelecao = true;
    LimpaParametros(p);
    EXPECT_EQ(p.Sql, "");
    EXPECT_EQ(p.ResultField.toInt(), 1);
    EXPECT_EQ(p.DefaultField.toInt(), 2);
    EXPECT_EQ(p.DefaultOperator.toInt(), 3);
    EXPECT_EQ(p.nomeCampoAtivo, "");
    EXPECT_EQ(p.Style, pgWordSearch);
    EXPECT_FALSE(p.utilizaMultiplasSelecao);
}

TEST(ParametrosPesquisa, ActiveFieldNameFromTheQueryText)
{
    const struct {
        const char* sql;
        const char* given;
        const char* active;
    } cases[] = {
        {"select codigo, nome from clientes", "", ""},
        {"select codigo, ativo from clientes", "", "ATIVO"},
        {"select codigo from clientes where inativo = 0", "", "ATIVO"}, // any word containing it
        {"select codigo, situacao from clientes", "SITUACAO", "SITUACAO"},
        {"select codigo, ativo from clientes", "SITUACAO", "SITUACAO"}, // the caller's name wins
    };
    for (const auto& c : cases) {
        TParametrosPesquisa p;
        p.Sql = c.sql;
        p.nomeCampoAtivo = c.given;
        EXPECT_EQ(activeFieldName(p), c.active) << c.sql;
    }
}

// The caller's text stands unchanged on a line of its own, and the two marker lines come last, so
// that a filter and an order can find their places.
TEST(MontaSql, TheQueryAsTheDerivedTableT)
{
    EXPECT_EQ(montaSqlLines("select 1 from dual"),
              (std::vector<std::string>{"SELECT T.*  FROM (", "select 1 from dual", ") T ", "/* Clausula WHERE */",
                                        "/* Clausula ORDER BY */"}));
}

// fieldOf runs over the 11 grid columns, 0 to 10, and gives the field shown in each, or -1. Column
// 0 is kept for the mark, so without multiple selection the fields start at column 1; the active
// field is bound once more to column 10.
TEST(BindGrid, FieldsTakeTheFixedColumns)
{
    using Columns = std::array<int, kGridColumns>;
    // In these cases hiddenFrom is one more than the entries of list, up to 10: two entries give
    // 3, four give 5, and ten give 10 rather than 11.
    const struct {
        const char* what;
        std::vector<std::string> fields;
        bool multiple;
        std::string active;
        Columns fieldOf;
        int hiddenFrom;
        bool bestFit;
        std::vector<std::string> list;
    } cases[] = {
        {"multiple, mark and active",
         {"SEL", "CODIGO", "NOME", "ATIVO"},
         true,
         "ATIVO",
         {0, 1, 2, 3, -1, -1, -1, -1, -1, -1, 3},
         3,
         false,
         {"CODIGO", "NOME"}},
        {"single, active",
         {"CODIGO", "NOME", "ATIVO"},
         false,
         "ATIVO",
         {-1, 0, 1, 2, -1, -1, -1, -1, -1, -1, 2},
         3,
         false,
         {"CODIGO", "NOME"}},
        {"single, no active, four entries: best fit",
         {"A", "B", "C", "D"},
         false,
         "",
         {-1, 0, 1, 2, 3, -1, -1, -1, -1, -1, -1},
         5,
         true,
         {"A", "B", "C", "D"}},
        {"active name compared with the name as given",
         {"CODIGO", "ativo"},
         false,
         "ativo",
         {-1, 0, 1, -1, -1, -1, -1, -1, -1, -1, 1},
         3,
         false,
         {"CODIGO", "ativo"}},
        {"ten fields without multiple selection: the last reaches column 10",
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
         false,
         "",
         {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         10,
         true,
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
    };
    for (const auto& c : cases) {
        const GridBinding b = bindGrid(c.fields, c.multiple, c.active);
        EXPECT_EQ(b.fieldOf, c.fieldOf) << c.what;
        EXPECT_EQ(b.hiddenFrom, c.hiddenFrom) << c.what;
        EXPECT_EQ(b.bestFit, c.bestFit) << c.what;
        EXPECT_EQ(b.fieldList, c.list) << c.what;
    }
}

TEST(BindGrid, MoreFieldsThanColumnsIsAnError)
{
    const std::vector<std::string> eleven{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};
    // Eleven fields fill columns 0 to 10 when the first is the mark. Without it they start at
    // column 1, and the last would need column 11.
    EXPECT_NO_THROW(bindGrid(eleven, true, ""));
    EXPECT_THROW(bindGrid(eleven, false, ""), Error);
    auto twelve = eleven;
    twelve.push_back("L");
    EXPECT_THROW(bindGrid(twelve, true, ""), Error);
}

// The two flags are the boxes for active and for inactive rows; with both ticked there is nothing
// to leave out, so the text is empty.
TEST(ActiveCondition, OneBoxFiltersBothDoNot)
{
    EXPECT_EQ(activeCondition("ATIVO", true, false), "AND ATIVO = 1");
    EXPECT_EQ(activeCondition("ATIVO", false, true), "AND ATIVO = 0");
    EXPECT_EQ(activeCondition("ATIVO", true, true), "");
}

TEST(SelectionList, TheThreeShapes)
{
    // Field 0 is the mark: the first row is not ticked, the other two are.
    const std::vector<std::vector<Variant>> rows{
        {Variant(std::int64_t{0}), Variant(std::int64_t{10}), Variant("Ana"), Variant()},
        {Variant(std::int64_t{1}), Variant(std::int64_t{20}), Variant("Bento"), Variant(std::int64_t{1})},
        {Variant(std::int64_t{1}), Variant(std::int64_t{30}), Variant(), Variant(std::int64_t{0})},
    };
    // The last case passes an unticked row twice, because a single row is returned whole whether
    // ticked or not.
    const struct {
        const char* what;
        std::vector<std::vector<Variant>> rows;
        int current;
        bool multiple;
        int resultField;
        std::vector<std::string> list;
    } cases[] = {
        {"single: every field of the chosen row, null as empty", rows, 0, false, 1, {"0", "10", "Ana", ""}},
        {"single, no rows: empty texts", {}, -1, false, 1, {"", "", "", ""}},
        {"multiple, several rows: the ticked rows' result field", rows, 0, true, 1, {"20", "30"}},
        {"multiple, another result field", rows, 0, true, 2, {"Bento", ""}},
        {"multiple, one row: every field, ticked or not", {rows[0]}, 0, true, 1, {"0", "10", "Ana", ""}},
        {"multiple, nothing ticked: an empty list", {rows[0], rows[0]}, 0, true, 1, {}},
    };
    // The 4 is the number of fields, which is how a result without rows still yields four empty
    // texts; the final 0 is the position of the mark.
    for (const auto& c : cases)
        EXPECT_EQ(selectionList(c.rows, 4, c.current, c.multiple, c.resultField, 0), c.list) << c.what;
    // Field 7 does not exist in rows of 4.
    EXPECT_THROW(selectionList(rows, 4, 0, true, 7, 0), Error);
}
