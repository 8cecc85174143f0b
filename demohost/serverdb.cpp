#include "demohost/serverdb.h"

#include "common/errors.h"
#include "demohost/rows.h"
#include "demohost/samples.h"
#include "demohost/schema.h"
#include "pgdb/server.h"
#include "pgdb/support.h"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace r206::demohost {

namespace {

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\n");
    return s.substr(b, e - b + 1);
}

/// The list's items at its top level (commas inside parentheses belong to a type).
std::vector<std::string> splitTopLevel(const std::string& list)
{
    std::vector<std::string> out;
    int depth = 0;
    std::string item;
    for (char c : list) {
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            out.push_back(trim(item));
            item.clear();
        } else {
            item += c;
        }
    }
    if (!trim(item).empty())
        out.push_back(trim(item));
    return out;
}

std::string serverType(const std::string& oracle)
{
    static const std::regex sized(R"((NUMBER|VARCHAR2|CHAR)\((\d+)(,\d+)?\))");
    std::smatch m;
    if (std::regex_match(oracle, m, sized)) {
        const std::string kind = m[1];
        if (kind == "NUMBER")
            return "numeric(" + m[2].str() + m[3].str() + ")";
        return (kind == "CHAR" ? "char(" : "varchar(") + m[2].str() + ")";
    }
    if (oracle == "NUMBER")
        return "numeric";
    if (oracle == "INTEGER")
        return "numeric(38,0)";
    if (oracle == "DATE")
        return "timestamp(0) without time zone";
    if (oracle == "TEXT" || oracle == "CLOB")
        return "text";
    throw Error("internal error: no server type for " + oracle);
}

std::string quotedList(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "\"" : ", \"") + n + "\"";
    return out;
}

std::string schemaOf(const std::string& oracleName)
{
    return oracleName.substr(0, oracleName.find('.'));
}

/// A number with at least `width` digits, its sign before them, as the C++ routine pads it.
std::string padded(const std::string& expression, int width)
{
    const std::string w = std::to_string(width);
    return "(CASE WHEN " + expression + " < 0 THEN '-' ELSE '' END || lpad(abs(" + expression + ")::text, greatest(" + w
           + ", length(abs(" + expression + ")::text)), '0'))";
}

/// A function in the host's dialect of names: "SCHEMA"."PKG.NAME".
std::string routine(const std::string& oracleName)
{
    return pgdb::serverName(oracleName);
}

constexpr const char* kCompanySetting = "norda.pkg_norda_empresa";

/// The session's company, NULL when none is set (0 counts as none: "all companies").
std::string sessionCompanyExpression()
{
    return std::string("nullif(nullif(current_setting('") + kCompanySetting + "', true), '')::numeric, 0)";
}

// ---------------------------------------------------------------------------------------
// COPY

struct CopyBuffer {
    std::string statement;
    std::string data;
};

class ServerTarget : public RowTarget {
public:
    ServerTarget(db::Connection& connection, std::size_t bufferBytes)
        : connection_(connection), bufferBytes_(bufferBytes)
    {
    }
    std::size_t bufferBytes() const { return bufferBytes_; }
    std::unique_ptr<RowSink> sink(const std::string& table, const std::vector<std::string>& columns) override;

    void flush(CopyBuffer& buffer)
    {
        if (buffer.data.empty())
            return;
        pgdb::copyIn(connection_, buffer.statement, buffer.data);
        buffer.data.clear();
    }
    void flushAll()
    {
        for (auto& [name, buffer] : buffers_)
            flush(buffer);
    }

private:
    db::Connection& connection_;
    std::size_t bufferBytes_;
    std::map<std::string, CopyBuffer> buffers_;
};

class ServerSink : public RowSink {
public:
    ServerSink(ServerTarget& target, CopyBuffer& buffer, std::size_t columns)
        : target_(target), buffer_(buffer), columns_(columns)
    {
    }
    void row(std::initializer_list<Variant> values) override
    {
        if (values.size() != columns_)
            throw Error("internal error: wrong number of values for an insert");
        bool first = true;
        for (const auto& v : values) {
            if (!first)
                buffer_.data += '\t';
            first = false;
            pgdb::appendCopyValue(buffer_.data, v);
        }
        buffer_.data += '\n';
        if (buffer_.data.size() >= target_.bufferBytes())
            target_.flush(buffer_);
    }

private:
    ServerTarget& target_;
    CopyBuffer& buffer_;
    std::size_t columns_;
};

std::unique_ptr<RowSink> ServerTarget::sink(const std::string& table, const std::vector<std::string>& columns)
{
    CopyBuffer& buffer = buffers_[table];
    if (buffer.statement.empty()) {
        buffer.statement = "COPY " + pgdb::serverName(table) + " (" + quotedList(columns) + ") FROM STDIN";
        buffer.data.reserve(std::min<std::size_t>(bufferBytes_, kCopyBufferBytes));
    }
    return std::make_unique<ServerSink>(*this, buffer, columns.size());
}

void rollbackQuietly(db::Connection& c)
{
    try {
        c.execute("ROLLBACK", {});
    } catch (const std::exception&) {
        // The connection is gone: the server has dropped the transaction already.
    }
}

} // namespace

std::vector<std::string> serverSchemas()
{
    std::vector<std::string> out;
    for (const auto& t : tables()) {
        const std::string schema = schemaOf(t.name);
        if (schema != "SYS" && std::find(out.begin(), out.end(), schema) == out.end())
            out.push_back(schema);
    }
    return out;
}

std::vector<pgdb::ServerColumn> serverColumns(const std::string& oracleColumns, std::vector<std::string>* primaryKey)
{
    std::vector<pgdb::ServerColumn> out;
    static const std::regex tableKey(R"(PRIMARY KEY \((.*)\))");
    for (const auto& item : splitTopLevel(oracleColumns)) {
        std::smatch m;
        if (std::regex_match(item, m, tableKey)) {
            if (primaryKey)
                for (const auto& name : splitTopLevel(m[1]))
                    primaryKey->push_back(name);
            continue;
        }
        const auto nameEnd = item.find(' ');
        const auto typeEnd = item.find(' ', nameEnd + 1);
        pgdb::ServerColumn c;
        c.name = item.substr(0, nameEnd);
        c.type = serverType(
            item.substr(nameEnd + 1, typeEnd == std::string::npos ? std::string::npos : typeEnd - nameEnd - 1));
        if (typeEnd != std::string::npos)
            c.constraints = trim(item.substr(typeEnd + 1));
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<std::string> serverTableStatements()
{
    std::vector<std::string> out;
    for (const auto& t : tables()) {
        if (schemaOf(t.name) == "SYS")
            continue; // the roles are the server's own
        std::vector<std::string> key;
        const auto columns = serverColumns(t.columns, &key);
        if (!t.sessionDdl.empty()) {
            for (auto& s : pgdb::sessionTableStatements(t.name, columns))
                out.push_back(std::move(s));
            continue;
        }
        // The primary key comes after the load (serverKeyStatements): one sorted build is
        // much cheaper than a million insertions into the index.
        std::string ddl = "CREATE TABLE " + pgdb::serverName(t.name) + " (";
        bool first = true;
        for (const auto& c : columns) {
            std::string constraints = c.constraints;
            if (const auto at = constraints.find("PRIMARY KEY"); at != std::string::npos)
                constraints = trim(constraints.erase(at, 11) + " NOT NULL");
            ddl += (first ? "\"" : ", \"") + c.name + "\" " + c.type + (constraints.empty() ? "" : " " + constraints);
            first = false;
        }
        out.push_back(ddl + ")");
    }
    return out;
}

std::vector<std::string> serverKeyStatements()
{
    std::vector<std::string> out;
    for (const auto& t : tables()) {
        if (schemaOf(t.name) == "SYS" || !t.sessionDdl.empty())
            continue;
        std::vector<std::string> key;
        for (const auto& c : serverColumns(t.columns, &key))
            if (c.constraints.find("PRIMARY KEY") != std::string::npos)
                key.push_back(c.name);
        if (!key.empty())
            out.push_back("ALTER TABLE " + pgdb::serverName(t.name) + " ADD PRIMARY KEY (" + quotedList(key) + ")");
    }
    return out;
}

std::vector<std::string> serverIndexStatements()
{
    static const std::regex index(R"re(CREATE (UNIQUE )?INDEX "([A-Z_]+)\.([A-Z_]+)" ON "([A-Z_.]+)" \((.*)\))re");
    std::set<std::string> sessionTables;
    for (const auto& t : tables())
        if (!t.sessionDdl.empty())
            sessionTables.insert(t.name);
    std::vector<std::string> out;
    for (const auto& s : indexStatements()) {
        std::smatch m;
        if (!std::regex_match(s, m, index))
            throw Error("internal error: an index the server's list cannot read: " + s);
        const std::string table = m[4];
        std::vector<std::string> columns = splitTopLevel(m[5]);
        std::string target = pgdb::serverName(table);
        if (sessionTables.count(table)) {
            // Every session's rows share the table: the session key leads.
            columns.insert(columns.begin(), pgdb::kSessionColumn);
            target = pgdb::sessionRowsTable(table);
        }
        out.push_back("CREATE " + m[1].str() + "INDEX \"" + m[3].str() + "\" ON " + target + " (" + quotedList(columns)
                      + ")");
    }
    return out;
}

std::vector<std::string> serverRoutineStatements()
{
    // Oracle's packages run with their owner's rights, as SECURITY DEFINER does; such a
    // function names every object with its schema and searches only pg_catalog.
    const std::string header = " SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $body$ ";
    const std::string company = sessionCompanyExpression();
    const std::string inconsistencia = pgdb::serverName("NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO");
    const std::string pendente = pgdb::serverName("NORDA_FIS.CONTABILIZACAO_PENDENTE");
    const std::string columns = R"("CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO")";
    return {
        "CREATE FUNCTION " + routine("NORDA.SET_NLS_PARAMETERS") + "() RETURNS void LANGUAGE plpgsql" + header
            + "BEGIN PERFORM set_config('r206.nls_date_format', 'DD/MM/YYYY', false); "
              "PERFORM set_config('orafce.nls_date_format', 'DD/MM/YYYY', false); END $body$",

        "CREATE FUNCTION " + routine("NORDA.PKG_NORDA.SET_EMPRESA") + "(empresa numeric) RETURNS void LANGUAGE plpgsql"
            + header + "BEGIN PERFORM set_config('" + kCompanySetting
            + "', coalesce(trim_scale(empresa)::text, ''), false); END $body$",

        "CREATE FUNCTION " + routine("NORDA.PKG_NORDA.GET_EMPRESA") + "() RETURNS numeric LANGUAGE sql STABLE" + header
            + "SELECT nullif(current_setting('" + kCompanySetting + "', true), '')::numeric $body$",

        "CREATE FUNCTION " + routine("NORDA.PERMISSAO_EMPRESA")
            + "(empresa numeric) RETURNS numeric LANGUAGE sql STABLE" + header
            + "SELECT CASE WHEN EXISTS (SELECT 1 FROM " + pgdb::serverName("NORDA.USUARIO_EMPRESA")
            + " WHERE \"USUARIO\" = upper(session_user::text) AND \"CODIGO_EMPRESA\" = empresa) THEN 1 ELSE 0 END "
              "$body$",

        "CREATE FUNCTION " + routine("NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE")
            + "(empresa numeric, sif numeric, data timestamp) RETURNS text LANGUAGE sql IMMUTABLE" + header
            + "SELECT CASE WHEN data IS NULL THEN NULL ELSE " + padded("coalesce(round(empresa), 0)", 2) + " || '.' || "
            + padded("coalesce(round(sif), 0)", 4) + " || '.' || "
            + padded("(extract(year FROM data)::integer % 100)", 2) + " || "
            + padded("extract(doy FROM data)::integer", 3) + " END $body$",

        "CREATE FUNCTION " + routine("NORDA.PKG_ERRO.MENSAGEM_ERRO")
            + "(texto text) RETURNS text LANGUAGE plpgsql STABLE" + header
            + "DECLARE code text := substring(texto FROM 'ORA-[0-9]{5}'); found text; BEGIN "
              "IF texto IS NULL OR texto = '' THEN RETURN NULL; END IF; "
              "IF code IS NULL THEN RETURN texto; END IF; "
              "SELECT \"MENSAGEM\" INTO found FROM "
            + pgdb::serverName("NORDA.MENSAGEM_ERRO")
            + " WHERE \"CODIGO_ERRO\" = code; RETURN coalesce(found, texto); END $body$",

        "CREATE FUNCTION " + routine("NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA")
            + "() RETURNS void LANGUAGE plpgsql" + header + "DECLARE company numeric := " + company
            + "; BEGIN INSERT INTO " + inconsistencia + " (" + columns + ") SELECT " + columns + " FROM " + pendente
            + " WHERE company IS NULL OR \"CODIGO_EMPRESA\" = company; END $body$",

        "CREATE FUNCTION " + routine("NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA")
            + "() RETURNS void LANGUAGE plpgsql" + header + "BEGIN DELETE FROM " + inconsistencia + "; END $body$",

        "CREATE FUNCTION " + routine("NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA")
            + "(empresa numeric DEFAULT NULL) RETURNS void LANGUAGE plpgsql" + header
            + "DECLARE company numeric := coalesce(trim_scale(empresa), " + company + "); pending bigint; BEGIN "
            + "IF company IS NULL THEN RAISE EXCEPTION 'ORA-20001: Empresa não informada na sessão.'; END IF; "
              "SELECT count(*) INTO pending FROM "
            + pendente + " WHERE \"CODIGO_EMPRESA\" = company; IF pending > 0 THEN RAISE EXCEPTION '%', '"
            + kAccountingErrorCode + ": " + kAccountingMarker
            + " - Contabilização on-line não concluída: ' || pending || ' inconsistência(s) na empresa ' || company "
              "|| '.'; END IF; END $body$",
    };
}

DemoSummary createServerDemoDatabase(const std::string& uri, const DemoOptions& options, std::size_t copyBufferBytes)
{
    checkDemoOptions(options);
    auto connection = pgdb::openServer(uri);
    db::Connection& c = *connection;
    const std::vector<std::string> schemas = serverSchemas();

    // What is there already, and whether this command made it.
    std::string names;
    for (const auto& s : schemas)
        names += (names.empty() ? "" : ",") + s;
    std::vector<std::string> ours, foreign;
    {
        auto cursor = c.open("SELECT nspname, coalesce(obj_description(oid, 'pg_namespace'), '') FROM "
                             "pg_catalog.pg_namespace WHERE nspname = ANY (string_to_array(:NAMES, ',')) "
                             "ORDER BY nspname",
                             {{"NAMES", names}});
        std::vector<Variant> row;
        while (cursor->fetch(row))
            (row[1].toString() == kServerSchemaMark ? ours : foreign).push_back(row[0].toString());
    }
    const std::string where = pgdb::withoutPassword(uri);
    if ((!ours.empty() || !foreign.empty()) && !options.force)
        throw Error("o banco de demonstração já existe em " + where + " (esquema "
                    + (ours.empty() ? foreign : ours).front() + "); use --force para substituí-lo");
    if (!foreign.empty())
        throw Error("o esquema " + foreign.front() + " de " + where
                    + " não foi criado por r206 demo-db; nada foi apagado nem criado");

    pgdb::installSupport(c);
    pgdb::ensurePasswordRole(c, kRoleName, options.rolePassword);
    const std::string role = pgdb::serverName(kRoleName);
    // The builder may enable the role it made (a superuser may anyway).
    c.execute("DO $grant$ BEGIN GRANT " + role
                  + " TO CURRENT_USER; EXCEPTION WHEN unique_violation OR duplicate_object THEN NULL; END $grant$",
              {});

    DemoSummary summary;
    c.execute("START TRANSACTION", {});
    try {
        c.execute("SET LOCAL synchronous_commit = off", {});
        for (const auto& s : ours)
            c.execute("DROP SCHEMA " + pgdb::serverName(s) + " CASCADE", {});
        for (const auto& s : schemas) {
            c.execute("CREATE SCHEMA " + pgdb::serverName(s), {});
            c.execute("COMMENT ON SCHEMA " + pgdb::serverName(s) + " IS '" + kServerSchemaMark + "'", {});
        }
        for (const auto& s : serverTableStatements())
            c.execute(s, {});
        for (const auto& s : serverRoutineStatements())
            c.execute(s, {});
        if (!options.empty) {
            ServerTarget target(c, copyBufferBytes);
            summary = loadDemoRows(&target, options);
            target.flushAll();
        }
        c.execute("SET LOCAL maintenance_work_mem = '256MB'", {});
        for (const auto& s : serverKeyStatements())
            c.execute(s, {});
        for (const auto& s : serverIndexStatements())
            c.execute(s, {});
        for (const auto& s : schemas) {
            const std::string schema = pgdb::serverName(s);
            c.execute("GRANT USAGE ON SCHEMA " + schema + " TO " + role, {});
            c.execute("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA " + schema + " TO " + role, {});
        }
        for (const auto& t : tables())
            if (!t.sessionDdl.empty())
                c.execute("REVOKE ALL ON " + pgdb::sessionRowsTable(t.name) + " FROM " + role, {});
        for (const auto& s : schemas)
            for (const auto& t : tables())
                if (schemaOf(t.name) == s && t.sessionDdl.empty())
                    c.execute("ANALYZE " + pgdb::serverName(t.name), {});
        c.execute("COMMIT", {});
    } catch (...) {
        rollbackQuietly(c);
        throw;
    }
    return summary;
}

} // namespace r206::demohost
