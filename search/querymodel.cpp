/*
 * Serves an open query to a grid as a table, reading rows in batches and keeping a sliding window
 * of them. reachMore makes the row count grow, while hold moves the window to a row already
 * counted, reading on or running the query again. Cell reads pass through heldRow and so through
 * hold, which is why the window state is mutable and a const read can move the query. Marks are
 * laid over the values when a cell is read, from entries by key, one setting for all rows and an
 * inversion flag.
 */
#include "search/querymodel.h"

#include "appframework/guard.h"
#include "search/multiselection.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace r206::search {

namespace {

// One shared null, so that valueAt can return a reference even when there is no cell to refer to.
const Variant& nullVariant()
{
    static const Variant null;
    return null;
}

/// A mark read as a number: null and 0 are unmarked.
bool unmarked(const Variant& mark)
{
    return mark.isNull() || listText(mark) == "0";
}

} // namespace

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void QueryModel::attach(db::Query& query)
{
    beginResetModel();
    query_ = &query;
    columns_.clear();
    for (std::size_t i = 0; i < query.FieldCount(); ++i)
        columns_.push_back({query.Fields(i).FieldName(), query.Fields(i).type()});
    rows_.clear();
    first_ = 0;
    // Reading starts where the query stands, while rerun counts from the start after Open, so the
    // query must stand on its first row here or the row numbers would disagree.
    more_ = !query.Eof();
    broken_ = false;
    reached_ = 0;
    end_ = !more_;
    current_ = -1;
    // Marks go with the old rows, but the mark and key columns chosen by setMarkField stay in
    // force for the new query.
    allMarks_.reset();
    inverted_ = false;
    marks_.clear();
    endResetModel();
    // Called after the reset has ended, because the first batch is announced as inserted rows of
    // its own.
    reachMore(kBatch);
}

void QueryModel::clear()
{
    beginResetModel();
    query_ = nullptr;
    columns_.clear();
    rows_.clear();
    first_ = 0;
    more_ = false;
    broken_ = false;
    reached_ = 0;
    end_ = true;
    current_ = -1;
    allMarks_.reset();
    inverted_ = false;
    marks_.clear();
    endResetModel();
}

void QueryModel::readRow() const
{
    // The query stands on the row after the window; Next() on the last row sets Eof.
    std::vector<Variant> row;
    row.reserve(columns_.size());
    for (std::size_t c = 0; c < columns_.size(); ++c)
        row.push_back(query_->value(c));
    rows_.push_back(std::move(row));
    query_->Next();
    more_ = !query_->Eof();
    // Dropping the front row and raising first_ together keeps first_ + rows_.size() equal to the
    // query's position. With rows 0 to 4095 held, reading row 4096 leaves 1 to 4096.
    if (static_cast<int>(rows_.size()) > kWindow) {
        rows_.pop_front();
        ++first_;
    }
}

void QueryModel::rerun(int first) const
{
    // The query's own AfterOpen (which attaches a model) stays out of a run for rows.
    struct KeepAfterOpen {
        db::Query& query;
        std::function<void(db::Query&)> kept = std::move(query.AfterOpen);
        // The destructor puts the handler back even when Close, Open or Next throws.
        ~KeepAfterOpen() { query.AfterOpen = std::move(kept); }
    } keep{*query_};
    // A moved-from std::function may still hold a callable, so it is emptied explicitly.
    query_->AfterOpen = nullptr;
    rows_.clear();
    first_ = 0;
    more_ = false;
    query_->Close();
    query_->Open();
    more_ = !query_->Eof();
    // Rows are skipped without reading their values. If the query now returns fewer rows, the loop
    // stops short of first and hold finds the row missing.
    for (; first_ < first && more_; ++first_) {
        query_->Next();
        more_ = !query_->Eof();
    }
}

bool QueryModel::hold(int row) const
{
    if (!query_ || row < 0 || row >= reached_)
        return false;
    const auto inWindow = [&] { return row >= first_ && row < first_ + static_cast<int>(rows_.size()); };
    if (inWindow())
        return true;
    // Tested after the window, so rows already held stay readable after a failure; other rows stay
    // out of reach until attach or clear.
    if (broken_)
        return false;
    // A row before the window: the query again, the window starting half a window before
    // the row (scrolling back reads the query again once every half window). A row far
    // past it: the rows in between skipped, not held.
    const int start = std::max(0, row - kWindow / 2);
    // With rows 5904 to 9999 held, asking for row 5000 gives start 2952: the query runs again,
    // skips 2952 rows and holds 2952 to 5000. With 0 to 4095 held, asking for row 9000 gives start
    // 6952: rows 4096 to 6951 are skipped and 6952 to 9000 held.
    const bool ok = app::runGuarded([&] {
        try {
            if (row < first_) {
                rerun(start);
            } else if (start > first_ + static_cast<int>(rows_.size())) {
                // The query stands just past the window, so first_ must take that position before
                // clear() loses the size.
                first_ += static_cast<int>(rows_.size());
                rows_.clear();
                for (; first_ < start && more_; ++first_) {
                    query_->Next();
                    more_ = !query_->Eof();
                }
            }
            while (first_ + static_cast<int>(rows_.size()) <= row && more_)
                readRow();
        } catch (...) {
            broken_ = true;
            more_ = false;
            throw;
        }
    });
    // The window is tested again because the query can end before the row without any error.
    return ok && inWindow();
}

// The pointer goes into the window, so it must not be kept across a request for another row:
// readRow may drop the row and rerun clears them all.
const std::vector<Variant>* QueryModel::heldRow(int row) const
{
    if (!hold(row))
        return nullptr;
    return &rows_[static_cast<std::size_t>(row - first_)];
}

void QueryModel::reachMore(int count)
{
    if (!query_ || end_ || broken_)
        return;
    // The window back at the rows reached, then new rows after them. The rows read before
    // a failure are kept, and no more are asked for.
    if (reached_ > 0 && !hold(reached_ - 1)) {
        end_ = true;
        return;
    }
    int added = 0;
    std::exception_ptr failure;
    try {
        for (; added < count && more_; ++added)
            readRow();
    } catch (...) {
        broken_ = true;
        more_ = false;
        // The exception is kept until the rows read before it have been announced; thrown at once,
        // it would leave them out of the row count.
        failure = std::current_exception();
    }
    if (added > 0) {
        // The rows are read first because their number is unknown until then. With 256 reached and
        // 100 added, rows 256 to 355 are announced.
        beginInsertRows({}, reached_, reached_ + added - 1);
        reached_ += added;
        endInsertRows();
    }
    if (!more_)
        end_ = true;
    if (failure)
        std::rethrow_exception(failure);
}

int QueryModel::fetchAtLeast(int count)
{
    if (reached_ < count)
        reachMore(count - reached_);
    return reached_;
}

int QueryModel::fetchAll()
{
    while (!end_ && !broken_)
        reachMore(kBatch);
    return reached_;
}

void QueryModel::forEachRow(const std::function<void(int row, const std::vector<Variant>& values)>& visit)
{
    fetchAll();
    std::vector<Variant> values;
    for (int row = 0; row < reached_; ++row) {
        const std::vector<Variant>* held = heldRow(row);
        if (!held)
            break;
        // A copy, so that visit may ask the model for other rows, and so that the mark replaces
        // the query's value without changing the window.
        values = *held;
        if (markField_ >= 0 && markField_ < static_cast<int>(values.size()))
            values[static_cast<std::size_t>(markField_)] = markOf(row, *held);
        visit(row, values);
    }
}

void QueryModel::setValueAt(int row, int column, Variant value)
{
    if (row < 0 || column < 0 || row >= reached_ || column >= static_cast<int>(columns_.size()))
        return;
    if (column == markField_) {
        setMarked(row, !unmarked(value) && listText(value) == "1");
        return;
    }
    if (!hold(row))
        return;
    // The change lives in the held row alone: once the row leaves the window and is read again,
    // the query's value is back.
    rows_[static_cast<std::size_t>(row - first_)][static_cast<std::size_t>(column)] = std::move(value);
    emit dataChanged(index(row, column), index(row, column));
}

std::string QueryModel::fieldName(int column) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return {};
    return columns_[static_cast<std::size_t>(column)].name;
}

const Variant& QueryModel::valueAt(int row, int column) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size()))
        return nullVariant();
    const std::vector<Variant>* values = heldRow(row);
    if (!values)
        return nullVariant();
    if (column == markField_) {
        // A mark is computed, not stored in the row, so cell_ gives the returned reference
        // something to refer to; the next mark read overwrites it.
        cell_ = markOf(row, *values);
        return cell_;
    }
    return (*values)[static_cast<std::size_t>(column)];
}

// --- Marks -----------------------------------------------------------------------------------

void QueryModel::setMarkField(int markField, int keyField)
{
    markField_ = markField;
    keyField_ = keyField;
    allMarks_.reset();
    inverted_ = false;
    marks_.clear();
    marksChanged();
}

std::string QueryModel::keyOf(int row, const std::vector<Variant>& values) const
{
    if (keyField_ >= 0 && keyField_ < static_cast<int>(values.size()))
        return listText(values[static_cast<std::size_t>(keyField_)]);
    return "#" + std::to_string(row);
}

// The row's own entry wins, then the setting for all rows, then the query's value. An entry of
// true reads 1, or 0 while inverted_ is set; an uninverted query value is returned as it is, null
// included.
Variant QueryModel::markOf(int row, const std::vector<Variant>& values) const
{
    const auto set = marks_.find(keyOf(row, values));
    if (set != marks_.end())
        return Variant(std::int64_t{set->second != inverted_ ? 1 : 0});
    if (allMarks_)
        return Variant(std::int64_t{*allMarks_ != inverted_ ? 1 : 0});
    const Variant& own = markField_ >= 0 && markField_ < static_cast<int>(values.size())
                             ? values[static_cast<std::size_t>(markField_)]
                             : nullVariant();
    if (!inverted_)
        return own;
    return Variant(std::int64_t{unmarked(own) ? 1 : 0});
}

bool QueryModel::marked(int row) const
{
    return listText(valueAt(row, markField_)) == "1";
}

void QueryModel::setMarked(int row, bool marked)
{
    const std::vector<Variant>* values = heldRow(row);
    if (!values || markField_ < 0)
        return;
    // Stored so that markOf's inversion gives the wanted result: marking while inverted_ is set
    // stores false, which reads as 1.
    marks_[keyOf(row, *values)] = marked != inverted_;
    marksChanged();
}

void QueryModel::markAll(bool marked)
{
    // One value covers rows not yet read as well, so nothing is fetched; earlier single marks and
    // the inversion would contradict it and are dropped.
    allMarks_ = marked;
    inverted_ = false;
    marks_.clear();
    marksChanged();
}

void QueryModel::invertMarks()
{
    // Flipping the flag inverts unread rows too, and a second call restores the earlier marks
    // exactly.
    inverted_ = !inverted_;
    marksChanged();
}

void QueryModel::marksChanged()
{
    // Rows of one key share a mark: every row the grid shows may change.
    if (reached_ > 0 && markField_ >= 0 && markField_ < static_cast<int>(columns_.size()))
        emit dataChanged(index(0, markField_), index(reached_ - 1, markField_));
}

// --- The grid's table --------------------------------------------------------------------

void QueryModel::setCurrentRow(int row)
{
    if (row == current_)
        return;
    const int old = current_;
    // Set before the signals, since views answer them by calling headerData, which compares with
    // current_.
    current_ = row;
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    // Counts rows reached, not rows held, so the grid keeps its length when the window drops rows.
    // A table has no child rows, hence 0 under a valid parent.
    return parent.isValid() ? 0 : reached_;
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(valueAt(index.row(), index.column()).toString());
    case Qt::TextAlignmentRole:
        if (columns_[static_cast<std::size_t>(index.column())].type == db::ColumnType::Number)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return QString::fromStdString(fieldName(section));
        return {};
    }
    if (role == Qt::DisplayRole)
        return section == current_ ? QStringLiteral("\u25B6") : QString();
    return {};
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const
{
    // Tests end_ and not more_: after scrolling back, more_ is true again merely because rows
    // follow the window.
    return !parent.isValid() && query_ && !end_ && !broken_;
}

void QueryModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !canFetchMore(parent))
        return;
    // Called from the grid's own event handling: a read error goes to the application's
    // error handler and the grid keeps the rows it has.
    app::runGuarded([this] { reachMore(kBatch); });
}

} // namespace r206::search
