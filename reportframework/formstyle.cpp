#include "reportframework/formstyle.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace r206::reportframework {

namespace {

// The lowered line along the bottom of the strip.
class BottomLine : public QWidget {
public:
    explicit BottomLine(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int w = width();
        const int h = height();
        p.setPen(QColor(128, 128, 128));
        p.drawLine(0, h - 2, w - 1, h - 2);
        p.setPen(Qt::white);
        p.drawLine(0, h - 1, w - 1, h - 1);
    }
};

constexpr int kStripHeight = 37;
constexpr int kTopHeight = 5;
constexpr int kToolBarHeight = 30;
constexpr int kBevelHeight = 3;

} // namespace

QFont formFont(bool bold)
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

void styleToolButton(TSpeedButton* button, const QString& caption, const QString& hint, Picture pic, int width,
                     int height, int pictureSize)
{
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(picture(pic, pictureSize));
    button->setIconSize(QSize(pictureSize, pictureSize));
    button->setFixedSize(width, height);
    button->setFont(formFont(true));
    QPalette pal = button->palette();
    pal.setColor(QPalette::Active, QPalette::ButtonText, navy());
    pal.setColor(QPalette::Inactive, QPalette::ButtonText, navy());
    button->setPalette(pal);
}

ToolbarStrip::ToolbarStrip(QWidget* window) : QFrame(window)
{
    setObjectName(QStringLiteral("Panel_ToolBar"));
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(kStripHeight);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Panel_TopToolBar = new QWidget(this);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setAutoFillBackground(true);
    Panel_TopToolBar->setPalette(white);

    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    row_ = new QHBoxLayout(ToolBar1);
    row_->setContentsMargins(0, 0, 0, kToolBarHeight - 26);
    row_->setSpacing(0);
    row_->addStretch(1);

    Bevel_Panel = new BottomLine(this);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
}

ToolbarStrip* ToolbarStrip::installOn(QWidget* window, QVBoxLayout*& layout)
{
    layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new ToolbarStrip(window);
    layout->addWidget(strip);
    layout->addStretch(1);
    return strip;
}

void ToolbarStrip::addControl(QWidget* control)
{
    control->setParent(ToolBar1);
    row_->insertWidget(row_->count() - 1, control, 0, Qt::AlignTop);
}

QFrame* ToolbarStrip::addDivider(const QString& objectName)
{
    auto* divider = new QFrame(ToolBar1);
    divider->setObjectName(objectName);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedSize(8, 26);
    addControl(divider);
    return divider;
}

void ToolbarStrip::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    Panel_TopToolBar->setGeometry(0, 0, w, kTopHeight);
    ToolBar1->setGeometry(0, kTopHeight, w, kToolBarHeight);
    Bevel_Panel->setGeometry(0, height() - kBevelHeight, w, kBevelHeight);
    Bevel_Panel->raise();
}

void centerOnScreen(QWidget* window)
{
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace r206::reportframework
