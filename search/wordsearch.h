#pragma once
// The statement of the word-search dialog, kept as text lines: the caller's query wrapped as a
// derived table, followed by the two marker lines after which the filter line and the order
// line go.
//
//   SELECT * FROM (
//   <the caller's query, one line>
//   )
//   /* Clausula WHERE */
//   WHERE Upper("NOME") LIKE 'ABC%'          <- replaced by each search
//   /* Clausula ORDER BY */
//   ORDER BY "NOME"                          <- replaced by each title click
//
// The search word reaches SQL only inside a string literal with its quotes doubled; column
// names come from the query's own field list and are written as quoted identifiers.

#include "dbaccess/stringlist.h"

#include <string>
#include <string_view>
#include <vector>

namespace r206::search {

/// Style of a search dialog: the list alone, or the list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

/// The case of a comparison: the word and the column upper-cased, lower-cased, or as they are.
enum class CaseOption { Maiusculas, Minusculas, Identico };

inline constexpr std::string_view kWhereMarker = "/* Clausula WHERE */";
inline constexpr std::string_view kOrderByMarker = "/* Clausula ORDER BY */";

/// The operators of the search panel, in the order the list offers them.
const std::vector<std::string>& searchOperators();
/// The older dialog's list: the same operators, "Contendo" first.
const std::vector<std::string>& searchOperatorsContendoFirst();

/// Upper- or lower-casing of the ASCII letters only; every other byte (accented letters in
/// UTF-8 included) is kept.
std::string asciiUpper(std::string_view text);
std::string asciiLower(std::string_view text);

/// The text without the blanks and control characters around it.
std::string trimBlanks(std::string_view text);

/// An SQL string literal: the text in single quotes, each single quote inside doubled.
std::string sqlStringLiteral(std::string_view text);

/// A quoted identifier: the name in double quotes, each double quote inside doubled.
std::string quotedName(std::string_view name);

/// True for a column named ROWID, without regard to case.
bool isRowId(std::string_view fieldName);

/// The predicate of the WHERE line for an operator item and a search word: LIKE patterns for
/// "Contendo", "Iniciado" and "Finalizado", otherwise the operator and the literal. The word
/// is trimmed; % and _ keep their pattern meaning.
std::string Predicado(std::string_view operador, std::string_view valor);

/// The WHERE line of a search on a column.
std::string whereLine(std::string_view fieldName, std::string_view operador, std::string_view word,
                      CaseOption caseOption);

/// The ORDER BY line for a column.
std::string orderByLine(std::string_view fieldName);

/// The index of the last line that is a marker line, or 0 when there is none.
std::size_t lastMarkerLine(const db::StringList& lines, std::string_view marker);

/// Replaces the statement's lines by the wrapped query and its marker lines; the order line
/// only when `orderField` is not blank.
void buildStatement(db::StringList& lines, const std::string& sql, std::string_view orderField);

/// Puts `where` right after the WHERE marker, replacing an earlier WHERE line; the ORDER BY
/// marker and what follows it stay.
void replaceWhereLine(db::StringList& lines, const std::string& where);

/// What a title click does to a statement that has no ORDER BY marker line.
enum class MissingOrderMarker {
    DropAll,        ///< the word-search dialog: everything from line 0 on is replaced
    AddWhereMarker, ///< the consultation windows: the WHERE marker is added, nothing is dropped
};

/// Replaces everything from the ORDER BY marker on by the marker and an order on the column;
/// the WHERE line stays.
void replaceOrderBy(db::StringList& lines, std::string_view fieldName,
                    MissingOrderMarker missing = MissingOrderMarker::DropAll);

} // namespace r206::search
