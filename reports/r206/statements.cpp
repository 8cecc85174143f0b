/*
 * Supplies the SQL text of R206 and sets up the queries that run it. Preparing a query replaces
 * its text without opening it; opening the report's data set is a separate step that binds company
 * and manifest, so one preparation serves many manifests. An after-open handler, attached during
 * preparation, then formats the net weight. Code looks up result columns by alias, such as PESO
 * and DESCRICAO_PRODUTO, so a renamed alias breaks the lookup without a compile error.
 */
#include "reports/r206/statements.h"

namespace r206::reports {

// PERMISSAO_EMPRESA filters the companies inside the database, and only those for which it returns
// 1 are listed. The '09' mask pads the code to two digits after a blank kept for the sign, so 7
// gives "( 07) " before the name; a code of 100 or more does not fit the mask and shows as ###.
// The order uses the table's plain name, not the label that has the same alias, so the code does
// not affect it.
const std::vector<std::string>& Q_EmpresaSQL()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Each element is one line of SQL; a comma lost between two elements would still compile and
    // would run their words together.
    static const std::vector<std::string> lines = {
        "select /*PRG# 351*/ codigo_empresa,", "'('||to_char(codigo_empresa,'09')||') '||razao_social razao_social",
        "from norda_fis.empresa", "where NORDA.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA)=1",
        "order by empresa.razao_social"};
    return lines;
}

// The inner SELECT yields a row per box and the outer one groups them: three boxes of net 10, 12
// and 8 with a tare of 1 each, alike in the grouped columns, give QUANTIDADE_CAIXA 3, PESO 30 and
// PESO_BRUTO 33. The branches split on L.ID_RASTREIO_ORIGEM: the first joins RI through it and so
// needs a value, the second asks for null. No row of L passes both, so UNION ALL counts none
// twice. The first branch also needs UTILIZA_RASTREABILIDADE_ABATE = 1.
const std::vector<std::string>& Q_RelatorioEmbarqueSQL()
{
    // UNION ALL matches columns by position and takes their names from the first branch, so a new
    // column goes at the same place in both, then in the outer SELECT and GROUP BY. In the second
    // branch DECODE treats a DATA_ABATE of 30/12/1899 like NULL, which DECODE can match: with
    // DATA_IMPRESSA 05/03/2024 either gives LOTE 05/03/2024, while 01/03/2024 stays as it is.
    // DATA_DESOSSA is text because 'XXX' can take the date's place. A CARREGAMENTO of 42 starts
    // NUMERACAO_DOCUMENTO with " 000042/"; a null one adds nothing.
    static const std::vector<std::string> lines = {
        "SELECT /*PGR#8562*/  V.EMPRESA,",
        "V.SEQUENCIAL_ROMANEIO,",
        "V.NUMERACAO_DOCUMENTO,",
        "V.DESCRICAO_PRODUTO,",
        "V.CODIGO_PRODUTO,",
        "V.RASTREABILIDADE,",
        "V.DATA_DESOSSA,",
        "V.DATA_FINAL_CONGELAMENTO,",
        "V.ESPECIE_VOLUME,",
        "count(1) QUANTIDADE_CAIXA,",
        "SUM(V.PESO_BRUTO) PESO_BRUTO,",
        "SUM(V.PESO_LIQUIDO)PESO,",
        "V.TIPO_CERTIFICADO,",
        "V.CERTIFICADO_SANITARIO,",
        "'NA' NUMERO_PECAS ,",
        "V.ESTABELECIMENTO_PRODUTOR,",
        "V.NUMERO_NOTA_ENTRADA,",
        "V.SERIE,",
        "V.DATA_PRODUCAO,",
        "V.DATA_ABATE,",
        "V.DATA_VALIDADE,",
        "V.LOTE,",
        "v.id_rastreio_origem,",
        "v.id_ordem_recebimento",
        "FROM (SELECT",
        "'('||R.CODIGO_EMPRESA||') '||EMP.RAZAO_SOCIAL EMPRESA,",
        "R.SEQUENCIAL_ROMANEIO,",
        "DECODE(R.CARREGAMENTO,NULL,'', TO_CHAR(TO_CHAR(R.CARREGAMENTO,'000000') || '/' )) || EMP.NOME_FANTASIA || "
        "'/SIF' || EMP.SIF NUMERACAO_DOCUMENTO,",
        "PR.CODIGO_PRODUTO,",
        "PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO,",
        "norda_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE(Emp.codigo_empresa, "
        "nvl(RI.SIF,F.SIF),NVL(ri.data_producao,L.DATA_ABATE)) rastreabilidade,",
        "DECODE(LINHA.ORIGEM,'M','XXX',TO_CHAR(TRUNC(L.DATA_ETIQUETA),'DD/MM/RRRR')) DATA_DESOSSA,",
        "(trunc(l.data_etiqueta)+3) DATA_FINAL_CONGELAMENTO,",
        "PR.ESPECIE_VOLUME,",
        "(L.TARA_TOTAL + IL.PESO) PESO_BRUTO,",
        "IL.PESO PESO_LIQUIDO,",
        "nvl(ri.tipo , rp.tipo_certificado ) tipo_certificado  ,",
        "nvl(ri.documento, rp.certificado_sanitario ) certificado_sanitario,",
        "EMP.SIF ESTABELECIMENTO_PRODUTOR,",
        "RP.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA,",
        "RP.SERIE SERIE,",
        "NVL(it.data_etiqueta,NVL(ri.data_producao,L.DATA_ABATE)) DATA_PRODUCAO,",
        "NVL(ri.data_producao,L.DATA_ABATE) DATA_ABATE,",
        "NVL(ri.data_producao,L.DATA_ABATE) + it.dias_validade DATA_VALIDADE,",
        "NVL(ri.data_producao,L.DATA_ABATE) LOTE,",
        "ri.id_recepcao_item_rastreado id_rastreio_origem,",
        "ri.id_recepcao_produto id_ordem_recebimento",
        "FROM NORDA_PCP.PARAMETRO_LOTE PL,",
        "NORDA_VEN.ITEM_PEDIDO_LOTE IL,",
        "NORDA_VEN.PRODUTO PR,",
        "NORDA_MAT.MATERIAL MA,",
        "NORDA_VEN.ITEM_PEDIDO IP,",
        "NORDA_PCP.LOTE_ENTRADA L,",
        "NORDA_PCP.ITEM_TABELA_PCP IT,",
        "NORDA_VEN.PEDIDO  P,",
        "NORDA_FIN.CLIENTE CL,",
        "NORDA_VEN.ROMANEIO R,",
        "NORDA_PCP.LINHA_PRODUCAO LI,",
        "NORDA_FIS.EMPRESA EMP,",
        "NORDA_VEN.RECEPCAO_PRODUTO RP ,",
        "NORDA_PCP.RECEPCAO_ITEM_RASTREADO RI,",
        "NORDA_VEN.LINHA                   LINHA,",
        "NORDA_MAT.FORNECEDOR              F",
        "WHERE F.ID_ENTIDADE(+)           = RP.ID_ENTIDADE",
        "AND LINHA.SEQUENCIAL_LINHA(+)  = PR.SEQUENCIAL_LINHA",
        "AND R.SEQUENCIAL_ROMANEIO      = P.SEQUENCIAL_ROMANEIO",
        "AND R.CODIGO_EMPRESA           = EMP.CODIGO_EMPRESA",
        "AND IP.SEQUENCIAL_PEDIDO       = P.SEQUENCIAL_PEDIDO",
        "AND P.CODIGO_CLIENTE           = CL.CODIGO_CLIENTE",
        "AND IL.SEQUENCIAL_ITEM_PEDIDO  = IP.SEQUENCIAL_ITEM_PEDIDO",
        "AND PR.SEQUENCIAL_PRODUTO      = IL.SEQUENCIAL_PRODUTO",
        "AND MA.CODIGO_MATERIAL         = PR.CODIGO_MATERIAL",
        "AND IL.ID_ITEM_PEDIDO_LOTE     = L.ID_ITEM_PEDIDO_LOTE (+)",
        "AND L.ID_ITEM_TABELA_PCP       = IT.ID_ITEM_TABELA_PCP (+)",
        "AND L.ID_LINHA_PRODUCAO        = LI.ID_LINHA_PRODUCAO (+)",
        "AND L.ID_PARAMETRO_LOTE        = PL.ID_PARAMETRO_LOTE (+)",
        "AND RI.ID_RECEPCAO_ITEM_RASTREADO  = L.ID_RASTREIO_ORIGEM",
        "AND ri.id_recepcao_produto         = RP.ID_RECEPCAO_PRODUTO",
        "AND R.CODIGO_EMPRESA                = :CODIGO_EMPRESA",
        "AND RP.UTILIZA_RASTREABILIDADE_ABATE = 1",
        "AND R.SEQUENCIAL_ROMANEIO           = :SEQUENCIAL_ROMANEIO",
        "union all",
        "SELECT",
        "'('||R.CODIGO_EMPRESA||') '||EMP.RAZAO_SOCIAL EMPRESA,",
        "R.SEQUENCIAL_ROMANEIO,",
        "DECODE(R.CARREGAMENTO,NULL,'', TO_CHAR(TO_CHAR(R.CARREGAMENTO,'000000') || '/' )) || EMP.NOME_FANTASIA || "
        "'/SIF' || EMP.SIF NUMERACAO_DOCUMENTO,",
        "PR.CODIGO_PRODUTO,",
        "PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO,",
        "norda_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE(Emp.codigo_empresa, DECODE(IT.SIF,NULL,L.CODIGO_SIF, "
        "IT.SIF),DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, "
        "L.DATA_ABATE)) rastreabilidade,",
        "DECODE(LINHA.ORIGEM,'M','XXX',TO_CHAR(TRUNC(L.DATA_ETIQUETA),'DD/MM/RRRR')) DATA_DESOSSA,",
        "(trunc(l.data_etiqueta)+3) DATA_FINAL_CONGELAMENTO,",
        "PR.ESPECIE_VOLUME,",
        "(L.TARA_TOTAL + IL.PESO) PESO_BRUTO,",
        "IL.PESO PESO_LIQUIDO,",
        "RC.TIPO_CERTIFICADO TIPO_CERTIFICADO  ,",
        "L.CERTIFICADO_SANITARIO CERTIFICADO_SANITARIO,",
        "EMP.SIF ESTABELECIMENTO_PRODUTOR,",
        "RC.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA,",
        "RC.SERIE SERIE,",
        "NVL(IT.DATA_ETIQUETA,NVL(L.DATA_PRODUCAO,(DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', "
        "L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_PRODUCAO)))) DATA_PRODUCAO,",
        "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, "
        "L.DATA_ABATE) DATA_ABATE,",
        "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, "
        "L.DATA_VALIDADE) + pr.dias_validade DATA_VALIDADE,",
        "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, "
        "L.DATA_ABATE) LOTE,",
        "null id_rastreio_origem,",
        "null id_ordem_recebimento",
        "FROM NORDA_PCP.PARAMETRO_LOTE PL,",
        "NORDA_VEN.ITEM_PEDIDO_LOTE IL,",
        "NORDA_VEN.PRODUTO PR,",
        "NORDA_MAT.MATERIAL MA,",
        "NORDA_VEN.ITEM_PEDIDO IP,",
        "NORDA_PCP.LOTE_ENTRADA L,",
        "NORDA_PCP.ITEM_TABELA_PCP IT,",
        "NORDA_VEN.PEDIDO  P,",
        "NORDA_FIN.CLIENTE CL,",
        "NORDA_VEN.ROMANEIO R,",
        "NORDA_PCP.LINHA_PRODUCAO LI,",
        "NORDA_FIS.EMPRESA EMP,",
        "NORDA_VEN.LINHA                   LINHA,",
        "NORDA_VEN.RECEPCAO_PRODUTO RC",
        "WHERE LINHA.SEQUENCIAL_LINHA(+)  = PR.SEQUENCIAL_LINHA",
        "AND R.SEQUENCIAL_ROMANEIO      = P.SEQUENCIAL_ROMANEIO",
        "AND R.CODIGO_EMPRESA           = EMP.CODIGO_EMPRESA",
        "AND IP.SEQUENCIAL_PEDIDO       = P.SEQUENCIAL_PEDIDO",
        "AND P.CODIGO_CLIENTE           = CL.CODIGO_CLIENTE",
        "AND IL.SEQUENCIAL_ITEM_PEDIDO  = IP.SEQUENCIAL_ITEM_PEDIDO",
        "AND PR.SEQUENCIAL_PRODUTO      = IL.SEQUENCIAL_PRODUTO",
        "AND MA.CODIGO_MATERIAL         = PR.CODIGO_MATERIAL",
        "AND IL.ID_ITEM_PEDIDO_LOTE     = L.ID_ITEM_PEDIDO_LOTE (+)",
        "AND L.ID_ITEM_TABELA_PCP       = IT.ID_ITEM_TABELA_PCP (+)",
        "AND L.ID_LINHA_PRODUCAO        = LI.ID_LINHA_PRODUCAO (+)",
        "AND L.ID_PARAMETRO_LOTE        = PL.ID_PARAMETRO_LOTE (+)",
        "AND L.ID_RECEPCAO_ORIGEM       = RC.ID_RECEPCAO_PRODUTO(+)",
        "and L.ID_RASTREIO_ORIGEM is null",
        "AND R.CODIGO_EMPRESA                = :CODIGO_EMPRESA",
        "AND R.SEQUENCIAL_ROMANEIO           = :SEQUENCIAL_ROMANEIO",
        ")V",
        "GROUP BY V.EMPRESA,",
        "V.SEQUENCIAL_ROMANEIO,",
        "V.NUMERACAO_DOCUMENTO,",
        "V.CODIGO_PRODUTO,",
        "V.DESCRICAO_PRODUTO,",
        "V.RASTREABILIDADE,",
        "V.DATA_DESOSSA,",
        "V.DATA_FINAL_CONGELAMENTO,",
        "V.ESPECIE_VOLUME,",
        "V.TIPO_CERTIFICADO,",
        "V.CERTIFICADO_SANITARIO,",
        "V.ESTABELECIMENTO_PRODUTOR,",
        "V.NUMERO_NOTA_ENTRADA,",
        "V.SERIE,",
        "V.DATA_PRODUCAO,",
        "V.DATA_ABATE,",
        "V.DATA_VALIDADE,",
        "V.LOTE,",
        "v.id_rastreio_origem,",
        "v.id_ordem_recebimento",
        "ORDER BY  V.SEQUENCIAL_ROMANEIO,",
        "V.CODIGO_PRODUTO,",
        "V.LOTE desc"};
    return lines;
}

// Leaves AfterOpen alone, so a query that carries the report's handler must not be reused here:
// the company list has no PESO for it to find.
void prepareEmpresa(db::Query& query)
{
    query.Close();
    // Lines are appended, so without this a second preparation would put one statement after the
    // other.
    query.SQL().clear();
    for (const auto& line : Q_EmpresaSQL())
        query.SQL().add(line);
}

void prepareRelatorioEmbarque(db::Query& query)
{
    query.Close();
    query.SQL().clear();
    for (const auto& line : Q_RelatorioEmbarqueSQL())
        query.SQL().add(line);
    // Attached before the first opening, because the handler works on the fields of the opened
    // data set.
    query.AfterOpen = &Q_RelatorioEmbarqueAfterOpen;
}

// Can be called again for another manifest without a new preparation, but the statement must
// already be in the query, since the parameters come from its text.
void openRelatorioEmbarque(db::Query& query, double codigoEmpresa, double sequencialRomaneio)
{
    query.Close();
    // Each name occurs once in each branch; the access layer binds every occurrence.
    query.ParamByName("CODIGO_EMPRESA").AsFloat(codigoEmpresa);
    // A double holds whole numbers exactly up to 9,007,199,254,740,992; a larger key could be
    // rounded to a neighbour and select another manifest.
    query.ParamByName("SEQUENCIAL_ROMANEIO").AsFloat(sequencialRomaneio);
    query.Open();
}

void Q_RelatorioEmbarqueAfterOpen(db::Query& query)
{
    // PESO is the alias of SUM(V.PESO_LIQUIDO); PESO_BRUTO gets no format here.
    query.FieldByName("PESO").DisplayFormat = kPesoDisplayFormat;
}

} // namespace r206::reports
