#pragma once
// Reads a written workbook back with a real reader (openpyxl, from python3-openpyxl): sheet
// names, the cells that hold a value, typed, and the column widths.

#include <map>
#include <string>
#include <vector>

namespace r206::spreadsheet::test {

struct ReadCell {
    char kind = 0;      ///< 'S' text, 'N' number, 'D' date (a number with a date format)
    std::string text;   ///< 'S'
    double number = 0;  ///< 'N'; 'D': the serial day number (day 0 = 30/12/1899)
    std::string format; ///< 'D': the number format
};

struct ReadSheet {
    std::string name;
    std::map<std::string, ReadCell> cells; ///< by reference ("A1"); empty cells absent
    std::map<std::string, double> widths;  ///< by column letter, as stored in the file
};

/// Throws std::runtime_error when the reader is missing or cannot read the file.
std::vector<ReadSheet> readWorkbook(const std::string& path);

/// The names of the sheets, in order.
std::vector<std::string> sheetNames(const std::vector<ReadSheet>& book);

/// The width a column of `characters` gets in the file (the format stores the width with
/// the cell padding: whole pixels of a 7-pixel digit plus 5, in 256ths).
double storedWidth(double characters);

} // namespace r206::spreadsheet::test
