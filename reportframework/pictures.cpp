#include "reportframework/pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace r206::reportframework {

namespace {

struct Colours {
    QColor ink;
    QColor paper;
    QColor accent;
    QColor go;
};

// Drawn on a 16 × 16 grid, scaled to the size asked for.
void draw(QPainter& p, Picture kind, const Colours& c)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(c.ink, 1.0);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    switch (kind) {
    case Picture::View: {
        p.setBrush(c.paper);
        p.drawRect(QRectF(1.5, 0.5, 9, 12));
        p.drawLine(QPointF(3.5, 3.5), QPointF(8.5, 3.5));
        p.drawLine(QPointF(3.5, 5.5), QPointF(7.5, 5.5));
        p.setBrush(c.accent.lighter(170));
        p.setPen(QPen(c.ink, 1.3));
        p.drawEllipse(QPointF(9.5, 9.0), 3.6, 3.6);
        p.setPen(QPen(c.ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12.2, 11.8), QPointF(15.0, 14.8));
        break;
    }
    case Picture::Print:
    case Picture::PrinterSetup: {
        p.setBrush(c.paper);
        p.drawRect(QRectF(4.5, 0.5, 7, 5));
        p.setBrush(c.accent.lighter(150));
        p.drawRoundedRect(QRectF(0.5, 5.5, 15, 6), 1, 1);
        p.setBrush(c.paper);
        p.drawRect(QRectF(3.5, 9.5, 9, 6));
        p.drawLine(QPointF(5, 12), QPointF(11, 12));
        p.drawLine(QPointF(5, 14), QPointF(10, 14));
        if (kind == Picture::PrinterSetup) {
            p.setBrush(c.accent);
            p.drawEllipse(QPointF(13, 3), 2.5, 2.5);
        }
        break;
    }
    case Picture::Exit: {
        p.setBrush(c.accent.lighter(120));
        p.drawRect(QRectF(1.5, 0.5, 8, 15));
        p.setBrush(c.ink);
        p.drawEllipse(QPointF(7.5, 8.5), 0.8, 0.8);
        QPainterPath arrow;
        arrow.moveTo(9, 7);
        arrow.lineTo(12, 7);
        arrow.lineTo(12, 4.5);
        arrow.lineTo(15.5, 8);
        arrow.lineTo(12, 11.5);
        arrow.lineTo(12, 9);
        arrow.lineTo(9, 9);
        arrow.closeSubpath();
        p.setBrush(c.go);
        p.drawPath(arrow);
        break;
    }
    case Picture::FirstPage:
    case Picture::PriorPage:
    case Picture::NextPage:
    case Picture::LastPage: {
        const bool forward = kind == Picture::NextPage || kind == Picture::LastPage;
        const bool bar = kind == Picture::FirstPage || kind == Picture::LastPage;
        QPainterPath tri;
        if (forward) {
            tri.moveTo(5, 3);
            tri.lineTo(12, 8);
            tri.lineTo(5, 13);
        } else {
            tri.moveTo(11, 3);
            tri.lineTo(4, 8);
            tri.lineTo(11, 13);
        }
        tri.closeSubpath();
        p.setBrush(c.ink);
        p.drawPath(tri);
        if (bar)
            p.drawRect(forward ? QRectF(12.5, 3, 1.5, 10) : QRectF(2, 3, 1.5, 10));
        break;
    }
    case Picture::Find: {
        p.setBrush(c.accent.lighter(170));
        p.setPen(QPen(c.ink, 1.4));
        p.drawEllipse(QPointF(6.5, 6.5), 5.0, 5.0);
        p.setPen(QPen(c.ink, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10.2, 10.2), QPointF(14.8, 14.8));
        break;
    }
    case Picture::Details: {
        p.setBrush(c.paper);
        p.drawRect(QRectF(1.5, 0.5, 13, 15));
        p.setBrush(c.accent);
        for (int line = 0; line < 4; ++line) {
            p.drawRect(QRectF(3.5, 3.0 + line * 3.0, 1.5, 1.5));
            p.drawLine(QPointF(6.5, 3.75 + line * 3.0), QPointF(12.5, 3.75 + line * 3.0));
        }
        break;
    }
    case Picture::Chart: {
        p.drawLine(QPointF(1.5, 0.5), QPointF(1.5, 15.5));
        p.drawLine(QPointF(1.5, 15.5), QPointF(15.5, 15.5));
        p.setBrush(c.accent);
        p.drawRect(QRectF(3.5, 8.5, 3, 7));
        p.setBrush(c.go);
        p.drawRect(QRectF(7.5, 3.5, 3, 12));
        p.setBrush(c.paper);
        p.drawRect(QRectF(11.5, 6.5, 3, 9));
        break;
    }
    }
}

QPixmap render(Picture kind, int size, const Colours& c)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.scale(size / 16.0, size / 16.0);
    draw(p, kind, c);
    return pixmap;
}

} // namespace

QIcon picture(Picture kind, int size)
{
    QIcon icon;
    icon.addPixmap(render(kind, size, {Qt::black, Qt::white, QColor(0, 0, 128), QColor(0, 128, 0)}), QIcon::Normal);
    icon.addPixmap(render(kind, size, {QColor(128, 128, 128), QColor(235, 235, 235), QColor(160, 160, 160), QColor(160, 160, 160)}),
                   QIcon::Disabled);
    return icon;
}

} // namespace r206::reportframework
