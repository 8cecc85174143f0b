// The system's statements, exactly as the windows and helpers send them, and the host
// routines, run through the embedded engine on a generated demo database.

#include "support/demodb.h"

#include "common/errors.h"
#include "demohost/routines.h"
#include "demohost/samples.h"
#include "oradb/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace r206::demohost {
namespace {

using testsupport::DemoFile;
using testsupport::TempDir;
using testsupport::testOptions;
using testsupport::testToday;

// Used both to create the database and, without quotes, in SET ROLE. It must therefore stay a
// plain word of letters and digits; a blank or a sign would need the quoted form.
constexpr const char* kRolePassword = "Segredo123";

using Row = std::map<std::string, Variant>;

// A whole result in memory. The columns keep their select order and original spelling, while each
// row is looked up by upper-case column name.
struct Result {
    std::vector<db::Column> columns;
    std::vector<Row> rows;
};

// Runs a query and reads it to the end, so the cursor is gone when the caller gets the rows. A
// query without matches still returns its columns.
Result run(db::Connection& c, const std::string& sql, const db::Bindings& bindings = {})
{
    auto cursor = c.open(sql, bindings);
    Result r;
    r.columns = cursor->columns();
    std::vector<Variant> values;
    while (cursor->fetch(values)) {
        Row row;
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::string name = r.columns[i].name;
            // Changes the ASCII letters only, byte by byte, and leaves the bytes of accented
            // letters alone: "Região de Venda" becomes the key "REGIãO DE VENDA". Tests must spell
            // such keys the same way.
            for (char& ch : name)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            // Two columns with the same upper-case name share one entry, and the later one wins.
            row[name] = values[i];
        }
        r.rows.push_back(std::move(row));
    }
    return r;
}

/// Characters of a UTF-8 text.
std::size_t characters(const std::string& text)
{
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are not counted. "ção" has five bytes, two of
    // them continuations, and so gives 3.
    for (unsigned char ch : text)
        n += (ch & 0xC0) != 0x80;
    return n;
}

// A date counted from the test date 05/03/2025: day(-1) is 04/03/2025 and day(-20) is 13/02/2025.
// The expected values below use the same offsets.
DateTime day(int offset)
{
    return DateTime(testToday().days() + offset);
}

/// An expected value: text, number or date; null when none is given.
struct Expect {
    // Tells which of the two value fields applies; a date is kept in number as a day count.
    enum class Kind { Null, Text, Number, Date } kind = Kind::Null;
    std::string text;
    double number = 0;
    Expect() = default;
    // The constructors are implicit so that expectations can be written as plain literals in
    // braces.
    Expect(const char* t) : kind(Kind::Text), text(t) {}
    Expect(double n) : kind(Kind::Number), number(n) {}
    // Needed beside the double constructor: a literal 0 converts equally well to a pointer and to
    // a double, and the call would be ambiguous.
    Expect(int n) : kind(Kind::Number), number(n) {}
    static Expect date(int offset)
    {
        Expect e;
        e.kind = Kind::Date;
        e.number = day(offset).days();
        return e;
    }
};

// Compares only the columns named in the expectations, so a row may hold others. The ASSERT checks
// return from this function alone: the remaining columns of that row are skipped, but the calling
// test goes on.
void check(const Row& row, const std::map<std::string, Expect>& expected, const std::string& where)
{
    for (const auto& [column, e] : expected) {
        SCOPED_TRACE(where + " " + column);
        const auto it = row.find(column);
        // A misspelt column name fails here instead of passing as an empty value.
        ASSERT_NE(it, row.end()) << "no column";
        const Variant& v = it->second;
        switch (e.kind) {
        case Expect::Kind::Null:
            EXPECT_TRUE(v.isNull()) << v.toString();
            break;
        case Expect::Kind::Text:
            // Guards the dereference below, and also rejects a number or date that would merely
            // print as the same text.
            ASSERT_NE(v.text(), nullptr) << v.toString();
            EXPECT_EQ(*v.text(), e.text);
            break;
        case Expect::Kind::Number:
            ASSERT_TRUE(v.isNumber()) << v.toString();
            // The tolerance absorbs rounding in sums of weights such as 63.65, which have no exact
            // binary form.
            EXPECT_NEAR(v.toDouble(), e.number, 1e-9);
            break;
        case Expect::Kind::Date:
            ASSERT_NE(v.dateTime(), nullptr) << v.toString();
            EXPECT_NEAR(v.dateTime()->days(), e.number, 1e-9);
            break;
        }
    }
}

// The report query of the shipping traceability report, line by line.
const char* const kRelatorioEmbarque[] = {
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
    "DECODE(R.CARREGAMENTO,NULL,'', TO_CHAR(TO_CHAR(R.CARREGAMENTO,'000000') || '/' )) || EMP.NOME_FANTASIA || '/SIF' "
    "|| EMP.SIF NUMERACAO_DOCUMENTO,",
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
    "DECODE(R.CARREGAMENTO,NULL,'', TO_CHAR(TO_CHAR(R.CARREGAMENTO,'000000') || '/' )) || EMP.NOME_FANTASIA || '/SIF' "
    "|| EMP.SIF NUMERACAO_DOCUMENTO,",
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
    "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_ABATE) "
    "DATA_ABATE,",
    "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, "
    "L.DATA_VALIDADE) + pr.dias_validade DATA_VALIDADE,",
    "DECODE(TO_CHAR(L.DATA_ABATE, 'DD/MM/YYYY'), '30/12/1899', L.DATA_IMPRESSA, NULL, L.DATA_IMPRESSA, L.DATA_ABATE) "
    "LOTE,",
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

// Joins the parts with a line break between them and none at the end, so {"a", "b"} gives "a\nb".
// The statements keep the line structure in which they are sent.
std::string lines(std::initializer_list<const char*> parts)
{
    std::string s;
    for (const char* p : parts) {
        if (!s.empty())
            s += "\n";
        s += p;
    }
    return s;
}

std::string relatorioEmbarque()
{
    std::string s;
    for (const char* line : kRelatorioEmbarque) {
        if (!s.empty())
            s += "\n";
        s += line;
    }
    return s;
}

// Shares one generated database among the tests of the suite, while each test opens its own
// connections. Whatever a test writes to an ordinary table it should remove again, because later
// tests read the same file.
class HostDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto options = testOptions();
        // Replaces the password of the standard options, so that session() can set the role with
        // the same constant.
        options.rolePassword = kRolePassword;
        file_ = new DemoFile(options);
        path_ = file_->path();
    }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }

    // Opens a bare connection: no role, date format or company is set. Tests of those steps start
    // from here, and the others use session().
    std::unique_ptr<oradb::EngineConnection> connect(const std::string& user = kDefaultUser)
    {
        oradb::EngineOptions options;
        options.user = user;
        auto c = oradb::openEngine(path_, options);
        // Fixes the session's clock at noon of the test date, as 0.5 is half a day, so SYSDATE
        // does not depend on when the test runs.
        c->session().clock = [] { return DateTime(testToday().days() + 0.5); };
        return c;
    }

    /// A connection set up as the data module sets up its own: role, date format, company.
    std::unique_ptr<oradb::EngineConnection> session(std::int64_t company = kCompanyNorda)
    {
        auto c = connect();
        c->execute(std::string("SET ROLE NORDA_USER IDENTIFIED BY ") + kRolePassword, {});
        // Later statements compare dates with text such as '05/03/2025' and depend on the
        // day-first format set here.
        c->execute("BEGIN NORDA.SET_NLS_PARAMETERS; END;", {});
        // The current company is state of this session, which the accounting package uses to
        // choose the documents it works on.
        c->execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;",
                   {{"empresa", Variant(static_cast<double>(company))}});
        return c;
    }

    // Runs the report for one manifest of one company. Its first half takes boxes with a traced
    // origin whose reception uses slaughter traceability, and its second half takes boxes without
    // a traced origin. Boxes alike in all grouped columns become one row, with their number in
    // QUANTIDADE_CAIXA. Each parameter appears in both halves but is bound once, by name.
    Result report(db::Connection& c, double company, double manifest)
    {
        return run(c, relatorioEmbarque(),
                   {{"CODIGO_EMPRESA", Variant(company)}, {"SEQUENCIAL_ROMANEIO", Variant(manifest)}});
    }

    static inline DemoFile* file_ = nullptr;
    static inline std::string path_;
};

// --- session set-up and shared helpers ------------------------------------------------------

TEST_F(HostDatabase, RoleNeedsItsPassword)
{
    auto c = connect();
    EXPECT_NO_THROW(c->execute(std::string("SET ROLE NORDA_USER IDENTIFIED BY ") + kRolePassword, {}));
    try {
        c->execute("SET ROLE NORDA_USER IDENTIFIED BY Errada999", {});
        FAIL() << "a wrong role password was accepted";
    } catch (const DatabaseError& e) {
        // Oracle's ORA-01979, the error for a missing or invalid role password.
        EXPECT_EQ(e.code(), 1979) << e.what();
        // The rejected password must not be repeated in the error text, which may be shown or
        // logged.
        EXPECT_EQ(std::string(e.what()).find("Errada999"), std::string::npos);
    }
}

TEST(RolePassword, AnyPasswordOracleCanTakeWorksQuoted)
{
    // This test does not use the fixture and registers the routines itself before it opens the
    // engine.
    registerHostRoutines();
    TempDir dir;
    // Covers characters that mean something to a statement parser: blanks, a quote, a comment
    // marker, a slash, a semicolon and accented letters.
    for (const std::string password : {"p@ss word", "it's -- not a comment", "Mixed/Case;1", "senha ção"}) {
        const std::string path = dir.file("role.db");
        auto options = testOptions();
        options.empty = true;
        // Each pass writes to the same path, so from the second one on the file exists and has to
        // be replaced.
        options.force = true;
        options.rolePassword = password;
        createDemoDatabase(path, options);
        // Closed at the end of each pass, before the next one replaces the file; a database still
        // in use would be refused.
        auto c = oradb::openEngine(path, {});
        // Inside double quotes the password is taken whole, including the blanks and the comment
        // marker.
        EXPECT_NO_THROW(c->execute("SET ROLE NORDA_USER IDENTIFIED BY \"" + password + "\"", {})) << password;
        try {
            c->execute("SET ROLE NORDA_USER IDENTIFIED BY " + password, {}); // unquoted: cut short
            ADD_FAILURE() << "unquoted password accepted: " << password;
        } catch (const DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).find(password), std::string::npos) << e.what();
        }
    }
}

TEST_F(HostDatabase, SessionDateFormatAndCompany)
{
    auto c = connect();
    const std::string empresaAtual = "select NORDA.PKG_NORDA.Get_Empresa EMPRESA from dual";
    EXPECT_TRUE(run(*c, empresaAtual).rows.at(0).at("EMPRESA").isNull()); // nothing set yet
    c->execute("BEGIN NORDA.SET_NLS_PARAMETERS; END;", {});
    EXPECT_EQ(c->session().nlsDateFormat, "DD/MM/YYYY");
    c->execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;", {{"empresa", Variant(12.0)}});
    check(run(*c, empresaAtual).rows.at(0), {{"EMPRESA", 12}}, "EmpresaAtual");
    // Package state belongs to the session.
    auto other = connect();
    // A second connection to the same file still has no company, although the first one has
    // already set 12.
    EXPECT_TRUE(run(*other, empresaAtual).rows.at(0).at("EMPRESA").isNull());
}

TEST_F(HostDatabase, QueryHelpers)
{
    auto c = session();
    const std::string nome = "select RAZAO_SOCIAL NOME from NORDA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa";
    check(run(*c, nome, {{"empresa", Variant(2.0)}}).rows.at(0),
          {{"NOME", "Frigorífico São João Comercialização de Carnes Ltda"}}, "NomeEmpresa");
    // No company has the code 0.5. The empty result also shows that the bound value is not rounded
    // to 1, which would find a company.
    EXPECT_TRUE(run(*c, nome, {{"empresa", Variant(0.5)}}).rows.empty());

    const auto now = run(*c, R"(SELECT SYSDATE "Data" FROM DUAL)");
    // SYSDATE must arrive typed as a date, not as text or a plain number. The quoted alias "Data"
    // is found under DATA because run() changes the keys to upper case.
    ASSERT_EQ(now.columns.at(0).type, db::ColumnType::Date);
    EXPECT_NEAR(now.rows.at(0).at("DATA").dateTime()->days(), testToday().days() + 0.5, 1e-9);

    // BuscaValor as the report window calls it for a manifest's sales region.
    const std::string busca = lines({"SELECT rv.nome FROM norda_ven.romaneio ro, norda_fin.regiao_venda rv WHERE "
                                     "ro.sequencial_romaneio = :1",
                                     "AND (rv.sequencial_regiao_venda = ro.sequencial_regiao_venda)"});
    // The manifest number is bound as text but compared with a numeric column, so the engine has
    // to convert it for the row to be found.
    check(run(*c, busca, {{"1", Variant("1002")}}).rows.at(0), {{"NOME", "Sudeste"}}, "BuscaValor");
    // An unknown manifest gives no row at all, rather than a row with an empty name.
    EXPECT_TRUE(run(*c, busca, {{"1", Variant("999")}}).rows.empty());
}

TEST_F(HostDatabase, SessionParametersAreReadAndConsumed)
{
    auto c = session();
    c->execute("insert into norda.norda_session (name, c_value, n_value) values ('*BDE*SERVER NAME', 'X', 2)", {});
    c->execute("insert into norda.norda_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)", {});
    c->execute("insert into norda.norda_session (name, c_value, n_value) values ('OTHER', 'Y', 0)", {});
    // In LIKE only % and _ are wildcards, so the asterisks match themselves and the row OTHER is
    // left out. Sorting by n_value returns LANGUAGE (1) before SERVER NAME (2), the reverse of the
    // order in which they were inserted.
    const auto r = run(*c, "select * from norda.norda_session where name like '*BDE*%' order by n_value");
    ASSERT_EQ(r.rows.size(), 2u);
    check(r.rows[0], {{"NAME", "*BDE*LANGUAGE"}, {"C_VALUE", "3"}}, "first");
    check(r.rows[1], {{"NAME", "*BDE*SERVER NAME"}, {"C_VALUE", "X"}}, "second");
    // Oracle allows DELETE without FROM, and execute returns the number of rows removed: the two
    // that match, not OTHER.
    EXPECT_EQ(c->execute("delete norda.norda_session where name like '*BDE*%'", {}), 2);
    EXPECT_EQ(run(*c, "select name from norda.norda_session").rows.size(), 1u);
    // Empties the table again, as it was at the start, because the suite shares the database.
    c->execute("delete norda.norda_session", {});
}

// --- the report window ------------------------------------------------------------------------

TEST_F(HostDatabase, CompanyListFollowsTheUsersGrants)
{
    // The mask '09' gives two digits after a place for the sign, which is blank for positive
    // numbers. Company 2 therefore appears as "( 02)" with a space after the bracket.
    const std::string empresas = lines(
        {"select /*PRG# 351*/ codigo_empresa,", "'('||to_char(codigo_empresa,'09')||') '||razao_social razao_social",
         "from norda_fis.empresa", "where NORDA.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA)=1",
         "order by empresa.razao_social"});
    // A user and the companies that user must see, in the order of their names, which is not the
    // order of their codes.
    struct Case {
        const char* user;
        std::vector<std::pair<int, const char*>> rows;
    };
    // NORDA lacks company 3, CONSULTA sees one company and ADMIN sees all four. An unknown user
    // gets an empty list, not an error.
    const std::vector<Case> cases = {
        {"NORDA",
         {{12, "( 12) Cooperativa Agroindustrial Três Rios"},
          {2, "( 02) Frigorífico São João Comercialização de Carnes Ltda"},
          {1, "( 01) Norda Alimentos Ltda"}}},
        {"CONSULTA", {{1, "( 01) Norda Alimentos Ltda"}}},
        {"ADMIN",
         {{3, "( 03) Carnes do Vale S.A."},
          {12, "( 12) Cooperativa Agroindustrial Três Rios"},
          {2, "( 02) Frigorífico São João Comercialização de Carnes Ltda"},
          {1, "( 01) Norda Alimentos Ltda"}}},
        {"NOBODY", {}},
    };
    for (const auto& k : cases) {
        // A bare connection is enough, since the list depends on the user and not on a chosen
        // company.
        auto c = connect(k.user);
        const auto r = run(*c, empresas);
        // Must stop on a different size, because the loop indexes both lists with the same i.
        ASSERT_EQ(r.rows.size(), k.rows.size()) << k.user;
        for (std::size_t i = 0; i < r.rows.size(); ++i)
            check(r.rows[i], {{"CODIGO_EMPRESA", k.rows[i].first}, {"RAZAO_SOCIAL", k.rows[i].second}}, k.user);
    }
}

TEST_F(HostDatabase, ManifestSearchFindsTheManifestsLeavingOnTheDay)
{
    auto c = session();
    // The date is spliced in as text and compared with a date column, so the search works only
    // with the DD/MM/YYYY format that session() sets.
    const std::string search =
        std::string(
            "select /*PRG# 351*/ r.sequencial_romaneio \"Romaneio\", TRUNC(r.data) \"Data\", re.nome \"Região de "
            "Venda\" from norda_ven.romaneio r, norda_fin.regiao_venda re where r.sequencial_regiao_venda = "
            "re.sequencial_regiao_venda   and r.data_saida = ")
        + "'05/03/2025'" + "  and r.codigo_empresa = " + "1";
    // The word-search dialog wraps the caller's query and adds its filter and order lines.
    const std::string wrapped = "SELECT * FROM (\n" + search + "\n)\n/* Clausula WHERE */\n/* Clausula ORDER BY */";
    // The order line comes after the closing comment and names the quoted alias of the inner
    // query, which has to stay visible outside the parentheses.
    auto r = run(*c, wrapped + "\nORDER BY \"Romaneio\"");
    // Eight manifests leave on this day over all companies, and five of them belong to company 1.
    ASSERT_EQ(r.rows.size(), 5u);
    const int expected[] = {1001, 1002, 1003, 1004, 1005};
    for (std::size_t i = 0; i < 5; ++i)
        check(r.rows[i], {{"ROMANEIO", expected[i]}}, "search");
    // The date column is the manifest's own date, one day before its departure. The key has a
    // lower-case ã because run() changes only ASCII letters.
    check(r.rows[0], {{"DATA", Expect::date(-1)}, {"REGIãO DE VENDA", "Sul"}}, "1001");

    // Filters on an alias that contains blanks and an accent. 'SUL%' keeps the region Sul but not
    // Sudeste, so manifest 1002 drops out.
    const std::string filtered = "SELECT * FROM (\n" + search
                                 + "\n)\n/* Clausula WHERE */\nWHERE Upper(\"Região de Venda\") LIKE 'SUL%'\n"
                                   "/* Clausula ORDER BY */\nORDER BY \"Romaneio\"";
    r = run(*c, filtered);
    ASSERT_EQ(r.rows.size(), 2u);
    check(r.rows[0], {{"ROMANEIO", 1001}}, "filtered");
    check(r.rows[1], {{"ROMANEIO", 1005}}, "filtered");
}

TEST_F(HostDatabase, ReportOfATracedManifest)
{
    auto c = session();
    const auto r = report(*c, 1, kManifestTraced);
    // The seven boxes of this manifest fall into groups of 3, 2 and 2.
    ASSERT_EQ(r.rows.size(), 3u);
    // Values that are the same in each row of this manifest. The document number begins with a
    // blank because TO_CHAR(4521,'000000') reserves a place for the sign and gives " 004521", to
    // which "/NORDA/SIF1234" is added.
    const std::map<std::string, Expect> common = {{"EMPRESA", "(1) Norda Alimentos Ltda"},
                                                  {"SEQUENCIAL_ROMANEIO", 1001},
                                                  {"NUMERACAO_DOCUMENTO", " 004521/NORDA/SIF1234"},
                                                  {"ESPECIE_VOLUME", "CAIXA"},
                                                  {"NUMERO_PECAS", "NA"},
                                                  {"ESTABELECIMENTO_PRODUTOR", "1234"},
                                                  {"NUMERO_NOTA_ENTRADA", 88001},
                                                  {"SERIE", "1"},
                                                  {"ID_ORDEM_RECEBIMENTO", 501}};
    for (const auto& row : r.rows)
        check(row, common, "1001");
    // The code 01.5101.25044 is made of company 1, SIF 5101, year 25 and day 044 of that year:
    // 13/02/2025, which is day -20. Freezing ends three days after the label date 12/02, on 15/02
    // or day -18. The gross weight adds the tares of the three boxes: 61.25 + 2.40 = 63.65. The
    // lot date is day -20, so it sorts before the day -25 of the next row.
    check(r.rows[0],
          {{"CODIGO_PRODUTO", 1010},
           {"DESCRICAO_PRODUTO", "CARNE BOVINA SEM OSSO CONGELADA - CONTRAFILÉ"},
           {"RASTREABILIDADE", "01.5101.25044"},
           {"DATA_DESOSSA", "12/02/2025"},
           {"DATA_FINAL_CONGELAMENTO", Expect::date(-18)},
           {"QUANTIDADE_CAIXA", 3},
           {"PESO", 61.25},
           {"PESO_BRUTO", 63.65},
           {"TIPO_CERTIFICADO", "GTA"},
           {"CERTIFICADO_SANITARIO", "GTA-700001"},
           {"DATA_PRODUCAO", Expect::date(-16)},
           {"DATA_ABATE", Expect::date(-20)},
           {"DATA_VALIDADE", Expect::date(-20 + 540)},
           {"LOTE", Expect::date(-20)},
           {"ID_RASTREIO_ORIGEM", 7001}},
          "1001 row 1");
    // Traced item without SIF, date, type or document: the supplier's SIF, the lot's
    // slaughter date and the reception's certificate stand in.
    check(r.rows[1],
          {{"CODIGO_PRODUTO", 1010},
           {"RASTREABILIDADE", "01.4010.25039"},
           {"DATA_DESOSSA", "09/02/2025"},
           {"QUANTIDADE_CAIXA", 2},
           {"PESO", 36.25},
           {"PESO_BRUTO", 37.75},
           {"TIPO_CERTIFICADO", "CSN"},
           {"CERTIFICADO_SANITARIO", "CSN-88001"},
           {"DATA_PRODUCAO", Expect::date(-25)},
           {"DATA_ABATE", Expect::date(-25)},
           {"DATA_VALIDADE", Expect::date(-25 + 365)},
           {"LOTE", Expect::date(-25)},
           {"ID_RASTREIO_ORIGEM", 7002}},
          "1001 row 2");
    // Comes last because rows are sorted by product code before lot, although its lot is as recent
    // as the one in the first row.
    check(r.rows[2],
          {{"CODIGO_PRODUTO", 1020},
           {"QUANTIDADE_CAIXA", 2},
           {"PESO", 30.5},
           {"PESO_BRUTO", 31.7},
           {"LOTE", Expect::date(-20)}},
          "1001 row 3");
    // Another company's code finds nothing.
    EXPECT_TRUE(report(*c, 2, kManifestTraced).rows.empty());
}

TEST_F(HostDatabase, ReportOfAMixedManifest)
{
    auto c = session();
    const auto r = report(*c, 1, kManifestMixed);
    // That box fits neither half of the query: the first demands a reception with slaughter
    // traceability, and the second demands that there be no traced origin.
    ASSERT_EQ(r.rows.size(), 4u); // the box of a reception without slaughter traceability is left out
    // Without a load number, DECODE yields an empty prefix, so neither digits nor the slash after
    // them appear.
    for (const auto& row : r.rows)
        check(row, {{"NUMERACAO_DOCUMENTO", "NORDA/SIF1234"}}, "1002");
    // From the first half of the query, where the expiry is the lot date plus the days of the
    // table item: day -19 plus 365. Day -19 is 14/02, the 45th day of the year, as the code's last
    // part shows.
    check(r.rows[0],
          {{"CODIGO_PRODUTO", 1010},
           {"QUANTIDADE_CAIXA", 1},
           {"PESO", 22.0},
           {"RASTREABILIDADE", "01.5103.25045"},
           {"ID_RASTREIO_ORIGEM", 7003},
           {"ID_ORDEM_RECEBIMENTO", 502},
           {"NUMERO_NOTA_ENTRADA", 88002},
           {"DATA_VALIDADE", Expect::date(-19 + 365)}},
          "traced");
    // From the second half of the query, which returns null for both origin columns and takes the
    // certificate number from the entry lot. The expiry adds the product's days to the lot's own
    // expiry date, giving day -30 + 700 + 730 = 1400.
    check(r.rows[1],
          {{"CODIGO_PRODUTO", 1030},
           {"QUANTIDADE_CAIXA", 2},
           {"PESO", 20.5},
           {"PESO_BRUTO", 21.5},
           {"RASTREABILIDADE", "01.1234.25034"},
           {"TIPO_CERTIFICADO", "CSI"},
           {"CERTIFICADO_SANITARIO", "CSI-1002-C"},
           {"NUMERO_NOTA_ENTRADA", 99004},
           {"SERIE", "2"},
           {"DATA_PRODUCAO", Expect::date(-29)},
           {"DATA_ABATE", Expect::date(-30)},
           {"DATA_VALIDADE", Expect::date(-30 + 700 + 730)},
           {"ID_RASTREIO_ORIGEM", Expect()},
           {"ID_ORDEM_RECEBIMENTO", Expect()}},
          "untraced with reception");
    // The outer join to the reception finds nothing, so the certificate type, invoice and series
    // are empty, but the box stays in the report. Its code and dates come from the entry lot and
    // its table item: day -15 is 18/02, the 49th day of the year.
    check(r.rows[2],
          {{"CODIGO_PRODUTO", 3010},
           {"RASTREABILIDADE", "01.2345.25049"},
           {"TIPO_CERTIFICADO", Expect()},
           {"NUMERO_NOTA_ENTRADA", Expect()},
           {"SERIE", Expect()},
           {"DATA_PRODUCAO", Expect::date(-14)},
           {"DATA_VALIDADE", Expect::date(-15 + 365 + 540)}},
          "untraced without reception");
    // The outer join keeps the box, and its net weight comes from the item lot. The gross weight
    // is empty, not 12.0, because adding a null tare gives null; everything calculated from the
    // missing lot's dates is empty too.
    check(r.rows[3],
          {{"CODIGO_PRODUTO", 3020},
           {"QUANTIDADE_CAIXA", 1},
           {"PESO", 12.0},
           {"PESO_BRUTO", Expect()},
           {"RASTREABILIDADE", Expect()},
           {"DATA_DESOSSA", Expect()},
           {"DATA_FINAL_CONGELAMENTO", Expect()},
           {"DATA_PRODUCAO", Expect()},
           {"DATA_ABATE", Expect()},
           {"DATA_VALIDADE", Expect()},
           {"LOTE", Expect()}},
          "no entry lot");
}

TEST_F(HostDatabase, ReportOfSpecialDates)
{
    auto c = session();
    const auto r = report(*c, 1, kManifestDates);
    // Three lots of product 1020, two certificates of 1030, and one row each for 2010 and 9010.
    ASSERT_EQ(r.rows.size(), 7u);
    // Load number 7 is padded to six digits after the blank for the sign.
    check(r.rows[0], {{"NUMERACAO_DOCUMENTO", " 000007/NORDA/SIF1234"}}, "1003");
    // Product 1020, latest lot first; missing and zero slaughter dates take the printed date.
    check(r.rows[0],
          {{"CODIGO_PRODUTO", 1020},
           {"CERTIFICADO_SANITARIO", "CSI-1003-N"},
           {"DATA_ABATE", Expect::date(-11)},
           {"LOTE", Expect::date(-11)},
           {"DATA_PRODUCAO", Expect::date(-11)},
           {"DATA_VALIDADE", Expect::date(-11 + 730)},
           {"RASTREABILIDADE", "01.1234.25053"}},
          "missing slaughter date");
    // A stored day 0 is formatted as 30/12/1899, the text the query's DECODE looks for, and the
    // printed date replaces it. The printed date is day -12, or 21/02, so the code ends in 052 and
    // the expiry is that day plus the product's 730 days.
    check(r.rows[1],
          {{"CODIGO_PRODUTO", 1020},
           {"CERTIFICADO_SANITARIO", "CSI-1003-Z"},
           {"DATA_ABATE", Expect::date(-12)},
           {"LOTE", Expect::date(-12)},
           {"DATA_VALIDADE", Expect::date(-12 + 730)},
           {"RASTREABILIDADE", "01.1234.25052"}},
          "zero slaughter date");
    // With a real slaughter date the expiry starts from the lot's own expiry date: day -30 + 360
    // is 330, and the product's 730 days make it 1060.
    check(r.rows[2],
          {{"CODIGO_PRODUTO", 1020},
           {"LOTE", Expect::date(-30)},
           {"DATA_PRODUCAO", Expect::date(-29)},
           {"DATA_VALIDADE", Expect::date(-30 + 360 + 730)}},
          "normal lot");
    // Two boxes alike but for the certificate: two rows.
    check(r.rows[3], {{"CODIGO_PRODUTO", 1030}, {"QUANTIDADE_CAIXA", 1}}, "certificate 1");
    check(r.rows[4], {{"CODIGO_PRODUTO", 1030}, {"QUANTIDADE_CAIXA", 1}}, "certificate 2");
    // The query sorts by product and lot only, so the order of these two rows is not fixed. The
    // test therefore compares the certificates with each other and not with set values.
    EXPECT_NE(*r.rows[3].at("CERTIFICADO_SANITARIO").text(), *r.rows[4].at("CERTIFICADO_SANITARIO").text());
    // Goods from a product line of origin M show the fixed text XXX in place of the deboning date.
    check(r.rows[5], {{"CODIGO_PRODUTO", 2010}, {"DATA_DESOSSA", "XXX"}}, "origin M");
    // The outer join keeps a product that has no line. Its origin is null and not 'M', so the
    // label date is printed.
    check(r.rows[6], {{"CODIGO_PRODUTO", 9010}, {"DATA_DESOSSA", "25/02/2025"}}, "no product line");
}

TEST_F(HostDatabase, ReportRowCountsOfTheOtherSamples)
{
    auto c = session();
    // The row count checks the grouping, while the sum of QUANTIDADE_CAIXA checks that no box is
    // lost or counted twice.
    struct Case {
        double company, manifest;
        std::size_t rows;
        double boxes;
    };
    // A manifest is asked for with its own company's code, since the query filters on both. The
    // manifest without boxes and the unknown number 0 must give an empty report, not an error.
    const Case cases[] = {
        {1, kManifestManyPages, 120, 180},
        {1, kManifestNoBoxes, 0, 0},
        {1, kManifestYesterday, 2, 3},
        {2, kManifestSaoJoao, 2, 3},
        {3, kManifestVale, 1, 2},
        {12, kManifestTresRios, 1, 1},
        {1, 0, 0, 0},
    };
    for (const auto& k : cases) {
        const auto r = report(*c, k.company, k.manifest);
        EXPECT_EQ(r.rows.size(), k.rows) << k.manifest;
        // Box counts are whole numbers, which a double holds exactly, so the sum can be compared
        // without a tolerance.
        double boxes = 0;
        for (const auto& row : r.rows)
            boxes += row.at("QUANTIDADE_CAIXA").toDouble();
        EXPECT_EQ(boxes, k.boxes) << k.manifest;
    }
    // Within a product, an empty lot comes before the dated ones.
    const auto yesterday = report(*c, 1, kManifestYesterday);
    // Oracle treats nulls as the highest values, so a descending sort puts them first.
    check(yesterday.rows.at(0), {{"LOTE", Expect()}, {"PESO", 19.9}}, "1006 empty lot");
    // Together with the single box of the undated lot, these two make the 3 boxes expected for
    // this manifest above.
    check(yesterday.rows.at(1), {{"LOTE", Expect::date(-26)}, {"QUANTIDADE_CAIXA", 2}}, "1006 dated lot");
    // A traced origin whose item and supplier have no SIF.
    check(report(*c, 2, kManifestSaoJoao).rows.at(0), {{"RASTREABILIDADE", "02.0000.25047"}}, "2001");
}

// --- error window and accounting inconsistencies ---------------------------------------------

TEST_F(HostDatabase, ErrorMessagesComeFromTheTableOrAreTheRawText)
{
    auto c = session();
    const std::string sql = "select norda.pkg_erro.mensagem_erro(:1) mensagem from dual";
    struct Case {
        const char* raw;
        const char* shown;
    };
    // The second text has its ORA code on its second line and must still be recognised. An unknown
    // code and a text without a code come back unchanged.
    const Case cases[] = {
        {"ORA-00001: unique constraint (NORDA_VEN.PK_PEDIDO) violated",
         "Registro já cadastrado: já existe um registro com esta chave."},
        {"Falha ao gravar\nORA-01400: cannot insert NULL", "Campo obrigatório não preenchido."},
        {"ORA-99999: unknown", "ORA-99999: unknown"},
        {"Falha sem código", "Falha sem código"},
    };
    // The raw text is bound as a parameter, so line breaks, quotes and brackets in it need no
    // escaping.
    for (const auto& k : cases)
        check(run(*c, sql, {{"1", Variant(k.raw)}}).rows.at(0), {{"MENSAGEM", k.shown}}, k.raw);
}

// Follows one session through four companies: posting fails, the pending documents are recorded,
// read as the error window reads them, and cleared. The rows are cleared before the next
// recording, so each count belongs to one company.
TEST_F(HostDatabase, AccountingInconsistenciesAreRecordedShownAndCleared)
{
    auto c = session(kCompanyNorda);
    try {
        // Company 1 has pending documents, so posting must raise an error; without one, FAIL ends
        // the test.
        c->execute("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA; END;", {});
        FAIL() << "the accounting package did not fail";
    } catch (const DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("CTB_ONLINE"), std::string::npos) << e.what();
        // Lies in the range 20000 to 20999 that Oracle reserves for errors raised by applications,
        // and is reported here without the minus sign.
        EXPECT_EQ(e.code(), 20100) << e.what();
    }
    c->execute("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;", {});
    // Returns the description twice: in full through i.*, and cut to 250 characters as DESCRICAO.
    const std::string inconsistencia = lines({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
                                              "  from norda_fis.inconsistencia_contabilizacao i", "order by i.data,",
                                              "         i.especie", " "});
    auto r = run(*c, inconsistencia);
    // The recording step copied the three pending documents of the session's company.
    ASSERT_EQ(r.rows.size(), 3u);
    check(r.rows[0],
          {{"CODIGO_EMPRESA", 1},
           {"DATA", Expect::date(-2)},
           {"CHAVE", 9301},
           {"ESPECIE", "TITULO RECEBER"},
           {"DOCUMENTO", "TR-9301"},
           {"DESCRICAO", "Histórico padrão 17 não encontrado."}},
          "first");
    // One block with two statements: the package's own clearing procedure and then a direct
    // DELETE. The engine has to run both in order.
    c->execute("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
               "NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
               {});
    EXPECT_TRUE(run(*c, inconsistencia).rows.empty());

    // Company 2's description is longer than the grid's 250 characters.
    c->execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;", {{"empresa", Variant(2.0)}});
    c->execute("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;", {});
    r = run(*c, inconsistencia);
    ASSERT_EQ(r.rows.size(), 1u);
    // The pair of checks shows that SUBSTR cuts by characters. A cut at 250 bytes would leave
    // fewer than 250 characters if the text had accented letters before that point.
    EXPECT_GT(characters(*r.rows[0].at("DESCRICAO_ERRO").text()), 250u);
    EXPECT_EQ(characters(*r.rows[0].at("DESCRICAO").text()), 250u);
    c->execute("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; END;", {});

    // A company without pending documents posts without error.
    c->execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;", {{"empresa", Variant(3.0)}});
    EXPECT_NO_THROW(c->execute("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA; END;", {}));
    // Recording for a company with nothing pending is allowed and leaves the table empty.
    c->execute("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;", {});
    EXPECT_TRUE(run(*c, inconsistencia).rows.empty());

    // Company 12 records 1234 rows.
    c->execute("BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;", {{"empresa", Variant(12.0)}});
    c->execute("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;", {});
    // The number of pending documents generated for company 12, so none is dropped from a large
    // set.
    EXPECT_EQ(run(*c, inconsistencia).rows.size(), 1234u);
    c->execute("BEGIN NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; END;", {});
    EXPECT_TRUE(run(*c, inconsistencia).rows.empty());
}

// Two sessions on the same file record their rows at the same time, and each must see, clear and
// lose only its own.
TEST_F(HostDatabase, RecordedInconsistenciesArePrivateToTheSessionThatRecordedThem)
{
    const std::string count = "select count(*) n from norda_fis.inconsistencia_contabilizacao";
    // Both connections stay open together, each with its own current company: 3 pending documents
    // for the first and 1234 for the second.
    auto norda = session(kCompanyNorda);
    auto tresRios = session(kCompanyTresRios);
    const char* grava = "BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;";
    norda->execute(grava, {});
    tresRios->execute(grava, {});
    // Counted only after both sessions have recorded; a shared table would show 1237 rows to each.
    EXPECT_EQ(run(*norda, count).rows.at(0).at("N").toDouble(), 3);
    EXPECT_EQ(run(*tresRios, count).rows.at(0).at("N").toDouble(), 1234);

    // The error window's clearing block in one session leaves the other's rows alone.
    norda->execute("BEGIN  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                   "NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;",
                   {});
    EXPECT_EQ(run(*norda, count).rows.at(0).at("N").toDouble(), 0);
    // The DELETE in the block has no WHERE clause, so only the separation of the sessions keeps
    // these rows.
    EXPECT_EQ(run(*tresRios, count).rows.at(0).at("N").toDouble(), 1234);

    // A session's rows end with it; a new session starts with none.
    tresRios.reset();
    // The new session has the same company as the one just closed, so a count of 0 shows that the
    // rows belonged to the session and not to the company.
    EXPECT_EQ(run(*session(kCompanyTresRios), count).rows.at(0).at("N").toDouble(), 0);
}

} // namespace
} // namespace r206::demohost
