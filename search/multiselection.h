#pragma once
// The logic of the multi-selection search dialog: its parameter record, the statement it
// builds, how the query's fields are bound to the grid's eleven fixed columns, the active /
// inactive condition and the list Open returns.

#include "common/variant.h"
#include "search/wordsearch.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace r206::search {

/// What the caller fills before each call of the multi-selection dialog.
struct TParametrosPesquisa {
    std::string Sql;
    /// With multiple selection: the returned field, counted from 0 over all the query's
    /// fields (with the mark field first, 1 is the first field after it).
    Variant ResultField = 1;
    /// 1-based entry of the field list selected at first.
    Variant DefaultField = 2;
    /// 1-based operator selected at first (3 = "Contendo").
    Variant DefaultOperator = 3;
    /// The field that holds 1 for an active record; empty for no active filter.
    std::string nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

/// Every field back to its default.
void LimpaParametros(TParametrosPesquisa& parametros);

/// The active-status field: the one given, or "ATIVO" when none is given and the query's
/// text, upper-cased, contains ATIVO anywhere.
std::string activeFieldName(const TParametrosPesquisa& parametros);

/// The statement's lines: the caller's query as a derived table T and the two marker lines.
std::vector<std::string> montaSqlLines(const std::string& sql);

/// The grid has eleven fixed columns: 0 the check box of the mark field, 1-9 the data
/// columns, 10 the hidden active-status column.
inline constexpr int kGridColumns = 11;
inline constexpr int kCheckColumn = 0;
inline constexpr int kActiveColumn = 10;

/// How the query's fields meet the grid and the field list.
struct GridBinding {
    /// The field each grid column shows, -1 for none.
    std::array<int, kGridColumns> fieldOf{};
    /// Data columns from this one up to column 9 are hidden.
    int hiddenFrom = kActiveColumn;
    /// Columns are sized to their contents (more than three entries) or stretched.
    bool bestFit = false;
    /// The field list offered for the search (no active-status field, no mark field).
    std::vector<std::string> fieldList;
    /// The field positions of the active-status field and of the mark field (-1: none).
    int activeField = -1;
    int markField = -1;
};

/// Binds the query's fields: with multiple selection field i to column i, without it to
/// column i + 1. An error when the query has more fields than the grid has columns.
GridBinding bindGrid(const std::vector<std::string>& fieldNames, bool multipleSelection,
                     const std::string& activeField);

/// The line added after the filter while the active panel is shown: only actives, only
/// inactives, or (both ticked) an empty line. (Neither ticked is refused before.)
std::string activeCondition(const std::string& activeField, bool ativos, bool inativos);

/// The text of a value in the returned list: empty for null.
std::string listText(const Variant& value);

/// The list Open returns on OK. `rows` are the query's rows in order (each of `fieldCount`
/// values), `current` the chosen row (-1 for none):
/// - without multiple selection, every field of the chosen row;
/// - with it and exactly one row, every field of that row, ticked or not;
/// - with it and several rows, field `resultField` of each row whose mark field is 1.
std::vector<std::string> selectionList(const std::vector<std::vector<Variant>>& rows, std::size_t fieldCount,
                                       int current, bool multipleSelection, int resultField, int markField);
/// With multiple selection and several rows, what one row gives the list: its field
/// `resultField` when its mark field is 1, else nothing (an error when the field is not one
/// of the row's).
std::optional<std::string> markedResult(const std::vector<Variant>& row, std::size_t fieldCount, int resultField,
                                        int markField);

} // namespace r206::search
