/*
 * Creates and styles the widgets that search dialogs share, and reads two simple states back from
 * them. The creating functions hand each new widget to the parent or menu they are given, which
 * then owns it, so callers keep plain pointers. The two reading functions change nothing and have
 * a fallback when nothing is chosen.
 */
#include "search/dialogparts.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

namespace r206::search::parts {

QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(60, 26);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QString& shortcut)
{
    // QMenu shows the text after a tab in its shortcut column. No real shortcut is set, so Qt does
    // not react to the key and the dialog's own handling stays in charge.
    auto* action = menu->addAction(shortcut.isEmpty() ? caption : caption + QLatin1Char('\t') + shortcut);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QFrame* toolbarStrip(QWidget* parent, QHBoxLayout*& row)
{
    auto* strip = new QFrame(parent);
    strip->setObjectName(QStringLiteral("ToolBar1"));
    // A child widget does not paint its background by default; without this the white set below
    // would not show.
    strip->setAutoFillBackground(true);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, Qt::white);
    strip->setPalette(palette);
    strip->setFrameShape(QFrame::StyledPanel);
    // The new layout is returned through row for the caller to fill. It belongs to the strip, so
    // the caller must not delete it.
    row = new QHBoxLayout(strip);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    return strip;
}

QFrame* divider(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

void styleDataGrid(QTableView* grid)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setTabKeyNavigation(true);
    grid->setShowGrid(true);
    grid->setWordWrap(false);
    // The row height follows the font the grid has now: a font height of 16 gives rows of 20
    // pixels. Fixed mode then keeps the user from dragging them, so a larger font set later needs
    // this call again.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 4);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setMinimumWidth(14);
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setMouseTracking(true); // hot-tracked titles
    QFont titles = grid->horizontalHeader()->font();
    titles.setBold(true);
    grid->horizontalHeader()->setFont(titles);
    // Starting from the header's own palette changes two text colours and leaves its other colours
    // alone.
    QPalette palette = grid->horizontalHeader()->palette();
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::black);
    grid->horizontalHeader()->setPalette(palette);
}

CaseOption caseOptionOf(const QRadioButton* minusculas, const QRadioButton* identico)
{
    // The order matters if both are checked: minusculas wins.
    if (minusculas->isChecked())
        return CaseOption::Minusculas;
    if (identico->isChecked())
        return CaseOption::Identico;
    return CaseOption::Maiusculas;
}

int currentRowOf(const QTableView* grid, int rowCount)
{
    // The caller's row count decides first, so an empty result gives -1 whatever the grid's index
    // says. With 5 rows and the current index on row 3 the result is 3.
    if (rowCount == 0)
        return -1;
    const QModelIndex current = grid->currentIndex();
    return current.isValid() ? current.row() : 0;
}

} // namespace r206::search::parts
