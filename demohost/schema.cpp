/*
 * Holds the demo database's table and index definitions as SQL text and runs them on an SQLite
 * connection. Each table is described once by its column list, from which the helpers write the
 * SQLite statement and, for session-private tables, a second declaration for the embedded engine.
 * The intended order is createTables, then the bulk load, then createIndexes. Both creation
 * functions go through exec, which throws on the first failing statement, and neither opens a
 * transaction, so whatever ran before a failure stays unless the caller rolls it back.
 */
#include "demohost/schema.h"

#include "common/errors.h"

#include <sqlite3.h>

namespace r206::demohost {

namespace {

// The quotes make the dot part of the table's name; unquoted, SQLite would take the part before it
// as an attached database. "NORDA_VEN.LINHA" is therefore one identifier, and queries sent
// straight to SQLite must quote it the same way. The name is inserted without escaping, so it must
// not contain a double quote. The empty last member marks an ordinary table.
TableDef table(const std::string& name, const std::string& columns)
{
    return TableDef{name, "CREATE TABLE \"" + name + "\" (" + columns + ")", columns, {}};
}

// Keeps the plain SQLite statement from table() as well, so that createTables can still make an
// ordinary table of it.
TableDef sessionTable(const std::string& name, const std::string& columns)
{
    TableDef t = table(name, columns);
    // The name is unquoted here because the host's dialect reads it as schema and table. PRESERVE
    // ROWS keeps the rows past a commit; Oracle's default would empty the table at each one,
    // losing parameters or recorded problems before they are read.
    t.sessionDdl = "CREATE GLOBAL TEMPORARY TABLE " + name + " (" + columns + ") ON COMMIT PRESERVE ROWS";
    return t;
}

} // namespace

// Built on the first call and kept for the life of the program, so callers may hold on to the
// reference. Add new tables here; createTables picks them up by itself.
const std::vector<TableDef>& tables()
{
    // SQLite derives a column's affinity from its declared type: VARCHAR2 and CHAR give text,
    // NUMBER and DATE give numeric, and lengths are not enforced. That is why the type of a SIF
    // column matters: EMPRESA.SIF is VARCHAR2 and keeps "03456" as written, while a NUMBER(6)
    // column would turn it into 3456. A single column declared exactly INTEGER PRIMARY KEY becomes
    // the rowid, so lookups by it need no index of their own. No foreign keys are declared, so
    // SQLite does not check references between these tables.
    static const std::vector<TableDef> all = {
        // Roles of the database; SET ROLE checks the password against the salted hash.
        table("SYS.ROLES", "NAME TEXT PRIMARY KEY, PASSWORD_HASH TEXT NOT NULL"),

        // Session hand-over table: the host writes its "*BDE*" parameters here, private to its
        // session, as the plug-in reads and deletes them on the host's own connection.
        sessionTable("NORDA.NORDA_SESSION", "NAME VARCHAR2(200) NOT NULL, C_VALUE VARCHAR2(4000), N_VALUE NUMBER"),
        // Grants: which companies each database user may see.
        table("NORDA.USUARIO_EMPRESA", "USUARIO VARCHAR2(30) NOT NULL, CODIGO_EMPRESA NUMBER(4) NOT NULL, "
                                       "PRIMARY KEY (USUARIO, CODIGO_EMPRESA)"),
        // Readable texts of database errors, by their ORA code.
        table("NORDA.MENSAGEM_ERRO", "CODIGO_ERRO VARCHAR2(9) PRIMARY KEY, MENSAGEM VARCHAR2(4000) NOT NULL"),

        table("NORDA_FIS.EMPRESA", "CODIGO_EMPRESA INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(100) NOT NULL, "
                                   "NOME_FANTASIA VARCHAR2(60), SIF VARCHAR2(6), CNPJ VARCHAR2(18)"),
        // What the accounting package records for the error window: private to each session,
        // so that one user's clearing never erases another user's rows.
        sessionTable("NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO",
                     "CODIGO_EMPRESA NUMBER(4), DATA DATE, CHAVE NUMBER(10), ESPECIE VARCHAR2(40), "
                     "DOCUMENTO VARCHAR2(40), DESCRICAO_ERRO VARCHAR2(4000)"),
        // Documents the accounting package could not post; GRAVA_INCONSISTENCIA records them.
        table("NORDA_FIS.CONTABILIZACAO_PENDENTE",
              "ID_CONTABILIZACAO_PENDENTE INTEGER PRIMARY KEY, CODIGO_EMPRESA NUMBER(4) NOT NULL, "
              "DATA DATE NOT NULL, CHAVE NUMBER(10), ESPECIE VARCHAR2(40), DOCUMENTO VARCHAR2(40), "
              "DESCRICAO_ERRO VARCHAR2(4000) NOT NULL"),

        table("NORDA_FIN.REGIAO_VENDA", "SEQUENCIAL_REGIAO_VENDA INTEGER PRIMARY KEY, NOME VARCHAR2(60) NOT NULL"),
        table("NORDA_FIN.CLIENTE", "CODIGO_CLIENTE INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(100) NOT NULL, "
                                   "CIDADE VARCHAR2(60), UF CHAR(2)"),

        table("NORDA_MAT.MATERIAL",
              "CODIGO_MATERIAL INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(100) NOT NULL, UNIDADE VARCHAR2(3)"),
        table("NORDA_MAT.FORNECEDOR",
              "ID_ENTIDADE INTEGER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(100) NOT NULL, SIF NUMBER(6)"),

        table("NORDA_VEN.LINHA",
              "SEQUENCIAL_LINHA INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(60) NOT NULL, ORIGEM CHAR(1)"),
        table("NORDA_VEN.PRODUTO", "SEQUENCIAL_PRODUTO INTEGER PRIMARY KEY, CODIGO_PRODUTO NUMBER(10) NOT NULL, "
                                   "DESCRICAO VARCHAR2(100) NOT NULL, DESCRICAO_CERTIFICADO VARCHAR2(200), "
                                   "CODIGO_MATERIAL NUMBER(10) NOT NULL, SEQUENCIAL_LINHA NUMBER(10), "
                                   "ESPECIE_VOLUME VARCHAR2(20), DIAS_VALIDADE NUMBER(5)"),
        table("NORDA_VEN.ROMANEIO", "SEQUENCIAL_ROMANEIO INTEGER PRIMARY KEY, CODIGO_EMPRESA NUMBER(4) NOT NULL, "
                                    "DATA DATE NOT NULL, DATA_SAIDA DATE, CARREGAMENTO NUMBER(6), "
                                    "SEQUENCIAL_REGIAO_VENDA NUMBER(10), PLACA_VEICULO VARCHAR2(8)"),
        table("NORDA_VEN.PEDIDO",
              "SEQUENCIAL_PEDIDO INTEGER PRIMARY KEY, SEQUENCIAL_ROMANEIO NUMBER(10), "
              "CODIGO_EMPRESA NUMBER(4) NOT NULL, CODIGO_CLIENTE NUMBER(10) NOT NULL, DATA_PEDIDO DATE"),
        table("NORDA_VEN.ITEM_PEDIDO",
              "SEQUENCIAL_ITEM_PEDIDO INTEGER PRIMARY KEY, SEQUENCIAL_PEDIDO NUMBER(10) NOT NULL, "
              "SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL, QUANTIDADE NUMBER(12,3)"),
        table("NORDA_VEN.ITEM_PEDIDO_LOTE",
              "ID_ITEM_PEDIDO_LOTE INTEGER PRIMARY KEY, SEQUENCIAL_ITEM_PEDIDO NUMBER(10) NOT NULL, "
              "SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL, PESO NUMBER(12,3)"),
        table("NORDA_VEN.RECEPCAO_PRODUTO",
              "ID_RECEPCAO_PRODUTO INTEGER PRIMARY KEY, CODIGO_EMPRESA NUMBER(4), ID_ENTIDADE NUMBER(10), "
              "DATA_RECEPCAO DATE, NUMERO_NOTA_ENTRADA NUMBER(10), SERIE VARCHAR2(3), "
              "TIPO_CERTIFICADO VARCHAR2(20), CERTIFICADO_SANITARIO VARCHAR2(30), "
              "UTILIZA_RASTREABILIDADE_ABATE NUMBER(1) NOT NULL"),

        table("NORDA_PCP.RECEPCAO_ITEM_RASTREADO",
              "ID_RECEPCAO_ITEM_RASTREADO INTEGER PRIMARY KEY, ID_RECEPCAO_PRODUTO NUMBER(10) NOT NULL, "
              "SIF NUMBER(6), DATA_PRODUCAO DATE, TIPO VARCHAR2(20), DOCUMENTO VARCHAR2(30)"),
        table("NORDA_PCP.ITEM_TABELA_PCP",
              "ID_ITEM_TABELA_PCP INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(100) NOT NULL, SIF NUMBER(6), "
              "DATA_ETIQUETA DATE, DIAS_VALIDADE NUMBER(5)"),
        table("NORDA_PCP.LINHA_PRODUCAO", "ID_LINHA_PRODUCAO INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(60) NOT NULL"),
        table("NORDA_PCP.PARAMETRO_LOTE", "ID_PARAMETRO_LOTE INTEGER PRIMARY KEY, DESCRICAO VARCHAR2(60) NOT NULL"),
        table("NORDA_PCP.LOTE_ENTRADA",
              "ID_LOTE_ENTRADA INTEGER PRIMARY KEY, ID_ITEM_PEDIDO_LOTE NUMBER(10), "
              "ID_ITEM_TABELA_PCP NUMBER(10), ID_LINHA_PRODUCAO NUMBER(10), ID_PARAMETRO_LOTE NUMBER(10), "
              "ID_RASTREIO_ORIGEM NUMBER(10), ID_RECEPCAO_ORIGEM NUMBER(10), CODIGO_SIF NUMBER(6), "
              "DATA_ABATE DATE, DATA_PRODUCAO DATE, DATA_ETIQUETA DATE, DATA_IMPRESSA DATE, "
              "DATA_VALIDADE DATE, TARA_TOTAL NUMBER(10,3), CERTIFICADO_SANITARIO VARCHAR2(30)"),
    };
    return all;
}

const std::vector<std::string>& indexStatements()
{
    // Each table named here must exist before these run, the two session-private ones included.
    // UK_LOTE_ENTRADA_ITEM_LOTE is also a rule on the data: at most one LOTE_ENTRADA row per
    // ID_ITEM_PEDIDO_LOTE, although SQLite lets several rows leave it NULL. As it is created after
    // the load, a duplicate shows up as a failure here and not at the insert.
    // IX_ROMANEIO_EMPRESA_SAIDA puts the company first, to suit searches for one company's
    // manifests by departure date.
    static const std::vector<std::string> all = {
        R"(CREATE INDEX "NORDA.IX_NORDA_SESSION_NAME" ON "NORDA.NORDA_SESSION" (NAME))",
        R"(CREATE INDEX "NORDA_FIS.IX_INCONSISTENCIA_DATA" ON "NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO" (DATA, ESPECIE))",
        R"(CREATE INDEX "NORDA_FIS.IX_CONTAB_PENDENTE_EMPRESA" ON "NORDA_FIS.CONTABILIZACAO_PENDENTE" (CODIGO_EMPRESA))",
        R"(CREATE INDEX "NORDA_VEN.IX_PRODUTO_CODIGO" ON "NORDA_VEN.PRODUTO" (CODIGO_PRODUTO))",
        R"(CREATE INDEX "NORDA_VEN.IX_ROMANEIO_EMPRESA_SAIDA" ON "NORDA_VEN.ROMANEIO" (CODIGO_EMPRESA, DATA_SAIDA))",
        R"(CREATE INDEX "NORDA_VEN.IX_PEDIDO_ROMANEIO" ON "NORDA_VEN.PEDIDO" (SEQUENCIAL_ROMANEIO))",
        R"(CREATE INDEX "NORDA_VEN.IX_ITEM_PEDIDO_PEDIDO" ON "NORDA_VEN.ITEM_PEDIDO" (SEQUENCIAL_PEDIDO))",
        R"(CREATE INDEX "NORDA_VEN.IX_ITEM_PEDIDO_LOTE_ITEM" ON "NORDA_VEN.ITEM_PEDIDO_LOTE" (SEQUENCIAL_ITEM_PEDIDO))",
        R"(CREATE UNIQUE INDEX "NORDA_PCP.UK_LOTE_ENTRADA_ITEM_LOTE" ON "NORDA_PCP.LOTE_ENTRADA" (ID_ITEM_PEDIDO_LOTE))",
        R"(CREATE INDEX "NORDA_PCP.IX_RECEPCAO_ITEM_RECEPCAO" ON "NORDA_PCP.RECEPCAO_ITEM_RASTREADO" (ID_RECEPCAO_PRODUTO))",
    };
    return all;
}

void exec(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    // With no callback, any result rows are discarded. The text is run as it stands, without bound
    // values, so it must be complete SQL.
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite can fail without supplying a message, for instance when memory runs out, hence
        // the fallback to the connection's last error. The text is copied first because the buffer
        // belongs to SQLite and must be freed before the throw, or it would leak.
        std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw Error("database error: " + text);
    }
}

void createTables(sqlite3* db, bool sessionTables)
{
    for (const auto& t : tables())
        if (t.sessionDdl.empty() || sessionTables)
            exec(db, t.ddl);
}

void createIndexes(sqlite3* db)
{
    // Building an index once over loaded rows costs less than updating it at every insert.
    for (const auto& s : indexStatements())
        exec(db, s);
}

} // namespace r206::demohost
