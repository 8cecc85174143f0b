#include "pgdb/session.h"

#include "common/errors.h"
#include "common/oraerrors.h"
#include "pgdb/statement.h"

namespace r206::pgdb {

namespace {

std::string quoted(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::string serverName(std::string_view oracleName)
{
    const auto dot = oracleName.find('.');
    if (dot == std::string_view::npos)
        return quoted(oracleName);
    return quoted(oracleName.substr(0, dot)) + "." + quoted(oracleName.substr(dot + 1));
}

std::string sessionRowsTable(std::string_view oracleName)
{
    return serverName(std::string(oracleName) + "$ROWS");
}

std::vector<std::string> sessionTableStatements(std::string_view oracleName, const std::vector<ServerColumn>& columns)
{
    const std::string rows = sessionRowsTable(oracleName);
    std::string definitions = quoted(kSessionColumn) + " text NOT NULL DEFAULT r206_support.session_id()";
    std::string names;
    for (const auto& c : columns) {
        definitions += ", " + quoted(c.name) + " " + c.type + (c.constraints.empty() ? "" : " " + c.constraints);
        names += (names.empty() ? "" : ", ") + quoted(c.name);
    }
    const auto dot = oracleName.find('.');
    const std::string indexName = quoted(std::string(oracleName.substr(dot + 1)) + "$SESSION");
    return {
        "CREATE TABLE " + rows + " (" + definitions + ")",
        "CREATE INDEX " + indexName + " ON " + rows + " (" + quoted(kSessionColumn) + ")",
        // A simple view: the server lets statements change it, the session key coming from
        // the rows table's default; a row written through it must stay in it.
        "CREATE VIEW " + serverName(oracleName) + " AS SELECT " + names + " FROM " + rows + " WHERE "
            + quoted(kSessionColumn) + " = r206_support.session_id() WITH CASCADED CHECK OPTION",
    };
}

void ensurePasswordRole(db::Connection& connection, const std::string& role, const std::string& password)
{
    // Two builds at once may both find the role missing: the second one's CREATE fails and
    // is taken as "there".
    connection.execute("DO $create$ BEGIN CREATE ROLE " + quoted(role)
                           + " LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $create$",
                       {});
    if (roleAuthenticates(connection, role, password))
        return;
    const std::string verifier = scramVerifier(connection, role, password);
    // The verifier holds letters, digits, "+/=$:" and no quote.
    if (verifier.find('\'') != std::string::npos)
        throw Error("internal error: unexpected password verifier");
    for (int attempt = 0;; ++attempt) {
        try {
            connection.execute("ALTER ROLE " + quoted(role) + " WITH LOGIN PASSWORD '" + verifier + "'", {});
            return;
        } catch (const DatabaseError&) {
            // "tuple concurrently updated" when another build sets it at the same moment.
            if (attempt >= 3)
                throw;
            if (roleAuthenticates(connection, role, password))
                return;
        }
    }
}

void appendCopyValue(std::string& out, const Variant& value)
{
    if (value.isNull() || (value.type() == Variant::Type::Text && value.text()->empty())) {
        out += "\\N";
        return;
    }
    std::optional<std::string> text;
    unsigned type = 0;
    bindValue(value, text, type);
    for (char c : *text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

} // namespace r206::pgdb
