// TDateField on the offscreen platform: what typing leaves in the field when the focus goes,
// and the one rule shared with the report command's --issue-date option.

#include "common/formatsettings.h"
#include "controls/calendarpopup.h"
#include "controls/datefield.h"

#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

using namespace r206;

namespace {

struct ShortDateCase {
    const char* text;
    bool accepted;
};

// GoogleTest finds this through argument-dependent lookup and prints the quoted text for a case
// instead of the raw bytes of the struct.
void PrintTo(const ShortDateCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class ShortDateText : public ::testing::TestWithParam<ShortDateCase> {};

TEST_P(ShortDateText, OnlyWholeRealDatesPass)
{
    EXPECT_EQ(textToShortDate(GetParam().text).has_value(), GetParam().accepted) << GetParam().text;
}

// 2024 is a leap year and 2025 is not, so 29 February passes in one and fails in the other. Day
// and month need two digits and the year four, and a trailing space is enough to refuse the text.
INSTANTIATE_TEST_SUITE_P(Cases, ShortDateText,
                         ::testing::Values(ShortDateCase{"15/03/2025", true}, ShortDateCase{"29/02/2024", true},
                                           ShortDateCase{"31/12/9999", true}, ShortDateCase{"29/02/2025", false},
                                           ShortDateCase{"31/02/2025", false}, ShortDateCase{"99/99/9999", false},
                                           ShortDateCase{"00/01/2025", false}, ShortDateCase{"12/0", false},
                                           ShortDateCase{"12/03/25", false}, ShortDateCase{"1/3/2025", false},
                                           ShortDateCase{"15-03-2025", false}, ShortDateCase{"", false},
                                           ShortDateCase{"15/03/2025 ", false}));

TEST(ShortDateText, GivesTheDay)
{
    // The day comes first: "05/03/2025" is 5 March, not 3 May. Both numbers are valid months, so a
    // swapped order would show up here.
    const auto d = textToShortDate("05/03/2025");
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, *DateTime::fromDate(2025, 3, 5));
}

class DateField : public ::testing::Test {
protected:
    // Focus events reach the field only in an active window, so the fixture waits for activation
    // before a test moves the focus.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window_);
        field_ = new TDateField(&window_);
        other_ = new QLineEdit(&window_);
        layout->addWidget(field_);
        layout->addWidget(other_);
        window_.show();
        QApplication::setActiveWindow(&window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    }

    /// Types `keys` into the empty field and moves the focus away.
    QString typeAndLeave(const QString& keys)
    {
        field_->setFocus();
        field_->selectAll();
        // Deleting the selection first means a later call in the same test starts from an empty
        // field, whatever the field held before.
        QTest::keyClick(field_, Qt::Key_Delete);
        field_->setCursorPosition(0);
        QTest::keyClicks(field_, keys);
        // Moving the focus is what makes the field judge the typed text, so dateText() has to be
        // read after this line.
        other_->setFocus();
        return field_->dateText();
    }

    // The window is the Qt parent of both widgets and deletes them, so the raw pointers below need
    // no cleanup.
    QWidget window_;
    TDateField* field_ = nullptr;
    QLineEdit* other_ = nullptr;
};

TEST_F(DateField, StartsEmpty)
{
    EXPECT_EQ(field_->dateText(), QString());
    EXPECT_FALSE(field_->date());
}

TEST_F(DateField, KeepsAWholeDate)
{
    EXPECT_EQ(typeAndLeave(QStringLiteral("05032025")), QStringLiteral("05/03/2025"));
    EXPECT_EQ(field_->date(), QDate(2025, 3, 5));
    EXPECT_EQ(field_->displayText(), QStringLiteral("05/03/2025"));
}

TEST_F(DateField, RefusesImpossibleOrHalfTypedDatesAndKeepsTheLastOne)
{
    typeAndLeave(QStringLiteral("05032025"));
    // 31 February, a 99th month and a date without its year. The field is emptied before typing,
    // so the 5 March read back was restored by the field and is not left-over text.
    for (const char* keys : {"31022025", "99999999", "1203"}) {
        EXPECT_EQ(typeAndLeave(QString::fromLatin1(keys)), QStringLiteral("05/03/2025")) << keys;
        EXPECT_EQ(field_->displayText(), QStringLiteral("05/03/2025")) << keys << ": the field shows what it holds";
    }
}

TEST_F(DateField, AHalfTypedDateInAnEmptyFieldLeavesItEmpty)
{
    EXPECT_EQ(typeAndLeave(QStringLiteral("3102")), QString());
    EXPECT_FALSE(field_->date());
}

TEST_F(DateField, ErasingTheDateEmptiesTheField)
{
    typeAndLeave(QStringLiteral("05032025"));
    // With no keys, the helper just deletes and leaves. An erased field counts as a wish for no
    // date, unlike a half-typed one, which brings the last date back.
    EXPECT_EQ(typeAndLeave(QString()), QString());
}

TEST_F(DateField, SetDateAndClear)
{
    field_->setDate(QDate(2024, 2, 29));
    EXPECT_EQ(field_->dateText(), QStringLiteral("29/02/2024"));
    field_->clearDate();
    EXPECT_EQ(field_->dateText(), QString());
}

TEST(CalendarPopup, TodayButtonPicksToday)
{
    QDateEdit edit;
    edit.setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    useCalendarPopup(&edit);
    // A day far in the past, so that finding today's date afterwards proves the button changed it.
    edit.setDate(QDate(2000, 1, 15));
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    auto* popup = dynamic_cast<TCalendarPopup*>(edit.calendarWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->todayButton()->text(), QStringLiteral("Today")); // no translation file here
    popup->todayButton()->click();
    EXPECT_EQ(edit.date(), QDate::currentDate());
    EXPECT_FALSE(popup->isVisible());
}

} // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
