#include "pgdb/session.h"

#include "common/errors.h"
#include "common/oraerrors.h"
#include "pgdb/statement.h"

#include <cctype>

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

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

/// The words of a short statement: names, quoted names (kept with their quotes) and symbols.
class Words {
public:
    explicit Words(std::string_view sql) : sql_(sql) {}

    /// The next word, "" at the end.
    std::string next()
    {
        while (at_ < sql_.size() && std::isspace(static_cast<unsigned char>(sql_[at_])))
            ++at_;
        if (at_ >= sql_.size())
            return {};
        const std::size_t start = at_;
        if (sql_[at_] == '"') {
            ++at_;
            while (at_ < sql_.size()) {
                if (sql_[at_] == '"' && (at_ + 1 >= sql_.size() || sql_[at_ + 1] != '"'))
                    break;
                at_ += sql_[at_] == '"' ? 2 : 1;
            }
            if (at_ < sql_.size())
                ++at_;
            return std::string(sql_.substr(start, at_ - start));
        }
        if (sql_[at_] == ';' || sql_[at_] == ',') {
            ++at_;
            return std::string(sql_.substr(start, 1));
        }
        while (at_ < sql_.size() && !std::isspace(static_cast<unsigned char>(sql_[at_])) && sql_[at_] != ';'
               && sql_[at_] != ',' && sql_[at_] != '"')
            ++at_;
        return std::string(sql_.substr(start, at_ - start));
    }

private:
    std::string_view sql_;
    std::size_t at_ = 0;
};

/// A name as Oracle reads it: a quoted one as written, any other in capitals.
std::string nameOf(const std::string& word)
{
    if (word.size() >= 2 && word.front() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < word.size(); ++i) {
            out += word[i];
            if (word[i] == '"')
                ++i;
        }
        return out;
    }
    return upper(word);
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

std::optional<SetRoleStatement> parseSetRole(std::string_view sql)
{
    Words words(sql);
    if (upper(words.next()) != "SET" || upper(words.next()) != "ROLE")
        return std::nullopt;
    SetRoleStatement st;
    const std::string role = words.next();
    if (role.empty() || role == ";")
        ora::raise<1937>();
    std::string after = words.next();
    if (upper(role) == "NONE" && (after.empty() || after == ";")) {
        st.none = true;
        return st;
    }
    st.role = nameOf(role);
    if (upper(after) == "IDENTIFIED") {
        if (upper(words.next()) != "BY")
            ora::raise<988>("");
        const std::string password = words.next();
        if (password.empty() || password == ";" || password == ",")
            ora::raise<988>("");
        st.password = password.front() == '"' ? nameOf(password) : password;
        after = words.next();
    }
    if (after == ";")
        after = words.next();
    if (!after.empty())
        return std::nullopt; // several roles, ALL, …: the server's own SET ROLE answers
    return st;
}

void setRole(db::Connection& connection, const SetRoleStatement& statement)
{
    if (statement.none) {
        connection.execute("RESET ROLE", {});
        return;
    }
    auto exists = connection.open("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = :ROLE",
                                  {{"ROLE", statement.role}});
    std::vector<Variant> row;
    if (!exists->fetch(row))
        ora::raise<1919>("'" + statement.role + "' ");
    while (exists->fetch(row)) {}
    if (!statement.password || !roleAuthenticates(connection, statement.role, *statement.password))
        ora::raise<1979>(statement.role);
    try {
        // (Not "SET ROLE …", which this driver would take for Oracle's again.)
        auto set = connection.open("SELECT pg_catalog.set_config('role', :ROLE, false)", {{"ROLE", statement.role}});
        while (set->fetch(row)) {}
    } catch (const DatabaseError&) {
        throw DatabaseError(1924, "ORA-01924: role '" + statement.role + "' not granted or does not exist");
    }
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
