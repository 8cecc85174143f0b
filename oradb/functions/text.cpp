// Oracle text functions on UTF-8 with character semantics.

#include "common/oraerrors.h"
#include "oradb/functions/oracle_functions.h"

#include <algorithm>

namespace r206::oradb::fn {

namespace {

// Counted in characters, not bytes, so padded UTF-8 text can take more bytes than this. A larger
// width is cut down to it without an error.
constexpr std::int64_t kMaxPadWidth = 32767;

bool isContinuation(unsigned char c)
{
    // Continuation bytes have the form 10xxxxxx, so masking the top two bits identifies them
    // without knowing where the character starts.
    return (c & 0xC0) == 0x80;
}

/// Bytes of the character that starts at s[i] (1 for a stray byte).
std::size_t charLength(std::string_view s, std::size_t i)
{
    // The lead byte proposes a length, which holds only if that many bytes remain and the rest are
    // continuation bytes; otherwise the byte stands alone as one character. The result is at least
    // 1 and never runs past the end, so loops that step by it terminate and stay in bounds even on
    // malformed text. The caller must pass i < s.size().
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 1;
    if (c >= 0xF0)
        n = 4;
    else if (c >= 0xE0)
        n = 3;
    else if (c >= 0xC0)
        n = 2;
    if (i + n > s.size())
        return 1;
    for (std::size_t k = 1; k < n; ++k)
        if (!isContinuation(static_cast<unsigned char>(s[i + k])))
            return 1;
    return n;
}

/// Byte offset of the character `index` (0-based); s.size() past the end.
std::size_t byteOffset(std::string_view s, std::int64_t index)
{
    // Walks from the start, so the cost grows with the index. A zero or negative index gives 0.
    std::size_t i = 0;
    while (index > 0 && i < s.size()) {
        i += charLength(s, i);
        --index;
    }
    return i;
}

char32_t decode2(unsigned char a, unsigned char b)
{
    // Keeps 5 bits of the lead byte and 6 of the continuation byte: C3 A9 gives (3 << 6) | 0x29 =
    // 0xE9.
    return static_cast<char32_t>(((a & 0x1F) << 6) | (b & 0x3F));
}

// Appends the UTF-8 form of cp, for example 0xE9 as C3 A9. It does no range check of its own; chr
// rejects surrogates and values past 0x10FFFF before calling it.
void encode(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// len must be the value charLength returned for i, which guarantees the bytes read here exist.
// With length 1 the raw byte is the result, so a stray E9 decodes to 233.
char32_t decode(std::string_view s, std::size_t i, std::size_t len)
{
    const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[i + k])); };
    switch (len) {
    case 2:
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
        return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
        return b(0);
    }
}

// Case mappings of the two-byte range: Latin-1, Latin Extended-A, Greek, Cyrillic.
char32_t toUpperCp(char32_t c)
{
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    // Must come before the parity rule below: 0x131 is odd and inside 0x100 to 0x137, so it would
    // otherwise become 0x130.
    if (c == 0x131)
        return 'I';
    if (c == 0x17F)
        return 'S';
    // Upper and lower case alternate in these blocks with the capital on the even code, so 0x101
    // becomes 0x100. In the next two ranges the capital is on the odd code, so 0x13A becomes
    // 0x139. 0x138 and 0x149 belong to neither group and stay as they are.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c - 1 : c;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c : c - 1;
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB))
        return c - 0x20;
    // Final sigma shares its capital with the ordinary sigma 0x3C3, so it is left out of the range
    // above; subtracting 0x20 would give 0x3A2, which is no letter.
    if (c == 0x3C2)
        return 0x3A3;
    if (c == 0x3AC)
        return 0x386;
    if (c >= 0x3AD && c <= 0x3AF)
        return c - 0x25;
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return c - 0x3F;
    if (c >= 0x430 && c <= 0x44F)
        return c - 0x20;
    if (c >= 0x450 && c <= 0x45F)
        return c - 0x50;
    return c;
}

char32_t toLowerCp(char32_t c)
{
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    if (c == 0x178)
        return 0xFF;
    // Tested before the parity rule, which would turn this even code into 0x131, the dotless i.
    if (c == 0x130)
        return 'i';
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return (c & 1) ? c : c + 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB))
        return c + 0x20;
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return c + 0x25;
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return c + 0x3F;
    if (c >= 0x410 && c <= 0x42F)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    return c;
}

// Decides where Initcap starts a new word: after any character for which this is false. Digits
// count as part of a word, so "2nd" keeps its small n, while an apostrophe does not, so "it's"
// becomes "It'S".
bool isWordChar(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c < 0xC0)
        return c == 0xAA || c == 0xB5 || c == 0xBA;
    return c != 0xD7 && c != 0xF7;
}

enum class CaseMode { Upper, Lower, Initcap };

// Appends to out without clearing it; text must not point into out, whose buffer may move. ASCII
// is handled byte by byte, two-byte characters go through the mapping tables, and the rest is
// copied. wordStart matters only for Initcap and starts true so that the first letter is raised.
void changeCase(std::string_view text, std::string& out, CaseMode mode)
{
    // Enough for the whole result, since no mapping lengthens a character; some shorten it, such
    // as 0x131 to 'I'.
    out.reserve(out.size() + text.size());
    bool wordStart = true;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bool toUpper = mode == CaseMode::Upper;
            if (mode == CaseMode::Initcap) {
                toUpper = wordStart;
                wordStart = !isWordChar(c);
            }
            char o = static_cast<char>(c);
            if (toUpper && c >= 'a' && c <= 'z')
                o = static_cast<char>(c - 0x20);
            else if (!toUpper && c >= 'A' && c <= 'Z')
                o = static_cast<char>(c + 0x20);
            out.push_back(o);
            ++i;
            continue;
        }
        const std::size_t len = charLength(text, i);
        if (len != 2) {
            // Outside the two-byte range nothing changes case here.
            const char32_t cp = decode(text, i, len);
            // A stray byte counts as a separator, so the letter after it is capitalised.
            if (mode == CaseMode::Initcap)
                wordStart = len == 1 ? true : !isWordChar(cp);
            out.append(text.substr(i, len));
            i += len;
            continue;
        }
        const char32_t cp = decode2(c, static_cast<unsigned char>(text[i + 1]));
        bool toUpper = mode == CaseMode::Upper;
        if (mode == CaseMode::Initcap) {
            toUpper = wordStart;
            wordStart = !isWordChar(cp);
        }
        encode(toUpper ? toUpperCp(cp) : toLowerCp(cp), out);
        i += 2;
    }
}

/// Whether the character s[i, i+len) is one of the characters of `set`.
bool inSet(std::string_view s, std::size_t i, std::size_t len, std::string_view set)
{
    // Shortcut for the common single-byte case, such as trimming blanks. Otherwise set is walked
    // character by character, so a match cannot begin in the middle of one of its characters. An
    // empty set contains nothing.
    if (len == 1 && set.size() == 1)
        return s[i] == set[0];
    const std::string_view ch = s.substr(i, len);
    std::size_t k = 0;
    while (k < set.size()) {
        const std::size_t n = charLength(set, k);
        if (set.substr(k, n) == ch)
            return true;
        k += n;
    }
    return false;
}

} // namespace

void upper(std::string_view text, std::string& out)
{
    changeCase(text, out, CaseMode::Upper);
}

void lower(std::string_view text, std::string& out)
{
    changeCase(text, out, CaseMode::Lower);
}

void initcap(std::string_view text, std::string& out)
{
    changeCase(text, out, CaseMode::Initcap);
}

std::string upper(std::string_view text)
{
    std::string out;
    upper(text, out);
    return out;
}

std::string lower(std::string_view text)
{
    std::string out;
    lower(text, out);
    return out;
}

// Each stray byte counts as one character, in step with byteOffset, so positions computed from
// this length can be turned back into byte offsets.
std::int64_t length(std::string_view text)
{
    std::int64_t n = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        i += charLength(text, i);
        ++n;
    }
    return n;
}

// Returns a view into text, not a copy, so the result is valid only as long as the caller's
// buffer. An empty view covers every case without a result.
std::string_view substr(std::string_view text, std::int64_t pos, std::optional<std::int64_t> len)
{
    if (len && *len < 1)
        return {};
    std::int64_t start = 0;
    if (pos > 0) {
        start = pos - 1;
    } else if (pos < 0) {
        // Position -2 in "abcde" gives start 3, the "d". A position before the first character,
        // such as -6 here, gives an empty result rather than being moved to the start.
        start = length(text) + pos;
        if (start < 0)
            return {};
    }
    const std::size_t begin = byteOffset(text, start);
    if (begin >= text.size())
        return {};
    const std::string_view rest = text.substr(begin);
    if (!len)
        return rest;
    // The length is counted from the start of rest, and byteOffset stops at its end, so a len that
    // is too large just returns the remainder.
    return rest.substr(0, byteOffset(rest, *len));
}

std::int64_t instr(std::string_view text, std::string_view sub, std::int64_t pos, std::int64_t occurrence)
{
    // Checked before the early return below, so a bad occurrence raises the error even when the
    // position is 0 or sub is empty.
    if (occurrence < 1)
        ora::raise<1428>();
    if (pos == 0 || sub.empty())
        return 0;
    std::size_t found = std::string_view::npos;
    if (pos > 0) {
        std::size_t from = byteOffset(text, pos - 1);
        for (std::int64_t k = 0; k < occurrence; ++k) {
            if (from > text.size())
                return 0;
            found = text.find(sub, from);
            if (found == std::string_view::npos)
                return 0;
            // Moves on by one character from the start of the match, not past its end, so
            // overlapping matches count: the second "aa" in "aaa" is at position 2.
            from = found + charLength(text, found);
        }
    } else {
        // Backwards: the match starts at or before character length + pos + 1.
        const std::int64_t startChar = length(text) + pos;
        if (startChar < 0)
            return 0;
        std::size_t from = byteOffset(text, startChar);
        for (std::int64_t k = 0; k < occurrence; ++k) {
            found = text.rfind(sub, from);
            if (found == std::string_view::npos)
                return 0;
            // Nothing lies before offset 0, and another search from there would find the same
            // match again and count it twice.
            if (found == 0 && k + 1 < occurrence)
                return 0;
            // Step back one character.
            from = found == 0 ? 0 : found - 1;
            while (from > 0 && isContinuation(static_cast<unsigned char>(text[from])))
                --from;
        }
    }
    // Turns the byte offset into a 1-based character position by counting the characters before
    // the match. It is counted from the start of text for backward searches too.
    return length(text.substr(0, found)) + 1;
}

namespace {

// Shared by lpad and rpad; left puts the padding before the text. Text that is already wide enough
// is cut to its first width characters on either side. Nothing is appended for a width below 1 or
// an empty pad text, and the latter check also keeps the fill loop below from running forever.
void pad(std::string_view text, std::int64_t width, std::string_view padText, std::string& out, bool left)
{
    if (width < 1 || padText.empty())
        return;
    width = std::min(width, kMaxPadWidth);
    const std::int64_t have = length(text);
    if (have >= width) {
        out.append(text.substr(0, byteOffset(text, width)));
        return;
    }
    if (!left)
        out.append(text);
    std::int64_t missing = width - have;
    const std::int64_t padChars = length(padText);
    // Whole copies first, then the beginning of the pad text for the remainder: "abc" to width 8
    // with "xy" needs 5, so two copies and an "x" give "xyxyxabc" on the left.
    while (missing >= padChars) {
        out.append(padText);
        missing -= padChars;
    }
    out.append(padText.substr(0, byteOffset(padText, missing)));
    if (left)
        out.append(text);
}

} // namespace

void lpad(std::string_view text, std::int64_t width, std::string_view padText, std::string& out)
{
    pad(text, width, padText, out, true);
}

void rpad(std::string_view text, std::int64_t width, std::string_view padText, std::string& out)
{
    pad(text, width, padText, out, false);
}

// Narrows the byte range [b, e) from either end and returns a view into text. The trailing pass
// stops at b, so text made up entirely of set characters ends as an empty view.
std::string_view trim(std::string_view text, std::string_view set, bool leading, bool trailing)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    if (leading) {
        while (b < e) {
            const std::size_t n = charLength(text, b);
            if (!inSet(text, b, n, set))
                break;
            b += n;
        }
    }
    if (trailing) {
        while (e > b) {
            // Going backwards, the start of the last character is found by skipping continuation
            // bytes, then confirmed by checking that its length reaches exactly to e.
            std::size_t s = e - 1;
            while (s > b && isContinuation(static_cast<unsigned char>(text[s])))
                --s;
            const std::size_t n = charLength(text, s);
            if (s + n != e) {
                // A stray byte: treat the last byte on its own.
                s = e - 1;
            }
            if (!inSet(text, s, e - s, set))
                break;
            e = s;
        }
    }
    return text.substr(b, e - b);
}

void replace(std::string_view text, std::string_view search, std::string_view replacement, std::string& out)
{
    // An empty search would be found at every offset without moving from forward, so the loop
    // would never end.
    if (search.empty()) {
        out.append(text);
        return;
    }
    std::size_t from = 0;
    while (true) {
        const std::size_t found = text.find(search, from);
        if (found == std::string_view::npos)
            break;
        out.append(text.substr(from, found - from));
        out.append(replacement);
        // Continues after the match in the source text, so inserted text is never searched again:
        // replacing "aa" by "b" in "aaa" gives "ba".
        from = found + search.size();
    }
    out.append(text.substr(from));
}

void translate(std::string_view text, std::string_view from, std::string_view to, std::string& out)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = charLength(text, i);
        const std::string_view ch = text.substr(i, n);
        // Position of the character in `from`; the first occurrence counts.
        std::int64_t index = -1;
        std::int64_t k = 0;
        // k counts characters while f counts bytes, because characters at the same position in
        // from and to may differ in byte length.
        for (std::size_t f = 0; f < from.size(); ++k) {
            const std::size_t fn = charLength(from, f);
            if (from.substr(f, fn) == ch) {
                index = k;
                break;
            }
            f += fn;
        }
        if (index < 0) {
            out.append(ch);
        } else {
            // A character of from with no counterpart in to is dropped: "abc" with from "ab" and
            // to "x" gives "xc".
            const std::size_t t = byteOffset(to, index);
            if (t < to.size())
                out.append(to.substr(t, charLength(to, t)));
        }
        i += n;
    }
}

bool like(std::string_view text, std::string_view pattern, std::string_view escape)
{
    // The escape must be exactly one character, which may take several bytes.
    if (!escape.empty() && charLength(escape, 0) != escape.size())
        ora::raise<1425>();
    const std::size_t escLen = escape.size();
    // Every escape must be followed by %, _ or the escape itself.
    if (escLen) {
        // The whole pattern is checked before matching starts, so a bad escape raises the error
        // whatever the text is. The matching loop relies on this when it reads the character after
        // an escape.
        std::size_t p = 0;
        while (p < pattern.size()) {
            if (pattern.compare(p, escLen, escape) == 0) {
                p += escLen;
                if (p >= pattern.size())
                    ora::raise<1424>();
                if (pattern[p] == '%' || pattern[p] == '_')
                    ++p;
                else if (pattern.compare(p, escLen, escape) == 0)
                    p += escLen;
                else
                    ora::raise<1424>();
            } else {
                p += charLength(pattern, p);
            }
        }
    }

    // Greedy matching that remembers only the latest %: starP is the pattern position after it and
    // starT the text position where the rest is currently tried. For "abac" and "%ac", the try at
    // 0 fails on "b", the one at 1 fails at once, and the one at 2 matches. Earlier % signs need
    // no retry, since the latest one can absorb any further text.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            // Tested ahead of the wildcards, so an escape that is itself % or _ still acts as the
            // escape.
            const bool escaped = escLen && pattern.compare(p, escLen, escape) == 0;
            if (!escaped && pattern[p] == '%') {
                starP = ++p;
                starT = t;
                continue;
            }
            if (!escaped && pattern[p] == '_') {
                t += charLength(text, t);
                ++p;
                continue;
            }
            const std::size_t lit = escaped ? p + escLen : p;
            const std::size_t litLen = charLength(pattern, lit);
            if (text.compare(t, litLen, pattern.substr(lit, litLen)) == 0) {
                t += litLen;
                p = lit + litLen;
                continue;
            }
        }
        // Reached on a mismatch, or when the pattern is used up with text left over. Without an
        // earlier % that is final; otherwise the % takes in one more character and the rest is
        // tried again.
        if (starP == std::string_view::npos)
            return false;
        starT += charLength(text, starT);
        t = starT;
        p = starP;
    }
    // Once the text is used up, only unescaped % signs can match nothing; a remaining _, literal
    // or escaped % makes the result false. Empty text comes straight here.
    while (p < pattern.size() && pattern[p] == '%' && !(escLen && pattern.compare(p, escLen, escape) == 0))
        ++p;
    return p == pattern.size();
}

void chr(std::int64_t code, std::string& out)
{
    // Surrogate codes and values past 0x10FFFF have no valid UTF-8 form. Code 0 is accepted and
    // appends a zero byte.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        ora::raise<1428>();
    encode(static_cast<char32_t>(code), out);
}

std::int64_t ascii(std::string_view text)
{
    // decode reads the first byte unconditionally, so empty text has to be answered here.
    if (text.empty())
        return 0;
    return static_cast<std::int64_t>(decode(text, 0, charLength(text, 0)));
}

} // namespace r206::oradb::fn
