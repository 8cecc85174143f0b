#include "session/queryhelpers.h"

#include "common/formatsettings.h"
#include "dbaccess/query.h"

namespace r206::session {

Variant EmpresaAtual()
{
    db::Query q("Data_Base");
    q.SQL().add("select NORDA.PKG_NORDA.Get_Empresa EMPRESA from dual");
    q.Open();
    return Variant(q.FieldByName("EMPRESA").AsInteger());
}

std::string NomeEmpresa(double CodigoEmpresa)
{
    if (CodigoEmpresa <= 0)
        return "<Todas>";
    db::Query q("Data_Base");
    q.SQL().add("select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    q.ParamByName("empresa").AsFloat(CodigoEmpresa);
    q.Open();
    std::string name = q.FieldByName("NOME").AsString();
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    q.Close();
    return name;
}

DateTime DataHoraServidor()
{
    db::Query q("Data_Base");
    q.SQL().add(R"(SELECT SYSDATE "Data" FROM DUAL)");
    q.Open();
    const DateTime now = q.FieldByName("Data").AsDateTime();
    q.Close();
    return now;
}

Variant BuscaValor(const std::string& Tabelas, const std::string& Campo, const std::string& Chave,
                   const std::string& Condicao, const Variant& Valor)
{
    db::Query q("data_base");
    q.SQL().clear();
    q.SQL().add("SELECT " + Campo + " FROM " + Tabelas + " WHERE " + Chave + " = :1");
    if (!Condicao.empty())
        q.SQL().add("AND (" + Condicao + ")");
    q.ParamByName("1").AsString(Valor.toString());
    q.Open();
    if (q.IsEmpty())
        return Variant();
    return q.Fields(0).AsVariant();
}

} // namespace r206::session
