#pragma once
// A data source over rows held in memory: for tests, benchmarks and small fixed lists.

#include "reportengine/datasource.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace r206::report {

class MemoryDataSource : public DataSource {
public:
    MemoryDataSource(std::vector<std::string> fields, std::vector<std::vector<r206::Variant>> rows = {});

    void addRow(std::vector<r206::Variant> row);
    void setOpen(bool open) { open_ = open; }

    bool isOpen() const override { return open_; }
    void first() override { position_ = 0; }
    void next() override
    {
        if (position_ < rows_.size())
            ++position_;
    }
    bool eof() const override { return position_ >= rows_.size(); }
    bool prior() override
    {
        if (position_ == 0)
            return false;
        position_ = std::min(position_, rows_.size()) - 1;
        return true;
    }
    int fieldCount() const override { return static_cast<int>(fields_.size()); }
    std::string fieldName(int index) const override { return fields_.at(static_cast<std::size_t>(index)); }
    const r206::Variant& value(int index) const override;

    /// The current row's index (rows().size() at eof).
    std::size_t position() const { return position_; }
    /// A value of the current row by field name, any case (as a handler reads its query).
    r206::Variant fieldValue(const std::string& name) const;
    std::size_t rowCount() const { return rows_.size(); }

private:
    std::vector<std::string> fields_;
    std::vector<std::vector<r206::Variant>> rows_;
    std::size_t position_ = 0;
    bool open_ = true;
};

} // namespace r206::report
