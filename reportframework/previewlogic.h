#pragma once
// The preview window's rules apart from drawing: the zoom list's items and their effect, the
// keyboard of the page-number field, and the reading of a typed page number.

#include <QString>
#include <QStringList>

#include <optional>

namespace r206::reportframework {

// --- Zoom ---------------------------------------------------------------------------------

/// The nine items of the zoom list, in order ("Largura da Página" first).
const QStringList& zoomItems();

struct ZoomChoice {
    enum Kind { PageWidth, WholePage, Percentage };
    Kind kind = PageWidth;
    int percent = 0; ///< for Percentage
    friend bool operator==(const ZoomChoice&, const ZoomChoice&) = default;
};

/// The effect of a zoom item by its text; nullopt for a text that is not an item.
std::optional<ZoomChoice> zoomForItem(const QString& item);

// --- Keyboard of the page-number field ------------------------------------------------------

enum class PreviewKey { Enter, PageUp, PageDown, End, Home, Left, Up, Right, Down, Other };

/// The preview key of a Qt key code (Qt::Key_...); keys the field does not act on are Other.
PreviewKey previewKeyOf(int qtKey);
/// True when the held modifiers are Ctrl alone (the keypad flag does not count).
bool isExactlyCtrl(int qtModifiers);

/// The viewer's scroll bars as the keys see them: positions, the largest position (the
/// scroll range less the scroll box's client size) and the line increment.
struct ScrollState {
    int vPos = 0;
    int vMax = 0;
    int vStep = 1;
    int hPos = 0;
    int hMax = 0;
    int hStep = 1;
};

enum class PageCommand { None, GotoTyped, Prior, Next, First, Last };

/// Where the vertical scroll bar goes after the page command: unchanged, to `v`, or to the
/// bottom of the page then shown (read after the command, since the page may change).
enum class VerticalMove { Keep, To, Bottom };

struct KeyEffect {
    PageCommand page = PageCommand::None;
    VerticalMove vMove = VerticalMove::Keep;
    int v = 0;
    std::optional<int> h; ///< new horizontal position
    friend bool operator==(const KeyEffect&, const KeyEffect&) = default;
};

/// What a key typed in the page-number field does. Positions come out clamped to the scroll
/// bars' ranges, as the scroll bars clamp them.
KeyEffect previewKeyEffect(PreviewKey key, bool exactlyCtrl, const ScrollState& s);

// --- Page number ----------------------------------------------------------------------------

/// The absolute page a typed value asks for: the value rounded to a whole number and held
/// within the range of a page number (the viewer shows the first or last page for numbers
/// outside its pages).
int pageNumberFromValue(long double value);

} // namespace r206::reportframework
