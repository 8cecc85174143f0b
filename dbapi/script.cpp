/*
 * Cuts a script into single statements, tells queries from other statements and renders values for
 * the console. splitScript reads line by line and gathers text in one buffer; the first real word
 * of that buffer decides whether a semicolon or a lone slash ends it. skipNoise underlies both
 * this and returnsRows, so leading comments and opening parentheses hide neither a block nor a
 * query.
 */
#include "dbapi/script.h"

#include "common/errors.h"
#include "oradb/functions/oracle_functions.h"

#include <cctype>

namespace r206::dbapi {

namespace {

std::string_view trimRight(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    return s;
}

// The statement's text after leading blanks, comments and opening parentheses.
std::string_view skipNoise(std::string_view s)
{
    for (;;) {
        s = trimLeft(s);
        if (s.substr(0, 2) == "--") {
            const auto eol = s.find('\n');
            s = eol == std::string_view::npos ? std::string_view{} : s.substr(eol + 1);
        } else if (s.substr(0, 2) == "/*") {
            // A block comment still open swallows the rest, so the text counts as blank and
            // splitScript goes on looking for the first word on later lines.
            const auto close = s.find("*/");
            s = close == std::string_view::npos ? std::string_view{} : s.substr(close + 2);
        } else if (!s.empty() && s.front() == '(') {
            s.remove_prefix(1);
        } else {
            return s;
        }
    }
}

std::string firstWord(std::string_view s)
{
    s = skipNoise(s);
    std::string word;
    for (char c : s) {
        if (!std::isalpha(static_cast<unsigned char>(c)))
            break;
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return word;
}

bool blank(std::string_view s)
{
    return skipNoise(s).empty();
}

} // namespace

std::vector<std::string> splitScript(std::string_view script)
{
    std::vector<std::string> statements;
    std::string current;
    bool inBlock = false;
    while (!script.empty()) {
        const auto lf = script.find('\n');
        std::string_view line = script.substr(0, lf);
        script = lf == std::string_view::npos ? std::string_view{} : script.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        if (current.empty() || blank(current)) {
            // Comment lines gathered so far stay in front of the new line, so a block behind a
            // leading comment is still recognised. Once the buffer holds real text, the choice
            // stands until the statement ends.
            const std::string word = firstWord(std::string(current) + std::string(line));
            inBlock = word == "BEGIN" || word == "DECLARE";
        }
        if (inBlock) {
            // Inside a block semicolons are ordinary text, so END; is kept and just the slash line
            // is dropped.
            if (trimRight(trimLeft(line)) == "/") {
                statements.emplace_back(trimRight(current));
                current.clear();
                inBlock = false;
                continue;
            }
            current += line;
            current += '\n';
            continue;
        }
        const std::string_view trimmed = trimRight(line);
        if (!trimmed.empty() && trimmed.back() == ';') {
            current += trimmed.substr(0, trimmed.size() - 1);
            // A buffer of comments alone yields no statement: a lone ; or a comment line ending in
            // ; is dropped.
            if (!blank(current))
                statements.emplace_back(trimRight(current));
            current.clear();
            continue;
        }
        current += line;
        current += '\n';
    }
    if (inBlock && !blank(current))
        throw Error("PL/SQL block not ended by a line holding only '/'");
    if (!blank(current))
        statements.emplace_back(trimRight(current));
    return statements;
}

bool returnsRows(std::string_view statement)
{
    const std::string word = firstWord(statement);
    return word == "SELECT" || word == "WITH";
}

std::string consoleText(const Variant& value)
{
    switch (value.type()) {
    case Variant::Type::Null:
        return {};
    case Variant::Type::Integer:
        return std::to_string(*value.integer());
    case Variant::Type::Double:
        return oradb::fn::numberToText(*value.real());
    case Variant::Type::DateTime:
        return isoText(*value.dateTime());
    case Variant::Type::Text:
        break;
    }
    std::string out;
    // With tabs and line ends escaped, a text value stays on one line: a, LF, b prints as a\nb.
    for (char c : *value.text()) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace r206::dbapi
