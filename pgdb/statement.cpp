/*
 * Turns an Oracle statement and its named bindings into the text, values and types sent to the
 * server. The writer makes one pass over the text, copying quoted parts and comments untouched and
 * swapping each ":name" for a numbered "$n". Once all names are known, each is looked up in the
 * bindings and turned into text by bindValue. Only then is the rewritten text tested for being an
 * anonymous block, which decides between a DO wrapper and trimming the end. The writer keeps no
 * state between calls.
 */
#include "pgdb/statement.h"

#include "common/oraerrors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace r206::pgdb {

namespace {

// The server's built-in type OID for timestamp without time zone.
constexpr unsigned kTimestamp = 1114;

// Bytes from 0x80 up count as name characters, so a UTF-8 name is not split. The cast matters
// because plain char may be signed, which would make those bytes negative.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$'
           || c == '#' || static_cast<unsigned char>(c) >= 0x80;
}

// Changes ASCII letters only, independent of the locale; accented letters keep their case and so
// still differ when names are compared.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

/// Whether the statement is an anonymous block: its first word is BEGIN or DECLARE.
bool isBlock(std::string_view sql)
{
    std::size_t i = 0;
    while (i < sql.size()) {
        if (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\r' || sql[i] == '\n') {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            while (i < sql.size() && sql[i] != '\n')
                ++i;
        } else if (sql.substr(i, 2) == "/*") {
            const auto end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? sql.size() : end + 2;
        } else {
            break;
        }
    }
    std::size_t j = i;
    while (j < sql.size() && isNameChar(sql[j]))
        ++j;
    const std::string word = upper(sql.substr(i, j - i));
    // "BEGIN" alone (or "BEGIN;") starts a transaction on the server, as it does nowhere in
    // Oracle; a block has a body after it.
    if (word == "DECLARE")
        return true;
    if (word != "BEGIN")
        return false;
    std::size_t k = j;
    while (k < sql.size() && (sql[k] == ' ' || sql[k] == '\t' || sql[k] == '\r' || sql[k] == '\n' || sql[k] == ';'))
        ++k;
    return k < sql.size();
}

/// The end of a dollar-quoted text starting at `i` ("$tag$…$tag$"), or npos when `i` does
/// not start one.
std::size_t dollarQuoteEnd(std::string_view sql, std::size_t i)
{
    // A tag may not start with a digit, so "$1" is not taken for an opening quote. An unclosed
    // text extends to the end of the statement.
    std::size_t j = i + 1;
    while (j < sql.size() && sql[j] != '$' && (isNameChar(sql[j]) && !(sql[j] >= '0' && sql[j] <= '9' && j == i + 1)))
        ++j;
    if (j >= sql.size() || sql[j] != '$')
        return std::string_view::npos;
    const std::string_view tag = sql.substr(i, j - i + 1);
    const auto end = sql.find(tag, j + 1);
    return end == std::string_view::npos ? sql.size() : end + tag.size();
}

} // namespace

void bindValue(const Variant& value, std::optional<std::string>& text, unsigned& type)
{
    // The number branches build the string from the range up to r.ptr, because to_chars writes no
    // terminating zero.
    std::array<char, 64> buf{};
    switch (value.type()) {
    case Variant::Type::Null:
        text.reset();
        type = 0;
        return;
    case Variant::Type::Integer: {
        const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), *value.integer());
        text.emplace(buf.data(), r.ptr);
        type = 0;
        return;
    }
    case Variant::Type::Double: {
        // NaN and the infinities are spelled out as PostgreSQL writes them; to_chars would give
        // "nan" and "inf".
        const double d = *value.real();
        if (std::isnan(d))
            text.emplace("NaN");
        else if (std::isinf(d))
            text.emplace(d > 0 ? "Infinity" : "-Infinity");
        else {
            const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), d);
            text.emplace(buf.data(), r.ptr);
        }
        type = 0;
        return;
    }
    case Variant::Type::Text:
        text.emplace(*value.text());
        type = 0;
        return;
    case Variant::Type::DateTime: {
        const DateParts p = value.dateTime()->parts();
        // The zero padding carries meaning: 7 ms must become ".007", since ".7" would be read as
        // 700 ms.
        std::snprintf(buf.data(), buf.size(), "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day, p.hour,
                      p.minute, p.second, p.millisecond);
        text.emplace(buf.data());
        type = kTimestamp;
        return;
    }
    }
}

ServerStatement PassThroughWriter::write(std::string_view sql, const db::Bindings& bindings) const
{
    // columnNames and oracleError keep their empty defaults here, so results carry the server's
    // own column names.
    ServerStatement out;
    std::vector<std::string> names;
    std::string text;
    text.reserve(sql.size() + 16);
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        std::size_t end = i + 1;
        // A doubled quote stays inside the text: 'it''s :x' is one literal, and its :x is no
        // parameter.
        if (c == '\'' || c == '"') {
            end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == c) {
                    if (end + 1 < sql.size() && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            if (end > sql.size())
                end = sql.size();
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '$' && (i == 0 || !isNameChar(sql[i - 1]))) {
            const auto q = dollarQuoteEnd(sql, i);
            if (q != std::string_view::npos)
                end = q;
        } else if (c == ':' && i + 1 < sql.size()) {
            const char next = sql[i + 1];
            if (next == ':' || next == '=') {
                // Both characters are consumed together; otherwise the second colon of "a::int"
                // would be looked at as the start of a parameter.
                end = i + 2; // a cast or an assignment
            } else if (isNameChar(next) && next != '$' && next != '#' && (i == 0 || sql[i - 1] != ':')) {
                std::size_t j = i + 1;
                while (j < sql.size() && isNameChar(sql[j]))
                    ++j;
                const std::string name = upper(sql.substr(i + 1, j - i - 1));
                // A repeated name reuses its slot: "a = :x AND b = :y AND c = :X" becomes "a = $1
                // AND b = $2 AND c = $1", with two values.
                std::size_t slot = 0;
                while (slot < names.size() && names[slot] != name)
                    ++slot;
                if (slot == names.size())
                    names.push_back(name);
                text += '$';
                text += std::to_string(slot + 1);
                i = j;
                // Skips the copy below, so the original ":name" does not follow its "$n" into the
                // text.
                continue;
            }
        }
        text.append(sql.substr(i, end - i));
        i = end;
    }

    // The two vectors run in parallel: index 0 belongs to "$1".
    out.values.resize(names.size());
    out.types.resize(names.size(), 0);
    for (std::size_t slot = 0; slot < names.size(); ++slot) {
        // When several bindings share a name apart from case, the last one wins. Bindings the
        // statement does not mention are ignored.
        const db::Binding* found = nullptr;
        for (const auto& b : bindings)
            if (upper(b.name) == names[slot])
                found = &b;
        if (!found)
            ora::raise<1008>(": :" + names[slot]);
        bindValue(found->value, out.values[slot], out.types[slot]);
    }

    if (isBlock(text)) {
        // DO accepts no parameters, so a block that uses any is refused. The test looks at the
        // names found in the text; unused bindings do not trigger it.
        if (!names.empty())
            ora::raise<1008>(": an anonymous block takes no parameters on this server");
        // The tag must not occur in the body, or the quoted text would end early. It grows until
        // unique: "$r206$", then "$r206_$", then "$r206__$".
        std::string tag = "$r206$";
        while (text.find(tag) != std::string::npos)
            tag.insert(tag.size() - 1, "_");
        // PL/SQL ends the block with "END;"; DO takes the body as the text it quotes.
        out.sql = "DO " + tag + text + tag;
    } else {
        // "SELECT 1 ;" followed by a line break becomes "SELECT 1". A statement of only blanks and
        // semicolons ends up empty.
        while (!text.empty()
               && (text.back() == ';' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r'
                   || text.back() == '\t'))
            text.pop_back();
        out.sql = std::move(text);
    }
    return out;
}

} // namespace r206::pgdb
