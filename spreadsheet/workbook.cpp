#include "spreadsheet/workbook.h"

#include "common/errors.h"

#include <algorithm>
#include <cctype>

namespace r206::spreadsheet {

namespace {

bool sameName(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

Workbook::Workbook() : sheets_{"Sheet1"}
{
}

bool Workbook::taken(const std::string& name, std::size_t except) const
{
    for (std::size_t i = 0; i < sheets_.size(); ++i)
        if (i != except && sameName(sheets_[i], name))
            return true;
    return false;
}

const std::string& Workbook::add()
{
    std::size_t number = sheets_.size() + 1;
    while (taken("Sheet" + std::to_string(number), sheets_.size()))
        ++number;
    sheets_.push_back("Sheet" + std::to_string(number));
    return sheets_.back();
}

void Workbook::rename(std::size_t index, std::string name)
{
    if (index >= sheets_.size())
        throw Error("The workbook has no worksheet " + std::to_string(index));
    if (taken(name, index))
        throw Error("The workbook already has a worksheet named " + name);
    sheets_[index] = std::move(name);
}

} // namespace r206::spreadsheet
