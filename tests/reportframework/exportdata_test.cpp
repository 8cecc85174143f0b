// The rows of a query as a workbook, without a window: the data workbook's typed cells, the
// automation sheet's number and date reading and column widths, read back with openpyxl.

#include "exportrows.h"
#include "workbookreader.h"

#include "common/errors.h"
#include "common/formatsettings.h"
#include "reportframework/exportdata.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <string>
#include <variant>
#include <vector>

namespace {

using namespace r206;
using namespace r206::reportframework;
using namespace r206::reportframework::test;
using spreadsheet::test::ReadCell;
using spreadsheet::test::readWorkbook;
using spreadsheet::test::sheetNames;
using spreadsheet::test::storedWidth;

const FormatSettings kBrazil = FormatSettings::brazilian();

// One cell to check. Leave text empty for 'N' and 'D' and number 0 for 'S', since expectCells
// compares just the field that belongs to the kind. An expected date is its day number, from
// DateTime::days().
struct Expected {
    const char* ref;
    char kind;        // 'S', 'N', 'D', or 0 for an empty cell
    std::string text; // 'S'
    double number;    // 'N', 'D'
};

// Checks the listed cells and no others, so a test that wants to rule out extra cells also
// compares cells.size(). A missing cell ends this function but not the calling test, because a
// fatal gtest assertion returns from the function it stands in.
void expectCells(const std::map<std::string, ReadCell>& cells, const std::vector<Expected>& expected)
{
    for (const Expected& e : expected) {
        // The reader's map holds no entry for an empty cell, so kind 0 is proved by the key being
        // absent.
        const auto it = cells.find(e.ref);
        if (e.kind == 0) {
            EXPECT_EQ(it, cells.end()) << e.ref << " should be empty";
            continue;
        }
        // Fatal, because the lines below dereference the iterator.
        ASSERT_NE(it, cells.end()) << e.ref << " is empty";
        EXPECT_EQ(it->second.kind, e.kind) << e.ref;
        if (e.kind == 'S')
            EXPECT_EQ(it->second.text, e.text) << e.ref;
        else
            EXPECT_DOUBLE_EQ(it->second.number, e.number) << e.ref;
    }
}

TEST(DataWorkbookTest, TitlesThenOneTypedRowPerRecord)
{
    ExportData data;
    const std::string path = data.file("dados.xlsx");
    EXPECT_EQ(writeDataWorkbook(*data.query, path, {"Relatório", "Sheet2"}, {}, kBrazil), 2u);
    EXPECT_TRUE(data.query->Eof()) << "the query is left after its last row";

    const auto book = readWorkbook(path);
    ASSERT_EQ(sheetNames(book), (std::vector<std::string>{"Relatório", "Sheet2"}));
    expectCells(book[0].cells, {
                                   {"A1", 'S', "CODIGO", 0},
                                   {"B1", 'S', "PRODUTO", 0},
                                   {"C1", 'S', "CAIXAS", 0},
                                   {"D1", 'S', "PESO", 0},
                                   {"E1", 'S', "DATA_ABATE", 0},
                                   {"F1", 'S', "VALIDADE", 0},
                                   // A code that looks like a number stays text; a date written as text stays text.
                                   {"A2", 'S', "00123", 0},
                                   {"B2", 'S', "Picanha bovina resfriada", 0},
                                   {"C2", 'N', "", 12},
                                   {"D2", 'N', "", 1234.5},
                                   {"E2", 'D', "", abate().days()},
                                   {"F2", 'S', "20/04/2024", 0},
                                   // Nulls: empty text, numbers 0, the zero date-time.
                                   {"A3", 0, "", 0},
                                   {"B3", 'S', "Alcatra", 0},
                                   {"C3", 'N', "", 0},
                                   {"D3", 'N', "", 0},
                                   {"E3", 'D', "", 0},
                                   {"F3", 0, "", 0},
                               });
    // 6 titles, 6 cells of the first record and 4 of the second, whose null texts in A3 and F3
    // leave no cell. The total would expose a cell that the list above does not name.
    EXPECT_EQ(book[0].cells.size(), 16u);
    EXPECT_TRUE(book[1].cells.empty());
    // Widths: each column its title or widest value + 2 where that passes the default, so
    // the date column shows its dates.
    EXPECT_EQ(book[0].widths.size(), 3u);
    // "Picanha bovina resfriada" has 24 characters, so 24 + 2 = 26. CODIGO, CAIXAS and PESO need
    // at most 6 + 2 = 8, below the default, and so have no stored width.
    EXPECT_NEAR(book[0].widths.at("B"), storedWidth(26), 1e-9);
    EXPECT_NEAR(book[0].widths.at("E"), storedWidth(12), 1e-9);
    EXPECT_NEAR(book[0].widths.at("F"), storedWidth(12), 1e-9);
}

TEST(DataWorkbookTest, ShownCharactersAndFittedWidths)
{
    struct Shown {
        spreadsheet::CellValue cell;
        std::size_t characters;
    };
    // Characters are counted, not bytes or UTF-16 units: "Ação" takes 6 bytes in UTF-8 and the cow
    // 2 UTF-16 units, yet both texts give 4. Sign and decimal point count too, so -1234.5 gives 7.
    // A date takes 10 characters and a date with a time 19.
    const Shown shown[] = {
        {std::monostate{}, 0},
        {std::string("Ação"), 4},
        {std::string("牛肉 🐄"), 4},
        {0.0, 1},
        {-1234.5, 7},
        {12345678901.0, 11},
        {123456789012.0, 11},     // general format: at most 11 characters
        {9007199254740993.0, 11}, // above 2^53
        {*DateTime::fromDate(2024, 3, 15), 10},
        {*DateTime::fromParts({2024, 3, 15, 10, 30, 0, 0}), 19},
    };
    for (const Shown& s : shown)
        EXPECT_EQ(shownCharacters(s.cell), s.characters) << s.cell.index();

    struct Width {
        std::size_t characters;
        double width; // 0: the default
    };
    // A width is characters + 2, kept when it passes the default and capped at 60: 6 gives 8,
    // which stays at the default, 7 gives 9, 58 gives exactly 60, and 59 would give 61 but is cut
    // to 60.
    const Width widths[] = {
        {0, 0}, {6, 0}, {7, 9}, {10, 12}, {57, 59}, {58, 60}, {59, 60}, {5000, 60},
    };
    for (const Width& w : widths) {
        FittedWidths fitted(2);
        fitted.fit(1, 3);
        fitted.fit(1, w.characters);
        fitted.fit(1, 1); // a narrower value later does not shrink it
        EXPECT_DOUBLE_EQ(fitted.width(1), w.characters > 3 ? w.width : 0) << w.characters;
        EXPECT_DOUBLE_EQ(fitted.width(0), 0);
    }
}

// Even without records the 6 titles are written and the result is 0, unlike the automation
// workbook, whose sheet then stays without cells.
TEST(DataWorkbookTest, AnEmptyQueryGivesTheTitleRowOnly)
{
    ExportData data(true);
    const std::string path = data.file("vazio.xlsx");
    EXPECT_EQ(writeDataWorkbook(*data.query, path, {kDataSheetName}, {}, kBrazil), 0u);
    const auto book = readWorkbook(path);
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].cells.size(), 6u);
    EXPECT_EQ(book[0].cells.at("F1").text, "VALIDADE");
}

TEST(DataWorkbookTest, ReportsProgressEveryThousandRows)
{
    ExportData data;
    auto& rows = data.connection.results.begin()->second.rows;
    rows.resize(2500, rows.front());
    // ExportData opened the query on the two original records; opening it again runs the statement
    // against the enlarged result.
    data.query->Close();
    data.query->Open();
    std::vector<std::size_t> seen;
    writeDataWorkbook(
        *data.query, data.file("p.xlsx"), {kDataSheetName}, [&](std::size_t n) { seen.push_back(n); }, kBrazil);
    EXPECT_EQ(seen, (std::vector<std::size_t>{1000, 2000}));
}

TEST(DataWorkbookTest, ProgressAtTheIntervalAndOnEitherSideOfIt)
{
    // A report falls on the record that completes a thousand, even when it is the last one: 999
    // gives none, 1000 and 1001 both give one.
    const struct {
        std::size_t rows;
        std::vector<std::size_t> progress;
    } cases[] = {{1, {}}, {999, {}}, {1000, {1000}}, {1001, {1000}}, {1999, {1000}}, {2000, {1000, 2000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows");
        ExportData data;
        auto& rows = data.connection.results.begin()->second.rows;
        // Shrinks to 1 record or fills up with copies of the first; in the larger cases the second
        // record remains the null one.
        rows.resize(c.rows, rows.front());
        data.query->Close();
        data.query->Open();
        std::vector<std::size_t> seen;
        const std::string name = "p" + std::to_string(c.rows) + ".xlsx";
        const std::string path = data.file(name.c_str());
        EXPECT_EQ(writeDataWorkbook(
                      *data.query, path, {kDataSheetName}, [&](std::size_t n) { seen.push_back(n); }, kBrazil),
                  c.rows);
        EXPECT_EQ(seen, c.progress);
        // Every row is in the sheet: the last one right below the title row's c.rows rows.
        const auto book = readWorkbook(path);
        ASSERT_EQ(book.size(), 1u);
        // Column A works as a marker because the last record here is the first one or a copy of
        // it. A case of 2 rows would end on the null record, whose CODIGO leaves no cell.
        EXPECT_TRUE(book[0].cells.count("A" + std::to_string(c.rows + 1)));
        EXPECT_FALSE(book[0].cells.count("A" + std::to_string(c.rows + 2)));
    }
}

TEST(AutomationWorkbookTest, TextsThatReadAsNumbersOrDatesAreWrittenAsSuch)
{
    ExportData data;
    const std::string path = data.file("auto.xlsx");
    // A column count of 0 stands for all fields, as F1 shows.
    EXPECT_EQ(writeAutomationWorkbook(*data.query, path, 0, kBrazil), 2u);
    const auto book = readWorkbook(path);
    ASSERT_EQ(book.size(), 1u);
    expectCells(book[0].cells, {
                                   {"A1", 'S', "CODIGO", 0},
                                   {"F1", 'S', "VALIDADE", 0},
                                   {"A2", 'N', "", 123},
                                   {"B2", 'S', "Picanha bovina resfriada", 0},
                                   {"C2", 'N', "", 12},
                                   {"D2", 'N', "", 1234.5},
                                   {"E2", 'D', "", abate().days()},
                                   {"F2", 'D', "", validade().days()},
                                   // Nulls are empty cells, a null date included.
                                   {"A3", 0, "", 0},
                                   {"B3", 'S', "Alcatra", 0},
                                   {"C3", 0, "", 0},
                                   {"D3", 0, "", 0},
                                   {"E3", 0, "", 0},
                                   {"F3", 0, "", 0},
                               });
    EXPECT_EQ(book[0].cells.size(), 13u);
    // Widths: PRODUTO's value (24 characters) + 10; DATA_ABATE's title (10) + 3, which its
    // values (10) do not pass; VALIDADE's value (10) + 10; the others keep the default.
    EXPECT_EQ(book[0].widths.size(), 3u);
    EXPECT_NEAR(book[0].widths.at("B"), storedWidth(34), 1e-9);
    EXPECT_NEAR(book[0].widths.at("E"), storedWidth(13), 1e-9);
    EXPECT_NEAR(book[0].widths.at("F"), storedWidth(20), 1e-9);
}

TEST(AutomationWorkbookTest, TheFirstNColumnsAndNoTitleRowWithoutRecords)
{
    struct Case {
        bool empty;
        int columns;
        std::size_t cells;
        const char* lastTitle;
    };
    // Two columns give 2 titles, 2 values and B3, as A3 is null: 5 cells. Six columns give the
    // full 13. With no records not even the titles are written, so there is no last title to look
    // for.
    for (const Case c : {Case{false, 2, 5, "B1"}, Case{false, 6, 13, "F1"}, Case{true, 0, 0, nullptr}}) {
        ExportData data(c.empty);
        const std::string path = data.file("n.xlsx");
        writeAutomationWorkbook(*data.query, path, c.columns, kBrazil);
        const auto book = readWorkbook(path);
        ASSERT_EQ(sheetNames(book), std::vector<std::string>{"Sheet1"});
        EXPECT_EQ(book[0].cells.size(), c.cells) << c.columns;
        // count would build a std::string from the pointer, which must not be null.
        if (c.lastTitle) {
            EXPECT_EQ(book[0].cells.count(c.lastTitle), 1u) << c.columns;
        }
    }
}

TEST(AutomationWorkbookTest, MoreColumnsThanFieldsIsAnErrorAndWritesNothing)
{
    ExportData data;
    const std::string path = data.file("n.xlsx");
    // The query has 6 fields, so 7 is the first count out of range.
    EXPECT_THROW(writeAutomationWorkbook(*data.query, path, 7, kBrazil), Error);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
    // The emptiness check below means something only if the folder was really created; that check
    // also rules out a leftover temporary file.
    EXPECT_TRUE(data.folder.isValid());
    EXPECT_TRUE(QDir(data.folder.path()).isEmpty());
}

TEST(ColumnWidthsTest, WidthsOnlyGrow)
{
    struct Step {
        bool title;
        std::size_t length;
        double width;
    };
    // The steps share one object, so each expected width depends on those before it. The bare
    // length is compared with the current width, and the margin is added after that: the value of
    // 11 stays at 12 although 11 + 10 would be 21, while 13 passes 12 and gives 23.
    const std::vector<Step> steps = {
        {true, 8, 8.43},                  // shorter than the default: unchanged
        {true, 9, 12},                    // a title: length + 3
        {false, 11, 12},                  // narrower than the width: unchanged
        {false, 13, 23},                  // a value: length + 10
        {true, 20, 23},  {false, 23, 23}, // equal is not narrower
        {false, 24, 34},
    };
    ColumnWidths widths(2);
    for (const Step& s : steps) {
        s.title ? widths.title(1, s.length) : widths.value(1, s.length);
        EXPECT_DOUBLE_EQ(widths.width(1), s.width) << (s.title ? "title " : "value ") << s.length;
    }
    EXPECT_DOUBLE_EQ(widths.width(0), ColumnWidths::kDefaultWidth);
}

} // namespace
