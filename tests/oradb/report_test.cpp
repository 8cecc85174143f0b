// The shipping report's statement, unchanged, on a small fixture of its tables: both
// branches of its UNION ALL, the chained (+) outer joins, DECODE and NVL on dates, grouping
// and the order with the empty lot first.
#include "engine_fixture.h"

#include "oradb/routines.h"

namespace r206::oradb::test {
namespace {

// The branches split on L.ID_RASTREIO_ORIGEM: the first needs a matching RI row, the second needs
// the column to be null, so UNION ALL cannot return a box twice. The unmarked RI condition also
// cancels the outer join to L in the first branch, because a box without a lot has nothing to
// match there. In the second branch such a box survives, since the missing lot makes the column
// null. IT, LI and PL hang on L, so L has to be joined before them.
const char* const reportSql =
    "SELECT /*PGR#8562*/  V.EMPRESA,\n"
    "V.SEQUENCIAL_ROMANEIO,\n"
    "V.NUMERACAO_DOCUMENTO,\n"
    "V.DESCRICAO_PRODUTO,\n"
    "V.CODIGO_PRODUTO,\n"
    "V.RASTREABILIDADE,\n"
    "V.DATA_DESOSSA,\n"
    "V.DATA_FINAL_CONGELAMENTO,\n"
    "V.ESPECIE_VOLUME,\n"
    "count(1) QUANTIDADE_CAIXA,\n"
    "SUM(V.PESO_BRUTO) PESO_BRUTO,\n"
    "SUM(V.PESO_LIQUIDO)PESO,\n"
    "V.TIPO_CERTIFICADO,\n"
    "V.CERTIFICADO_SANITARIO,\n"
    "'NA' NUMERO_PECAS ,\n"
    "V.ESTABELECIMENTO_PRODUTOR,\n"
    "V.NUMERO_NOTA_ENTRADA,\n"
    "V.SERIE,\n"
    "V.DATA_PRODUCAO,\n"
    "V.DATA_ABATE,\n"
    "V.DATA_VALIDADE,\n"
    "V.LOTE,\n"
    "v.id_rastreio_origem,\n"
    "v.id_ordem_recebimento\n"
    "FROM (SELECT\n"
    "'('||R.CODIGO_EMPRESA||') '||EMP.RAZAO_SOCIAL EMPRESA,\n"
    "R.SEQUENCIAL_ROMANEIO,\n"
    "DECODE(R.CARREGAMENTO,NULL,'', TO_CHAR(TO_CHAR(R.CARREGAMENTO,'000000') || '/' )) || EMP.NOME_FANTASIA || '/SIF' "
    "|| EMP.SIF NUMERACAO_DOCUMENTO,\n"
    "PR.CODIGO_PRODUTO,\n"
    "PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO,\n"
    "norda_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE(Emp.codigo_empresa, "
    "nvl(RI.SIF,F.SIF),NVL(ri.data_producao,L.DATA_ABATE)) rastreabilidade,\n"
    "DECODE(LINHA.ORIGEM,'M','XXX',TO_CHAR(TRUNC(L.DATA_ETIQUETA),'DD/MM/RRRR')) DATA_DESOSSA,\n"
    "(trunc(l.data_etiqueta)+3) DATA_FINAL_CONGELAMENTO,\n"
    "PR.ESPECIE_VOLUME,\n"
    "(L.TARA_TOTAL + IL.PESO) PESO_BRUTO,\n"
    "IL.PESO PESO_LIQUIDO,\n"
    "nvl(ri.tipo , rp.tipo_certificado ) tipo_certificado  ,\n"
    "nvl(ri.documento, rp.certificado_sanitario ) certificado_sanitario,\n"
    "EMP.SIF ESTABELECIMENTO_PRODUTOR,\n"
    "RP.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA,\n"
    "RP.SERIE SERIE,\n"
    "NVL(it.data_etiqueta,NVL(ri.data_producao,L.DATA_ABATE)) DATA_PRODUCAO,\n"
    "NVL(ri.data_producao,L.DATA_ABATE) DATA_ABATE,\n"
    "NVL(ri.data_producao,L.DATA_ABATE) + it.dias_validade DATA_VALIDADE,\n"
    "NVL(ri.data_producao,L.DATA_ABATE) LOTE,\n"
    "ri.id_recepcao_item_rastreado id_rastreio_origem,\n"
    "ri.id_recepcao_produto id_ordem_recebimento\n"
    "FROM NORDA_PCP.PARAMETRO_LOTE PL,\n"
    "NORDA_VEN.ITEM_PEDIDO_LOTE IL,\n"
    "NORDA_VEN.PRODUTO PR,\n"
    "NORDA_MAT.MATERIAL MA,\n"
    "NORDA_VEN.ITEM_PEDIDO IP,\n"
    "NORDA_PCP.LOTE_ENTRADA L,\n"
    "NORDA_PCP.ITEM_TABELA_PCP IT,\n"
    "NORDA_VEN.PEDIDO  P,\n"
    "NORDA_FIN.CLIENTE CL,\n"
    "NORDA_VEN.ROMANEIO R,\n"
    "NORDA_PCP.LINHA_PRODUCAO LI,\n"
    "NORDA_FIS.EMPRESA EMP,\n"
    "NORDA_VEN.RECEPCAO_PRODUTO RP ,\n"
    "NORDA_PCP.RECEPCAO_ITEM_RASTREADO RI,\n"
    "NORDA_VEN.LINHA                   LINHA,\n"
    "NORDA_MAT.FORNECEDOR              F\n"
    "WHERE F.ID_ENTIDADE(+)           = RP.ID_ENTIDADE\n"
    "AND LINHA.SEQUENCIAL_LINHA(+)  = PR.SEQUENCIAL_LINHA\n"
    "AND R.SEQUENCIAL_ROMANEIO      = P.SEQUENCIAL_ROMANEIO\n"
    "AND R.CODIGO_EMPRESA           = EMP.CODIGO_EMPRESA\n"
    "AND IP.SEQUENCIAL_PEDIDO       = P.SEQUENCIAL_PEDIDO\n"
    "AND P.CODIGO_CLIENTE           = CL.CODIGO_CLIENTE\n"
    "AND IL.SEQUENCIAL_ITEM_PEDIDO  = IP.SEQUENCIAL_ITEM_PEDIDO\n"
    "AND PR.SEQUENCIAL_PRODUTO      = IL.SEQUENCIAL_PRODUTO\n"
    "AND MA.CODIGO_MATERIAL         = PR.CODIGO_MATERIAL\n"
    "AND IL.ID_ITEM_PEDIDO_LOTE     = L.ID_ITEM_PEDIDO_LOTE (+)\n"
    "AND L.ID_ITEM_TABELA_PCP       = IT.ID_ITEM_TABELA_PCP (+)\n"
    "AND L.ID_LINHA_PRODUCAO        = LI.ID_LINHA_PRODUCAO (+)\n"
    "AND L.ID_PARAMETRO_LOTE        = PL.ID_PARAMETRO_LOTE (+)\n"
    "AND RI.ID_RECEPCAO_ITEM_RASTREADO  = L.ID_RASTREIO_ORIGEM\n"
    "AND ri.id_recepcao_produto         = RP.ID_RECEPCAO_PRODUTO\n"
    "AND R.CODIGO_EMPRESA                = :CODIGO_EMPRESA\n"
    "AND RP.UTILIZA_RASTREABILIDADE_ABATE = 1\n"
    "AND R.SEQUENCIAL_ROMANEIO           = :SEQUENCIAL_ROMANEIO\n"
    "union all\n"
    "SELECT\n"
    "'('||R.CODIGO_EMPRESA||') '||EMP.RAZAO_SOCIAL EMPRESA,\n"
    "R.SEQUENCIAL_ROMANEIO,\n"
    "DECODE(R.CARREGAMENTO,NULL,'', TO_CHAR(TO_CHAR(R.CARREGAMENTO,'000000') || '/' )) || EMP.NOME_FANTASIA || '/SIF' "
    "|| EMP.SIF NUMERACAO_DOCUMENTO,\n"
    "PR.CODIGO_PRODUTO,\n"
    "PR.DESCRICAO_CERTIFICADO DESCRICAO_PRODUTO,\n"
    "norda_pcp.pkg_parametros.FORMATA_COD_RASTREABILIDADE(Emp.codigo_empresa, DECODE(IT.SIF,NULL,L.CODIGO_SIF, "
    "IT.SIF),DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, "
    "L.DATA_ABATE)) rastreabilidade,\n"
    "DECODE(LINHA.ORIGEM,'M','XXX',TO_CHAR(TRUNC(L.DATA_ETIQUETA),'DD/MM/RRRR')) DATA_DESOSSA,\n"
    "(trunc(l.data_etiqueta)+3) DATA_FINAL_CONGELAMENTO,\n"
    "PR.ESPECIE_VOLUME,\n"
    "(L.TARA_TOTAL + IL.PESO) PESO_BRUTO,\n"
    "IL.PESO PESO_LIQUIDO,\n"
    "RC.TIPO_CERTIFICADO TIPO_CERTIFICADO  ,\n"
    "L.CERTIFICADO_SANITARIO CERTIFICADO_SANITARIO,\n"
    "EMP.SIF ESTABELECIMENTO_PRODUTOR,\n"
    "RC.NUMERO_NOTA_ENTRADA NUMERO_NOTA_ENTRADA,\n"
    "RC.SERIE SERIE,\n"
    "NVL(IT.DATA_ETIQUETA,NVL(L.DATA_PRODUCAO,(DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', "
    "L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_PRODUCAO)))) DATA_PRODUCAO,\n"
    "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_ABATE) "
    "DATA_ABATE,\n"
    "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, "
    "L.DATA_VALIDADE) + pr.dias_validade DATA_VALIDADE,\n"
    "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_ABATE) "
    "LOTE,\n"
    "null id_rastreio_origem,\n"
    "null id_ordem_recebimento\n"
    "FROM NORDA_PCP.PARAMETRO_LOTE PL,\n"
    "NORDA_VEN.ITEM_PEDIDO_LOTE IL,\n"
    "NORDA_VEN.PRODUTO PR,\n"
    "NORDA_MAT.MATERIAL MA,\n"
    "NORDA_VEN.ITEM_PEDIDO IP,\n"
    "NORDA_PCP.LOTE_ENTRADA L,\n"
    "NORDA_PCP.ITEM_TABELA_PCP IT,\n"
    "NORDA_VEN.PEDIDO  P,\n"
    "NORDA_FIN.CLIENTE CL,\n"
    "NORDA_VEN.ROMANEIO R,\n"
    "NORDA_PCP.LINHA_PRODUCAO LI,\n"
    "NORDA_FIS.EMPRESA EMP,\n"
    "NORDA_VEN.LINHA                   LINHA,\n"
    "NORDA_VEN.RECEPCAO_PRODUTO RC\n"
    "WHERE LINHA.SEQUENCIAL_LINHA(+)  = PR.SEQUENCIAL_LINHA\n"
    "AND R.SEQUENCIAL_ROMANEIO      = P.SEQUENCIAL_ROMANEIO\n"
    "AND R.CODIGO_EMPRESA           = EMP.CODIGO_EMPRESA\n"
    "AND IP.SEQUENCIAL_PEDIDO       = P.SEQUENCIAL_PEDIDO\n"
    "AND P.CODIGO_CLIENTE           = CL.CODIGO_CLIENTE\n"
    "AND IL.SEQUENCIAL_ITEM_PEDIDO  = IP.SEQUENCIAL_ITEM_PEDIDO\n"
    "AND PR.SEQUENCIAL_PRODUTO      = IL.SEQUENCIAL_PRODUTO\n"
    "AND MA.CODIGO_MATERIAL         = PR.CODIGO_MATERIAL\n"
    "AND IL.ID_ITEM_PEDIDO_LOTE     = L.ID_ITEM_PEDIDO_LOTE (+)\n"
    "AND L.ID_ITEM_TABELA_PCP       = IT.ID_ITEM_TABELA_PCP (+)\n"
    "AND L.ID_LINHA_PRODUCAO        = LI.ID_LINHA_PRODUCAO (+)\n"
    "AND L.ID_PARAMETRO_LOTE        = PL.ID_PARAMETRO_LOTE (+)\n"
    "AND L.ID_RECEPCAO_ORIGEM       = RC.ID_RECEPCAO_PRODUTO(+)\n"
    "and L.ID_RASTREIO_ORIGEM is null\n"
    "AND R.CODIGO_EMPRESA                = :CODIGO_EMPRESA\n"
    "AND R.SEQUENCIAL_ROMANEIO           = :SEQUENCIAL_ROMANEIO\n"
    ")V\n"
    "GROUP BY V.EMPRESA,\n"
    "V.SEQUENCIAL_ROMANEIO,\n"
    "V.NUMERACAO_DOCUMENTO,\n"
    "V.CODIGO_PRODUTO,\n"
    "V.DESCRICAO_PRODUTO,\n"
    "V.RASTREABILIDADE,\n"
    "V.DATA_DESOSSA,\n"
    "V.DATA_FINAL_CONGELAMENTO,\n"
    "V.ESPECIE_VOLUME,\n"
    "V.TIPO_CERTIFICADO,\n"
    "V.CERTIFICADO_SANITARIO,\n"
    "V.ESTABELECIMENTO_PRODUTOR,\n"
    "V.NUMERO_NOTA_ENTRADA,\n"
    "V.SERIE,\n"
    "V.DATA_PRODUCAO,\n"
    "V.DATA_ABATE,\n"
    "V.DATA_VALIDADE,\n"
    "V.LOTE,\n"
    "v.id_rastreio_origem,\n"
    "v.id_ordem_recebimento\n"
    "ORDER BY  V.SEQUENCIAL_ROMANEIO,\n"
    "V.CODIGO_PRODUTO,\n"
    "V.LOTE desc\n";

// The alias razao_social has the same name as the column, but ORDER BY qualifies it with the table
// and so sorts by the bare company name. Sorting by the alias would compare the texts starting
// with the bracketed code and put company 1 first.
const char* const companySql = "select /*PRG# 351*/ codigo_empresa,\n"
                               "'('||to_char(codigo_empresa,'09')||') '||razao_social razao_social\n"
                               "from norda_fis.empresa\n"
                               "where NORDA.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA)=1\n"
                               "order by empresa.razao_social\n";

// The tables have just the columns that the two statements read, without keys or constraints, so a
// duplicate row in data would multiply the joined boxes instead of failing. Many inserts give
// values by position, so a column added or moved here has to be matched there. PARAMETRO_LOTE and
// LINHA_PRODUCAO get no rows at all: their outer joins must still keep every box.
const char* const schema[] = {
    "CREATE TABLE NORDA_PCP.PARAMETRO_LOTE (ID_PARAMETRO_LOTE NUMBER)",
    "CREATE TABLE NORDA_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE NUMBER, SEQUENCIAL_ITEM_PEDIDO NUMBER, "
    "SEQUENCIAL_PRODUTO NUMBER, PESO NUMBER(12,3))",
    "CREATE TABLE NORDA_VEN.PRODUTO (SEQUENCIAL_PRODUTO NUMBER, CODIGO_PRODUTO NUMBER, DESCRICAO_CERTIFICADO "
    "VARCHAR2(100), "
    "CODIGO_MATERIAL NUMBER, SEQUENCIAL_LINHA NUMBER, ESPECIE_VOLUME VARCHAR2(20), DIAS_VALIDADE NUMBER)",
    "CREATE TABLE NORDA_MAT.MATERIAL (CODIGO_MATERIAL NUMBER)",
    "CREATE TABLE NORDA_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO NUMBER, SEQUENCIAL_PEDIDO NUMBER)",
    "CREATE TABLE NORDA_PCP.LOTE_ENTRADA (ID_ITEM_PEDIDO_LOTE NUMBER, ID_ITEM_TABELA_PCP NUMBER, ID_LINHA_PRODUCAO "
    "NUMBER, "
    "ID_PARAMETRO_LOTE NUMBER, ID_RASTREIO_ORIGEM NUMBER, ID_RECEPCAO_ORIGEM NUMBER, DATA_ABATE DATE, DATA_ETIQUETA "
    "DATE, "
    "DATA_IMPRESSA DATE, DATA_PRODUCAO DATE, DATA_VALIDADE DATE, TARA_TOTAL NUMBER, CODIGO_SIF VARCHAR2(10), "
    "CERTIFICADO_SANITARIO VARCHAR2(30))",
    "CREATE TABLE NORDA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP NUMBER, SIF VARCHAR2(10), DATA_ETIQUETA DATE, "
    "DIAS_VALIDADE NUMBER)",
    "CREATE TABLE NORDA_VEN.PEDIDO (SEQUENCIAL_PEDIDO NUMBER, SEQUENCIAL_ROMANEIO NUMBER, CODIGO_CLIENTE NUMBER)",
    "CREATE TABLE NORDA_FIN.CLIENTE (CODIGO_CLIENTE NUMBER)",
    "CREATE TABLE NORDA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO NUMBER, CODIGO_EMPRESA NUMBER, CARREGAMENTO NUMBER)",
    "CREATE TABLE NORDA_PCP.LINHA_PRODUCAO (ID_LINHA_PRODUCAO NUMBER)",
    "CREATE TABLE NORDA_FIS.EMPRESA (CODIGO_EMPRESA NUMBER, RAZAO_SOCIAL VARCHAR2(100), NOME_FANTASIA VARCHAR2(50), "
    "SIF VARCHAR2(10))",
    "CREATE TABLE NORDA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO NUMBER, ID_ENTIDADE NUMBER, TIPO_CERTIFICADO "
    "VARCHAR2(10), "
    "CERTIFICADO_SANITARIO VARCHAR2(30), NUMERO_NOTA_ENTRADA NUMBER, SERIE VARCHAR2(5), UTILIZA_RASTREABILIDADE_ABATE "
    "NUMBER)",
    "CREATE TABLE NORDA_PCP.RECEPCAO_ITEM_RASTREADO (ID_RECEPCAO_ITEM_RASTREADO NUMBER, ID_RECEPCAO_PRODUTO NUMBER, "
    "SIF VARCHAR2(10), DATA_PRODUCAO DATE, TIPO VARCHAR2(10), DOCUMENTO VARCHAR2(30))",
    "CREATE TABLE NORDA_VEN.LINHA (SEQUENCIAL_LINHA NUMBER, ORIGEM VARCHAR2(1))",
    "CREATE TABLE NORDA_MAT.FORNECEDOR (ID_ENTIDADE NUMBER, SIF VARCHAR2(10))",
};

// Boxes 1 to 6 belong to manifest 10 of company 1 and box 7 to manifest 20 of company 2. Reception
// item 400 has no SIF of its own, so the traceability code has to take 999 from supplier 77
// through NVL. Boxes 1 and 2 differ in weight and in the time of their label, 10:30 and 11:00, yet
// group together because the statement truncates that date. Box 3 is dropped by both branches:
// reception 301 has the flag 0, and its origin 401 is not null.
const char* const data[] = {
    "INSERT INTO NORDA_FIS.EMPRESA VALUES (1, 'Frigorifico Sul', 'FSUL', '123')",
    "INSERT INTO NORDA_FIS.EMPRESA VALUES (2, 'Abatedouro Norte', 'ANOR', '456')",
    "INSERT INTO NORDA_FIS.EMPRESA VALUES (3, 'Oculta', 'OC', '789')",
    "INSERT INTO NORDA_VEN.ROMANEIO VALUES (10, 1, 123)",
    "INSERT INTO NORDA_VEN.ROMANEIO VALUES (20, 2, NULL)",
    "INSERT INTO NORDA_VEN.PEDIDO VALUES (100, 10, 7)",
    "INSERT INTO NORDA_VEN.PEDIDO VALUES (200, 20, 7)",
    "INSERT INTO NORDA_FIN.CLIENTE VALUES (7)",
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO VALUES (1000, 100)",
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO VALUES (2000, 200)",
    "INSERT INTO NORDA_MAT.MATERIAL VALUES (9)",
    "INSERT INTO NORDA_VEN.PRODUTO VALUES (50, 500, 'CARNE BOVINA', 9, 1, 'CX', 90)",
    "INSERT INTO NORDA_VEN.PRODUTO VALUES (51, 501, 'MIUDO', 9, 2, 'CX', 30)",
    "INSERT INTO NORDA_VEN.LINHA VALUES (1, 'B')",
    "INSERT INTO NORDA_VEN.LINHA VALUES (2, 'M')",
    "INSERT INTO NORDA_VEN.RECEPCAO_PRODUTO VALUES (300, 77, 'GTA', 'CS-300', 5555, '1', 1)",
    "INSERT INTO NORDA_VEN.RECEPCAO_PRODUTO VALUES (301, 78, 'GTA', 'CS-301', 6666, '2', 0)",
    "INSERT INTO NORDA_VEN.RECEPCAO_PRODUTO VALUES (302, 79, 'NF', 'CS-302', 7777, '3', 1)",
    "INSERT INTO NORDA_MAT.FORNECEDOR VALUES (77, '999')",
    "INSERT INTO NORDA_PCP.RECEPCAO_ITEM_RASTREADO VALUES (400, 300, NULL, TO_DATE('10/01/2024', 'DD/MM/YYYY'), 'T1', "
    "'DOC1')",
    "INSERT INTO NORDA_PCP.RECEPCAO_ITEM_RASTREADO VALUES (401, 301, '111', TO_DATE('11/01/2024', 'DD/MM/YYYY'), 'T2', "
    "'DOC2')",
    "INSERT INTO NORDA_PCP.ITEM_TABELA_PCP VALUES (600, '222', TO_DATE('20/01/2024', 'DD/MM/YYYY'), 60)",
    // two boxes of a traced origin that group into one row
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO_LOTE VALUES (1, 1000, 50, 10.5)",
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO_LOTE VALUES (2, 1000, 50, 11)",
    "INSERT INTO NORDA_PCP.LOTE_ENTRADA (ID_ITEM_PEDIDO_LOTE, ID_ITEM_TABELA_PCP, ID_RASTREIO_ORIGEM, DATA_ABATE, "
    "DATA_ETIQUETA, TARA_TOTAL) "
    "VALUES (1, 600, 400, TO_DATE('05/01/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024 10:30', 'DD/MM/YYYY HH24:MI'), 0.5)",
    "INSERT INTO NORDA_PCP.LOTE_ENTRADA (ID_ITEM_PEDIDO_LOTE, ID_ITEM_TABELA_PCP, ID_RASTREIO_ORIGEM, DATA_ABATE, "
    "DATA_ETIQUETA, TARA_TOTAL) "
    "VALUES (2, 600, 400, TO_DATE('05/01/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024 11:00', 'DD/MM/YYYY HH24:MI'), 0.5)",
    // traced origin whose reception does not use slaughter traceability: no row at all
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO_LOTE VALUES (3, 1000, 50, 12)",
    "INSERT INTO NORDA_PCP.LOTE_ENTRADA (ID_ITEM_PEDIDO_LOTE, ID_RASTREIO_ORIGEM, TARA_TOTAL) VALUES (3, 401, 1)",
    // no entry lot: a branch-2 row with empty dates and gross weight
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO_LOTE VALUES (4, 1000, 50, 9)",
    // zero slaughter date: the printed date takes its place
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO_LOTE VALUES (5, 1000, 51, 8)",
    "INSERT INTO NORDA_PCP.LOTE_ENTRADA (ID_ITEM_PEDIDO_LOTE, ID_RECEPCAO_ORIGEM, DATA_ABATE, DATA_IMPRESSA, "
    "DATA_VALIDADE, "
    "DATA_ETIQUETA, TARA_TOTAL, CODIGO_SIF, CERTIFICADO_SANITARIO) VALUES (5, 302, TO_DATE('30/12/1899', "
    "'DD/MM/YYYY'), "
    "TO_DATE('01/02/2024', 'DD/MM/YYYY'), TO_DATE('01/03/2024', 'DD/MM/YYYY'), TO_DATE('02/02/2024', 'DD/MM/YYYY'), 1, "
    "'333', 'CERT-A')",
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO_LOTE VALUES (6, 1000, 51, 7)",
    "INSERT INTO NORDA_PCP.LOTE_ENTRADA (ID_ITEM_PEDIDO_LOTE, DATA_ABATE, DATA_PRODUCAO, DATA_VALIDADE, DATA_ETIQUETA, "
    "TARA_TOTAL, "
    "CODIGO_SIF, CERTIFICADO_SANITARIO) VALUES (6, TO_DATE('25/01/2024', 'DD/MM/YYYY'), TO_DATE('24/01/2024', "
    "'DD/MM/YYYY'), "
    "TO_DATE('25/02/2024', 'DD/MM/YYYY'), TO_DATE('26/01/2024', 'DD/MM/YYYY'), 1, '333', 'CERT-B')",
    // another company's manifest
    "INSERT INTO NORDA_VEN.ITEM_PEDIDO_LOTE VALUES (7, 2000, 50, 3)",
};

class Report : public EngineTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the steps below build on what it sets up, such as
        // the inherited db_.
        EngineTest::SetUp();
        // The result joins its three arguments with dashes, so the expected rows show which SIF
        // and which date the NVL and DECODE expressions chose. For company 1, SIF 999 and 10
        // January 2024 it gives 1-999-2024-01-10.
        registerRoutine({"NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE", true, db::ColumnType::Text, 3, 3,
                         [](CallContext&, const std::vector<Variant>& a) {
                             // Cutting the ISO text to 10 characters leaves the date without a
                             // time. An argument that holds no date gives a question mark, which
                             // is how the box without a lot ends up as 1-?-?.
                             std::string date = a[2].dateTime() ? isoText(*a[2].dateTime()).substr(0, 10) : "?";
                             return Variant(render(a[0]) + "-" + (a[1].isNull() ? "?" : render(a[1])) + "-" + date);
                         }});
        // Refuses company 3 and allows every other one, so the company list shows whether the
        // WHERE clause calls the function for each row.
        registerRoutine(
            {"NORDA.PERMISSAO_EMPRESA", true, db::ColumnType::Number, 1, 1,
             [](CallContext&, const std::vector<Variant>& a) { return Variant(a[0].toInt() == 3 ? 0 : 1); }});
        // Tables come before rows, since each insert needs its table to exist.
        for (const char* s : schema)
            exec(s);
        for (const char* s : data)
            exec(s);
    }
};

// Runs manifest 10 through the cursor itself instead of the query helper, so that column names and
// types can be checked along with the rows.
TEST_F(Report, BothBranchesGroupedAndOrdered)
{
    // Names are given without the colon. Each parameter occurs twice in the statement, once per
    // branch, and one entry here has to serve both places.
    const db::Bindings params = {{"CODIGO_EMPRESA", Variant(1.0)}, {"SEQUENCIAL_ROMANEIO", Variant(10.0)}};
    auto cursor = db_->open(reportSql, params);
    const auto& cols = cursor->columns();
    // The order is that of the outer SELECT, where the description comes before the product code,
    // unlike in the inner one. Names are expected in upper case even where the statement writes
    // them in lower case, as with v.id_rastreio_origem.
    const char* names[] = {"EMPRESA",
                           "SEQUENCIAL_ROMANEIO",
                           "NUMERACAO_DOCUMENTO",
                           "DESCRICAO_PRODUTO",
                           "CODIGO_PRODUTO",
                           "RASTREABILIDADE",
                           "DATA_DESOSSA",
                           "DATA_FINAL_CONGELAMENTO",
                           "ESPECIE_VOLUME",
                           "QUANTIDADE_CAIXA",
                           "PESO_BRUTO",
                           "PESO",
                           "TIPO_CERTIFICADO",
                           "CERTIFICADO_SANITARIO",
                           "NUMERO_PECAS",
                           "ESTABELECIMENTO_PRODUTOR",
                           "NUMERO_NOTA_ENTRADA",
                           "SERIE",
                           "DATA_PRODUCAO",
                           "DATA_ABATE",
                           "DATA_VALIDADE",
                           "LOTE",
                           "ID_RASTREIO_ORIGEM",
                           "ID_ORDEM_RECEBIMENTO"};
    // Fatal on purpose: the loop below indexes names by the cursor's column count and would run
    // past the array if there were more columns.
    ASSERT_EQ(cols.size(), std::size(names));
    for (std::size_t i = 0; i < cols.size(); ++i)
        EXPECT_EQ(cols[i].name, names[i]);
    using CT = db::ColumnType;
    // The types have to survive the subquery, the UNION ALL and the grouping. Column 7 is a
    // truncated date plus 3 and must remain a date; columns 18 and 21 come from NVL and DECODE
    // over dates.
    EXPECT_EQ(cols[7].type, CT::Date);
    EXPECT_EQ(cols[18].type, CT::Date);
    EXPECT_EQ(cols[21].type, CT::Date);
    // The second branch supplies a bare null for this column, so the number type can only come
    // from the first branch.
    EXPECT_EQ(cols[22].type, CT::Number);
    // DATA_DESOSSA is text although it shows a date, because it is either XXX or the result of
    // TO_CHAR. That is why it reads 15/01/2024 in the rows while real dates appear in ISO form.
    EXPECT_EQ(cols[6].type, CT::Text);

    std::vector<std::string> rows;
    std::vector<Variant> row;
    while (cursor->fetch(row)) {
        std::string line;
        // Bars separate the values and a null adds no text, so adjacent bars in the expected rows
        // stand for empty columns.
        for (std::size_t i = 0; i < row.size(); ++i)
            line += (i ? "|" : "") + render(row[i]);
        rows.push_back(line);
    }
    // The traced row sums boxes 1 and 2: net 10.5 + 11 = 21.5, gross 11 + 11.5 = 22.5 with a tare
    // of 0.5 each. Its expiry is 10 January plus 60 days, 10 March, as 2024 is a leap year. The
    // box without a lot has an empty gross weight because null + 9 is null. For box 5 the printed
    // date 1 February replaces the lot's own expiry before 30 days are added, giving 2 March; box
    // 6 keeps its expiry of 25 February and reaches 26 March.
    const std::vector<std::string> expected = {
        // product 500: the box without entry lot (empty lot) first, then the traced lot
        "(1) Frigorifico Sul|10| 000123/FSUL/SIF123|CARNE BOVINA|500|1-?-?|||CX|1||9|||NA|123||||||||",
        "(1) Frigorifico Sul|10| 000123/FSUL/SIF123|CARNE "
        "BOVINA|500|1-999-2024-01-10|15/01/2024|2024-01-18|CX|2|22.5|21.5|"
        "T1|DOC1|NA|123|5555|1|2024-01-20|2024-01-10|2024-03-10|2024-01-10|400|300",
        // product 501 (line 'M'): the latest lot first; the zero slaughter date gives way to the printed date
        "(1) Frigorifico Sul|10| "
        "000123/FSUL/SIF123|MIUDO|501|1-333-2024-02-01|XXX|2024-02-05|CX|1|9|8|NF|CERT-A|NA|123|7777|3|"
        "2024-02-01|2024-02-01|2024-03-02|2024-02-01||",
        "(1) Frigorifico Sul|10| "
        "000123/FSUL/SIF123|MIUDO|501|1-333-2024-01-25|XXX|2024-01-29|CX|1|8|7||CERT-B|NA|123|||"
        "2024-01-24|2024-01-25|2024-03-26|2024-01-25||",
    };
    // Comparing the whole vector also fixes the order. LOTE is sorted descending and Oracle puts
    // nulls first there, whereas SQLite by default would put them last, so the row with the empty
    // lot has to lead product 500.
    EXPECT_EQ(rows, expected);
}

// Covers a null load number and a pair of parameters that matches nothing.
TEST_F(Report, ManifestWithoutLoadNumberAndEmptyManifest)
{
    auto text = query(reportSql, {{"CODIGO_EMPRESA", Variant(2.0)}, {"SEQUENCIAL_ROMANEIO", Variant(20.0)}});
    // With CARREGAMENTO null, DECODE matches its NULL entry and yields an empty string, so the
    // document number starts directly at ANOR. Manifest 10 shows the other case: the format 000000
    // keeps a leading blank for the sign, hence the space before 000123.
    EXPECT_EQ(text, "(2) Abatedouro Norte|20|ANOR/SIF456|CARNE BOVINA|500|2-?-?|||CX|1||3|||NA|456||||||||");
    // Manifest 20 exists but belongs to company 2, so the join finds nothing. A GROUP BY over no
    // rows returns no group, so the result is empty rather than one row with a count of 0.
    EXPECT_EQ(query(reportSql, {{"CODIGO_EMPRESA", Variant(1.0)}, {"SEQUENCIAL_ROMANEIO", Variant(20.0)}}), "");
}

TEST_F(Report, CompanyList)
{
    // Abatedouro sorts before Frigorifico although its code is higher, and company 3 is missing
    // because the permission function returns 0 for it. The blank after the bracket is the sign
    // position that TO_CHAR reserves with the format 09.
    EXPECT_EQ(query(companySql), "2|( 02) Abatedouro Norte\n1|( 01) Frigorifico Sul");
}

} // namespace
} // namespace r206::oradb::test
