#pragma once
// The rows of an open query as a read-only table for a data grid. Rows are read from the
// query as the grid scrolls to them (in batches), and the model holds a window of them, not
// the whole result: a row outside the window is read again from the query (run again from the
// start when the row lies before the window). The model keeps a current row, shown by the row
// indicator, as a data set does, and the marks of a multi-selection grid, kept by each row's
// key so that they outlive the rows held.

#include "common/variant.h"
#include "dbaccess/query.h"

#include <QAbstractTableModel>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace r206::search {

class QueryModel final : public QAbstractTableModel {
public:
    /// Rows read at a time as the grid scrolls on.
    static constexpr int kBatch = 256;
    /// Rows held at most.
    static constexpr int kWindow = 4096;

    explicit QueryModel(QObject* parent = nullptr);

    /// Takes the columns of the open query and its first rows. The query must stay open
    /// while the model is attached; the model may run it again (without its AfterOpen) to
    /// read rows it no longer holds, so a forward-only query serves as well as any.
    void attach(db::Query& query);
    /// Forgets the query, its rows and the marks (an empty grid).
    void clear();
    bool attached() const { return query_ != nullptr; }
    /// The query the rows come from; null when none is attached.
    db::Query* query() const { return query_; }

    /// Reads rows until at least `count` have been reached or the query has no more; the
    /// rows reached.
    int fetchAtLeast(int count);
    /// Reads to the end of the query; the rows reached (the last kWindow of them held).
    int fetchAll();
    /// Calls `visit` with every row of the query in order, from the first (the query runs
    /// again when the first rows are no longer held); every row is then reached. A row's
    /// values are valid during the call only; the mark field reads as the row's mark.
    void forEachRow(const std::function<void(int row, const std::vector<Variant>& values)>& visit);
    /// Rows held in memory (at most kWindow).
    int heldRows() const { return static_cast<int>(rows_.size()); }

    /// Changes a cell of the rows held (the mark field: the row's mark); nothing reaches the
    /// database.
    void setValueAt(int row, int column, Variant value);

    std::string fieldName(int column) const;
    /// The value of a cell, read from the query when the row is not held; null outside the
    /// rows reached. Valid until another row is asked for.
    const Variant& valueAt(int row, int column) const;

    // --- Marks -----------------------------------------------------------------------------
    /// The field that holds a row's mark (its value from the query until a mark is set) and
    /// the field whose text is the row's key (-1: the row's position): rows of one key share
    /// their mark. -1, -1: no marks.
    void setMarkField(int markField, int keyField);
    /// True when the row's mark reads 1.
    bool marked(int row) const;
    void setMarked(int row, bool marked);
    /// Every row marked (true) or unmarked (false).
    void markAll(bool marked);
    /// Every row's mark inverted (a null or 0 mark becomes 1, anything else 0).
    void invertMarks();

    int currentRow() const { return current_; }
    /// Moves the row indicator; -1 for none.
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    /// Reads new rows past the rows reached (at most `count`), announcing them.
    void reachMore(int count);
    /// Holds `row` (one of the rows reached); false when it cannot be read.
    bool hold(int row) const;
    /// Reads the query's current row into the window and moves on.
    void readRow() const;
    /// Runs the query again and skips to `first`, holding nothing yet.
    void rerun(int first) const;
    const std::vector<Variant>* heldRow(int row) const;
    std::string keyOf(int row, const std::vector<Variant>& values) const;
    Variant markOf(int row, const std::vector<Variant>& values) const;
    void marksChanged();

    db::Query* query_ = nullptr;
    std::vector<db::Column> columns_;
    // The window: rows first_ .. first_ + rows_.size() - 1; the query stands on the row after.
    mutable std::deque<std::vector<Variant>> rows_;
    mutable int first_ = 0;
    mutable bool more_ = false;   ///< the query has rows past the window's end
    mutable bool broken_ = false; ///< a read failed: no more reading
    int reached_ = 0;             ///< rows read so far (the grid's row count)
    bool end_ = false;            ///< the query's end was reached
    mutable Variant cell_;        ///< the mark given out by valueAt
    int current_ = -1;

    int markField_ = -1;
    int keyField_ = -1;
    std::optional<bool> allMarks_;                ///< every row's mark, when set for all
    bool inverted_ = false;                       ///< marks read inverted
    std::unordered_map<std::string, bool> marks_; ///< by key, before inversion
};

} // namespace r206::search
