/*
 * Reads a workbook back for the tests through openpyxl, a reader independent of the code that
 * wrote it. A Python script runs as a child process and prints the sheets as JSON, which is turned
 * into ReadSheet values; any failure on the way becomes an exception.
 */
#include "workbookreader.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <stdexcept>

namespace r206::spreadsheet::test {

std::vector<ReadSheet> readWorkbook(const std::string& path)
{
    const QString python = QStringLiteral(R206_OPENPYXL_PYTHON);
    if (python.isEmpty())
        throw std::runtime_error("no python3 with openpyxl: install python3-openpyxl and configure again");
    QProcess reader;
    reader.start(python, {QStringLiteral(R206_READ_WORKBOOK_SCRIPT), QString::fromStdString(path)});
    // -1 waits without a time limit. The exit code means something only after a normal exit, so
    // the status is tested first.
    if (!reader.waitForFinished(-1) || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        throw std::runtime_error("openpyxl could not read " + path + ": "
                                 + reader.readAllStandardError().toStdString());
    const auto json = nlohmann::json::parse(reader.readAllStandardOutput().toStdString());
    std::vector<ReadSheet> book;
    for (const auto& s : json) {
        ReadSheet sheet;
        sheet.name = s.at("name").get<std::string>();
        for (const auto& [ref, value] : s.at("cells").items()) {
            ReadCell cell;
            // Each cell is an array: kind, value and, for kind D, the number format. Only S
            // carries text; the other kinds are read as numbers.
            cell.kind = value.at(0).get<std::string>().at(0);
            if (cell.kind == 'S')
                cell.text = value.at(1).get<std::string>();
            else
                cell.number = value.at(1).get<double>();
            if (cell.kind == 'D')
                cell.format = value.at(2).get<std::string>();
            sheet.cells[ref] = cell;
        }
        for (const auto& [column, width] : s.at("widths").items())
            sheet.widths[column] = width.get<double>();
        book.push_back(std::move(sheet));
    }
    return book;
}

std::vector<std::string> sheetNames(const std::vector<ReadSheet>& book)
{
    std::vector<std::string> names;
    for (const auto& sheet : book)
        names.push_back(sheet.name);
    return names;
}

// Seven pixels a character plus five of padding, cut to 1/256 of a character: 13 gives 91 + 5 = 96
// pixels, and 3510/256 = 13.7109375.
double storedWidth(double characters)
{
    const double pixels = std::floor(characters * 7 + 0.5) + 5;
    return std::floor(pixels / 7 * 256) / 256;
}

} // namespace r206::spreadsheet::test
