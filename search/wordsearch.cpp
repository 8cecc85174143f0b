/*
 * Builds the SQL of a search as a list of lines and edits it in place. buildStatement lays out the
 * wrapped query with its two marker lines; replaceWhereLine and replaceOrderBy later find those
 * markers and swap what follows them, so repeated searches do not pile up conditions. whereLine
 * and orderByLine produce the lines put there. The statement lives in the caller's list, and
 * nothing about it is remembered here between calls.
 */
#include "search/wordsearch.h"

namespace r206::search {

const std::vector<std::string>& searchOperators()
{
    // Predicado compares against these exact texts: a word item renamed here but not there would
    // be written into the SQL as an operator.
    static const std::vector<std::string> items{"Iniciado", "Finalizado", "Contendo", "=", "<", "<=", ">", ">=", "<>"};
    return items;
}

const std::vector<std::string>& searchOperatorsContendoFirst()
{
    static const std::vector<std::string> items{"Contendo", "Iniciado", "Finalizado", "=", "<", "<=", ">", ">=", "<>"};
    return items;
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    // Plain range tests, not toupper, whose result depends on the locale.
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string trimBlanks(std::string_view text)
{
    // Without the cast, bytes of accented UTF-8 letters are negative where char is signed and
    // would be trimmed as blanks.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

namespace {

// Doubling keeps a quote inside the text from ending it: D'agua in single quotes becomes
// 'D''agua'.
std::string quoted(std::string_view text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += quote;
    for (char c : text) {
        if (c == quote)
            out += quote;
        out += c;
    }
    out += quote;
    return out;
}

} // namespace

std::string sqlStringLiteral(std::string_view text)
{
    return quoted(text, '\'');
}

std::string quotedName(std::string_view name)
{
    return quoted(name, '"');
}

bool isRowId(std::string_view fieldName)
{
    return asciiUpper(fieldName) == "ROWID";
}

std::string Predicado(std::string_view operador, std::string_view valor)
{
    const std::string value = trimBlanks(valor);
    if (operador == "Contendo")
        return "LIKE " + sqlStringLiteral("%" + value + "%");
    if (operador == "Iniciado")
        return "LIKE " + sqlStringLiteral(value + "%");
    if (operador == "Finalizado")
        return "LIKE " + sqlStringLiteral("%" + value);
    // The operator goes into the SQL as given, so it must be an item of the operator lists. The
    // value is compared as text: "<=" with 10 gives <= '10'.
    return std::string(operador) + " " + sqlStringLiteral(value);
}

std::string whereLine(std::string_view fieldName, std::string_view operador, std::string_view word,
                      CaseOption caseOption)
{
    std::string column;
    std::string value;
    // Column and word get the same case, or the comparison would miss. Field nome, "Contendo" and
    // the word ana with Maiusculas give WHERE Upper("nome") LIKE '%ANA%'.
    switch (caseOption) {
    case CaseOption::Maiusculas:
        column = "Upper(" + quotedName(fieldName) + ")";
        value = asciiUpper(word);
        break;
    case CaseOption::Minusculas:
        column = "Lower(" + quotedName(fieldName) + ")";
        value = asciiLower(word);
        break;
    case CaseOption::Identico:
        column = quotedName(fieldName);
        value = std::string(word);
        break;
    }
    return "WHERE " + column + " " + Predicado(operador, value);
}

std::string orderByLine(std::string_view fieldName)
{
    return "ORDER BY " + quotedName(fieldName);
}

// Searching from the end finds the outer marker even if the wrapped query has marker lines of its
// own. Since 0 also means not found, a marker must not be the first line; buildStatement puts the
// SELECT there.
std::size_t lastMarkerLine(const db::StringList& lines, std::string_view marker)
{
    // Only a line that is the marker itself counts, so that no text inside a statement line
    // (a search word, a column name) can pass for one.
    for (std::size_t i = lines.size(); i-- > 0;)
        if (trimBlanks(lines[i]) == marker)
            return i;
    return 0;
}

void buildStatement(db::StringList& lines, const std::string& sql, std::string_view orderField)
{
    lines.clear();
    lines.add("SELECT * FROM (");
    lines.add(sql);
    lines.add(")");
    lines.add(std::string(kWhereMarker));
    lines.add(std::string(kOrderByMarker));
    const std::string order = trimBlanks(orderField);
    if (!order.empty())
        lines.add(orderByLine(order));
}

void replaceWhereLine(db::StringList& lines, const std::string& where)
{
    const std::size_t whereAt = lastMarkerLine(lines, kWhereMarker);
    const std::size_t orderAt = lastMarkerLine(lines, kOrderByMarker);
    if (orderAt > whereAt)
        for (std::size_t n = orderAt - whereAt; n > 0; --n)
            lines.erase(whereAt);
    lines.insert(whereAt, std::string(kWhereMarker));
    lines.insert(whereAt + 1, where);
}

void replaceOrderBy(db::StringList& lines, std::string_view fieldName, MissingOrderMarker missing)
{
    const std::size_t orderAt = lastMarkerLine(lines, kOrderByMarker);
    if (orderAt == 0 && missing == MissingOrderMarker::AddWhereMarker) {
        lines.add(std::string(kWhereMarker));
    } else {
        while (lines.size() > orderAt)
            lines.erase(lines.size() - 1);
    }
    lines.add(std::string(kOrderByMarker));
    lines.add(orderByLine(fieldName));
}

} // namespace r206::search
