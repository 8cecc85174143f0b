#include "numeditlogic.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace r206 {

namespace {

constexpr int kSignificantDigits = 18;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of |value| * 10^decimals rounded to an integer, most significant first, at
// least one digit; `negative` tells the value's sign.
std::string scaledDigits(long double value, unsigned decimals, bool& negative)
{
    if (std::isnan(value))
        value = 0;
    else if (std::isinf(value))
        value = std::copysign(LDBL_MAX, value);
    negative = std::signbit(value);
    value = std::fabs(value);

    // d.ddddddddddddddddde±x: the value rounded to 18 significant digits.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, kSignificantDigits - 1);
    const std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    const auto ePos = sci.find('e');
    std::string mantissa;
    for (const char c : sci.substr(0, ePos))
        if (isDigit(c))
            mantissa += c;
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

    // Digit i of the mantissa weighs 10^(exponent - i); keep those down to 10^-decimals.
    const long keep = static_cast<long>(exponent) + 1 + static_cast<long>(decimals);
    std::string digits;
    if (keep <= 0) {
        // Everything lies below the last decimal; only the first digit can round up to it.
        digits = (keep == 0 && mantissa[0] >= '5') ? "1" : "0";
    } else if (keep >= static_cast<long>(mantissa.size())) {
        digits = mantissa + std::string(static_cast<std::size_t>(keep) - mantissa.size(), '0');
    } else {
        digits = mantissa.substr(0, static_cast<std::size_t>(keep));
        if (mantissa[static_cast<std::size_t>(keep)] >= '5') {
            int i = static_cast<int>(digits.size()) - 1;
            for (; i >= 0 && digits[static_cast<std::size_t>(i)] == '9'; --i)
                digits[static_cast<std::size_t>(i)] = '0';
            if (i < 0)
                digits.insert(digits.begin(), '1');
            else
                ++digits[static_cast<std::size_t>(i)];
        }
    }
    if (digits.find_first_not_of('0') == std::string::npos)
        negative = false; // no "-0,00"
    if (digits.size() < decimals + 1)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    return digits;
}

std::string format(long double value, unsigned decimals, const FormatSettings& fs, bool grouped)
{
    bool negative = false;
    const std::string digits = scaledDigits(value, decimals, negative);
    const std::size_t intLen = digits.size() - decimals;
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 2);
    if (negative)
        out += '-';
    for (std::size_t i = 0; i < intLen; ++i) {
        if (grouped && i > 0 && (intLen - i) % 3 == 0)
            out += fs.thousandSeparator;
        out += digits[i];
    }
    if (decimals > 0) {
        out += fs.decimalSeparator;
        out.append(digits, intLen, decimals);
    }
    return out;
}

void clamp(NumEditLogic::State& st)
{
    const int len = static_cast<int>(st.text.size());
    st.selStart = std::clamp(st.selStart, 0, len);
    st.selLength = std::clamp(st.selLength, 0, len - st.selStart);
}

} // namespace

namespace numtext {

std::string fixed(long double value, unsigned decimals, const FormatSettings& fs)
{
    return format(value, decimals, fs, false);
}

std::string separated(long double value, unsigned decimals, const FormatSettings& fs)
{
    return format(value, decimals, fs, true);
}

long double parse(std::string_view text, const FormatSettings& fs)
{
    std::string work = "0";
    bool hasSeparator = false;
    for (const char c : text) {
        if (isDigit(c)) {
            work += c;
        } else if (c == fs.decimalSeparator && !hasSeparator) {
            work += '.';
            hasSeparator = true;
        }
    }
    long double value = 0;
    const auto res = std::from_chars(work.data(), work.data() + work.size(), value, std::chars_format::fixed);
    if (res.ec == std::errc::result_out_of_range) {
        const std::string_view whole = std::string_view(work).substr(0, work.find('.'));
        value = whole.find_first_not_of('0') == std::string_view::npos ? 0.0L : LDBL_MAX;
    }
    if (work != "0" && !text.empty() && text.front() == '-')
        value = -value;
    return value;
}

} // namespace numtext

std::string NumEditLogic::displayText(std::string_view text, bool showSeparator) const
{
    const long double value = valueOf(text);
    return showSeparator ? numtext::separated(value, m_decimals) : numtext::fixed(value, m_decimals);
}

bool NumEditLogic::inRange(long double value) const
{
    if (m_minValue == 0 && m_maxValue == 0)
        return true;
    return m_minValue <= value && value <= m_maxValue;
}

NumEditLogic::KeyResult NumEditLogic::keyPress(const State& state, char key) const
{
    const char sep = FormatSettings::current().decimalSeparator;
    KeyResult r{state, key, false};
    State& st = r.state;
    clamp(st);
    const auto length = [&] { return static_cast<int>(st.text.size()); };
    const auto separatorPos = [&] { // 1-based, 0 when none
        const auto p = st.text.find(sep);
        return p == std::string::npos ? 0 : static_cast<int>(p) + 1;
    };
    const auto allSelected = [&] { return st.selLength >= length(); }; // an empty text counts
    const auto reject = [&] {
        r.key = 0;
        r.beep = true;
        return r;
    };
    const auto cancel = [&] {
        r.key = 0;
        return r;
    };

    // Filter.
    if (key == ',' || key == '.')
        key = sep;
    r.key = key;
    const bool accepted = isDigit(key) || key == sep || key == '-' || key == Backspace || key == CopyKey
                          || key == PasteKey || key == CutKey;
    if (!accepted)
        return reject();
    // Nothing goes in front of the minus sign.
    if (key != '-' && st.selLength == 0 && st.selStart == 0 && valueOf(st.text) < 0)
        return reject();
    if (key == sep && m_decimals == 0)
        return reject();

    // "-" replaces an all-selected text, otherwise toggles the sign.
    if (key == '-') {
        if (allSelected())
            return r;
        const long double value = valueOf(st.text);
        const int fromEnd = length() - st.selStart;
        if (value > 0)
            st.text.insert(st.text.begin(), '-');
        else if (value < 0)
            st.text.erase(0, 1);
        st.selStart = std::max(0, length() - fromEnd);
        st.selLength = 0;
        return cancel();
    }

    // One decimal separator, with at most Decimals() characters after it.
    if (key == sep) {
        if (separatorPos() > 0 && !allSelected()) {
            st.selStart = separatorPos();
            st.selLength = 0;
            return cancel();
        }
        if (!allSelected() && st.selStart + m_decimals < length()) {
            st.text.resize(static_cast<std::size_t>(st.selStart + m_decimals));
            st.selLength = 0;
        }
    }

    // Decimals limit: a character typed into full decimals pushes out the last one. Keys that
    // do not add characters (Backspace, copy, cut) are left alone so that they never lose a
    // digit.
    if (key == Backspace || key == CopyKey || key == CutKey)
        return r;
    const int p = separatorPos();
    if (p > 0 && st.selStart >= p && st.selLength == 0 && length() - p >= m_decimals) {
        if (st.selStart < length())
            st.text.pop_back();
        else
            return reject();
    }
    return r;
}

NumEditLogic::State NumEditLogic::applyKey(const State& state, char key, std::string_view clipboard)
{
    State st = state;
    clamp(st);
    const auto start = static_cast<std::size_t>(st.selStart);
    const auto len = static_cast<std::size_t>(st.selLength);
    const auto replace = [&](std::string_view with) {
        st.text.replace(start, len, with);
        st.selStart += static_cast<int>(with.size());
        st.selLength = 0;
    };
    switch (key) {
    case 0:
    case CopyKey:
        break;
    case Backspace:
        if (len > 0) {
            st.text.erase(start, len);
            st.selLength = 0;
        } else if (start > 0) {
            st.text.erase(start - 1, 1);
            --st.selStart;
        }
        break;
    case CutKey:
        st.text.erase(start, len);
        st.selLength = 0;
        break;
    case PasteKey:
        replace(clipboard);
        break;
    default:
        replace(std::string_view(&key, 1));
        break;
    }
    return st;
}

NumEditLogic::Typed NumEditLogic::type(const State& state, char key, std::string_view clipboard) const
{
    const KeyResult r = keyPress(state, key);
    return {applyKey(r.state, r.key, clipboard), r.beep};
}

} // namespace r206
