#pragma once
// TDateField: a date typed in the short date format ("dd/mm/yyyy") over a mask, no time, and
// possibly no date at all. Only a whole, real calendar date is kept: when the focus leaves a
// half-typed or impossible date ("31/02/2025", "99/99/9999") the field beeps and goes back to
// the last date it held (or to empty). The accepted text is what the window reads.

#include <QLineEdit>

#include <optional>

class QDate;

namespace r206 {

class TDateField : public QLineEdit {
public:
    explicit TDateField(QWidget* parent = nullptr);

    /// The date as the field shows it ("15/03/2025"), empty when no date is set. Text still
    /// being typed counts when it is a whole date (or blank); otherwise the last date held.
    QString dateText() const;
    /// Sets the date; an invalid QDate empties the field.
    void setDate(const QDate& date);
    /// The accepted date, nullopt when empty.
    std::optional<QDate> date() const;
    /// Empties the field.
    void clearDate();

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    /// Takes the typed text when it is a whole date or blank; otherwise restores the last
    /// accepted one. False when the typed text was refused.
    bool acceptTyped();
    void show(const QString& text);

    QString accepted_;
};

} // namespace r206
