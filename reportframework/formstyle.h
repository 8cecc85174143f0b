#pragma once
// The common look of the library's windows: the form font, and the white toolbar strip across
// the top of the print-form and single-form bases. The strip's panels, their sizes and the
// buttons on it are laid out in each window's Designer form; the classes here are the
// widgets those forms name.

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>

class QWidget;

namespace r206::reportframework {

/// MS Sans Serif 8 pt (drawn with a metric-close free font where it is missing).
QFont formFont(bool bold = false);

/// Makes the family the forms name, MS Sans Serif, draw with the metric-close free fonts where
/// it is missing. Runs once; a window built from a form calls it before building.
void registerFormFont();

/// Navy, the colour of the toolbar captions.
inline QColor navy()
{
    return QColor(0, 0, 128);
}

/// The white strip across the top of a window: Panel_ToolBar (37 pixels, white, no bevel)
/// holding Panel_TopToolBar (5 pixels at the top), ToolBar1 (30 pixels, transparent, its
/// buttons left to right) and Bevel_Panel (a 3-pixel line along the bottom). The form places
/// the panels; the strip keeps them as wide as itself.
class ToolbarStrip : public QFrame {
public:
    explicit ToolbarStrip(QWidget* parent = nullptr);

    /// Adds a control at the right end of ToolBar1's row (before its trailing space): the
    /// buttons a derived window's form adds to its base's toolbar.
    void addControl(QWidget* control);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

/// The lowered line along the bottom of the strip (Bevel_Panel): a dark line above a white one.
class BevelLine : public QWidget {
public:
    explicit BevelLine(QWidget* parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};

/// Centres a window on the screen it is on (the primary screen when it has none yet).
void centerOnScreen(QWidget* window);

} // namespace r206::reportframework
