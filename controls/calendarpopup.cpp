#include "controls/calendarpopup.h"

#include "common/packtexts.h"

#include <QBoxLayout>
#include <QDate>
#include <QDateEdit>
#include <QPushButton>

namespace r206 {

TCalendarPopup::TCalendarPopup(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("calendarPopup"));
    today_ = new QPushButton(QString::fromStdString(packText(PackText::DatePopupToday)), this);
    today_->setObjectName(QStringLiteral("todayButton"));
    today_->setFocusPolicy(Qt::NoFocus);
    connect(today_, &QPushButton::clicked, this, [this] {
        const QDate today = QDate::currentDate();
        setSelectedDate(today);
        emit activated(today); // the date edit takes it and closes the pop-up
    });
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 4);
    row->addStretch();
    row->addWidget(today_);
    row->addStretch();
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->addLayout(row);
}

void useCalendarPopup(QDateEdit* edit)
{
    edit->setCalendarPopup(true);
    edit->setCalendarWidget(new TCalendarPopup(edit));
}

} // namespace r206
