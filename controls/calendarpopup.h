#pragma once
// The calendar a date field drops down: the month, and under it the button that picks today
// (its text from the component pack's localizer). Picking a day or today closes the pop-up
// with that date.

#include <QCalendarWidget>

class QDateEdit;
class QPushButton;

namespace r206 {

class TCalendarPopup : public QCalendarWidget {
public:
    explicit TCalendarPopup(QWidget* parent = nullptr);
    QPushButton* todayButton() const { return today_; }

private:
    QPushButton* today_ = nullptr;
};

/// Makes the date edit drop down a TCalendarPopup.
void useCalendarPopup(QDateEdit* edit);

} // namespace r206
