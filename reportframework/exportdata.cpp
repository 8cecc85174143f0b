#include "reportframework/exportdata.h"

#include "common/errors.h"
#include "reportengine/displayformat.h"

#include <algorithm>

namespace r206::reportframework {

namespace {

constexpr std::size_t kProgressEvery = 1000;

std::uint32_t rowIndex(std::size_t row)
{
    if (row >= spreadsheet::kMaxRows)
        throw Error("The query has more rows than a worksheet holds (" + std::to_string(spreadsheet::kMaxRows - 1) +
                    " after the title row)");
    return static_cast<std::uint32_t>(row);
}

} // namespace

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

void ColumnWidths::title(std::size_t column, std::size_t length)
{
    double& w = widths_.at(column);
    if (w < static_cast<double>(length))
        w = static_cast<double>(length) + 3;
}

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
    constexpr std::size_t data = 0;

    query.First();
    const std::size_t fields = query.FieldCount();
    if (fields > spreadsheet::kMaxColumns)
        throw Error("The query has more columns than a worksheet holds");
    for (std::size_t c = 0; c < fields; ++c)
        file.write(data, 0, static_cast<std::uint32_t>(c), query.Fields(c).FieldName());

    std::size_t rows = 0;
    for (; !query.Eof(); query.Next()) {
        const std::uint32_t r = rowIndex(++rows);
        for (std::size_t c = 0; c < fields; ++c)
            file.write(data, r, static_cast<std::uint32_t>(c), dataCell(query.Fields(c), fs));
        if (progress && rows % kProgressEvery == 0)
            progress(rows);
    }
    file.commit();
    return rows;
}

std::size_t writeAutomationWorkbook(db::Query& query, const std::string& path, int columns, const FormatSettings& fs)
{
    spreadsheet::XlsxFile file(path);
    const std::size_t sheet = file.addSheet("Sheet1");

    const std::size_t fields = query.FieldCount();
    if (columns > 0 && static_cast<std::size_t>(columns) > fields)
        throw Error("The export asks for " + std::to_string(columns) + " columns and the query has " +
                    std::to_string(fields));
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
    for (std::size_t p = 0; p < n; ++p)
        if (widths.width(p) != ColumnWidths::kDefaultWidth)
            file.setColumnWidth(sheet, static_cast<std::uint32_t>(p), widths.width(p));
    file.commit();
    return k - 1;
}

} // namespace r206::reportframework
