// TNumEdit in a real window on the offscreen platform: focus, keys, painting and the range
// check, driven through QTest's key and mouse simulation.

#include "controls/numedit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace r206;

namespace {

// Replaces the audible beep with a counter, so that a test can tell a refused key from one that
// was silently ignored.
class CountingNumEdit : public TNumEdit {
public:
    using TNumEdit::TNumEdit;
    int beeps = 0;

protected:
    void beep() override { ++beeps; }
};

// Horizontal extent of the text found in a picture, in pixel columns. A left of -1 means no text
// pixel was found, so check any() before using the other values.
struct Ink {
    int left = -1, right = -1;
    int darkest = 255;
    bool any() const { return left >= 0; }
    int centre() const { return (left + right) / 2; }
};

// Columns holding text pixels inside `area` of the image: pixels clearly darker than the
// background colour.
Ink inkOf(const QImage& image, QRect area, QColor background, int contrast = 60)
{
    Ink ink;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const int grey = qGray(image.pixel(x, y));
            // On a white background, grey 255, the default contrast of 60 counts pixels darker
            // than 195. Fainter antialiasing at the edges of the glyphs is left out.
            if (grey < qGray(background.rgb()) - contrast) {
                // Columns are scanned from left to right, so the first hit fixes the left edge and
                // the last one leaves the right edge.
                if (ink.left < 0)
                    ink.left = x;
                ink.right = x;
                ink.darkest = std::min(ink.darkest, grey);
            }
        }
    return ink;
}

class NumEditWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The format settings are shared by the whole process. They are saved here and put back in
        // TearDown, so a test cannot change the separators for the next one. The Brazilian ones
        // use a decimal comma and a dot for thousands.
        saved = FormatSettings::current();
        FormatSettings::current() = FormatSettings::brazilian();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new CountingNumEdit(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        window->resize(300, 80);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Parks the focus outside the field, so that enter() is a real focus change and sets off
        // the field's entry steps.
        other->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(other->hasFocus());
    }
    void TearDown() override
    {
        // Deletes both child widgets while the test's settings are still in force. A test may
        // already have reset the window itself; a second reset does nothing.
        window.reset();
        FormatSettings::current() = saved;
    }

    void enter() { edit->setFocus(Qt::TabFocusReason); }
    // Sends Tab to whichever widget has the focus. From the number field, that moves on to the
    // line edit created after it.
    void leave() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }
    void type(char c) { QTest::keyClick(edit, c); }
    // Places the caret after `pos` characters with nothing selected.
    void caretAt(int pos) { edit->setCursorPosition(pos); }
    std::string text() const { return edit->text().toStdString(); }

    QImage grab() const { return edit->grab().toImage(); }
    // Cuts a few pixels off each side, so that the dark frame is not mistaken for text.
    QRect inner() const { return edit->rect().adjusted(3, 3, -4, -4); }

    FormatSettings saved;
    std::unique_ptr<QWidget> window;
    CountingNumEdit* edit = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(NumEditWidget, WrittenValueIsTheTextInFixedNotation)
{
    edit->SetValue(1234.5L);
    EXPECT_EQ(text(), "1234,50");
    EXPECT_EQ(edit->shownText(), "1.234,50");
    edit->SetShowSeparator(false);
    EXPECT_EQ(edit->shownText(), "1234,50");

    edit->SetValue(-0.5L);
    EXPECT_EQ(text(), "-0,50");
    EXPECT_EQ(edit->Value(), -0.5L);
    EXPECT_EQ(edit->shownText(), "-0,50");

    // An empty text and a lone minus both read as zero, and the formatted form shows that zero.
    for (const char* t : {"", "-"}) {
        edit->setText(t);
        EXPECT_EQ(edit->Value(), 0.0L) << t;
        EXPECT_EQ(edit->shownText(), "0,00") << t;
    }
    // The first comma is the decimal separator and later ones are skipped, so "12,3,4" reads as
    // 12.34. In the next case a minus that is not in front is skipped too, and "1-2" reads as 12.
    edit->setText("12,3,4");
    EXPECT_EQ(edit->Value(), 12.34L);
    edit->setText("1-2");
    EXPECT_EQ(edit->Value(), 12.0L);
}

TEST_F(NumEditWidget, WritingDecimalsRewritesTheText)
{
    edit->SetValue(1.5L);
    edit->SetDecimals(3);
    EXPECT_EQ(text(), "1,500");
    // The value is taken from the text, so rounding is final: 1.5 becomes "2" here, and going back
    // to one decimal below gives "2,0", not "1,5".
    edit->SetDecimals(0);
    EXPECT_EQ(text(), "2");
    enter();
    edit->SetDecimals(1);
    EXPECT_EQ(text(), "2,0");
    // In a focused field the rewritten text is selected again, as it is on entry.
    EXPECT_EQ(edit->selectedText(), edit->text());
}

TEST_F(NumEditWidget, FocusGainedRewritesTextRunsOnEnterAndSelectsAll)
{
    std::string seenByEnter;
    int enters = 0;
    // Records the text as the handler sees it. It already reads "12,34", so the rewrite from the
    // parsed value comes before OnEnter.
    edit->OnEnter = [&](TNumEdit& sender) {
        ++enters;
        seenByEnter = sender.text().toStdString();
    };
    edit->setText("12,3,4");
    enter();
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(seenByEnter, "12,34");
    EXPECT_EQ(text(), "12,34");
    EXPECT_EQ(edit->selectedText(), "12,34");

    // A popup (the context menu) or another window taking the focus does not leave the field.
    QFocusEvent popupOut(QEvent::FocusOut, Qt::PopupFocusReason);
    // The events are sent straight to the field, so Qt's real focus widget stays the same and just
    // the focus reason is put to the test.
    QApplication::sendEvent(edit, &popupOut);
    QFocusEvent popupIn(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(edit, &popupIn);
    EXPECT_TRUE(edit->isEditing());
    EXPECT_EQ(enters, 1);
}

TEST_F(NumEditWidget, ClickIntoTheFieldSelectsAllThenClicksPlaceTheCaret)
{
    edit->SetValue(1234.5L);
    const QPoint inside(edit->width() / 2, edit->height() / 2);
    QTest::mouseClick(edit, Qt::LeftButton, {}, inside);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), "1234,50");
    // The field already has the focus, so this click acts as in an ordinary line edit and drops
    // the selection.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 8, edit->height() / 2));
    EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(NumEditWidget, TypedKeysFollowTheRules)
{
    enter();
    // Entering selected the whole text, so this key replaces it. A typed dot is turned into the
    // decimal comma.
    type('.');
    EXPECT_EQ(text(), ",");
    edit->clear();
    QTest::keyClicks(edit, "12,34");
    EXPECT_EQ(text(), "12,34");
    EXPECT_EQ(edit->beeps, 0);

    type('9'); // decimals full, caret at the end
    EXPECT_EQ(text(), "12,34");
    EXPECT_EQ(edit->beeps, 1);

    // Position 3 is just behind the comma. The 9 goes in front of the 3, and the surplus last
    // decimal is dropped: "12,34" becomes "12,93", with no beep.
    caretAt(3);
    type('9');
    EXPECT_EQ(text(), "12,93");

    // There is a comma already, so a second one is not inserted; the caret jumps behind the
    // existing one, from position 1 to 3.
    caretAt(1);
    type(',');
    EXPECT_EQ(text(), "12,93");
    EXPECT_EQ(edit->cursorPosition(), 3);

    // A comma in the middle of whole digits splits them, and decimals beyond the second are cut:
    // "123456" becomes "1,23456" and then "1,23".
    edit->setText("123456");
    caretAt(1);
    type(',');
    EXPECT_EQ(text(), "1,23");

    type('x');
    EXPECT_EQ(text(), "1,23");
    EXPECT_EQ(edit->beeps, 2);

    // Caret keys and Delete are not filtered.
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(text(), ",23");
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(text(), ",2");
}

TEST_F(NumEditWidget, MinusTogglesTheSignAndNothingGoesInFrontOfIt)
{
    edit->SetValue(-5);
    enter();
    // With the caret in front of the minus, a digit would land before the sign, so it is refused
    // with a beep.
    caretAt(0);
    type('3');
    EXPECT_EQ(text(), "-5,00");
    EXPECT_EQ(edit->beeps, 1);
    type('-');
    EXPECT_EQ(text(), "5,00");
    // The minus goes to the front wherever the caret is. The caret moves from 4 to 5 and so stays
    // behind the same digit.
    caretAt(4);
    type('-');
    EXPECT_EQ(text(), "-5,00");
    EXPECT_EQ(edit->cursorPosition(), 5);
    EXPECT_EQ(edit->Value(), -5.0L);

    // With everything selected, the minus replaces the text instead of switching the sign of the
    // old value.
    edit->selectAll();
    type('-');
    EXPECT_EQ(text(), "-");
}

TEST_F(NumEditWidget, DecimalsZeroRefusesTheSeparator)
{
    edit->SetDecimals(0);
    enter();
    // The selected "0" survives both keys: a refused key must not delete the selection it would
    // have replaced.
    type(',');
    type('.');
    EXPECT_EQ(text(), "0");
    EXPECT_EQ(edit->beeps, 2);
}

TEST_F(NumEditWidget, ClipboardKeysAndOnKeyPress)
{
    QApplication::clipboard()->setText("12,3,4");
    enter();
    // Pasted text does not pass through the rules for typed keys. It stays as it was on the
    // clipboard, second comma included, and is sorted out when the value is read.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "12,3,4");
    EXPECT_EQ(edit->Value(), 12.34L);

    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "12,3,4");

    // The key handler runs first and may change or cancel the key.
    edit->OnKeyPress = [](TNumEdit&, char& key) {
        if (key == 'a')
            key = '1';
        else if (key == '5')
            key = 0;
    };
    type('a');
    type('5');
    EXPECT_EQ(text(), "1");
    EXPECT_EQ(edit->beeps, 0);
}

TEST_F(NumEditWidget, TypingStopsWhenTheFieldIsFull)
{
    edit->setFixedWidth(50);
    enter();
    edit->clear();
    // Forty digits cannot fit into 50 pixels. The exact number that does depends on the font, so
    // the checks ask for some but not all of them, and for a text no wider than the field.
    QTest::keyClicks(edit, std::string(40, '7').c_str());
    EXPECT_GT(edit->text().size(), 1);
    EXPECT_LT(edit->text().size(), 40);
    EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width());
    EXPECT_EQ(edit->beeps, 0);
}

TEST_F(NumEditWidget, LeavingInRangeRunsOnExitWithoutRewritingTheText)
{
    int exits = 0;
    int outOfRange = 0;
    edit->OnExit = [&](TNumEdit&) { ++exits; };
    edit->OnOutOfRange = [&](TNumEdit&) { ++outOfRange; };
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    enter();
    // Set by code after entry, so the text lacks its decimals. It is still "5" after leaving:
    // formatting happens on entry, not on exit.
    edit->setText("5");
    leave();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(outOfRange, 0);
    EXPECT_EQ(text(), "5");
    EXPECT_FALSE(edit->isEditing());

    // No range while both bounds are 0.
    edit->SetMinValue(0);
    // Both bounds at 0 switch the check off; otherwise they would admit nothing but zero, and the
    // large number below would be held back.
    edit->SetMaxValue(0);
    enter();
    edit->setText("123456789");
    leave();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits, 2);
}

TEST_F(NumEditWidget, LeavingOutOfRangeTakesTheFocusBack)
{
    int exits = 0;
    int outOfRange = 0;
    edit->OnExit = [&](TNumEdit&) { ++exits; };
    edit->OnOutOfRange = [&](TNumEdit& sender) {
        ++outOfRange;
        EXPECT_EQ(&sender, edit);
    };
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    enter();
    edit->setText("11");
    // Drops the selection, so that finding "11" selected afterwards shows that the field selected
    // it again when it took the focus back.
    caretAt(1);
    leave();
    EXPECT_EQ(outOfRange, 1);
    // OnExit belongs to a completed exit. While the value is out of range, the field still counts
    // as being edited.
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_EQ(edit->selectedText(), "11");
    EXPECT_EQ(edit->beeps, 0);

    // Without a handler the field beeps.
    edit->OnOutOfRange = nullptr;
    // No events are processed between this call and the checks, so the field is expected to take
    // the focus back at once. A mouse focus change is held back just like Tab.
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(edit->beeps, 1);
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(exits, 0);

    // Corrected, the field lets the focus go.
    edit->setText("10");
    leave();
    EXPECT_TRUE(other->hasFocus());
    EXPECT_EQ(exits, 1);
}

TEST_F(NumEditWidget, ClosingTheWindowSkipsTheRangeCheck)
{
    int outOfRange = 0;
    edit->OnOutOfRange = [&](TNumEdit&) { ++outOfRange; };
    edit->SetMinValue(1);
    edit->SetMaxValue(10);
    enter();
    edit->setText("11");
    // Hiding the window takes the focus away from a field holding 11 with a maximum of 10. A field
    // that fought for the focus here would get in the way of closing.
    window->hide();
    EXPECT_EQ(outOfRange, 0);
    EXPECT_EQ(edit->beeps, 0);

    // Shown again, the field enters afresh.
    int enters = 0;
    edit->OnEnter = [&](TNumEdit&) { ++enters; };
    // Another window has to become active first, so that showing the old one again is a real
    // activation and not a leftover of its earlier state.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    enter();
    EXPECT_EQ(enters, 1);
    // The "11" set before hiding has gained its decimals, which shows that the entry steps ran
    // again in full.
    EXPECT_EQ(text(), "11,00");

    // Destroyed while out of range: no handler runs on the way out.
    window.reset();
    EXPECT_EQ(outOfRange, 0);
}

TEST_F(NumEditWidget, ReadOnlyFieldKeepsItsText)
{
    edit->SetValue(5);
    edit->setReadOnly(true);
    enter();
    caretAt(2);
    // A sign, a separator and a digit each take their own path through the key rules. In a
    // read-only field they are ignored without a beep, unlike refused keys.
    for (const char c : {'-', ',', '7'})
        type(c);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(text(), "5,00");
    EXPECT_EQ(edit->beeps, 0);
}

TEST_F(NumEditWidget, UnfocusedPaintingPlacesTheFormattedText)
{
    edit->SetValue(1234.5L);
    const QColor background = edit->palette().color(QPalette::Base);
    const int mid = edit->width() / 2;

    const Ink right = inkOf(grab(), inner(), background);
    ASSERT_TRUE(right.any());
    // Right is the starting alignment: the text lies wholly in the right half and ends close to
    // the edge.
    EXPECT_GT(right.left, mid);
    EXPECT_GE(right.right, edit->width() - 12);

    edit->SetAlignment(NumAlignment::Left);
    const Ink left = inkOf(grab(), inner(), background);
    ASSERT_TRUE(left.any());
    EXPECT_LT(left.right, mid);
    EXPECT_LE(left.left, 8);

    edit->SetAlignment(NumAlignment::Center);
    const Ink centre = inkOf(grab(), inner(), background);
    ASSERT_TRUE(centre.any());
    EXPECT_NEAR(centre.centre(), mid, 4);

    // "1.234,50" is wider than "1234,50": the separators are painted.
    edit->SetShowSeparator(false);
    const Ink plain = inkOf(grab(), inner(), background);
    // Setting the variable writes the picture to the working directory for a look by eye; the
    // checks do not depend on it.
    if (qEnvironmentVariableIsSet("R206_SAVE_GRABS"))
        grab().save("numedit_unfocused.png");
    EXPECT_LT(plain.right - plain.left, centre.right - centre.left);

    // Greyed when disabled.
    edit->setEnabled(false);
    // Greyed text stands out less from its background, so the usual contrast of 60 could miss it;
    // 20 is used instead. A higher darkest value below means lighter text.
    const Ink greyed = inkOf(grab(), inner(), edit->palette().color(QPalette::Disabled, QPalette::Base), 20);
    ASSERT_TRUE(greyed.any());
    EXPECT_GT(greyed.darkest, plain.darkest);
}

TEST_F(NumEditWidget, FocusedPaintingShowsThePlainText)
{
    edit->SetValue(1234.5L);
    const QColor background = edit->palette().color(QPalette::Base);
    const Ink shown = inkOf(grab(), inner(), background);
    enter();
    // The selection highlight would count as dark pixels and stretch the measured width, so it is
    // removed before the picture is taken.
    edit->deselect();
    edit->setCursorPosition(0);
    const Ink editing = inkOf(grab(), inner(), background);
    ASSERT_TRUE(editing.any());
    EXPECT_GT(editing.left, edit->width() / 2);
    EXPECT_LT(editing.right - editing.left, shown.right - shown.left); // no thousands separator
}

// The box of the text pixels inside `area`.
QRect inkBox(const QImage& image, QRect area, QColor background)
{
    // Starts as a null rectangle. Uniting it with a pixel gives that pixel, so the box grows from
    // the first hit, and it stays empty if there is no text.
    QRect box;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < qGray(background.rgb()) - 60)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(NumEditWidget, TheTextDoesNotMoveWhenTheFocusComesOrGoes)
{
    // Same text both ways: no decimals, no separators. Read-only, so that no caret is drawn.
    edit->SetDecimals(0);
    edit->SetShowSeparator(false);
    edit->setReadOnly(true);
    edit->setFixedHeight(21);
    const QColor background = edit->palette().color(QPalette::Base);
    for (const NumAlignment alignment : {NumAlignment::Right, NumAlignment::Left, NumAlignment::Center}) {
        // From the second round on, the field still has the focus from the round before. It must
        // lose it again before the unfocused picture is taken.
        other->setFocus();
        edit->SetAlignment(alignment);
        edit->SetValue(1003);
        const QRect shown = inkBox(grab(), inner(), background);
        enter();
        edit->deselect();
        const QRect editing = inkBox(grab(), inner(), background);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown, editing) << "alignment " << static_cast<int>(alignment);
    }
}

TEST_F(NumEditWidget, FlatBorderIsAOnePixelFrame)
{
    edit->SetCtl3D(false);
    edit->SetValue(7);
    const QImage image = grab();
    const QColor frame = edit->palette().color(QPalette::WindowText);
    EXPECT_EQ(QColor(image.pixel(0, edit->height() / 2)), frame);
    EXPECT_EQ(QColor(image.pixel(edit->width() / 2, 0)), frame);
    // The pixel next to the edge must differ from the frame colour, which limits the frame to a
    // width of one.
    EXPECT_NE(QColor(image.pixel(1, edit->height() / 2)), frame);

    edit->setFrame(false);
    EXPECT_NE(QColor(grab().pixel(0, edit->height() / 2)), frame);
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which loads the platform plugin in its constructor.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
