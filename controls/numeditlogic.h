#pragma once
// Editing rules of the numeric edit field, kept apart from any window so that they can be
// driven by tables of cases. The text is handled one byte per character: the field only
// cares about ASCII digits, "-" and the separators, and the widget maps any other character
// to a placeholder byte before calling in.

#include "common/formatsettings.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace r206 {

/// Horizontal placement of the text of a numeric edit.
enum class NumAlignment { Left, Right, Center };

/// Number formatting of the numeric edit, separators read from FormatSettings::current()
/// unless given.
namespace numtext {

/// Fixed notation: optional "-", the integer digits, and for decimals > 0 the decimal
/// separator followed by exactly `decimals` digits, rounded half away from zero; at most
/// 18 significant digits (further digits read as zeros). A value that rounds to zero has no
/// sign. NaN reads as 0 and infinities as the largest finite value.
std::string fixed(long double value, unsigned decimals, const FormatSettings& fs = FormatSettings::current());
/// Fixed notation with the thousands separator between groups of three integer digits.
std::string separated(long double value, unsigned decimals, const FormatSettings& fs = FormatSettings::current());
/// The field's reading of its text: digits are taken in order, the first decimal separator
/// is kept and everything else is skipped; the result is negated when the text starts with
/// "-" and holds any digit or separator. A text with more digits than a long double holds
/// reads as the largest finite value.
long double parse(std::string_view text, const FormatSettings& fs = FormatSettings::current());

} // namespace numtext

/// The numeric edit's state and rules apart from drawing: number of decimals, range, and the
/// handling of a typed character key.
class NumEditLogic {
public:
    /// Character codes of the keys the field lets through besides digits, "-" and separators.
    static constexpr char Backspace = '\b';
    static constexpr char CopyKey = '\x03';  // Ctrl+C
    static constexpr char PasteKey = '\x16'; // Ctrl+V
    static constexpr char CutKey = '\x18';   // Ctrl+X

    /// Text with its selection; the caret is at selStart (the start of the selection).
    struct State {
        std::string text;
        int selStart = 0;
        int selLength = 0;
        friend bool operator==(const State&, const State&) = default;
    };

    /// What a typed key does before the edit's own handling: `state` is the text and
    /// selection the rules leave, `key` the key that goes on to the edit's own handling
    /// (0 when the key is cancelled), `beep` whether the key was refused with a beep.
    struct KeyResult {
        State state;
        char key = 0;
        bool beep = false;
    };

    std::uint8_t Decimals() const { return m_decimals; }
    void SetDecimals(std::uint8_t decimals) { m_decimals = decimals; }
    long double MinValue() const { return m_minValue; }
    void SetMinValue(long double v) { m_minValue = v; }
    long double MaxValue() const { return m_maxValue; }
    void SetMaxValue(long double v) { m_maxValue = v; }

    /// The text's value.
    long double valueOf(std::string_view text) const { return numtext::parse(text); }
    /// The value in fixed notation with Decimals() decimals: the text while editing.
    std::string editText(long double value) const { return numtext::fixed(value, m_decimals); }
    /// What the field shows without the focus for the given text.
    std::string displayText(std::string_view text, bool showSeparator) const;
    /// True when no range is set (both bounds 0) or MinValue <= value <= MaxValue.
    bool inRange(long double value) const;

    /// Applies the field's rules to a typed character key.
    KeyResult keyPress(const State& state, char key) const;
    /// The edit's own handling of a key that went through: a character replaces the
    /// selection, Backspace deletes the selection or the character before the caret,
    /// cut deletes the selection, paste replaces it with `clipboard`, copy changes nothing.
    static State applyKey(const State& state, char key, std::string_view clipboard = {});

    /// keyPress followed by applyKey when the key goes on.
    struct Typed {
        State state;
        bool beep = false;
    };
    Typed type(const State& state, char key, std::string_view clipboard = {}) const;

private:
    std::uint8_t m_decimals = 2;
    long double m_minValue = 0;
    long double m_maxValue = 0;
};

} // namespace r206
