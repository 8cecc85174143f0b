/*
 * Builds the two texts the first search dialog needs by plain string work, without parsing SQL.
 * matchPattern turns the typed word into a LIKE pattern. reorderedStatement finds the keywords in
 * a lower-case copy, cuts the original text at those positions and joins the pieces again with the
 * new order.
 */
#include "search/columnorder.h"

#include "search/wordsearch.h"

namespace r206::search {

std::string matchPattern(MatchMode mode, std::string_view word)
{
    // The word " ab " becomes AB, and then %AB%, AB% or %AB by mode. An empty word gives %% or %,
    // which leaves the value open.
    const std::string value = trimBlanks(asciiUpper(word));
    switch (mode) {
    case MatchMode::Conteudo:
        return "%" + value + "%";
    case MatchMode::IniciadoPor:
        return value + "%";
    case MatchMode::FinalizadoPor:
        return "%" + value;
    }
    return value;
}

namespace {

constexpr std::string_view kWhere = "where";
constexpr std::string_view kOrderBy = "order by";
constexpr std::string_view kAscending = " ASC /* ORDER ASC */";
constexpr std::string_view kDescending = " DESC /* ORDER DESC */";

// The text from `from` to `to`, or empty when the range is empty.
std::string_view slice(std::string_view text, std::size_t from, std::size_t to)
{
    // A keyword that ends the text puts the start one past its end, where substr would throw.
    if (from >= to || from >= text.size())
        return {};
    return text.substr(from, to - from);
}

// The text without the line break that ends the statement's last line.
std::string_view withoutFinalLineBreak(std::string_view text)
{
    // The line feed goes before the carriage return, so a final CR LF pair is removed whole.
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string reorderedStatement(std::string_view text, std::string_view fieldName)
{
    const std::string lower = asciiLower(text);
    const std::size_t where = lower.find(kWhere);
    const std::size_t order = lower.find(kOrderBy);
    const std::string_view body = withoutFinalLineBreak(text);
    const bool hasWhere = where != std::string::npos;
    const bool hasOrder = order != std::string::npos;

    // The filter and the old order start one character (the blank) after their keyword.
    std::string_view base = text;
    std::string_view filter;
    std::string_view oldOrder;
    if (hasOrder) {
        oldOrder = slice(body, order + kOrderBy.size() + 1, body.size());
        base = text.substr(0, order);
    }
    // This runs after the order branch so that the base ends at the earlier keyword. From "select
    // a from t where x = 1 order by a" it keeps "select a from t ", and the filter trims to "x =
    // 1".
    if (hasWhere) {
        filter = slice(body, where + kWhere.size() + 1, hasOrder ? order : body.size());
        base = text.substr(0, where);
    }

    std::string statement(base);
    if (const std::string kept = trimBlanks(filter); !kept.empty())
        statement += " where " + kept;

    const std::string quoted = quotedName(fieldName);
    // The marker comment written with ASC is part of the search, so an order this function wrote
    // is recognised: the next click gives DESC, and the one after that ASC again.
    const bool ascendingNow = text.find(std::string(" order by ") + quoted + std::string(kAscending))
                              != std::string_view::npos;
    if (oldOrder != quoted)
        statement += " order by " + quoted + std::string(ascendingNow ? kDescending : kAscending);
    return statement;
}

} // namespace r206::search
