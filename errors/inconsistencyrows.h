#pragma once
// What the accounting inconsistency report shows, apart from drawing: the statement of
// Q_Inconsistencia, the grid's columns, the period and footer texts, the grid's rows read from
// the open query, and the query as the rows the printed list walks.

#include "common/datetime.h"
#include "common/formatsettings.h"
#include "common/variant.h"
#include "dbaccess/query.h"
#include "reportengine/datasource.h"

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace r206::errors {

/// The lines of Q_Inconsistencia, exactly (the last one holds one space).
const std::vector<std::string>& inconsistenciaLines();

/// A column of the grid: its name, the query's field, the header and the width in pixels
/// (0: the rest of the grid).
struct InconsistencyColumn {
    const char* name;
    const char* field;
    const char* header;
    int width;
};

/// The grid's columns in order.
const std::array<InconsistencyColumn, 6>& inconsistencyColumns();

/// The display format of the row count under the first column.
inline constexpr std::string_view kTotalFormat = "Total:,0";

/// The footer's row count: "Total:" and the count with thousands separators.
std::string totalInconsistencias(std::size_t rows, const FormatSettings& fs = FormatSettings::current());

/// A date in the short date format.
std::string shortDate(DateTime value, const FormatSettings& fs = FormatSettings::current());

/// The period of the printed list's header: "05/03/2025 a 05/03/2025".
std::string periodoContabil(DateTime inicio, DateTime fim, const FormatSettings& fs = FormatSettings::current());

/// The rows of the grid, read whole from the open query each time it opens (so that the
/// footer can count them); the query's cursor is left on its first row. Cells show the
/// query's values as the grid's text: numbers plain, dates in the short date format.
class InconsistencyModel final : public QAbstractTableModel {
public:
    explicit InconsistencyModel(QObject* parent = nullptr);

    /// Reads every row of the open query.
    void load(db::Query& query);
    /// An empty grid.
    void clear();

    /// The text of a cell.
    QString text(int row, int column) const;
    /// The footer's text under the first column.
    QString total() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<std::array<Variant, 6>> rows_;
};

/// An open query as the rows a report prints: the report moves the query's current row, so
/// code reading the query while printing sees the row being printed. Never opens or closes it.
class QueryPipeline final : public report::DataSource {
public:
    explicit QueryPipeline(db::Query& query) : query_(query) {}

    bool isOpen() const override { return query_.Active(); }
    void first() override { query_.First(); }
    void next() override { query_.Next(); }
    bool eof() const override { return query_.Eof(); }
    int fieldCount() const override { return static_cast<int>(query_.FieldCount()); }
    std::string fieldName(int index) const override;
    const Variant& value(int index) const override { return query_.value(static_cast<std::size_t>(index)); }

private:
    db::Query& query_;
};

} // namespace r206::errors
