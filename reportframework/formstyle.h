#pragma once
// The common look of the library's windows: the form font, the white toolbar strip across
// the top of the print-form and single-form bases, and the style of their toolbar buttons.

#include "reportframework/pictures.h"
#include "reportframework/speedbutton.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QString>

class QHBoxLayout;
class QWidget;

class QVBoxLayout;

namespace r206::reportframework {

/// MS Sans Serif 8 pt (drawn with a metric-close free font where it is missing).
QFont formFont(bool bold = false);

/// Navy, the colour of the toolbar captions.
inline QColor navy()
{
    return QColor(0, 0, 128);
}

/// Gives a button the toolbar look: flat, 65 × 26, picture above a navy bold caption, hint.
void styleToolButton(TSpeedButton* button, const QString& caption, const QString& hint, Picture picture, int width = 65,
                     int height = 26, int pictureSize = 12);

/// The white strip across the top of a window: Panel_ToolBar (37 pixels, white, no bevel)
/// holding Panel_TopToolBar (5 pixels at the top), ToolBar1 (30 pixels, transparent, its
/// buttons left to right) and Bevel_Panel (a 3-pixel line along the bottom).
class ToolbarStrip : public QFrame {
public:
    explicit ToolbarStrip(QWidget* window);

    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QWidget* Bevel_Panel = nullptr;

    /// Lays a window out as the two window bases do: no margins, this strip across the top,
    /// a stretch below it. Returns the strip; `layout` receives the window's main layout.
    static ToolbarStrip* installOn(QWidget* window, QVBoxLayout*& layout);

    /// Adds a control at the right end of ToolBar1 (before its trailing space).
    void addControl(QWidget* control);
    /// A divider between groups of buttons.
    QFrame* addDivider(const QString& objectName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QHBoxLayout* row_ = nullptr;
};

/// Centres a window on the screen it is on (the primary screen when it has none yet).
void centerOnScreen(QWidget* window);

} // namespace r206::reportframework
