/*
 * Pure functions that turn zoom texts, key codes and typed numbers into plain values, touching no
 * widget and keeping no state beyond one constant list. A key press is meant to pass through
 * previewKeyOf and its modifiers through isExactlyCtrl; previewKeyEffect then combines both with
 * the scroll position into a page command and scroll moves. Carrying out the result is left to the
 * caller, which must run the page command before the vertical move.
 */
#include "reportframework/previewlogic.h"

#include <Qt>

#include <algorithm>
#include <climits>
#include <cmath>

namespace r206::reportframework {

const QStringList& zoomItems()
{
    static const QStringList items{
        QStringLiteral("Largura da Página"),
        QStringLiteral("Página Inteira"),
        QStringLiteral("Tamanho Normal"),
        QStringLiteral("10%"),
        QStringLiteral("25%"),
        QStringLiteral("50%"),
        QStringLiteral("75%"),
        QStringLiteral("100%"),
        QStringLiteral("150%"),
    };
    return items;
}

// The text must match an item exactly, case included. The cases below are positions in zoomItems,
// so reordering its first three entries means changing them too, while another percentage added at
// the end works as it is.
std::optional<ZoomChoice> zoomForItem(const QString& item)
{
    const QStringList& items = zoomItems();
    const auto at = items.indexOf(item);
    if (at < 0)
        return std::nullopt;
    switch (at) {
    case 0:
        return ZoomChoice{ZoomChoice::PageWidth, 0};
    case 1:
        return ZoomChoice{ZoomChoice::WholePage, 0};
    case 2:
        return ZoomChoice{ZoomChoice::Percentage, 100}; // "Tamanho Normal": the page's real size
    // Only the percentage items reach this point, so the number always parses: "75%" loses its
    // last character and gives 75.
    default: {
        QString number = item;
        number.chop(1); // the "%"
        return ZoomChoice{ZoomChoice::Percentage, number.toInt()};
    }
    }
}

PreviewKey previewKeyOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return PreviewKey::Enter;
    case Qt::Key_PageUp:
        return PreviewKey::PageUp;
    case Qt::Key_PageDown:
        return PreviewKey::PageDown;
    case Qt::Key_End:
        return PreviewKey::End;
    case Qt::Key_Home:
        return PreviewKey::Home;
    case Qt::Key_Left:
        return PreviewKey::Left;
    case Qt::Key_Up:
        return PreviewKey::Up;
    case Qt::Key_Right:
        return PreviewKey::Right;
    case Qt::Key_Down:
        return PreviewKey::Down;
    default:
        return PreviewKey::Other;
    }
}

bool isExactlyCtrl(int qtModifiers)
{
    // Qt sets the keypad flag for keys on the numeric pad, so it is masked out first. Ctrl+Shift
    // still fails the comparison.
    const int held = qtModifiers & ~static_cast<int>(Qt::KeypadModifier);
    return held == static_cast<int>(Qt::ControlModifier);
}

namespace {

int clampTo(int value, int max)
{
    // A page smaller than the view can give a negative maximum. std::clamp needs its upper bound
    // not below the lower one, so the bound is raised to 0 and the position becomes 0.
    return std::clamp(value, 0, std::max(0, max));
}

KeyEffect verticalTo(int v, const ScrollState& s)
{
    return {PageCommand::None, VerticalMove::To, clampTo(v, s.vMax), std::nullopt};
}

} // namespace

KeyEffect previewKeyEffect(PreviewKey key, bool exactlyCtrl, const ScrollState& s)
{
    switch (key) {
    case PreviewKey::Enter:
        return {PageCommand::GotoTyped, VerticalMove::Keep, 0, std::nullopt};
    case PreviewKey::PageUp:
        // Only a press made at the very top turns the page. With vPos 30 and vStep 8 the target is
        // -50, clamped to 0; the next press then goes to the bottom of the previous page.
        if (s.vPos <= 0)
            return {PageCommand::Prior, VerticalMove::Bottom, 0, std::nullopt};
        return verticalTo(s.vPos - 10 * s.vStep, s);
    case PreviewKey::PageDown:
        // The mirror of PageUp: a page that fits the view has vMax 0, so each press goes straight
        // to the top of the next page.
        if (s.vPos >= s.vMax)
            return {PageCommand::Next, VerticalMove::To, 0, std::nullopt};
        return verticalTo(s.vPos + 10 * s.vStep, s);
    case PreviewKey::End:
        if (exactlyCtrl)
            return {PageCommand::Last, VerticalMove::Keep, 0, std::nullopt};
        return verticalTo(s.vMax, s);
    case PreviewKey::Home:
        if (exactlyCtrl)
            return {PageCommand::First, VerticalMove::Keep, 0, std::nullopt};
        return verticalTo(0, s);
    case PreviewKey::Left:
        return {PageCommand::None, VerticalMove::Keep, 0, clampTo(s.hPos - s.hStep, s.hMax)};
    case PreviewKey::Right:
        return {PageCommand::None, VerticalMove::Keep, 0, clampTo(s.hPos + s.hStep, s.hMax)};
    case PreviewKey::Up:
        return verticalTo(s.vPos - s.vStep, s);
    case PreviewKey::Down:
        return verticalTo(s.vPos + s.vStep, s);
    case PreviewKey::Other:
        break;
    }
    return {};
}

int pageNumberFromValue(long double value)
{
    // NaN compares false with both limits below, and converting it to int is undefined, so it is
    // answered first.
    if (std::isnan(value))
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are checked before
    // the cast because a value outside int would make it undefined.
    const long double rounded = std::round(value);
    if (rounded >= static_cast<long double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<long double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

} // namespace r206::reportframework
