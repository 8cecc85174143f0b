#include "spreadsheet/xlsxfile.h"

#include "common/atomicfile.h"
#include "common/clocale.h"
#include "common/errors.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace r206::spreadsheet {

struct XlsxFile::Impl {
    AtomicFile target;
    // A stream (a pipe, standard output) cannot take the writer's seeks: the workbook is
    // made in a private file first and then copied to it.
    std::string staged;
    lxw_workbook* workbook = nullptr;
    std::vector<lxw_worksheet*> sheets;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;

    explicit Impl(std::string path) : target(std::move(path))
    {
        if (!target.isDirect())
            return;
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/r206-workbook-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            fail(std::strerror(errno));
        ::close(fd);
        staged = pattern;
    }
    ~Impl()
    {
        if (workbook) {
            const CNumericScope c;
            lxw_workbook_free(workbook);
        }
        if (!staged.empty())
            ::unlink(staged.c_str());
    }

    const std::string& writePath() const { return staged.empty() ? target.writePath() : staged; }

    [[noreturn]] void fail(const std::string& reason) const { throw FileWriteError(target.path(), reason); }

    /// Copies the staged workbook to the stream.
    void copyStaged()
    {
        std::ifstream in(staged, std::ios::binary);
        std::vector<char> buffer(1 << 16);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            if (in.gcount() > 0)
                target.write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        }
        if (in.bad())
            fail(std::strerror(errno));
    }
    void check(lxw_error error) const
    {
        if (error != LXW_NO_ERROR)
            fail(lxw_strerror(error));
    }
    lxw_worksheet* sheet(std::size_t index) const
    {
        if (index >= sheets.size())
            fail("a pasta de trabalho não tem a planilha " + std::to_string(index));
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
    d->workbook = workbook_new_opt(d->writePath().c_str(), &opts);
    if (!d->workbook)
        d->fail("memória insuficiente");
    d->date = workbook_add_format(d->workbook);
    d->dateTime = workbook_add_format(d->workbook);
    if (!d->date || !d->dateTime)
        d->fail("memória insuficiente");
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
        d->fail("não foi possível acrescentar a planilha " + name);
    d->sheets.push_back(sheet);
    return d->sheets.size() - 1;
}

void XlsxFile::write(std::size_t sheet, std::uint32_t row, std::uint32_t column, const CellValue& value)
{
    lxw_worksheet* ws = d->sheet(sheet);
    if (row >= kMaxRows || column >= kMaxColumns)
        d->fail("mais linhas ou colunas do que uma planilha comporta (" + std::to_string(kMaxRows) + " linhas, "
                + std::to_string(kMaxColumns) + " colunas)");
    const auto r = static_cast<lxw_row_t>(row);
    const auto c = static_cast<lxw_col_t>(column);
    const CNumericScope cLocale;
    if (const auto* number = std::get_if<double>(&value)) {
        if (!std::isfinite(*number))
            d->fail("número não finito na linha " + std::to_string(row + 1));
        d->check(worksheet_write_number(ws, r, c, *number, nullptr));
    } else if (const auto* when = std::get_if<DateTime>(&value)) {
        if (!std::isfinite(when->days()))
            d->fail("data não finita na linha " + std::to_string(row + 1));
        d->check(worksheet_write_number(ws, r, c, when->days(), when->hasTime() ? d->dateTime : d->date));
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        if (!text->empty())
            d->check(worksheet_write_string(ws, r, c, text->c_str(), nullptr));
    }
}

void XlsxFile::setColumnWidth(std::size_t sheet, std::uint32_t column, double width)
{
    if (column >= kMaxColumns)
        d->fail("a coluna " + std::to_string(column + 1) + " fica além da última coluna de uma planilha");
    const auto c = static_cast<lxw_col_t>(column);
    const CNumericScope cLocale;
    d->check(worksheet_set_column(d->sheet(sheet), c, c, width, nullptr));
}

void XlsxFile::commit()
{
    if (!d->workbook)
        d->fail("a pasta de trabalho já foi gravada");
    lxw_workbook* workbook = d->workbook;
    d->workbook = nullptr; // workbook_close frees it, also when it fails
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
    if (!d->staged.empty())
        d->copyStaged();
    d->target.commit();
}

} // namespace r206::spreadsheet
