#pragma once
// The rows of an open query as a read-only table for a data grid. Rows are read from the
// query as the grid asks for them (in batches), so a large result is not read at once. The
// model keeps a current row, shown by the row indicator, as a data set does.

#include "common/variant.h"
#include "dbaccess/query.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

namespace r206::search {

class QueryModel final : public QAbstractTableModel {
public:
    explicit QueryModel(QObject* parent = nullptr);

    /// Takes the columns of the open query and its first rows. The query must stay open
    /// while the model is attached.
    void attach(db::Query& query);
    /// Forgets the query and its rows (an empty grid).
    void clear();
    bool attached() const { return query_ != nullptr; }
    /// The query the rows come from; null when none is attached.
    db::Query* query() const { return query_; }

    /// Reads rows until at least `count` are held or the query has no more; the rows held.
    int fetchAtLeast(int count);
    /// Reads every remaining row; the rows held.
    int fetchAll();
    /// Changes a cell of the local copy of the rows; nothing reaches the database.
    void setValueAt(int row, int column, Variant value);

    std::string fieldName(int column) const;
    /// The value of a cell; null outside the rows held.
    const Variant& valueAt(int row, int column) const;

    int currentRow() const { return current_; }
    /// Moves the row indicator; -1 for none.
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kBatch = 256;

private:
    void append(int count);

    db::Query* query_ = nullptr;
    std::vector<db::Column> columns_;
    std::vector<std::vector<Variant>> rows_;
    bool more_ = false;
    int current_ = -1;
};

} // namespace r206::search
