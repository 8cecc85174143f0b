#pragma once
// Pieces the search dialogs build their windows from: the toolbar's text buttons, the
// context-menu items whose keys the dialogs handle themselves (search/dialogkeys.h), the white
// toolbar strip and the data grid's look.

#include "search/wordsearch.h"

#include <QString>

class QAction;
class QFrame;
class QHBoxLayout;
class QRadioButton;
class QMenu;
class QTableView;
class QToolButton;
class QWidget;

namespace r206::search::parts {

/// A flat, bold text button of the toolbar strip that never takes the focus.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& caption);

/// A context-menu item. The shortcut is shown in the menu only; the dialog handles the keys
/// itself, so that the same key can mean different things in different controls.
QAction* menuItem(QMenu* menu, const char* name, const QString& caption, const QString& shortcut);

/// The white toolbar strip across the top of a dialog, with its row of controls.
QFrame* toolbarStrip(QWidget* parent, QHBoxLayout*& row);

/// A divider between groups of toolbar buttons.
QFrame* divider(QWidget* parent, const char* name);

/// The data grid's look: read-only, cell lines, Tab between cells, bold black clickable
/// titles that follow the mouse, a narrow row indicator.
void styleDataGrid(QTableView* grid);

/// The case option the dialog's radio buttons choose: capitals unless one of the other two
/// is checked.
CaseOption caseOptionOf(const QRadioButton* minusculas, const QRadioButton* identico);

/// The row a grid stands on: -1 without rows, the first row when none is current.
int currentRowOf(const QTableView* grid, int rowCount);

} // namespace r206::search::parts
