#pragma once
// The multi-selection dialog's grid: eleven fixed columns over the rows of a QueryModel (see
// GridBinding), a check box in column 0 that changes the row's mark in the local copy of the
// rows, and the text colour of each row (inactive records in red while the active filter is
// shown). The selected row is drawn white on dark blue by the grid's palette.

#include "search/multiselection.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStyledItemDelegate>

namespace r206::search {

class QueryModel;

/// The selected row's background: red 10, green 36, blue 106.
inline QColor selectedRowColour()
{
    return QColor(10, 36, 106);
}

class MarkGridModel final : public QAbstractTableModel {
public:
    MarkGridModel(QueryModel* rows, QObject* parent = nullptr);

    void setBinding(const GridBinding& binding);
    /// Whether the active filter panel is shown (inactive rows are then red).
    void setActivePanelShown(bool shown);
    /// The field whose 0 / 1 the check box shows.
    void setMarkField(int field) { markField_ = field; }

    /// The text colour of a row that is not selected.
    QColor rowColour(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    QueryModel* rows_;
    GridBinding binding_;
    bool activeShown_ = false;
    int markField_ = 0;
};

/// Draws column 0's check box centred and toggles it on a click or the space bar.
class CenteredCheckDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

} // namespace r206::search
