// The rules of the report framework that need no window: the click guard, Enter, the zoom
// list, the keyboard of the preview's page-number field and the typed page number.

#include "common/errors.h"
#include "reportframework/clickguard.h"
#include "reportframework/enterkey.h"
#include "reportframework/previewlogic.h"

#include <gtest/gtest.h>

#include <Qt>

#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

using namespace r206::reportframework;

namespace {

// Feeds plain values into the decision functions and the click guard and compares the results with
// hand-written expectations, so no widget is created. The guard tests pass callbacks that record
// order, sender and busy state in local variables, and read BotaoClicado() inside and after run.
// The Enter, zoom and key-effect tests walk tables whose rows hold input and expected result, with
// SCOPED_TRACE naming the row that fails. The two sender constants are made from fixed addresses:
// they serve as identities to compare and must not be dereferenced.
QObject* const kButtonA = reinterpret_cast<QObject*>(0x10);
QObject* const kButtonB = reinterpret_cast<QObject*>(0x20);

} // namespace

// --- Click guard ----------------------------------------------------------------------------

TEST(ClickGuard, ReleasesFocusFirstThenRunsTheHandlerWithItsSender)
{
    ClickGuard guard;
    std::vector<std::string> order;
    QObject* seen = nullptr;
    // Sampled inside the handler, because after run the flag is back to false and could not show
    // that the guard was held.
    bool busyInside = false;
    guard.run(
        kButtonB,
        [&](QObject* sender) {
            order.push_back("handler");
            seen = sender;
            busyInside = guard.BotaoClicado();
        },
        [&] { order.push_back("focus"); });
    EXPECT_EQ(order, (std::vector<std::string>{"focus", "handler"}));
    EXPECT_EQ(seen, kButtonB);
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(guard.BotaoClicado());
}

TEST(ClickGuard, SecondClickDuringARunIsASilentAbortAndChangesNothing)
{
    ClickGuard guard;
    // The two counters tell how far the refused click got: focusReleases reaches 1 while inner
    // stays 0.
    int inner = 0;
    int focusReleases = 0;
    bool abortedInside = false;
    bool busyAfterAbort = false;
    guard.run(kButtonA, [&](QObject*) {
        try {
            // A nested run on the same guard acts as a second click that arrives while the first
            // handler is still working. The Abort has to be caught here, since otherwise it would
            // leave the outer handler before busyAfterAbort is read.
            guard.run(
                kButtonB, [&](QObject*) { ++inner; }, [&] { ++focusReleases; });
        } catch (const r206::Abort&) {
            abortedInside = true;
        }
        busyAfterAbort = guard.BotaoClicado();
    });
    EXPECT_TRUE(abortedInside);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(focusReleases, 1); // the focus is taken off before the guard is checked
    EXPECT_TRUE(busyAfterAbort); // the first run still holds the guard
    EXPECT_FALSE(guard.BotaoClicado());
}

TEST(ClickGuard, ResetWhenTheHandlerRaisesSoTheNextClickRuns)
{
    ClickGuard guard;
    // The exception has to do two things: reach the caller unchanged and leave the guard released.
    // Error and Abort are tried in turn on the same guard, so the second run also depends on the
    // first release.
    EXPECT_THROW(guard.run(kButtonA, [](QObject*) { throw r206::Error("falhou"); }), r206::Error);
    EXPECT_FALSE(guard.BotaoClicado());
    EXPECT_THROW(guard.run(kButtonA, [](QObject*) { throw r206::Abort(); }), r206::Abort);
    EXPECT_FALSE(guard.BotaoClicado());
    // Besides the flag, a real run has to get through after the two failures.
    int runs = 0;
    guard.run(kButtonA, [&](QObject*) { ++runs; });
    EXPECT_EQ(runs, 1);
}

TEST(ClickGuard, EmptyHandlerDoesNothing)
{
    ClickGuard guard;
    // The {} stands for a missing handler; run must neither throw nor stay busy.
    EXPECT_NO_THROW(guard.run(kButtonA, {}));
    EXPECT_FALSE(guard.BotaoClicado());
}

// --- Enter ----------------------------------------------------------------------------------

struct EnterCase {
    EnterBase base;
    EnterTarget target;
    // Position and column count matter in the DataGrid rows. The PackGrid rows carry 1 of 3 and
    // still expect next or leave, without a column.
    int column;
    int columns;
    EnterDecision expected;
};

TEST(EnterKey, DecisionByControlKind)
{
    // Three outcomes: next sets both flags and names no column, leave is the default decision, and
    // column(c) keeps both flags off but carries the column to move to.
    const EnterDecision next{true, true, std::nullopt};
    const EnterDecision leave{};
    auto column = [](int c) { return EnterDecision{false, false, c}; };
    // The grid column follows (column + 1) % columns: 0 of 3 gives 1, 2 of 3 gives 0, and a single
    // column stays at 0.
    const std::vector<EnterCase> cases{
        {EnterBase::PrintForm, EnterTarget::Other, 0, 0, next},
        {EnterBase::SingleForm, EnterTarget::Other, 0, 0, next},
        {EnterBase::PrintForm, EnterTarget::Memo, 0, 0, leave},
        {EnterBase::SingleForm, EnterTarget::Memo, 0, 0, leave},
        // A component-pack grid is left alone only by the single-form base.
        {EnterBase::PrintForm, EnterTarget::PackGrid, 1, 3, next},
        {EnterBase::SingleForm, EnterTarget::PackGrid, 1, 3, leave},
        // Data grids: the next column, wrapping from the last to the first; the key goes on.
        {EnterBase::PrintForm, EnterTarget::DataGrid, 0, 3, column(1)},
        {EnterBase::PrintForm, EnterTarget::DataGrid, 1, 3, column(2)},
        {EnterBase::PrintForm, EnterTarget::DataGrid, 2, 3, column(0)},
        {EnterBase::SingleForm, EnterTarget::DataGrid, 2, 3, column(0)},
        {EnterBase::SingleForm, EnterTarget::DataGrid, 0, 1, column(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "base " << static_cast<int>(c.base) << " target "
                                          << static_cast<int>(c.target) << " column " << c.column);
        EXPECT_EQ(decideEnter(c.base, c.target, c.column, c.columns), c.expected);
    }
}

// --- Zoom -----------------------------------------------------------------------------------

TEST(Zoom, NineItemsInOrderAndTheirEffect)
{
    // The order matters as well as the texts: the preview test picks items by index, such as 2 for
    // "Tamanho Normal" and 8 for "150%".
    const QStringList expectedItems{
        "Largura da Página", "Página Inteira", "Tamanho Normal", "10%", "25%", "50%", "75%", "100%", "150%"};
    EXPECT_EQ(zoomItems(), expectedItems);

    // The whole ZoomChoice is compared, so the two modes that fit the window must carry 0 as their
    // number.
    const std::vector<std::pair<QString, ZoomChoice>> cases{
        {"Largura da Página", {ZoomChoice::PageWidth, 0}},
        {"Página Inteira", {ZoomChoice::WholePage, 0}},
        {"Tamanho Normal", {ZoomChoice::Percentage, 100}},
        {"10%", {ZoomChoice::Percentage, 10}},
        {"25%", {ZoomChoice::Percentage, 25}},
        {"50%", {ZoomChoice::Percentage, 50}},
        {"75%", {ZoomChoice::Percentage, 75}},
        {"100%", {ZoomChoice::Percentage, 100}},
        {"150%", {ZoomChoice::Percentage, 150}},
    };
    for (const auto& [item, choice] : cases) {
        SCOPED_TRACE(item.toStdString());
        // Stops the test here when the item is unknown, because the next line dereferences the
        // optional.
        ASSERT_TRUE(zoomForItem(item).has_value());
        EXPECT_EQ(*zoomForItem(item), choice);
    }
    EXPECT_EQ(zoomForItem("Tamanho Normal"), zoomForItem("100%"));
    // Only listed captions count: "200%" is well formed but gives no choice, just like an empty
    // text.
    EXPECT_FALSE(zoomForItem("200%").has_value());
    EXPECT_FALSE(zoomForItem("").has_value());
}

// --- Keyboard of the page-number field --------------------------------------------------------

TEST(PreviewKeys, QtKeysAndTheExactlyCtrlRule)
{
    // Key_Return is the main keyboard's key and Key_Enter the keypad's; both must act alike.
    EXPECT_EQ(previewKeyOf(Qt::Key_Return), PreviewKey::Enter);
    EXPECT_EQ(previewKeyOf(Qt::Key_Enter), PreviewKey::Enter);
    EXPECT_EQ(previewKeyOf(Qt::Key_PageUp), PreviewKey::PageUp);
    EXPECT_EQ(previewKeyOf(Qt::Key_PageDown), PreviewKey::PageDown);
    EXPECT_EQ(previewKeyOf(Qt::Key_End), PreviewKey::End);
    EXPECT_EQ(previewKeyOf(Qt::Key_Home), PreviewKey::Home);
    EXPECT_EQ(previewKeyOf(Qt::Key_Left), PreviewKey::Left);
    EXPECT_EQ(previewKeyOf(Qt::Key_Up), PreviewKey::Up);
    EXPECT_EQ(previewKeyOf(Qt::Key_Right), PreviewKey::Right);
    EXPECT_EQ(previewKeyOf(Qt::Key_Down), PreviewKey::Down);
    // Digits come out as Other, for which previewKeyEffect gives an empty effect.
    EXPECT_EQ(previewKeyOf(Qt::Key_5), PreviewKey::Other);
    EXPECT_EQ(previewKeyOf(Qt::Key_F3), PreviewKey::Other);

    EXPECT_TRUE(isExactlyCtrl(Qt::ControlModifier));
    // Qt adds KeypadModifier to keys from the numeric keypad, so a plain comparison with
    // ControlModifier would refuse this one. That bit is ignored, while Shift and Alt still count.
    EXPECT_TRUE(isExactlyCtrl(Qt::ControlModifier | Qt::KeypadModifier)); // Home on the keypad
    EXPECT_FALSE(isExactlyCtrl(Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(isExactlyCtrl(Qt::ControlModifier | Qt::AltModifier));
    EXPECT_FALSE(isExactlyCtrl(Qt::NoModifier));
    EXPECT_FALSE(isExactlyCtrl(Qt::ShiftModifier));
}

struct KeyCase {
    const char* name;
    PreviewKey key;
    // The outcome of the exactly-Ctrl rule, not the raw key state: Ctrl+Shift+Home is passed as
    // false.
    bool ctrl;
    ScrollState state;
    KeyEffect expected;
};

// A page step is ten line increments, here 10 * 20 = 200. From 200 PageUp reaches 0, and from 0
// PageDown reaches 200. Close to an edge the step is cut: 50 - 200 gives 0 and 450 + 200 gives
// 500. The page turns only when the position is already at the edge.
TEST(PreviewKeys, EffectTable)
{
    // Vertical range 0..500 with a line increment of 20; horizontal 0..100 by 20.
    const ScrollState middle{200, 500, 20, 40, 100, 20};
    const ScrollState top{0, 500, 20, 0, 100, 20};
    const ScrollState bottom{500, 500, 20, 100, 100, 20};
    const ScrollState nearTop{50, 500, 20, 10, 100, 20};
    const ScrollState nearBottom{450, 500, 20, 90, 100, 20};
    // Position 0 equals both the top and the maximum, so PageUp and PageDown each turn the page at
    // the first press.
    const ScrollState fits{0, 0, 20, 0, 0, 20}; // the page fits: top and bottom are one
    using P = PageCommand;
    using V = VerticalMove;
    // Both helpers build an effect without a page command: to moves vertically and names no
    // horizontal target, h keeps the vertical position and names one.
    auto to = [](int v) { return KeyEffect{P::None, V::To, v, std::nullopt}; };
    auto h = [](int x) { return KeyEffect{P::None, V::Keep, 0, x}; };
    // PageUp at the top asks for V::Bottom instead of a number, because the state passed in
    // describes the page being left.
    const std::vector<KeyCase> cases{
        {"Enter goes to the typed page", PreviewKey::Enter, false, middle, {P::GotoTyped, V::Keep, 0, std::nullopt}},
        {"PageUp inside the page", PreviewKey::PageUp, false, middle, to(0)},
        {"PageUp clamps at the top", PreviewKey::PageUp, false, nearTop, to(0)},
        {"PageUp at the top: previous page, at its bottom",
         PreviewKey::PageUp,
         false,
         top,
         {P::Prior, V::Bottom, 0, std::nullopt}},
        {"PageDown inside the page", PreviewKey::PageDown, false, top, to(200)},
        {"PageDown clamps at the bottom", PreviewKey::PageDown, false, nearBottom, to(500)},
        {"PageDown at the bottom: next page, at its top",
         PreviewKey::PageDown,
         false,
         bottom,
         {P::Next, V::To, 0, std::nullopt}},
        {"PageDown on a page that fits", PreviewKey::PageDown, false, fits, {P::Next, V::To, 0, std::nullopt}},
        {"PageUp on a page that fits", PreviewKey::PageUp, false, fits, {P::Prior, V::Bottom, 0, std::nullopt}},
        {"Ctrl+End: last page", PreviewKey::End, true, middle, {P::Last, V::Keep, 0, std::nullopt}},
        {"End: bottom of the page", PreviewKey::End, false, middle, to(500)},
        {"Ctrl+Home: first page", PreviewKey::Home, true, middle, {P::First, V::Keep, 0, std::nullopt}},
        {"Home (or Ctrl+Shift+Home): top of the page", PreviewKey::Home, false, middle, to(0)},
        {"Left", PreviewKey::Left, false, middle, h(20)},
        {"Left clamps", PreviewKey::Left, false, nearTop, h(0)},
        {"Right", PreviewKey::Right, false, middle, h(60)},
        {"Right clamps", PreviewKey::Right, false, nearBottom, h(100)},
        {"Up", PreviewKey::Up, false, middle, to(180)},
        {"Up clamps", PreviewKey::Up, false, top, to(0)},
        {"Down", PreviewKey::Down, false, middle, to(220)},
        {"Down clamps", PreviewKey::Down, false, bottom, to(500)},
        {"Ctrl+Down is Down", PreviewKey::Down, true, middle, to(220)},
        {"other keys do nothing", PreviewKey::Other, false, middle, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(previewKeyEffect(c.key, c.ctrl, c.state), c.expected);
    }
}

// --- Page number ----------------------------------------------------------------------------

TEST(PageNumber, WholeNumberHeldInRange)
{
    EXPECT_EQ(pageNumberFromValue(3), 3);
    // Zero and negative numbers pass through; the function knows nothing of the report's page
    // count.
    EXPECT_EQ(pageNumberFromValue(0), 0);
    EXPECT_EQ(pageNumberFromValue(-2), -2);
    // Fractions are rounded to the nearest number, not cut off: 2.6 gives 3.
    EXPECT_EQ(pageNumberFromValue(2.6L), 3);
    // The value must be limited before it is narrowed, since converting a floating value outside
    // the range of int is undefined.
    EXPECT_EQ(pageNumberFromValue(1e15L), INT_MAX); // a huge typed number: the last page
    EXPECT_EQ(pageNumberFromValue(-1e15L), INT_MIN);
}
