#include "spreadsheet/xlsxfile.h"

#include "common/atomicfile.h"
#include "common/clocale.h"
#include "common/errors.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace r206::spreadsheet {

struct XlsxFile::Impl {
    AtomicFile target;
    lxw_workbook* workbook = nullptr;
    std::vector<lxw_worksheet*> sheets;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;

    explicit Impl(std::string path) : target(std::move(path)) {}
    ~Impl()
    {
        if (workbook) {
            const CNumericScope c;
            lxw_workbook_free(workbook);
        }
    }

    [[noreturn]] void fail(const std::string& reason) const
    {
        throw Error("Cannot write " + target.path() + ": " + reason);
    }
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            fail(lxw_strerror(error));
    }
    lxw_worksheet* sheet(std::size_t index) const
    {
        if (index >= sheets.size())
            fail("no worksheet " + std::to_string(index));
        return sheets[index];
    }
};

XlsxFile::XlsxFile(std::string path, Options options) : d(std::make_unique<Impl>(std::move(path)))
{
    // libxlsxwriter formats numbers (cell values, column widths) with the C library's
    // printf, which follows the locale: every call into it runs in the "C" locale.
    const CNumericScope c;
    lxw_workbook_options opts{};
    opts.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
    d->workbook = workbook_new_opt(d->target.writePath().c_str(), &opts);
    if (!d->workbook)
        d->fail("out of memory");
    d->date = workbook_add_format(d->workbook);
    d->dateTime = workbook_add_format(d->workbook);
    if (!d->date || !d->dateTime)
        d->fail("out of memory");
    format_set_num_format(d->date, "dd/mm/yyyy");
    format_set_num_format(d->dateTime, "dd/mm/yyyy hh:mm:ss");
}

XlsxFile::~XlsxFile() = default;

const std::string& XlsxFile::path() const
{
    return d->target.path();
}

std::size_t XlsxFile::addSheet(const std::string& name)
{
    const CNumericScope c;
    d->check(workbook_validate_sheet_name(d->workbook, name.c_str()));
    lxw_worksheet* sheet = workbook_add_worksheet(d->workbook, name.c_str());
    if (!sheet)
        d->fail("cannot add the worksheet " + name);
    d->sheets.push_back(sheet);
    return d->sheets.size() - 1;
}

void XlsxFile::write(std::size_t sheet, std::uint32_t row, std::uint32_t column, const CellValue& value)
{
    lxw_worksheet* ws = d->sheet(sheet);
    if (row >= kMaxRows || column >= kMaxColumns)
        d->fail("more rows or columns than a worksheet holds (" + std::to_string(kMaxRows) + " rows, " +
                std::to_string(kMaxColumns) + " columns)");
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    const CNumericScope cLocale;
    if (const auto* number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number))
            d->fail("a number that is not finite in row " + std::to_string(row + 1));
        d->check(worksheet_write_number(ws, r, c, *number, nullptr));
    } else if (const auto* when = std::get_if<DateTime>(&value)) {
        if (!std::isfinite(when->days()))
            d->fail("a date that is not finite in row " + std::to_string(row + 1));
        d->check(worksheet_write_number(ws, r, c, when->days(), when->hasTime() ? d->dateTime : d->date));
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        if (!text->empty())
            d->check(worksheet_write_string(ws, r, c, text->c_str(), nullptr));
    }
}

void XlsxFile::setColumnWidth(std::size_t sheet, std::uint32_t column, double width)
{
    if (column >= kMaxColumns)
        d->fail("column " + std::to_string(column + 1) + " is beyond the last column of a worksheet");
    const auto c = static_cast<lxw_col_t>(column);
    const CNumericScope cLocale;
    d->check(worksheet_set_column(d->sheet(sheet), c, c, width, nullptr));
}

void XlsxFile::commit()
{
    if (!d->workbook)
        d->fail("the workbook was already written");
    lxw_workbook* workbook = d->workbook;
    d->workbook = nullptr;  // workbook_close frees it, also when it fails
    errno = 0;
    lxw_error error;
    {
        const CNumericScope c;
        error = workbook_close(workbook);
    }
    if (error != LXW_NO_ERROR) {
        std::string reason = lxw_strerror(error);
        if (errno != 0)
            reason += std::string(" (") + std::strerror(errno) + ")";
        d->fail(reason);
    }
    d->target.commit();
}

} // namespace r206::spreadsheet
