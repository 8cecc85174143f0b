/*
 * Gives report windows their shared look: an 8-point font with substitute families, a two-tone
 * line, a toolbar strip whose panels follow its width, and centring on the screen.
 */
#include "reportframework/formstyle.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <mutex>

namespace r206::reportframework {

void registerFormFont()
{
    // Substitutions are application-wide, so one registration serves later fonts however often
    // formFont calls this.
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    });
}

QFont formFont(bool bold)
{
    registerFormFont();
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

// The grey line sits one pixel above the white one at the bottom edge: at height 10 they are y 8
// and y 9.
void BevelLine::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, h - 2, w - 1, h - 2);
    p.setPen(Qt::white);
    p.drawLine(0, h - 1, w - 1, h - 1);
}

ToolbarStrip::ToolbarStrip(QWidget* parent) : QFrame(parent)
{
}

void ToolbarStrip::addControl(QWidget* control)
{
    auto* bar = findChild<QWidget*>(QStringLiteral("ToolBar1"), Qt::FindDirectChildrenOnly);
    auto* row = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!row)
        return;
    control->setParent(bar);
    // Inserting at count - 1 keeps the row's last item last: with 4 items the control becomes
    // index 3.
    row->insertWidget(row->count() - 1, control, 0, Qt::AlignTop);
}

void ToolbarStrip::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The window's width is the descendant's (and the user's, on a sizeable window): the panels
    // follow it; their heights and places are the form's.
    for (QWidget* panel : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        panel->resize(width(), panel->height());
}

void centerOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The available area leaves out taskbars, and the frame's size is used because move places the
    // frame, title bar included.
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace r206::reportframework
