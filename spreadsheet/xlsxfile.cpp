#include "spreadsheet/xlsxfile.h"

#include "common/errors.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace r206::spreadsheet {

namespace {

// The file being written sits under a temporary name beside the target until it is complete,
// then one rename puts it in place.
class TemporaryTarget {
public:
    explicit TemporaryTarget(std::string path) : path_(std::move(path))
    {
        std::filesystem::path target(path_);
        if (target.filename().empty())
            throw Error("Cannot write " + path_ + ": not a file name");
        std::string pattern = path_ + ".tmp-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            throw Error("Cannot write " + path_ + ": " + std::strerror(errno));
        temp_ = pattern;
        // A new file gets the usual permissions (0666 less the umask); a replaced file keeps
        // its own.
        struct stat st {};
        mode_t mode = 0;
        if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);
        ::close(fd);
    }
    ~TemporaryTarget()
    {
        if (!temp_.empty())
            ::unlink(temp_.c_str());
    }
    TemporaryTarget(const TemporaryTarget&) = delete;
    TemporaryTarget& operator=(const TemporaryTarget&) = delete;

    const std::string& path() const { return path_; }
    const std::string& writePath() const { return temp_; }

    void commit()
    {
        const int fd = ::open(temp_.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        if (::rename(temp_.c_str(), path_.c_str()) != 0)
            throw Error("Cannot write " + path_ + ": " + std::strerror(errno));
        temp_.clear();
    }

private:
    std::string path_;
    std::string temp_;
};

} // namespace

struct XlsxFile::Impl {
    TemporaryTarget target;
    lxw_workbook* workbook = nullptr;
    std::vector<lxw_worksheet*> sheets;
    lxw_format* date = nullptr;
    lxw_format* dateTime = nullptr;

    explicit Impl(std::string path) : target(std::move(path)) {}
    ~Impl()
    {
        if (workbook)
            lxw_workbook_free(workbook);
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
    d->check(worksheet_set_column(d->sheet(sheet), c, c, width, nullptr));
}

void XlsxFile::commit()
{
    if (!d->workbook)
        d->fail("the workbook was already written");
    lxw_workbook* workbook = d->workbook;
    d->workbook = nullptr;  // workbook_close frees it, also when it fails
    errno = 0;
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        std::string reason = lxw_strerror(error);
        if (errno != 0)
            reason += std::string(" (") + std::strerror(errno) + ")";
        d->fail(reason);
    }
    d->target.commit();
}

} // namespace r206::spreadsheet
