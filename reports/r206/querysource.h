#pragma once
// A query as the rows a report prints (the report's data pipeline over a query). The engine
// moves the query's current row as it prints, so code that reads the query during printing
// sees the row being printed — a group footer's handler the group's last row, as the engine
// steps the query back one row while the footer prints (a forward-only query keeps that one
// row for it). The pipeline never opens or closes the query, except that a forward-only
// query is run again when a new pass asks for its first row once it has moved past it.

#include "dbaccess/query.h"
#include "reportengine/datasource.h"

#include <functional>

namespace r206::reports {

class QueryDataSource : public report::DataSource {
public:
    explicit QueryDataSource(db::Query& query) : query_(query) {}

    bool isOpen() const override { return query_.Active(); }
    void first() override;
    void next() override;
    bool eof() const override { return query_.Eof(); }
    bool prior() override;
    int fieldCount() const override { return static_cast<int>(query_.FieldCount()); }
    std::string fieldName(int index) const override;
    const Variant& value(int index) const override { return query_.value(static_cast<std::size_t>(index)); }

    db::Query& query() const { return query_; }

    /// Called with the number of the row just reached (1-based) every `every` rows.
    void setProgress(std::function<void(std::size_t row)> progress, std::size_t every = 1000)
    {
        progress_ = std::move(progress);
        every_ = every ? every : 1;
    }

private:
    void reached();

    db::Query& query_;
    std::function<void(std::size_t)> progress_;
    std::size_t every_ = 1000;
    std::size_t row_ = 0;
    bool steppedBack_ = false; ///< the next next() returns to a row already counted
};

} // namespace r206::reports
