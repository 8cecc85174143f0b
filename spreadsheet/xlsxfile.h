#pragma once
// One Office Open XML workbook (.xlsx) being written. Cells go straight to the writer, row by
// row; commit() completes the file under a temporary name in the target's folder and renames
// it over the target, so the target is never seen half-written. Without commit() (an error,
// an early return) nothing is left behind and an existing target is untouched.
//
//   XlsxFile file("/tmp/a.xlsx");
//   const auto data = file.addSheet("Relatório");
//   file.write(data, 0, 0, CellValue{std::string("PRODUTO")});
//   file.write(data, 1, 0, CellValue{12.5});
//   file.setColumnWidth(data, 0, 20);
//   file.commit();
//
// With the constant-memory option (the default) a worksheet's rows must be written in
// increasing order: each finished row goes to a temporary file at once, so memory stays
// flat whatever the number of rows.

#include "common/datetime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace r206::spreadsheet {

/// A cell: empty, a number, a date-time (a number with a date format) or a text.
using CellValue = std::variant<std::monostate, double, DateTime, std::string>;

/// The worksheet size limits of the format.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

class XlsxFile {
public:
    struct Options {
        /// Rows written in order, each finished row flushed to a temporary file.
        bool constantMemory = true;
    };

    /// Starts a workbook for `path`; throws r206::Error when its folder cannot take a file.
    explicit XlsxFile(std::string path, Options options);
    explicit XlsxFile(std::string path) : XlsxFile(std::move(path), Options{}) {}
    ~XlsxFile();
    XlsxFile(const XlsxFile&) = delete;
    XlsxFile& operator=(const XlsxFile&) = delete;

    const std::string& path() const;

    /// Appends a worksheet; returns its index. Throws r206::Error for a name the format
    /// refuses (empty, longer than 31 characters, one of []:*?/\, or already used).
    std::size_t addSheet(const std::string& name);

    /// Writes one cell (an empty cell writes nothing). Dates show as dd/mm/yyyy, with
    /// hh:mm:ss when they have a time. Throws r206::Error beyond the format's limits, for a
    /// text longer than a cell holds (32 767 characters) or a number that is not finite.
    void write(std::size_t sheet, std::uint32_t row, std::uint32_t column, const CellValue& value);

    /// The column's width in characters (the spreadsheet's ColumnWidth).
    void setColumnWidth(std::size_t sheet, std::uint32_t column, double width);

    /// Completes the file and puts it in place of the target; throws r206::Error (and leaves
    /// the target as it was) when that fails.
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace r206::spreadsheet
