/*
 * Shows the rows of a QueryModel in a fixed set of columns, one of them a check box, and draws and
 * toggles that box in the middle of its cell. MarkGridModel keeps no rows: it maps each column to
 * a field through its binding, reads values from rows_ and forwards its signals. A click travels
 * from CenteredCheckDelegate::editorEvent to setData, which stores the mark in the row itself. Row
 * numbers are the same in both models.
 */
#include "search/markgrid.h"

#include "search/querymodel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace r206::search {

MarkGridModel::MarkGridModel(QueryModel* rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows)
{
    // -1 means that no field is bound, so columns stay blank until setBinding is called.
    binding_.fieldOf.fill(-1);
    // The grid follows the rows as they are read, reset and marked.
    connect(rows_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    // Each begin call must be matched by its end call, so both signals of a pair are forwarded,
    // and the view never sees a half-finished change.
    connect(rows_, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(rows_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(rows_, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(rows_, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // Columns here differ from the source's fields, and one field can change the colour of a
        // whole row, so the full width of the row is announced.
        emit dataChanged(index(from.row(), 0), index(to.row(), kGridColumns - 1));
    });
}

void MarkGridModel::setBinding(const GridBinding& binding)
{
    // A new binding changes the titles as well as the cells, so the whole model is reset.
    beginResetModel();
    binding_ = binding;
    endResetModel();
}

void MarkGridModel::setActivePanelShown(bool shown)
{
    activeShown_ = shown;
    // The texts stay the same, so the view is asked to refresh colours alone. Without rows there
    // is no valid index to announce.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, kGridColumns - 1), {Qt::ForegroundRole});
}

QColor MarkGridModel::rowColour(int row) const
{
    if (!activeShown_)
        return Qt::black;
    // While the panel is shown, a row is black when its active field reads 1 and red otherwise. An
    // unbound active column gives an empty text, and so red.
    const int active = binding_.fieldOf[kActiveColumn];
    const std::string text = active >= 0 ? listText(rows_->valueAt(row, active)) : std::string();
    return text == "1" ? QColor(Qt::black) : QColor(Qt::red);
}

int MarkGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_->rowCount();
}

int MarkGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kGridColumns;
}

QVariant MarkGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int field = binding_.fieldOf[static_cast<std::size_t>(index.column())];
    // The check column reads the mark field and not the binding, and gives no display text, so no
    // 1 or 0 appears beside the box.
    if (index.column() == kCheckColumn) {
        if (role == Qt::CheckStateRole)
            return listText(rows_->valueAt(index.row(), markField_)) == "1" ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::ForegroundRole)
            return rowColour(index.row());
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return field >= 0 ? QString::fromStdString(listText(rows_->valueAt(index.row(), field))) : QString();
    case Qt::ForegroundRole:
        return rowColour(index.row());
    case Qt::TextAlignmentRole:
        // The alignment comes from the source model's column for the bound field, not from the
        // column number of this grid.
        return field >= 0 ? rows_->data(rows_->index(index.row(), field), role) : QVariant();
    default:
        return {};
    }
}

bool MarkGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != kCheckColumn || role != Qt::CheckStateRole)
        return false;
    const bool checked = value.toInt() == Qt::Checked;
    // The mark is stored as 1 or 0, the form data() compares with. The repaint comes from the
    // source's dataChanged, forwarded by the constructor's connection.
    rows_->setValueAt(index.row(), markField_, Variant(std::int64_t{checked ? 1 : 0}));
    return true;
}

Qt::ItemFlags MarkGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == kCheckColumn)
        f |= Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    return f;
}

QVariant MarkGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return {};
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignCenter);
    if (role != Qt::DisplayRole || section == kCheckColumn)
        return {};
    const int field = binding_.fieldOf[static_cast<std::size_t>(section)];
    return field >= 0 ? QString::fromStdString(rows_->fieldName(field)) : QString();
}

bool MarkGridModel::canFetchMore(const QModelIndex& parent) const
{
    return rows_->canFetchMore(parent);
}

void MarkGridModel::fetchMore(const QModelIndex& parent)
{
    // Rows read here come back as insert signals from rows_, which the constructor forwards, so
    // nothing is inserted by hand.
    rows_->fetchMore(parent);
}

// Paints in two passes: the cell's background and selection first, then the indicator on top.
void CenteredCheckDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    // Without this the style would draw its own box at the usual place, next to the centred one.
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    background.text.clear();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    QStyleOptionViewItem check = option;
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, option.widget);
    // Only the size of the style's box is used. In a cell 40 pixels wide starting at 0 the centre
    // is 19, so a box of 13 starts at 19 - 6 = 13.
    check.rect = QRect(option.rect.center() - QPoint(box.width() / 2, box.height() / 2), box.size());
    check.state &= ~QStyle::State_HasFocus;
    check.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, option.widget);
}

bool CenteredCheckDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index)
{
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The whole cell counts as the target, not just the box.
        toggle = mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress) {
        // The toggle waits for the release; reacting to the press as well would switch the mark
        // twice in one click.
        return false;
    } else if (event->type() == QEvent::KeyPress) {
        toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    }
    if (!toggle)
        return false;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // setData compares with Qt::Checked, so the new state is passed as a check state and not as
    // true or false.
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace r206::search
