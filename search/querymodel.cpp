#include "search/querymodel.h"

#include "appframework/guard.h"

#include <exception>

namespace r206::search {

namespace {

const Variant& nullVariant()
{
    static const Variant null;
    return null;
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
    more_ = !query.Eof();
    current_ = -1;
    endResetModel();
    append(kBatch);
}

void QueryModel::clear()
{
    beginResetModel();
    query_ = nullptr;
    columns_.clear();
    rows_.clear();
    more_ = false;
    current_ = -1;
    endResetModel();
}

void QueryModel::append(int count)
{
    // The query stands on the first row not read yet; Next() on the last row sets Eof. The
    // rows read before a failure are kept, and no more are asked for.
    std::vector<std::vector<Variant>> batch;
    std::exception_ptr failure;
    try {
        for (int n = 0; n < count && more_; ++n) {
            std::vector<Variant> row;
            row.reserve(columns_.size());
            for (std::size_t c = 0; c < columns_.size(); ++c)
                row.push_back(query_->value(c));
            batch.push_back(std::move(row));
            query_->Next();
            more_ = !query_->Eof();
        }
    } catch (...) {
        more_ = false;
        failure = std::current_exception();
    }
    if (!batch.empty()) {
        const int first = static_cast<int>(rows_.size());
        beginInsertRows({}, first, first + static_cast<int>(batch.size()) - 1);
        for (auto& row : batch)
            rows_.push_back(std::move(row));
        endInsertRows();
    }
    if (failure)
        std::rethrow_exception(failure);
}

int QueryModel::fetchAtLeast(int count)
{
    const int held = static_cast<int>(rows_.size());
    if (held < count)
        append(count - held);
    return static_cast<int>(rows_.size());
}

int QueryModel::fetchAll()
{
    while (more_)
        append(kBatch);
    return static_cast<int>(rows_.size());
}

void QueryModel::setValueAt(int row, int column, Variant value)
{
    if (row < 0 || column < 0 || row >= static_cast<int>(rows_.size()) || column >= static_cast<int>(columns_.size()))
        return;
    rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(value);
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
    if (row < 0 || column < 0 || row >= static_cast<int>(rows_.size()) || column >= static_cast<int>(columns_.size()))
        return nullVariant();
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void QueryModel::setCurrentRow(int row)
{
    if (row == current_)
        return;
    const int old = current_;
    current_ = row;
    if (old >= 0 && old < rowCount())
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < rowCount())
        emit headerDataChanged(Qt::Vertical, row, row);
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Variant& value = valueAt(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(value.toString());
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
    return !parent.isValid() && more_;
}

void QueryModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !more_)
        return;
    // Called from the grid's own event handling: a read error goes to the application's
    // error handler and the grid keeps the rows it has.
    app::runGuarded([this] { append(kBatch); });
}

} // namespace r206::search
