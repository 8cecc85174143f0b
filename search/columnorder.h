#pragma once
// The logic of the first search dialog: the search pattern its bound parameter receives, and
// the statement a click on a column title gives (the order alternating between ascending and
// descending on the same column).

#include <string>
#include <string_view>

namespace r206::search {

/// How the first dialog matches the word: anywhere in the value, at its start, at its end.
enum class MatchMode { Conteudo, IniciadoPor, FinalizadoPor };

/// The value of the WordSearch parameter: the word trimmed and upper-cased (ASCII letters
/// only), with percent signs where the match mode leaves the value open.
std::string matchPattern(MatchMode mode, std::string_view word);

/// The statement after a click on the title of `fieldName`. The text is split at the first
/// "where" and the first "order by" (without regard to case): the filter after where is
/// kept, the order after order by is replaced by an order on the column, descending when the
/// text was ordered ascending by that same column, ascending otherwise; when the old order was
/// exactly the quoted column, no order is added.
std::string reorderedStatement(std::string_view text, std::string_view fieldName);

} // namespace r206::search
