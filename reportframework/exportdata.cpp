/*
 * Writes a query's rows into a workbook in two styles: one takes each cell's kind from the field's
 * type, the other from what the displayed text can be read as. Both writers walk the query once
 * with First, Eof and Next, write cells row by row below a title row, and collect column widths on
 * the way, since a width is known only after the last row. Widths are set next and commit comes
 * last, so an exception from a row or a limit check leaves before the file is committed.
 */
#include "reportframework/exportdata.h"

#include "common/errors.h"
#include "reportengine/displayformat.h"

#include <algorithm>
#include <charconv>
#include <variant>

namespace r206::reportframework {

namespace {

constexpr std::size_t kProgressEvery = 1000;

// Row 0 is the title row, so records use 1 to kMaxRows - 1; the limit is checked before the value
// is narrowed to 32 bits.
std::uint32_t rowIndex(std::size_t row)
{
    if (row >= spreadsheet::kMaxRows)
        throw Error("The query has more rows than a worksheet holds (" + std::to_string(spreadsheet::kMaxRows - 1)
                    + " after the title row)");
    return static_cast<std::uint32_t>(row);
}

} // namespace

// Counts each byte except UTF-8 continuation bytes (10xxxxxx), so "Relatório", 10 bytes long,
// gives 9.
std::size_t characterCount(const std::string& text)
{
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

std::string fieldDisplayText(const db::Field& field, const FormatSettings& fs)
{
    return report::DisplayFormatter(fs).format(field.AsVariant(), field.DisplayFormat);
}

spreadsheet::CellValue dataCell(const db::Field& field, const FormatSettings& fs)
{
    switch (field.type()) {
    case db::ColumnType::Number:
        return field.IsNull() ? 0.0 : field.AsFloat();
    case db::ColumnType::Date:
        return field.IsNull() ? DateTime() : field.AsDateTime();
    case db::ColumnType::Text:
        break;
    }
    return fieldDisplayText(field, fs);
}

// The text only picks the kind, number before date; the field's own value is written, so digits
// hidden by the display format survive: 2.345 shown as 2.35 is stored as 2.345. If the value can't
// be converted, what was parsed from the text is used.
spreadsheet::CellValue automationCell(const db::Field& field, const FormatSettings& fs)
{
    if (field.IsNull())
        return std::string();
    std::string text = fieldDisplayText(field, fs);
    if (const auto number = textToFloat(text, fs)) {
        try {
            return field.AsVariant().toDouble();
        } catch (const ConversionError&) {
            return *number;
        }
    }
    if (const auto date = textToDateTime(text, fs)) {
        try {
            return field.AsVariant().toDateTime();
        } catch (const ConversionError&) {
            return *date;
        }
    }
    return text;
}

void FittedWidths::fit(std::size_t column, std::size_t characters)
{
    std::size_t& widest = characters_.at(column);
    widest = std::max(widest, characters);
}

// Margin and cap come first, then the comparison with the default 8.43: 6 characters want 8 and
// give 0, 7 give 9, and 80 are held at 60.
double FittedWidths::width(std::size_t column) const
{
    const double wanted = std::min(static_cast<double>(characters_.at(column)) + kMargin, kMaxWidth);
    return wanted > ColumnWidths::kDefaultWidth ? wanted : 0;
}

std::size_t shownCharacters(const spreadsheet::CellValue& cell)
{
    if (const auto* text = std::get_if<std::string>(&cell))
        return characterCount(*text);
    if (const auto* when = std::get_if<DateTime>(&cell))
        return when->hasTime() ? 19 : 10; // dd/mm/yyyy hh:mm:ss, dd/mm/yyyy
    if (const auto* number = std::get_if<double>(&cell)) {
        // The general format shows the shortest form of the number in at most 11 characters.
        char buffer[32];
        // The shortest round-trip form of a double fits well within 32 bytes; 0.5 counts 3, while
        // 1/3 is longer and is cut to 11.
        const auto written = std::to_chars(buffer, buffer + sizeof buffer, *number);
        return std::min<std::size_t>(static_cast<std::size_t>(written.ptr - buffer), 11);
    }
    return 0;
}

// The margin is added only when the column grows: 8 characters fit in 8.43 and change nothing, 9
// make it 12.
void ColumnWidths::title(std::size_t column, std::size_t length)
{
    double& w = widths_.at(column);
    if (w < static_cast<double>(length))
        w = static_cast<double>(length) + 3;
}

// After a title made the column 12, a value of 12 leaves it alone and one of 13 makes it 23.
void ColumnWidths::value(std::size_t column, std::size_t length)
{
    double& w = widths_.at(column);
    if (w < static_cast<double>(length))
        w = static_cast<double>(length) + 10;
}

std::size_t writeDataWorkbook(db::Query& query, const std::string& path, const std::vector<std::string>& sheetNames,
                              const RowProgress& progress, const FormatSettings& fs,
                              const spreadsheet::XlsxFile::Options& options)
{
    if (sheetNames.empty())
        throw Error("A workbook needs at least one worksheet");
    spreadsheet::XlsxFile file(path, options);
    for (const std::string& name : sheetNames)
        file.addSheet(name);
    // Sheets are added in name order, so index 0 is the first name, the one that gets the rows.
    constexpr std::size_t data = 0;

    query.First();
    const std::size_t fields = query.FieldCount();
    if (fields > spreadsheet::kMaxColumns)
        throw Error("The query has more columns than a worksheet holds");
    FittedWidths widths(fields);
    for (std::size_t c = 0; c < fields; ++c) {
        const std::string& title = query.Fields(c).FieldName();
        widths.fit(c, characterCount(title));
        file.write(data, 0, static_cast<std::uint32_t>(c), title);
    }

    std::size_t rows = 0;
    for (; !query.Eof(); query.Next()) {
        const std::uint32_t r = rowIndex(++rows);
        for (std::size_t c = 0; c < fields; ++c) {
            const spreadsheet::CellValue cell = dataCell(query.Fields(c), fs);
            widths.fit(c, shownCharacters(cell));
            file.write(data, r, static_cast<std::uint32_t>(c), cell);
        }
        // With 2500 rows this reports 1000 and 2000; the final count is only returned.
        if (progress && rows % kProgressEvery == 0)
            progress(rows);
    }
    for (std::size_t c = 0; c < fields; ++c)
        if (const double width = widths.width(c); width > 0)
            file.setColumnWidth(data, static_cast<std::uint32_t>(c), width);
    file.commit();
    return rows;
}

std::size_t writeAutomationWorkbook(db::Query& query, const std::string& path, int columns, const FormatSettings& fs)
{
    spreadsheet::XlsxFile file(path);
    const std::size_t sheet = file.addSheet("Sheet1");

    const std::size_t fields = query.FieldCount();
    if (columns > 0 && static_cast<std::size_t>(columns) > fields)
        throw Error("The export asks for " + std::to_string(columns) + " columns and the query has "
                    + std::to_string(fields));
    const std::size_t n = columns == 0 ? fields : static_cast<std::size_t>(std::max(columns, 0));
    if (n > spreadsheet::kMaxColumns)
        throw Error("The query has more columns than a worksheet holds");
    ColumnWidths widths(n);

    query.First();
    std::size_t k = 1;
    for (; !query.Eof(); query.Next(), ++k) {
        const std::uint32_t row = rowIndex(k);
        // The titles come with the first record (rows are written in order: all of them first).
        if (k == 1)
            for (std::size_t p = 0; p < n; ++p) {
                const std::string& title = query.Fields(p).FieldName();
                widths.title(p, characterCount(title));
                file.write(sheet, 0, static_cast<std::uint32_t>(p), title);
            }
        for (std::size_t p = 0; p < n; ++p) {
            const db::Field& field = query.Fields(p);
            const auto column = static_cast<std::uint32_t>(p);
            if (!field.IsNull())
                widths.value(p, characterCount(fieldDisplayText(field, fs)));
            file.write(sheet, row, column, automationCell(field, fs));
        }
    }
    // Comparing doubles exactly works here, as a column that never grew still holds the very
    // constant it started with.
    for (std::size_t p = 0; p < n; ++p)
        if (widths.width(p) != ColumnWidths::kDefaultWidth)
            file.setColumnWidth(sheet, static_cast<std::uint32_t>(p), widths.width(p));
    file.commit();
    // k is one past the last record: 3 records end with k at 4, an empty query with k at 1, giving
    // 0.
    return k - 1;
}

} // namespace r206::reportframework
