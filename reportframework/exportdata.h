#pragma once
// The rows of a query as a spreadsheet, without a window: what the print-form base's
// spreadsheet exports write, and what `r206 report --xlsx` writes.
//
// Two writers with different rules:
// - the data workbook (exportar_excel2): row 0 the field names, then one row per record,
//   each cell typed by its field: numbers as numbers (0 for null), dates as date-times (the
//   zero date-time, 30/12/1899, for null), texts as their display text (empty for null);
//   each column as wide as its title and widest value (up to a cap), so no date shows "####";
// - the automation sheet (exportar_excel): the first N fields, each value's display text
//   read as a number under the user's number format, else as a date under the user's date
//   format, else kept as text (empty for null); column widths grow to fit the titles (+3)
//   and the values (+10); an empty query gives a sheet without a title row.

#include "common/formatsettings.h"
#include "dbaccess/query.h"
#include "spreadsheet/xlsxfile.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace r206::reportframework {

/// The name of the data sheet.
inline constexpr const char* kDataSheetName = "Relatório";

/// Called every so often while rows are written, with the rows written so far.
using RowProgress = std::function<void(std::size_t rows)>;

/// The field's text as the field displays it (its display format applied; "" for null).
std::string fieldDisplayText(const db::Field& field, const FormatSettings& fs = FormatSettings::current());

/// The cell the data workbook gets for the field on the current row.
spreadsheet::CellValue dataCell(const db::Field& field, const FormatSettings& fs = FormatSettings::current());

/// The cell the automation sheet gets for the field on the current row: its display text
/// decides the kind, the field's value gives the number or the date.
spreadsheet::CellValue automationCell(const db::Field& field, const FormatSettings& fs = FormatSettings::current());

/// Column widths of the automation sheet, in characters. Every column starts at the
/// spreadsheet's default width and only grows.
class ColumnWidths {
public:
    static constexpr double kDefaultWidth = 8.43;

    explicit ColumnWidths(std::size_t columns) : widths_(columns, kDefaultWidth) {}
    /// A title of `length` characters: the width becomes length + 3 when it is narrower.
    void title(std::size_t column, std::size_t length);
    /// A value of `length` characters: the width becomes length + 10 when it is narrower.
    void value(std::size_t column, std::size_t length);
    double width(std::size_t column) const { return widths_.at(column); }
    std::size_t size() const { return widths_.size(); }

private:
    std::vector<double> widths_;
};

/// Column widths of the data workbook, in characters: each column is as wide as its title
/// and its widest value (as the spreadsheet shows them) plus a margin, up to `kMaxWidth`; a
/// column that needs no more than the spreadsheet's default keeps it.
class FittedWidths {
public:
    static constexpr double kMargin = 2;
    static constexpr double kMaxWidth = 60;

    explicit FittedWidths(std::size_t columns) : characters_(columns, 0) {}
    /// Something of `characters` characters is shown in the column.
    void fit(std::size_t column, std::size_t characters);
    /// The width to set, or 0 when the default width shows everything.
    double width(std::size_t column) const;
    std::size_t size() const { return characters_.size(); }

private:
    std::vector<std::size_t> characters_;
};

/// Characters a cell of the data workbook shows: a text its characters, a number as the
/// spreadsheet's general format shows it (at most 11), a date 10 and a date-time 19.
std::size_t shownCharacters(const spreadsheet::CellValue& cell);

/// Characters of a UTF-8 text.
std::size_t characterCount(const std::string& text);

/// Writes the data workbook: the sheets named `sheetNames` in order, the first holding the
/// query's rows from its first row (the query is left after its last row), the others
/// empty. Written under a temporary name and renamed; returns the number of rows. Throws
/// r206::Error (the target untouched) when the query or the file fails.
std::size_t writeDataWorkbook(db::Query& query, const std::string& path, const std::vector<std::string>& sheetNames,
                              const RowProgress& progress = {}, const FormatSettings& fs = FormatSettings::current(),
                              const spreadsheet::XlsxFile::Options& options = {});

/// Writes the automation sheet of the first `columns` fields (0: all of them) into a
/// one-sheet workbook. Throws r206::Error when `columns` is more than the query has fields,
/// or when the query or the file fails (the target untouched). Returns the number of rows.
std::size_t writeAutomationWorkbook(db::Query& query, const std::string& path, int columns,
                                    const FormatSettings& fs = FormatSettings::current());

} // namespace r206::reportframework
