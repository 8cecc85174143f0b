// The workbook kept between exports, the workbook writer read back with openpyxl, and the
// writer's failures: nothing half-written at the target, an existing target untouched.

#include "workbookreader.h"

#include "common/errors.h"
#include "spreadsheet/launcher.h"
#include "spreadsheet/workbook.h"
#include "spreadsheet/xlsxfile.h"
#include "tests/support/localeguard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace r206;
using namespace r206::spreadsheet;
using test::readWorkbook;
using test::sheetNames;

// A folder of the running test's own, emptied on construction and removed on destruction. Tests
// that loop build one per pass under the same path, which works because the previous one is
// destroyed first.
class Folder {
public:
    Folder()
    {
        // current_test_info() is null outside a running test, so a Folder can only be made inside
        // one.
        path_ = fs::temp_directory_path()
                / ("r206-spreadsheet-" + std::to_string(::getpid()) + "-"
                   + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder()
    {
        // The error code overloads keep a failed clean-up from throwing out of the destructor.
        // Owner rights come back first, since entries cannot be removed from a folder without
        // write permission.
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const fs::path& path() const { return path_; }
    /// The names of the files in the folder.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        // Directory iteration has no set order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file.
std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What one window's workbook holds after 0, 1, 2, 3 exports: each appends a sheet and
// names the first one "Relatório".
TEST(WorkbookTest, EachExportAppendsOneSheetNamedByItsNumber)
{
    // The index into this table is the number of exports made so far.
    const std::vector<std::vector<std::string>> expected = {
        {"Sheet1"},
        {"Relatório", "Sheet2"},
        {"Relatório", "Sheet2", "Sheet3"},
        {"Relatório", "Sheet2", "Sheet3", "Sheet4"},
    };
    Workbook book;
    // The same book goes through all passes, so its sheets add up; pass 0 checks a new book before
    // any export.
    for (std::size_t exports = 0; exports < expected.size(); ++exports) {
        if (exports > 0) {
            book.add();
            // From the second export on, the first sheet already bears this name, so renaming a
            // sheet to its own name must be accepted.
            book.rename(0, "Relatório");
        }
        EXPECT_EQ(book.sheetNames(), expected[exports]) << exports << " exports";
    }
}

// With one sheet present the next number is 2, but "sheet2" takes it, as names are compared
// without regard to case. The search moves on to Sheet3, and the next sheet gets Sheet4.
TEST(WorkbookTest, ANewSheetSkipsATakenName)
{
    Workbook book;
    book.rename(0, "sheet2");
    EXPECT_EQ(book.add(), "Sheet3");
    EXPECT_EQ(book.add(), "Sheet4");
}

// Index 1 cannot become "SHEET1" because sheet 0 holds that name in another case, and index 2 is
// past the end of a two-sheet book. The final list also shows that the refused calls changed
// nothing.
TEST(WorkbookTest, RenameRefusesATakenNameAndAMissingSheet)
{
    Workbook book;
    book.add();
    EXPECT_THROW(book.rename(1, "SHEET1"), Error);
    EXPECT_THROW(book.rename(2, "Relatório"), Error);
    book.rename(0, "sheet1"); // its own name in another case
    EXPECT_EQ(book.sheetNames(), (std::vector<std::string>{"sheet1", "Sheet2"}));
}

TEST(XlsxFileTest, TypedCellsReadBackAsWritten)
{
    // Both memory modes must give the same workbook. The cells are written row by row from the
    // top, an order that suits a writer keeping only the current row.
    for (const bool constantMemory : {true, false}) {
        Folder folder;
        const std::string path = folder.file("typed.xlsx");
        XlsxFile file(path, {constantMemory});
        const auto data = file.addSheet("Relatório");
        file.addSheet("Sheet2");
        const DateTime day = *DateTime::fromDate(2024, 3, 15);
        // Days are the whole part and the time is the fraction, so 0.5 is noon. A value with a
        // fraction gets the format with hours, a whole one the date alone.
        const DateTime withTime(day.days() + 0.5);
        file.write(data, 0, 0, std::string("CODIGO"));
        file.write(data, 0, 1, std::string("PESO"));
        // Text that looks like a number stays text; as a number it would lose its leading zeros.
        file.write(data, 1, 0, std::string("00123"));
        file.write(data, 1, 1, 1234.5);
        file.write(data, 1, 2, day);
        file.write(data, 1, 3, withTime);
        file.write(data, 2, 0, std::string()); // empty text: an empty cell
        file.write(data, 2, 1, CellValue{});
        file.write(data, 2, 2, DateTime()); // the zero date-time
        file.write(data, 2, 3, std::string("linha 1\nlinha 2 <&>"));
        file.setColumnWidth(data, 1, 13);
        file.commit();

        const auto book = readWorkbook(path);
        ASSERT_EQ(sheetNames(book), (std::vector<std::string>{"Relatório", "Sheet2"}));
        const auto& cells = book[0].cells;
        EXPECT_EQ(cells.at("A1").text, "CODIGO");
        EXPECT_EQ(cells.at("A2").kind, 'S');
        EXPECT_EQ(cells.at("A2").text, "00123");
        EXPECT_EQ(cells.at("B2").kind, 'N');
        EXPECT_DOUBLE_EQ(cells.at("B2").number, 1234.5);
        EXPECT_EQ(cells.at("C2").kind, 'D');
        // The date's day count is stored as the cell's number without any shift.
        EXPECT_DOUBLE_EQ(cells.at("C2").number, day.days());
        EXPECT_EQ(cells.at("C2").format, "dd/mm/yyyy");
        EXPECT_EQ(cells.at("D2").kind, 'D');
        // A tolerance of 1e-6 days is under a tenth of a second, enough for the rounding of the
        // fraction.
        EXPECT_NEAR(cells.at("D2").number, withTime.days(), 1e-6);
        EXPECT_EQ(cells.at("D2").format, "dd/mm/yyyy hh:mm:ss");
        // An empty text and an empty value leave no cell at all, while the zero date-time below
        // still gives a date cell holding 0.
        EXPECT_EQ(cells.count("A3"), 0u);
        EXPECT_EQ(cells.count("B3"), 0u);
        EXPECT_EQ(cells.at("C3").kind, 'D');
        EXPECT_DOUBLE_EQ(cells.at("C3").number, 0.0);
        EXPECT_EQ(cells.at("D3").text, "linha 1\nlinha 2 <&>");
        EXPECT_NEAR(book[0].widths.at("B"), test::storedWidth(13), 1e-9);
        EXPECT_TRUE(book[1].cells.empty());
        // The folder is listed after commit: only the target may remain.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"typed.xlsx"}) << "no temporary file left";
    }
}

// The writer formats numbers with the C library, which follows the process locale: a
// decimal-comma locale (the host's, or the one a QApplication sets) must still give "14.5".
TEST(XlsxFileTest, NumbersAndWidthsAreTheSameUnderEveryProcessLocale)
{
    const DateTime withTime(*DateTime::fromDate(2026, 12, 18));
    for (const char* name : r206::localetest::kWriterLocales) {
        for (const bool constantMemory : {true, false}) {
            // Set before the file is created, so that everything written in this pass is formatted
            // under the locale.
            const r206::localetest::ProcessLocaleGuard locale(name);
            ASSERT_TRUE(locale.ok()) << locale.missing();
            Folder folder;
            const std::string path = folder.file("números.xlsx");
            XlsxFile file(path, {constantMemory});
            const auto data = file.addSheet("Relatório");
            file.write(data, 0, 0, 14.5);
            file.write(data, 0, 1, -0.001);
            file.write(data, 0, 2, 9007199254740993.0); // above 2^53: the nearest double
            // 0.75 of a day is 18:00, a fraction whose decimal sign the locale could turn into a
            // comma.
            file.write(data, 0, 3, DateTime(withTime.days() + 0.75));
            file.write(data, 0, 4, std::string("1,5"));
            file.setColumnWidth(data, 0, 12.5);
            file.setColumnWidth(data, 1, 3.25);
            file.commit();
            // Called with a null pointer setlocale only asks. The writer must get its decimal
            // points without leaving the host's locale altered.
            EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), name) << "the process locale was changed";

            const auto book = readWorkbook(path);
            const auto& cells = book.at(0).cells;
            EXPECT_EQ(cells.at("A1").kind, 'N') << name;
            EXPECT_DOUBLE_EQ(cells.at("A1").number, 14.5) << name;
            EXPECT_DOUBLE_EQ(cells.at("B1").number, -0.001) << name;
            // The literal written ends in 3, which no double can hold at this size; it becomes 2
            // to the power 53, ending in 2, and that is what must come back.
            EXPECT_DOUBLE_EQ(cells.at("C1").number, 9007199254740992.0) << name;
            EXPECT_EQ(cells.at("D1").kind, 'D') << name;
            EXPECT_NEAR(cells.at("D1").number, withTime.days() + 0.75, 1e-9) << name;
            EXPECT_EQ(cells.at("E1").text, "1,5") << name << ": a text stays as written";
            EXPECT_NEAR(book[0].widths.at("A"), test::storedWidth(12.5), 1e-9) << name;
            EXPECT_NEAR(book[0].widths.at("B"), test::storedWidth(3.25), 1e-9) << name;
        }
    }
}

// The old file is readable by owner and group only, mode 640. A newly created file would commonly
// get 644, so equal permissions show that the old ones were carried over.
TEST(XlsxFileTest, ReplacesAnExistingFileKeepingItsPermissions)
{
    Folder folder;
    const std::string path = folder.file("old.xlsx");
    std::ofstream(path) << "old";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    XlsxFile file(path);
    file.write(file.addSheet("Sheet1"), 0, 0, 7.0);
    file.commit();
    EXPECT_EQ(readWorkbook(path).at(0).cells.at("A1").number, 7.0);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Every failure leaves the target as it was and no temporary file behind.
TEST(XlsxFileTest, AFailedWriteLeavesNothingHalfWritten)
{
    struct Case {
        const char* what;
        std::function<void(XlsxFile&)> fill;
    };
    // The cases fail at different points, in addSheet or in write. 40000 characters exceed the
    // 32767 a cell can hold; rows count from 0, so kMaxRows is the first row past the end; "Dados"
    // and "dados" collide because case is ignored.
    const std::vector<Case> cases = {
        {"a text longer than a cell holds",
         [](XlsxFile& f) { f.write(f.addSheet("Sheet1"), 1, 0, std::string(40000, 'x')); }},
        {"a row beyond the last", [](XlsxFile& f) { f.write(f.addSheet("Sheet1"), kMaxRows, 0, 1.0); }},
        {"a number that is not finite",
         [](XlsxFile& f) { f.write(f.addSheet("Sheet1"), 0, 0, std::numeric_limits<double>::quiet_NaN()); }},
        {"a sheet name the format refuses", [](XlsxFile& f) { f.addSheet("a/b"); }},
        {"a sheet name used twice",
         [](XlsxFile& f) {
             f.addSheet("Dados");
             f.addSheet("dados");
         }},
        {"no commit", [](XlsxFile& f) { f.write(f.addSheet("Sheet1"), 0, 0, 1.0); }},
    };
    for (const Case& c : cases) {
        Folder folder;
        const std::string path = folder.file("keep.xlsx");
        std::ofstream(path) << "previous contents";
        try {
            // Declared inside the try block, so the file is destroyed, and its temporary output
            // with it, before the target and the folder are checked.
            XlsxFile file(path);
            c.fill(file);
            // Reached only when nothing was thrown, which is right for the case without a commit
            // alone; there the destructor must drop the unfinished output.
            if (std::string(c.what) != "no commit")
                ADD_FAILURE() << c.what << ": no error";
        } catch (const Error& e) {
            // The message has to name the target, so that a user can tell which file failed.
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << c.what << ": " << e.what();
        }
        EXPECT_EQ(contents(path), "previous contents") << c.what;
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"keep.xlsx"}) << c.what;
    }
}

TEST(XlsxFileTest, AFolderThatCannotTakeTheFileIsAnError)
{
    Folder folder;
    const fs::path readOnly = folder.path() / "read-only";
    fs::create_directories(readOnly);
    // Read and execute let the folder be listed but not written to; the listing is needed for the
    // emptiness check at the end.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    // The super-user writes into any folder of an ordinary file system; /proc takes no
    // files from anyone.
    const std::string unwritable = ::geteuid() == 0 ? "/proc/r206-export.xlsx" : (readOnly / "r.xlsx").string();
    // The second path lies in a folder that does not exist, and the writer must not create it. The
    // error may come from any of the three steps, so the whole sequence stands inside
    // EXPECT_THROW.
    for (const std::string& path : {unwritable, folder.file("missing/r.xlsx")}) {
        EXPECT_THROW(
            {
                XlsxFile file(path);
                file.write(file.addSheet("Sheet1"), 0, 0, 1.0);
                file.commit();
            },
            Error)
            << path;
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    // A temporary file left beside the refused target would show up here.
    EXPECT_TRUE(fs::is_empty(readOnly));
}

// Both ways of opening must raise an error for a path that does not exist, so the caller learns of
// it instead of an application starting with nothing to show.
TEST(LauncherTest, AMissingFileIsNotHandedToAnyApplication)
{
    DesktopLauncher launcher;
    EXPECT_THROW(launcher.openWithDefaultApplication("/nonexistent/r206.xlsx"), Error);
    EXPECT_THROW(launcher.openWithOfficeSuite("/nonexistent/r206.xlsx"), Error);
}

} // namespace
