#include "pgdb/support.h"

namespace r206::pgdb {

namespace {

/// DECODE over numbers: orafce's takes the search values in the expression's own type only,
/// so DECODE(numeric_column, 1, 'a', 'b') finds no function. Oracle compares after converting
/// and takes two NULLs as equal. Written for 1 to 12 search pairs, with and without a
/// default, for text results.
void addNumericDecode(std::vector<std::string>& out)
{
    constexpr int kPairs = 12;
    for (int pairs = 1; pairs <= kPairs; ++pairs) {
        for (const bool withDefault : {false, true}) {
            std::string args = "e numeric";
            std::string body = "SELECT CASE";
            for (int i = 1; i <= pairs; ++i) {
                const std::string n = std::to_string(i);
                args += ", s" + n + " numeric, r" + n + " text";
                body += " WHEN e = s" + n + " OR (e IS NULL AND s" + n + " IS NULL) THEN r" + n;
            }
            if (withDefault) {
                args += ", d text";
                body += " ELSE d";
            }
            body += " END";
            out.push_back("CREATE OR REPLACE FUNCTION r206_support.decode(" + args
                          + ") RETURNS text LANGUAGE sql IMMUTABLE AS $body$" + body + "$body$");
        }
    }
}

} // namespace

std::vector<std::string> supportStatements()
{
    std::vector<std::string> out = {
        // orafce when the server has it; nothing when it does not.
        "DO $do$ BEGIN IF EXISTS (SELECT 1 FROM pg_available_extensions WHERE name = 'orafce') THEN "
        "CREATE EXTENSION IF NOT EXISTS orafce; END IF; END $do$",
        "CREATE SCHEMA IF NOT EXISTS r206_support",
        "GRANT USAGE ON SCHEMA r206_support TO PUBLIC",
        // The session's key for its rows of the global temporary tables (session.h): drawn at
        // random at the first use and kept in a custom setting for the session's life.
        "CREATE OR REPLACE FUNCTION r206_support.session_id() RETURNS text LANGUAGE plpgsql STABLE "
        "PARALLEL RESTRICTED AS $body$ DECLARE id text := current_setting('r206.session_id', true); BEGIN "
        "IF id IS NULL OR id = '' THEN id := gen_random_uuid()::text; "
        "PERFORM set_config('r206.session_id', id, false); END IF; RETURN id; END $body$",
    };
    addNumericDecode(out);
    detail::addOracleFunctions(out);
    return out;
}

void installSupport(db::Connection& connection)
{
    for (const auto& statement : supportStatements())
        connection.execute(statement, {});
}

} // namespace r206::pgdb
