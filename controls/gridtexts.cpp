#include "controls/gridtexts.h"

#include "common/packtexts.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>

namespace r206 {

namespace {

class NoDataText : public QObject {
public:
    NoDataText(QAbstractItemView* view) : QObject(view), view_(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || watched != view_->viewport() || !view_->model()
            || view_->model()->rowCount() > 0)
            return false;
        QWidget* area = view_->viewport();
        QPainter painter(area);
        painter.fillRect(area->rect(), area->palette().brush(area->backgroundRole()));
        painter.setPen(area->palette().color(QPalette::Disabled, QPalette::Text));
        const int line = painter.fontMetrics().height();
        painter.drawText(QRect(0, line / 2, area->width(), line * 2), Qt::AlignHCenter | Qt::AlignTop,
                         QString::fromStdString(packText(PackText::GridNoDataInfo)));
        return true;
    }

private:
    QAbstractItemView* view_;
};

} // namespace

void showNoDataText(QAbstractItemView* view)
{
    view->viewport()->installEventFilter(new NoDataText(view));
}

} // namespace r206
