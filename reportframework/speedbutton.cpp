#include "reportframework/speedbutton.h"

#include "appframework/guard.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace r206::reportframework {

TSpeedButton::TSpeedButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover, true);
    connect(this, &QAbstractButton::clicked, this, app::guarded([this] { dispatch(); }));
}

void TSpeedButton::dispatch()
{
    if (BeforeClick)
        BeforeClick();
    if (OnClick) {
        // The handler may replace OnClick while it runs: call a copy.
        const TNotifyEvent handler = OnClick;
        handler(this);
    }
}

QSize TSpeedButton::sizeHint() const
{
    return {65, 26};
}

void TSpeedButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TSpeedButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TSpeedButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const QPalette& pal = palette();
    // Flat: a frame only under the mouse (raised) or while pressed (sunken).
    if (isEnabled() && (isDown() || (hovered_ && underMouse()))) {
        const bool sunken = isDown();
        p.setPen(sunken ? pal.color(QPalette::Dark) : pal.color(QPalette::Light));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? pal.color(QPalette::Light) : pal.color(QPalette::Dark));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
    const int shift = isDown() ? 1 : 0;
    const QString caption = text();
    const QFontMetrics fm(font());
    const int textHeight = caption.isEmpty() ? 0 : fm.height();
    const QSize is = icon().isNull() ? QSize() : iconSize();
    const int contentHeight = is.height() + textHeight;
    int y = std::max(0, (r.height() - contentHeight) / 2) + shift;
    if (!icon().isNull()) {
        const QPixmap pm = icon().pixmap(is, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        p.drawPixmap((r.width() - is.width()) / 2 + shift, y, pm);
        y += is.height();
    }
    if (!caption.isEmpty()) {
        p.setFont(font());
        const QRect textRect(shift, y, r.width(), textHeight);
        const QColor colour = isEnabled() ? pal.color(QPalette::ButtonText)
                                          : pal.color(QPalette::Disabled, QPalette::ButtonText);
        p.setPen(colour);
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, caption);
    }
}

} // namespace r206::reportframework
