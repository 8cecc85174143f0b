#include "search/pesquisaglobal2.h"

namespace r206::search {

constinit app::InstanceSlot<TF_PesquisaGlobal2> F_PesquisaGlobal2;

TF_PesquisaGlobal5::Variation TF_PesquisaGlobal2::variation()
{
    Variation v = wordSearchVariation();
    v.operators = &searchOperatorsContendoFirst();
    v.searchButtonInPanel = true;
    v.searchButtonFollowsWord = false;
    v.pesquisar1Caption = QStringLiteral("&Pesquisar");
    v.localizar1Caption = QStringLiteral("&Localizar");
    v.hideRowId = false;
    v.countRows = false;
    v.enterSearchesInPanel = true;
    v.searchMenuOnPanel = true;
    return v;
}

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : TF_PesquisaGlobal5(variation(), parent)
{
    B_Pesquisa = B_Localiza;
}

Variant TF_PesquisaGlobal2::Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                 pgStyle Style)
{
    return TF_PesquisaGlobal5::Open(SQL, ResultField, DefaultField, DefaultOperator, Style, "");
}

} // namespace r206::search
