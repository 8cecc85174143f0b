#pragma once
// The workbook a report window keeps between its spreadsheet exports: the list of its
// worksheets and the file it is saved to. The data sheet's cells are not kept: each export
// writes them afresh, straight into the file (see XlsxFile), so clearing the data sheet
// before an export has nothing to remove.
//
//   Workbook XLS;                       // one worksheet, "Sheet1"
//   XLS.FileName = "/tmp/a.xlsx";
//   XLS.add();                          // "Sheet2"
//   XLS.rename(0, "Relatório");

#include <string>
#include <vector>

namespace r206::spreadsheet {

class Workbook {
public:
    Workbook();

    /// Where the workbook is saved.
    std::string FileName;

    const std::vector<std::string>& sheetNames() const { return sheets_; }
    std::size_t count() const { return sheets_.size(); }

    /// Appends an empty worksheet named "Sheet" and its number (the count after adding; the
    /// next free number when that name is taken); returns its name.
    const std::string& add();
    /// Renames a worksheet; throws r206::Error for an index out of range or a name another
    /// worksheet has (compared without regard to ASCII case, as spreadsheets compare them).
    void rename(std::size_t index, std::string name);

private:
    bool taken(const std::string& name, std::size_t except) const;
    std::vector<std::string> sheets_;
};

} // namespace r206::spreadsheet
