#include "controls/datefield.h"

#include "common/formatsettings.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>

namespace r206 {

namespace {
constexpr const char* kFormat = "dd/MM/yyyy";

bool blank(const QString& text)
{
    for (const QChar c : text)
        if (c.isDigit())
            return false;
    return true;
}
} // namespace

TDateField::TDateField(QWidget* parent) : QLineEdit(parent)
{
    // Digits only, every position optional so that a date can be typed over and erased.
    setInputMask(QStringLiteral("99/99/9999"));
    show({});
    connect(this, &QLineEdit::returnPressed, this, [this] { acceptTyped(); });
}

void TDateField::setDate(const QDate& date)
{
    accepted_ = date.isValid() ? date.toString(QString::fromLatin1(kFormat)) : QString();
    show(accepted_);
}

QString TDateField::dateText() const
{
    const QString typed = displayText();
    if (blank(typed))
        return {};
    return textToShortDate(typed.toStdString()) ? typed : accepted_;
}

std::optional<QDate> TDateField::date() const
{
    const QString text = dateText();
    if (text.isEmpty())
        return std::nullopt;
    return QDate::fromString(text, QString::fromLatin1(kFormat));
}

void TDateField::clearDate()
{
    setDate(QDate());
}

void TDateField::focusOutEvent(QFocusEvent* event)
{
    acceptTyped();
    QLineEdit::focusOutEvent(event);
}

bool TDateField::acceptTyped()
{
    const QString typed = displayText();
    if (blank(typed) || textToShortDate(typed.toStdString())) {
        accepted_ = blank(typed) ? QString() : typed;
        show(accepted_);
        return true;
    }
    QApplication::beep();
    show(accepted_);
    return false;
}

void TDateField::show(const QString& text)
{
    if (text.isEmpty())
        QLineEdit::clear();
    else
        setText(text);
}

} // namespace r206
