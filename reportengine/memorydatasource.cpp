/*
 * Keeps rows in a vector and serves the current one by column index or by field name. Both ways
 * end in value(), so they treat the end of the data alike.
 */
#include "memorydatasource.h"

#include "common/errors.h"

#include <QString>

namespace r206::report {

MemoryDataSource::MemoryDataSource(std::vector<std::string> fields, std::vector<std::vector<r206::Variant>> rows)
    : fields_(std::move(fields))
{
    // Goes through addRow so that these rows get the same length check.
    for (auto& r : rows)
        addRow(std::move(r));
}

void MemoryDataSource::addRow(std::vector<r206::Variant> row)
{
    if (row.size() != fields_.size())
        throw r206::Error("A row has " + std::to_string(row.size()) + " values for " + std::to_string(fields_.size())
                          + " fields");
    rows_.push_back(std::move(row));
}

const r206::Variant& MemoryDataSource::value(int index) const
{
    // Static because a reference is returned; it must outlive the call.
    static const r206::Variant none;
    if (eof())
        return none;
    return rows_[position_].at(static_cast<std::size_t>(index));
}

r206::Variant MemoryDataSource::fieldValue(const std::string& name) const
{
    const QString wanted = QString::fromStdString(name);
    // With duplicate names the first column wins.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (QString::fromStdString(fields_[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return value(static_cast<int>(i));
    throw r206::Error("Field \"" + name + "\" not found");
}

} // namespace r206::report
