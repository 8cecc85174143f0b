/*
 * Turns the open inconsistency query into what the grid and the printed list show.
 * InconsistencyModel::load looks up the column table's fields in the query, copies every row into
 * memory and rewinds the cursor; cells and footer are then answered from that copy. The printed
 * list instead walks the query itself through QueryPipeline, so it moves the same cursor that load
 * uses.
 */
#include "errors/inconsistencyrows.h"

#include "reportengine/displayformat.h"

namespace r206::errors {

const std::vector<std::string>& inconsistenciaLines()
{
    // The shortened text has its own alias, descricao, while i.* still carries the whole
    // descricao_erro. The grid's last column looks the alias up by name, so renaming it here means
    // changing inconsistencyColumns too.
    static const std::vector<std::string> lines = {
        "select i.*,",
        "       substr(i.descricao_erro, 1, 250) descricao",
        "  from norda_fis.inconsistencia_contabilizacao i",
        "order by i.data,",
        "         i.especie",
        " ",
    };
    return lines;
}

const std::array<InconsistencyColumn, 6>& inconsistencyColumns()
{
    // The five fixed widths add up to 491 pixels, and the last column takes what remains. The 6 is
    // also the length of each stored row and the column limit in text(), so a new column changes
    // all of them.
    static const std::array<InconsistencyColumn, 6> columns = {{
        {"cxGrid1DBTableView1CODIGO_EMPRESA", "CODIGO_EMPRESA", "Empresa", 76},
        {"cxGrid1DBTableView1DATA", "DATA", "Data", 74},
        {"cxGrid1DBTableView1CHAVE", "CHAVE", "Chave", 69},
        {"cxGrid1DBTableView1ESPECIE", "ESPECIE", "Espécie", 126},
        {"cxGrid1DBTableView1DOCUMENTO", "DOCUMENTO", "Documento", 146},
        {"cxGrid1DBTableView1DESCRICAO", "DESCRICAO", "Descrição", 0},
    }};
    return columns;
}

std::string totalInconsistencias(std::size_t rows, const FormatSettings& fs)
{
    // The label is part of the format itself: with '.' as thousands separator, 1234 rows give
    // "Total:1.234".
    return report::DisplayFormatter(fs).formatFloat(kTotalFormat, static_cast<double>(rows));
}

std::string shortDate(DateTime value, const FormatSettings& fs)
{
    return report::DisplayFormatter(fs).formatDateTime("ddddd", value);
}

std::string periodoContabil(DateTime inicio, DateTime fim, const FormatSettings& fs)
{
    return shortDate(inicio, fs) + " a " + shortDate(fim, fs);
}

InconsistencyModel::InconsistencyModel(QObject* parent) : QAbstractTableModel(parent)
{
}

void InconsistencyModel::load(db::Query& query)
{
    const auto& columns = inconsistencyColumns();
    // Field positions are resolved once before the loop, so each cell is then read by number, not
    // by name.
    std::array<std::size_t, 6> index{};
    for (std::size_t c = 0; c < columns.size(); ++c)
        index[c] = query.FieldByName(columns[c].field).index();

    // Rows gather in a local vector first, so an exception while fetching leaves the grid's former
    // rows in place and no view sees a partial load.
    std::vector<std::array<Variant, 6>> rows;
    for (query.First(); !query.Eof(); query.Next()) {
        auto& row = rows.emplace_back();
        for (std::size_t c = 0; c < columns.size(); ++c)
            row[c] = query.value(index[c]);
    }
    query.First();

    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void InconsistencyModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

QString InconsistencyModel::text(int row, int column) const
{
    // Negative numbers are tested before the casts, which would turn -1 into a huge index.
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= rows_.size() || column >= 6)
        return {};
    const Variant& value = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    return QString::fromStdString(report::DisplayFormatter().format(value, {}));
}

QString InconsistencyModel::total() const
{
    return QString::fromStdString(totalInconsistencias(rows_.size()));
}

int InconsistencyModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int InconsistencyModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(inconsistencyColumns().size());
}

QVariant InconsistencyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= rows_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::ToolTipRole:
        // The whole cell when the column is too narrow for it.
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const Variant& value = rows_[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter)
                                   | (value.isNumber() ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

QVariant InconsistencyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(inconsistencyColumns()[static_cast<std::size_t>(section)].header);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

std::string QueryPipeline::fieldName(int index) const
{
    return query_.Fields(static_cast<std::size_t>(index)).FieldName();
}

} // namespace r206::errors
