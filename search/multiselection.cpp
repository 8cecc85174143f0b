#include "search/multiselection.h"

#include "common/errors.h"

namespace r206::search {

void LimpaParametros(TParametrosPesquisa& parametros)
{
    parametros = TParametrosPesquisa{};
}

std::string activeFieldName(const TParametrosPesquisa& parametros)
{
    if (parametros.nomeCampoAtivo.empty() && asciiUpper(parametros.Sql).find("ATIVO") != std::string::npos)
        return "ATIVO";
    return parametros.nomeCampoAtivo;
}

std::vector<std::string> montaSqlLines(const std::string& sql)
{
    return {"SELECT T.*  FROM (", sql, ") T ", std::string(kWhereMarker), std::string(kOrderByMarker)};
}

GridBinding bindGrid(const std::vector<std::string>& fieldNames, bool multipleSelection, const std::string& activeField)
{
    GridBinding binding;
    binding.fieldOf.fill(-1);
    const int offset = multipleSelection ? 0 : 1;
    const int fields = static_cast<int>(fieldNames.size());
    if (fields + offset > kGridColumns)
        throw Error("List index out of bounds (" + std::to_string(kGridColumns) + ")");
    for (int i = 0; i < fields; ++i) {
        const std::string upper = asciiUpper(fieldNames[static_cast<std::size_t>(i)]);
        // The active-status field is compared with the name as the caller gave it.
        if (!activeField.empty() && upper == activeField)
            binding.activeField = i;
        if (multipleSelection && upper == "SEL")
            binding.markField = i;
    }
    // The hidden active-status column follows its field by name; the fields then take their
    // columns by position, the last of them possibly the same column.
    if (!activeField.empty())
        for (int i = 0; i < fields; ++i)
            if (asciiUpper(fieldNames[static_cast<std::size_t>(i)]) == asciiUpper(activeField))
                binding.fieldOf[kActiveColumn] = i;
    for (int i = 0; i < fields; ++i)
        binding.fieldOf[static_cast<std::size_t>(i + offset)] = i;

    for (int i = 0; i < fields; ++i)
        if (i != binding.activeField)
            binding.fieldList.push_back(fieldNames[static_cast<std::size_t>(i)]);
    const int n = static_cast<int>(binding.fieldList.size()) + offset;
    binding.hiddenFrom = n <= 9 ? n : kActiveColumn;
    binding.bestFit = binding.fieldList.size() > 3;
    if (binding.markField >= 0)
        std::erase(binding.fieldList, fieldNames[static_cast<std::size_t>(binding.markField)]);
    return binding;
}

std::string activeCondition(const std::string& activeField, bool ativos, bool inativos)
{
    if (ativos && !inativos)
        return "AND " + activeField + " = 1";
    if (inativos && !ativos)
        return "AND " + activeField + " = 0";
    return {};
}

std::string listText(const Variant& value)
{
    return value.isNull() ? std::string() : value.toString();
}

std::vector<std::string> selectionList(const std::vector<std::vector<Variant>>& rows, std::size_t fieldCount,
                                       int current, bool multipleSelection, int resultField, int markField)
{
    std::vector<std::string> list;
    auto wholeRow = [&](int row) {
        for (std::size_t f = 0; f < fieldCount; ++f)
            list.push_back(row >= 0 && row < static_cast<int>(rows.size())
                               ? listText(rows[static_cast<std::size_t>(row)][f])
                               : std::string());
    };
    if (!multipleSelection) {
        wholeRow(current);
    } else if (rows.size() == 1) {
        wholeRow(0);
    } else {
        for (const auto& row : rows)
            if (auto text = markedResult(row, fieldCount, resultField, markField))
                list.push_back(std::move(*text));
    }
    return list;
}

std::optional<std::string> markedResult(const std::vector<Variant>& row, std::size_t fieldCount, int resultField,
                                        int markField)
{
    if (markField < 0 || static_cast<std::size_t>(markField) >= fieldCount
        || listText(row[static_cast<std::size_t>(markField)]) != "1")
        return std::nullopt;
    if (resultField < 0 || static_cast<std::size_t>(resultField) >= fieldCount)
        throw Error("List index out of bounds (" + std::to_string(resultField) + ")");
    return listText(row[static_cast<std::size_t>(resultField)]);
}

} // namespace r206::search
