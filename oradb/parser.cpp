/*
 * Turns the text of one SQL statement, or of one BEGIN ... END block, into a syntax tree.
 * tokenize() first cuts the whole text into a vector of tokens closed by an end marker, and a
 * recursive-descent Parser then walks that vector with a single shared cursor. A grammar method
 * starts at the cursor, leaves it just behind what it consumed and returns the node it built; the
 * expression methods call one another from the loosest operator down to the tightest. A shared
 * depth counter, raised and lowered by scope guards, bounds the recursion. Text that does not fit
 * the grammar ends in a thrown, numbered database error, and parsing does not resume after it.
 */
#include "oradb/parser.h"

#include "common/errors.h"
#include "common/oraerrors.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace r206::oradb {

using namespace ast;

namespace {

// "prefix" followed by a number (written so that GCC 12's -Wrestrict stays quiet).
[[maybe_unused]] std::string numbered(const char* prefix, long long n)
{
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

// Bytes from 0x80 up count as letters, so a UTF-8 name stays in one token without being decoded.
// Underscore, $ and # may continue a name but not start it: _x fails in tokenize() with error 911.
bool isIdentStart(unsigned char c)
{
    return std::isalpha(c) || c >= 0x80;
}
bool isIdentPart(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

// Works byte by byte. The cast to unsigned char is required because toupper() is undefined for a
// negative char, which bytes above 0x7F can be.
std::string upper(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Words that cannot serve as a bare name. This set is what keeps an optional alias from swallowing
// the next clause: in FROM emp WHERE, the word WHERE is refused as an alias and so ends the table.
// Entries must be upper case because they are compared with Token::text. Words left out, such as
// DATE, ANY or LEADING, stay usable as names, so adding one here takes it away from existing
// statements.
const std::set<std::string>& reserved()
{
    static const std::set<std::string> words = {
        "SELECT", "FROM",     "WHERE", "GROUP",   "BY",    "HAVING", "ORDER", "UNION", "MINUS",  "INTERSECT", "JOIN",
        "INNER",  "LEFT",     "RIGHT", "FULL",    "OUTER", "CROSS",  "ON",    "USING", "AND",    "OR",        "NOT",
        "IS",     "NULL",     "IN",    "BETWEEN", "LIKE",  "ESCAPE", "CASE",  "WHEN",  "THEN",   "ELSE",      "END",
        "AS",     "DISTINCT", "ALL",   "EXISTS",  "ASC",   "DESC",   "NULLS", "INTO",  "VALUES", "SET",       "CONNECT",
        "START",  "PRIOR",    "WITH",  "NATURAL", "FOR",   "UNIQUE", "FETCH", "OFFSET"};
    return words;
}

} // namespace

// Each token records its byte range in sql (begin inclusive, end exclusive), its spelling in raw
// and the form the parser compares in text. The first lexical error is thrown at once, before any
// parsing starts.
std::vector<Token> tokenize(std::string_view sql)
{
    std::vector<Token> out;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(sql[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        // Comments are tested before symbols, or the two dashes would come out as two minus signs:
        // 1--1 is the number 1 followed by a comment. The newline is left for the whitespace
        // branch, and a comment may also run to the end of the text.
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const auto close = sql.find("*/", i + 2);
            if (close == std::string_view::npos)
                ora::raise<1742>();
            i = close + 2;
            continue;
        }
        Token t;
        t.begin = i;
        if (isIdentStart(c)) {
            std::size_t j = i;
            while (j < n && isIdentPart(static_cast<unsigned char>(sql[j])))
                ++j;
            t.kind = TokenKind::Identifier;
            t.raw = std::string(sql.substr(i, j - i));
            // Upper-casing here makes emp, Emp and EMP the same name for every later comparison.
            // The original case survives in raw, which password() needs.
            t.text = upper(t.raw);
            i = j;
        } else if (c == '"') {
            // The first quote after the opening one ends the name; there is no way to escape a
            // quote inside. The case is kept, so "emp" and emp give different texts.
            const auto close = sql.find('"', i + 1);
            if (close == std::string_view::npos)
                ora::raise<1740>();
            t.kind = TokenKind::QuotedIdentifier;
            t.text = std::string(sql.substr(i + 1, close - i - 1));
            if (t.text.empty())
                ora::raise<1741>();
            if (t.text.find('\0') != std::string::npos)
                ora::raise<911>(" (NUL in a quoted name)");
            t.raw = std::string(sql.substr(i, close + 1 - i));
            i = close + 1;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            std::size_t j = i;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j])))
                ++j;
            // A dot followed by a second dot is not part of the number, so 1..n gives 1, two dot
            // symbols and N. A single dot is taken even without digits behind it, as in 5. and for
            // .5 this step reads the whole number because the loop above found no digits.
            if (j < n && sql[j] == '.' && !(j + 1 < n && sql[j + 1] == '.')) {
                ++j;
                while (j < n && std::isdigit(static_cast<unsigned char>(sql[j])))
                    ++j;
            }
            if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
                // k runs ahead on trial and j follows only once a digit is found. 1e5 is therefore
                // one number, while 1em gives the number 1 and the identifier EM.
                std::size_t k = j + 1;
                if (k < n && (sql[k] == '+' || sql[k] == '-'))
                    ++k;
                if (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) {
                    while (k < n && std::isdigit(static_cast<unsigned char>(sql[k])))
                        ++k;
                    j = k;
                }
            }
            t.kind = TokenKind::Number;
            t.raw = t.text = std::string(sql.substr(i, j - i));
            i = j;
        } else if (c == '\'') {
            std::string value;
            std::size_t j = i + 1;
            // Tells a literal that ended at a quote from one that ran into the end of the text,
            // since j can equal n in both cases.
            bool closed = false;
            while (j < n) {
                if (sql[j] == '\'') {
                    // Two quotes in a row stand for one quote in the value: 'it''s' yields it's in
                    // text, while raw keeps the quotes and the doubling.
                    if (j + 1 < n && sql[j + 1] == '\'') {
                        value += '\'';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += sql[j++];
            }
            if (!closed)
                ora::raise<1756>();
            if (value.find('\0') != std::string::npos)
                ora::raise<911>(" (NUL in a text literal)");
            t.kind = TokenKind::String;
            t.text = std::move(value);
            t.raw = std::string(sql.substr(i, j - i));
            i = j;
        } else if (c == ':') {
            // Both :id and :"id" are stored as the name ID, without the colon. Digits may start a
            // bind name, so :1 is valid.
            std::size_t j = i + 1;
            if (j < n && sql[j] == '"') {
                const auto close = sql.find('"', j + 1);
                if (close == std::string_view::npos)
                    ora::raise<1740>();
                t.text = upper(std::string(sql.substr(j + 1, close - j - 1)));
                j = close + 1;
            } else {
                while (j < n && isIdentPart(static_cast<unsigned char>(sql[j])))
                    ++j;
                t.text = upper(std::string(sql.substr(i + 1, j - i - 1)));
            }
            // A colon with no name behind it is an error unless an equals sign makes it the symbol
            // :=, which no grammar rule accepts.
            if (t.text.empty()) {
                if (j < n && sql[j] == '=') { // PL/SQL assignment, not supported
                    t.kind = TokenKind::Symbol;
                    t.text = ":=";
                    j = i + 2;
                } else {
                    ora::raise<1008>();
                }
            } else {
                t.kind = TokenKind::Bind;
            }
            t.raw = std::string(sql.substr(i, j - i));
            i = j;
        } else {
            // Two-character symbols are tried before single ones; otherwise <= would fall apart
            // into < and =. A lone !, ^ or | matches neither list and raises 911.
            static const char* twoChar[] = {"||", "<>", "!=", "^=", "<=", ">=", "=>"};
            t.kind = TokenKind::Symbol;
            // The length is cut to what is left, so a symbol at the very end of the text is
            // compared as one character.
            std::string two(sql.substr(i, std::min<std::size_t>(2, n - i)));
            bool matched = false;
            for (const char* s : twoChar) {
                if (two == s) {
                    t.text = two;
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                if (std::string_view("(),.;+-*/=<>").find(static_cast<char>(c)) == std::string_view::npos)
                    ora::raise<911>();
                t.text = std::string(1, static_cast<char>(c));
                ++i;
            }
            // The three spellings of "not equal" become one here, so predicate() tests for <>
            // alone. As raw is copied afterwards, it holds the unified form too.
            if (t.text == "!=" || t.text == "^=")
                t.text = "<>";
            t.raw = t.text;
        }
        t.end = i;
        out.push_back(std::move(t));
    }
    Token end;
    // The end marker has an empty range just behind the text. It guarantees that the vector is
    // never empty, which Parser::peek() depends on.
    end.begin = end.end = n;
    out.push_back(end);
    return out;
}

namespace {

// Parses one token vector once: the cursor is not rewound, so each text needs its own instance.
// The tokens must come from the same text as sql, because error positions are computed from their
// offsets, and that text must outlive the parser, which holds just a view of it.
class Parser {
public:
    Parser(std::string_view sql, std::vector<Token> tokens) : sql_(sql), t_(std::move(tokens)) {}

    // Entry point. A block goes its own way, as it has its own rules for semicolons and errors.
    // Any other statement may be followed by one semicolon and then must be at the end: COMMIT;
    // COMMIT fails with 933.
    StatementP statement()
    {
        if (isWord("BEGIN") || isWord("DECLARE"))
            return block();
        auto st = sqlStatement();
        if (isSymbol(";"))
            ++p_;
        if (peek().kind != TokenKind::End)
            ora::raise<933>();
        return st;
    }

private:
    // Read by blockError() alone, to turn a byte offset into a line and a column.
    std::string_view sql_;
    // Not changed after construction. Methods keep a reference from peek() while they advance the
    // cursor, and that is valid only as long as this vector is left alone.
    std::vector<Token> t_;
    // Index of the next unread token. t_[p_ - 1] is therefore the last one consumed, and its end
    // closes the source range of a finished node.
    std::size_t p_ = 0;
    // Current nesting level, changed by DepthGuard and ChainGuard and by nothing else, so it falls
    // back when their scopes end.
    int depth_ = 0;
    bool inBlock_ = false;

    // Nesting of the statement: parentheses, function calls, CASE, subqueries and each link
    // of an operator, join or set-operator chain count one level. Every recursive pass over
    // the tree (this parser, the translator, the tree's destruction) is bounded by it; the
    // limit keeps the deepest statement far inside a thread's stack, also under the
    // sanitizers (see the limits test).
public:
    static constexpr int kMaxNesting = kStatementNestingLimit;

private:
    // Says what is being counted. It picks the error to raise at the limit and the room that
    // reserve() holds back.
    enum class Nest { Expression, Subquery, Join, SetOperator };
    [[noreturn]] static void tooDeep(Nest what)
    {
        const std::string max = std::to_string(kMaxNesting);
        switch (what) {
        case Nest::Subquery:
            ora::raise<1778>(max);
        case Nest::Join:
            ora::raise<3095>(", maximum " + max + " (joins in one FROM clause)");
        case Nest::SetOperator:
            ora::raise<3095>(", maximum " + max + " (UNION, INTERSECT and MINUS in one query)");
        case Nest::Expression:
            break;
        }
        ora::raise<3095>(", maximum " + max + " (parentheses, functions and operators)");
    }
    // A subquery or a link of a join or set-operator chain keeps room for the two
    // expression levels its own select list or condition needs, so that the error names it.
    static int reserve(Nest what) { return what == Nest::Expression ? 0 : 2; }
    // Counts one level for as long as the enclosing scope lives. If the constructor throws, the
    // destructor does not run and the level is not given back; the count is not used after that,
    // because no caller goes on parsing after an error.
    struct DepthGuard {
        DepthGuard(int& d, Nest what = Nest::Expression) : d_(d)
        {
            // The level is raised first and tested with its reserve. Were the limit 100, an
            // expression could open as level 100, but a subquery as level 98 at most, since 98 + 2
            // is still within the limit and 99 + 2 is not.
            if (++d_ + reserve(what) > kMaxNesting)
                tooDeep(what);
        }
        ~DepthGuard() { --d_; }
        int& d_;
    };
    // Each operator of a chain such as a + b + c nests the tree one level deeper, so it
    // counts against the same limit as parentheses.
    struct ChainGuard {
        ChainGuard(int& d, Nest what = Nest::Expression) : d_(d), what_(what) {}
        // To be called once per operator, before its right operand is parsed. For a + b + c it
        // runs twice, so c is read two levels deeper, and the destructor takes both levels back in
        // one step.
        void next()
        {
            // Counted before the test: the guard is already constructed here, so its destructor
            // runs even when tooDeep() throws, and links_ must match what was added to the depth.
            ++links_;
            if (++d_ + reserve(what_) > kMaxNesting)
                tooDeep(what_);
        }
        ~ChainGuard() { d_ -= links_; }
        int& d_;
        Nest what_;
        int links_ = 0;
    };

    // Looks k tokens ahead without consuming. The index is clamped to the end marker, so callers
    // can look past the end of the statement without a check of their own.
    const Token& peek(std::size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
    // The word must be given in upper case. A quoted identifier has another kind and does not
    // match, so "SELECT" in quotes is a plain name.
    bool isWord(const char* w, std::size_t k = 0) const
    {
        return peek(k).kind == TokenKind::Identifier && peek(k).text == w;
    }
    bool isSymbol(const char* s, std::size_t k = 0) const
    {
        return peek(k).kind == TokenKind::Symbol && peek(k).text == s;
    }
    // Consumes the word if it is next, otherwise leaves the cursor alone. Optional filler words
    // such as WORK or OUTER are skipped by ignoring the result.
    bool acceptWord(const char* w)
    {
        if (!isWord(w))
            return false;
        ++p_;
        return true;
    }
    bool acceptSymbol(const char* s)
    {
        if (!isSymbol(s))
            return false;
        ++p_;
        return true;
    }
    // The error number is a runtime argument, so that each caller can name the missing word its
    // own way; the template raise<> would need it at compile time.
    void expectWord(const char* w, int error)
    {
        if (!acceptWord(w))
            throw ora::error(error);
    }
    void expectRightParen()
    {
        if (!acceptSymbol(")"))
            ora::raise<907>();
    }
    // SELECT or WITH: a query begins here.
    bool queryStarts(std::size_t k = 0) const { return isWord("SELECT", k) || isWord("WITH", k); }
    bool isReserved(const Token& t) const { return t.kind == TokenKind::Identifier && reserved().count(t.text); }

    // Accepts a quoted name or a word that is not reserved, and returns its text: upper case for a
    // bare name, exact case for a quoted one. On failure the cursor does not move and the caller's
    // error number is thrown.
    std::string identifier(int error = 904)
    {
        const Token& t = peek();
        if (t.kind == TokenKind::QuotedIdentifier || (t.kind == TokenKind::Identifier && !isReserved(t))) {
            ++p_;
            return t.text;
        }
        throw ora::error(error);
    }

    // Returns at least one part: scott.emp gives SCOTT and EMP. The number of parts is not limited
    // here; fromPrimary() sets its own limit.
    std::vector<std::string> dottedName()
    {
        std::vector<std::string> parts{identifier(903)};
        while (isSymbol(".")) {
            ++p_;
            parts.push_back(identifier(903));
        }
        return parts;
    }

    // ---------- statements ----------

    StatementP sqlStatement()
    {
        // Chooses the grammar by the first word. A leading parenthesis means a query as well, as
        // in (SELECT ...) UNION .... INSERT and UPDATE are consumed before their methods run,
        // while create() consumes its own keyword. A closing semicolon is left to statement() or
        // block().
        auto st = std::make_shared<Statement>();
        if (queryStarts() || isSymbol("(")) {
            st->kind = StatementKind::Select;
            st->query = query();
            return st;
        }
        if (acceptWord("INSERT"))
            return insert(st);
        if (acceptWord("UPDATE"))
            return update(st);
        if (acceptWord("DELETE")) {
            st->kind = StatementKind::Delete;
            // FROM is optional: DELETE emp and DELETE FROM emp give the same tree.
            acceptWord("FROM");
            st->table = dottedName();
            if (peek().kind == TokenKind::Identifier && !isReserved(peek()))
                st->alias = identifier();
            if (acceptWord("WHERE"))
                st->where = expr();
            return st;
        }
        if (acceptWord("COMMIT")) {
            acceptWord("WORK");
            st->kind = StatementKind::Commit;
            return st;
        }
        if (acceptWord("ROLLBACK")) {
            acceptWord("WORK");
            st->kind = StatementKind::Rollback;
            return st;
        }
        if (isWord("CREATE"))
            return create(st);
        if (acceptWord("DROP")) {
            expectWord("TABLE", 950);
            st->kind = StatementKind::DropTable;
            st->table = dottedName();
            return st;
        }
        if (acceptWord("SET")) {
            expectWord("ROLE", 922);
            st->kind = StatementKind::SetRole;
            // NONE is tested before the role list, so a role of that name can be given only in
            // quotes.
            if (acceptWord("NONE")) {
                st->roleNone = true;
                return st;
            }
            do {
                RoleClause r;
                // Each role carries its own password: SET ROLE a IDENTIFIED BY x, b gives two
                // entries, and only the first has hasPassword set.
                r.role = identifier(1919);
                if (acceptWord("IDENTIFIED")) {
                    expectWord("BY", 924);
                    r.password = password();
                    r.hasPassword = true;
                }
                st->roles.push_back(std::move(r));
            } while (acceptSymbol(","));
            return st;
        }
        if (acceptWord("ALTER")) {
            expectWord("SESSION", 940);
            expectWord("SET", 922);
            st->kind = StatementKind::AlterSession;
            st->option = identifier(922);
            if (!acceptSymbol("="))
                ora::raise<2248>();
            // Exactly one token forms the value. A bare word arrives in upper case and a quoted
            // string unchanged. Anything behind it, such as a second option, is left for
            // statement() to reject.
            const Token& v = peek();
            if (v.kind != TokenKind::String && v.kind != TokenKind::Identifier && v.kind != TokenKind::Number
                && v.kind != TokenKind::QuotedIdentifier)
                ora::raise<922>();
            st->optionValue = v.text;
            ++p_;
            return st;
        }
        ora::raise<900>();
    }

    std::string password()
    {
        // A bare password is taken from raw and so keeps its case: Tiger stays Tiger, although the
        // same word as a name would become TIGER. A quoted one is returned without its quotes.
        const Token& t = peek();
        // Never echo a password in an error text.
        if (t.kind == TokenKind::Identifier || t.kind == TokenKind::Number) {
            ++p_;
            return t.raw;
        }
        if (t.kind == TokenKind::QuotedIdentifier) {
            ++p_;
            return t.text;
        }
        ora::raise<988>();
    }

    // The cursor is already behind INSERT. Nothing here compares the number of values with the
    // number of columns.
    StatementP insert(StatementP st)
    {
        st->kind = StatementKind::Insert;
        expectWord("INTO", 925);
        st->table = dottedName();
        if (peek().kind == TokenKind::Identifier && !isReserved(peek()))
            st->alias = identifier();
        // A parenthesis can open the column list or a query, and the token behind it decides.
        // INSERT INTO t (SELECT ...) skips this branch and is read as a query further down.
        if (isSymbol("(") && !queryStarts(1)) {
            ++p_;
            do
                st->columns.push_back(identifier());
            while (acceptSymbol(","));
            expectRightParen();
        }
        if (acceptWord("VALUES")) {
            if (!acceptSymbol("("))
                ora::raise<917>();
            do
                st->values.push_back(expr());
            while (acceptSymbol(","));
            expectRightParen();
        } else if (queryStarts() || isSymbol("(")) {
            st->query = query();
        } else {
            ora::raise<926>();
        }
        return st;
    }

    StatementP update(StatementP st)
    {
        st->kind = StatementKind::Update;
        st->table = dottedName();
        if (peek().kind == TokenKind::Identifier && !isReserved(peek()))
            st->alias = identifier();
        expectWord("SET", 971);
        do {
            Assignment a;
            // The column may be written with a qualifier, of which just the last part is kept: SET
            // e.sal = 1 stores SAL.
            auto parts = dottedName();
            a.column = parts.back();
            // The equals sign is consumed here, so expr() starts on the value and does not take
            // the assignment for a comparison.
            if (!acceptSymbol("="))
                ora::raise<927>();
            a.value = expr();
            st->assignments.push_back(std::move(a));
        } while (acceptSymbol(","));
        if (acceptWord("WHERE"))
            st->where = expr();
        return st;
    }

    // Handles roles, indexes and tables, told apart by the words behind CREATE. For a table, each
    // list element is either a constraint or a column, and both kinds may be mixed in any order.
    StatementP create(StatementP st)
    {
        expectWord("CREATE", 900);
        if (acceptWord("ROLE")) {
            st->kind = StatementKind::CreateRole;
            RoleClause r;
            r.role = identifier(1937);
            if (acceptWord("IDENTIFIED")) {
                expectWord("BY", 924);
                r.password = password();
                r.hasPassword = true;
            } else {
                // The && serves as control flow: IDENTIFIED is looked for only after NOT was
                // consumed. Nothing is stored, as hasPassword already tells the two forms apart.
                acceptWord("NOT") && acceptWord("IDENTIFIED");
            }
            st->roles.push_back(std::move(r));
            return st;
        }
        // Read before it is known what is being created. Only an index can use it, so the check
        // after the index branch rejects CREATE UNIQUE TABLE.
        bool unique = acceptWord("UNIQUE");
        if (acceptWord("INDEX")) {
            st->kind = StatementKind::CreateIndex;
            st->uniqueIndex = unique;
            auto name = dottedName();
            std::string joined;
            // Joins the parts with dots and puts none in front of the first: SCOTT and IX become
            // SCOTT.IX.
            for (auto& part : name)
                joined += (joined.empty() ? "" : ".") + part;
            st->indexName = joined;
            expectWord("ON", 969);
            st->table = dottedName();
            if (!acceptSymbol("("))
                ora::raise<906>();
            do {
                st->columns.push_back(identifier());
                // The sort direction is read and dropped; the tree holds column names alone. The
                // || stops after the first match, so ASC DESC is not accepted.
                acceptWord("ASC") || acceptWord("DESC");
            } while (acceptSymbol(","));
            expectRightParen();
            return st;
        }
        if (unique)
            ora::raise<901>();
        if (acceptWord("GLOBAL")) {
            if (!acceptWord("TEMPORARY"))
                ora::raise<901>();
            st->globalTemporary = true;
        }
        if (!acceptWord("TABLE"))
            ora::raise<901>();
        st->kind = StatementKind::CreateTable;
        st->table = dottedName();
        if (!acceptSymbol("("))
            ora::raise<906>();
        do {
            // The constraint's name is read and dropped. The words behind it decide whether it was
            // a primary key or a unique constraint.
            if (acceptWord("CONSTRAINT"))
                identifier();
            if (acceptWord("PRIMARY")) {
                expectWord("KEY", 905);
                st->primaryKeys.push_back(columnList());
                // In a do-while loop, continue jumps to the condition, so the comma behind the
                // constraint is still consumed before the next element is read.
                continue;
            }
            if (acceptWord("UNIQUE")) {
                st->uniques.push_back(columnList());
                continue;
            }
            // Neither word is reserved, so without this test they would be taken for column names
            // and the user would get a misleading error about the type.
            if (isWord("FOREIGN") || isWord("CHECK"))
                ora::raise<3001>("FOREIGN KEY and CHECK constraints");
            ColumnDef c;
            c.name = identifier();
            const Token& type = peek();
            if (type.kind != TokenKind::Identifier)
                ora::raise<902>();
            ++p_;
            static const std::set<std::string> types = {"NUMBER",   "INTEGER", "INT",       "VARCHAR2", "VARCHAR",
                                                        "CHAR",     "DATE",    "NVARCHAR2", "CLOB",     "FLOAT",
                                                        "SMALLINT", "DECIMAL", "NUMERIC",   "TIMESTAMP"};
            if (!types.count(type.text))
                ora::raise<902>();
            c.type = type.text;
            if (acceptSymbol("(")) {
                // The type is rebuilt in one fixed spelling: number ( 10 , -2 ) is stored as
                // NUMBER(10,-2). Length units are left out, so VARCHAR2(20 CHAR) becomes
                // VARCHAR2(20).
                c.type += "(";
                const bool number = type.text == "NUMBER" || type.text == "DECIMAL" || type.text == "NUMERIC";
                int position = 0;
                do {
                    // NUMBER(p, s): the scale may be negative.
                    const bool negative = number && position == 1 && acceptSymbol("-");
                    // The tokenizer also returns 10.5 and 1e3 as numbers, so the text itself is
                    // checked for digits alone. This also means that std::stoll() below gets
                    // nothing it cannot read.
                    if (peek().kind != TokenKind::Number
                        || peek().text.find_first_not_of("0123456789") != std::string::npos)
                        ora::raise<902>();
                    // More than six digits are replaced by 1000000 and not converted, so
                    // std::stoll() cannot overflow. As a precision or scale, that value is out of
                    // range and is refused just below.
                    const long long n = peek().text.size() > 6 ? 1000000 : std::stoll(peek().text);
                    // Precision must lie between 1 and 38, and the scale between -84 and 127. The
                    // minus sign was consumed separately, so n holds the magnitude: -85 arrives as
                    // 85 with negative set and is refused. Other types get no range check.
                    if (number && position == 0 && (n < 1 || n > 38))
                        ora::raise<1727>();
                    if (number && position == 1 && ((negative && n > 84) || (!negative && n > 127)))
                        ora::raise<1728>();
                    c.type += (negative ? "-" : "") + peek().text;
                    ++p_;
                    ++position;
                    if (acceptWord("BYTE") || acceptWord("CHAR")) {}
                    // The comma is copied into the type while it is still the next token; the loop
                    // condition then consumes it.
                    if (isSymbol(","))
                        c.type += ",";
                } while (acceptSymbol(","));
                expectRightParen();
                c.type += ")";
            }
            // Column options may come in any order, and the first token that is none of them ends
            // the column. An explicit NULL is accepted and stores nothing. DEFAULT takes an
            // arithmetic expression, so a condition there needs parentheses.
            for (;;) {
                if (acceptWord("DEFAULT"))
                    c.defaultValue = additive();
                else if (acceptWord("NOT")) {
                    expectWord("NULL", 905);
                    c.notNull = true;
                } else if (acceptWord("NULL")) {
                } else if (acceptWord("PRIMARY")) {
                    expectWord("KEY", 905);
                    c.primaryKey = true;
                } else if (acceptWord("UNIQUE"))
                    c.unique = true;
                else if (acceptWord("CONSTRAINT"))
                    identifier();
                else
                    break;
            }
            st->columnDefs.push_back(std::move(c));
        } while (acceptSymbol(","));
        expectRightParen();
        if (st->globalTemporary) {
            // Every statement of the engine commits on its own, so rows deleted at commit
            // would never be seen: only rows kept for the session are offered.
            if (!acceptWord("ON"))
                ora::raise<3001>("a temporary table without ON COMMIT PRESERVE ROWS");
            expectWord("COMMIT", 905);
            if (acceptWord("DELETE"))
                ora::raise<3001>("ON COMMIT DELETE ROWS");
            expectWord("PRESERVE", 905);
            expectWord("ROWS", 905);
        }
        return st;
    }

    // Reads a parenthesized list of names for key constraints, for USING and for the columns of a
    // WITH query. An empty pair of parentheses fails in identifier() with 904.
    std::vector<std::string> columnList()
    {
        std::vector<std::string> cols;
        if (!acceptSymbol("("))
            ora::raise<906>();
        do
            cols.push_back(identifier());
        while (acceptSymbol(","));
        expectRightParen();
        return cols;
    }

    [[noreturn]] void blockError() const
    {
        // Line and column of the offending token, as PL/SQL reports them.
        std::size_t pos = peek().begin, line = 1, col = 1;
        for (std::size_t i = 0; i < pos && i < sql_.size(); ++i) {
            if (sql_[i] == '\n') {
                ++line;
                col = 1;
            } else
                ++col;
        }
        ora::raise<6550>(std::to_string(line), std::to_string(col), ora::pls<103>());
    }

    // Inside a block each statement must end with its own semicolon, and NULL, INSERT, UPDATE,
    // DELETE, COMMIT, ROLLBACK and procedure calls are accepted. Syntax errors are reported in the
    // PL/SQL way, as 6550 with a position.
    StatementP block()
    {
        auto st = std::make_shared<Statement>();
        st->kind = StatementKind::Block;
        if (isWord("DECLARE"))
            blockError();
        ++p_; // BEGIN
        inBlock_ = true;
        while (!isWord("END")) {
            if (peek().kind == TokenKind::End)
                blockError();
            StatementP inner;
            try {
                if (acceptWord("NULL")) {
                    // NULL still adds a default-built statement, so the body has one entry for
                    // each statement written.
                    inner = std::make_shared<Statement>();
                } else if (isWord("INSERT") || isWord("UPDATE") || isWord("DELETE") || isWord("COMMIT")
                           || isWord("ROLLBACK")) {
                    inner = sqlStatement();
                } else if (peek().kind == TokenKind::Identifier || peek().kind == TokenKind::QuotedIdentifier) {
                    inner = std::make_shared<Statement>();
                    inner->kind = StatementKind::Call;
                    // SELECT is not in the list above and lands here, where it is rejected as a
                    // reserved word.
                    if (isReserved(peek()))
                        blockError();
                    inner->callName = dottedName();
                    // The parentheses are optional: p; and p(); both give a call without
                    // arguments.
                    if (acceptSymbol("(")) {
                        if (!isSymbol(")")) {
                            do
                                inner->callArgs.push_back(expr());
                            while (acceptSymbol(","));
                        }
                        if (!acceptSymbol(")"))
                            blockError();
                    }
                } else {
                    blockError();
                }
            } catch (const DatabaseError& e) {
                // Errors of the ordinary grammar are replaced by 6550 at the current token. An
                // error that already is 6550 passes through unchanged, since blockError() inside
                // the try has set its position, and so do 904 and 1008.
                if (e.code() == 6550 || e.code() == 904 || e.code() == 1008)
                    throw;
                blockError();
            }
            if (!acceptSymbol(";"))
                blockError();
            st->body.push_back(std::move(inner));
        }
        ++p_; // END
        // The name behind END is skipped without being compared with anything.
        if (peek().kind == TokenKind::Identifier && !isReserved(peek()))
            ++p_; // END label
        if (!acceptSymbol(";"))
            blockError();
        // A slash behind the block, as scripts write it to run the block, is skipped.
        if (acceptSymbol("/")) {}
        if (peek().kind != TokenKind::End)
            blockError();
        return st;
    }

    // ---------- queries ----------

    QueryP query()
    {
        // Reads an optional WITH, one or more terms joined by set operators, and an optional ORDER
        // BY. The guard lives for the whole method, so each query nested in WITH, FROM or an
        // expression costs at least one level.
        DepthGuard guard(depth_, Nest::Subquery);
        std::vector<NamedQuery> with;
        if (acceptWord("WITH")) {
            do {
                NamedQuery named;
                named.name = identifier();
                if (isSymbol("("))
                    named.columns = columnList();
                expectWord("AS", 905);
                if (!acceptSymbol("("))
                    ora::raise<906>();
                named.query = query();
                expectRightParen();
                with.push_back(std::move(named));
            } while (acceptSymbol(","));
            if (!isWord("SELECT") && !isSymbol("("))
                ora::raise<928>();
        }
        auto q = queryTerm();
        ChainGuard chain(depth_, Nest::SetOperator);
        // The set operators share one precedence and group to the left: a UNION b MINUS c becomes
        // (a UNION b) MINUS c. A combined node has op, left and right, while a plain SELECT has
        // its block.
        for (;;) {
            SetOp op = SetOp::None;
            if (isWord("UNION")) {
                ++p_;
                op = acceptWord("ALL") ? SetOp::UnionAll : SetOp::Union;
            } else if (acceptWord("MINUS")) {
                op = SetOp::Minus;
            } else if (acceptWord("INTERSECT")) {
                op = SetOp::Intersect;
            } else {
                break;
            }
            // Counted before the right term is parsed, so the limit strikes before the recursion
            // goes any deeper.
            chain.next();
            auto right = queryTerm();
            auto node = std::make_shared<Query>();
            node->op = op;
            node->left = q;
            node->right = right;
            q = node;
        }
        // select() stops before ORDER, so the sort belongs to the whole chain: in a UNION b ORDER
        // BY 1 it is attached to the union and not to b.
        if (isWord("ORDER")) {
            ++p_;
            expectWord("BY", 924);
            do {
                OrderItem o;
                o.expr = expr();
                if (acceptWord("DESC"))
                    o.descending = true;
                else
                    acceptWord("ASC");
                if (acceptWord("NULLS")) {
                    // 1 stands for NULLS FIRST and 2 for NULLS LAST. Without the clause the field
                    // keeps its default.
                    if (acceptWord("FIRST"))
                        o.nulls = 1;
                    else if (acceptWord("LAST"))
                        o.nulls = 2;
                    else
                        ora::raise<933>();
                }
                q->orderBy.push_back(std::move(o));
            } while (acceptSymbol(","));
        }
        // These clauses are recognized just to name them in the error. All five words are
        // reserved, so a table alias cannot absorb them before this point.
        if (isWord("FOR") || isWord("FETCH") || isWord("OFFSET") || isWord("CONNECT") || isWord("START"))
            ora::raise<3001>("FOR UPDATE, FETCH, OFFSET and hierarchical queries");
        // A parenthesized query may carry a WITH of its own: the outer names come first.
        if (!with.empty())
            q->with.insert(q->with.begin(), std::make_move_iterator(with.begin()), std::make_move_iterator(with.end()));
        return q;
    }

    // Either a whole query in parentheses, which may bring its own WITH and ORDER BY, or a plain
    // SELECT. Parentheses leave no node of their own: the inner query itself is returned.
    QueryP queryTerm()
    {
        if (acceptSymbol("(")) {
            auto q = query();
            expectRightParen();
            return q;
        }
        auto q = std::make_shared<Query>();
        q->block = select();
        return q;
    }

    // The clauses are read in one fixed order. One that comes out of place stays unread, and the
    // caller then fails on it. Set operators and ORDER BY belong to query().
    std::shared_ptr<QueryBlock> select()
    {
        expectWord("SELECT", 928);
        auto b = std::make_shared<QueryBlock>();
        if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
            b->distinct = true;
        else
            acceptWord("ALL");
        do {
            SelectItem item;
            // For an expression, begin and end enclose its source text without the alias: in a + b
            // AS total they cover a + b.
            item.begin = peek().begin;
            // The star forms *, t.* and s.t.* are settled by looking up to four tokens ahead,
            // before expr() is tried, because the expression grammar has no rule for a star as an
            // operand.
            if (acceptSymbol("*")) {
                item.star = true;
            } else if ((peek().kind == TokenKind::Identifier || peek().kind == TokenKind::QuotedIdentifier)
                       && isSymbol(".", 1) && isSymbol("*", 2)) {
                item.star = true;
                item.starQualifier.push_back(peek().text);
                p_ += 3;
            } else if ((peek().kind == TokenKind::Identifier || peek().kind == TokenKind::QuotedIdentifier)
                       && isSymbol(".", 1)
                       && (peek(2).kind == TokenKind::Identifier || peek(2).kind == TokenKind::QuotedIdentifier)
                       && isSymbol(".", 3) && isSymbol("*", 4)) {
                item.star = true;
                item.starQualifier = {peek().text, peek(2).text};
                p_ += 5;
            } else {
                item.expr = expr();
                item.end = t_[p_ - 1].end;
                // Behind AS a name is required. Without AS, a name is taken as the alias only if
                // it is not reserved, so FROM or a comma ends the item.
                if (acceptWord("AS")) {
                    item.alias = identifier(923);
                } else if (peek().kind == TokenKind::QuotedIdentifier
                           || (peek().kind == TokenKind::Identifier && !isReserved(peek()))) {
                    item.alias = peek().text;
                    ++p_;
                }
            }
            b->items.push_back(std::move(item));
        } while (acceptSymbol(","));
        // FROM is mandatory, so SELECT 1 alone fails with 923. SELECT ... INTO gets an error
        // number of its own.
        if (!acceptWord("FROM")) {
            if (isWord("INTO"))
                ora::raise<905>();
            ora::raise<923>();
        }
        do
            b->from.push_back(fromItem());
        while (acceptSymbol(","));
        if (acceptWord("WHERE"))
            b->where = expr();
        if (isWord("GROUP")) {
            ++p_;
            expectWord("BY", 924);
            do
                b->groupBy.push_back(expr());
            while (acceptSymbol(","));
        }
        if (acceptWord("HAVING"))
            b->having = expr();
        if (isWord("GROUP") && !b->having)
            ora::raise<933>();
        return b;
    }

    // Joins group to the left: a JOIN b ... JOIN c has the join of a and b as its left side. Each
    // join makes the tree one level deeper, which is what the chain guard counts.
    FromItemP fromItem()
    {
        DepthGuard guard(depth_);
        auto left = fromPrimary();
        ChainGuard chain(depth_, Nest::Join);
        for (;;) {
            JoinType type;
            // NATURAL is consumed before the kind of join is known. It is then refused in front of
            // CROSS, and also when no join follows at all.
            const bool natural = acceptWord("NATURAL");
            if (natural && isWord("CROSS"))
                ora::raise<905>();
            if (acceptWord("JOIN"))
                type = JoinType::Inner;
            else if (isWord("INNER") && isWord("JOIN", 1)) {
                p_ += 2;
                type = JoinType::Inner;
            } else if (isWord("CROSS") && isWord("JOIN", 1)) {
                p_ += 2;
                type = JoinType::Cross;
            } else if (isWord("LEFT") || isWord("RIGHT") || isWord("FULL")) {
                type = isWord("LEFT") ? JoinType::Left : isWord("RIGHT") ? JoinType::Right : JoinType::Full;
                ++p_;
                acceptWord("OUTER");
                expectWord("JOIN", 905);
            } else {
                if (natural)
                    ora::raise<905>();
                break;
            }
            chain.next();
            auto j = std::make_shared<FromItem>();
            j->kind = FromItem::Kind::Join;
            j->joinType = type;
            j->natural = natural;
            j->left = left;
            j->right = fromPrimary();
            // A natural join must not have a condition, and a cross join reads none. Every other
            // kind needs ON or USING, or fails with 905.
            if (natural) {
                if (isWord("ON") || isWord("USING"))
                    ora::raise<933>();
            } else if (type != JoinType::Cross) {
                if (acceptWord("ON")) {
                    j->on = expr();
                } else if (acceptWord("USING")) {
                    j->usingColumns = columnList();
                } else {
                    ora::raise<905>();
                }
            }
            left = j;
        }
        return left;
    }

    // The token behind an opening parenthesis decides: SELECT, WITH or another parenthesis starts
    // a derived table, anything else a join or table in parentheses, which is returned without a
    // wrapper node.
    FromItemP fromPrimary()
    {
        auto f = std::make_shared<FromItem>();
        if (acceptSymbol("(")) {
            if (queryStarts() || isSymbol("(")) {
                f->kind = FromItem::Kind::Derived;
                f->query = query();
                expectRightParen();
            } else {
                auto inner = fromItem();
                expectRightParen();
                f = inner;
            }
        } else {
            f->kind = FromItem::Kind::Table;
            f->name = dottedName();
            // At most a schema and a table are allowed, so a.b.c is refused.
            if (f->name.size() > 2)
                ora::raise<933>();
        }
        // A join in parentheses takes no alias. A name behind it stays unread and makes the caller
        // fail.
        if (f->kind != FromItem::Kind::Join
            && (peek().kind == TokenKind::QuotedIdentifier
                || (peek().kind == TokenKind::Identifier && !isReserved(peek()))))
            f->alias = identifier();
        return f;
    }

    // ---------- expressions ----------

    ExprP node(ExprKind kind, std::size_t begin)
    {
        // The end offset comes from the last token consumed, so this must be called after the
        // whole construct has been read; called earlier, it would cut the range short. Methods
        // that create their node before reading the operands set begin and end themselves.
        auto e = std::make_shared<Expr>();
        e->kind = kind;
        e->begin = begin;
        e->end = p_ > 0 ? t_[p_ - 1].end : begin;
        return e;
    }

    // Top of the expression grammar, from loosest to tightest: OR, AND, NOT, comparisons and
    // tests, addition, multiplication, sign, operand. A chain of ORs becomes one flat node: a OR b
    // OR c has three args and costs no extra depth. Without an OR, the operand is returned as it
    // is.
    ExprP expr()
    {
        DepthGuard guard(depth_);
        auto begin = peek().begin;
        auto left = andExpr();
        if (!isWord("OR"))
            return left;
        auto e = std::make_shared<Expr>();
        e->kind = ExprKind::Or;
        e->args.push_back(left);
        while (acceptWord("OR"))
            e->args.push_back(andExpr());
        e->begin = begin;
        e->end = t_[p_ - 1].end;
        return e;
    }

    // Flat like the OR chain. As it sits one step below expr(), a OR b AND c gives an Or of a and
    // the And of b and c.
    ExprP andExpr()
    {
        auto begin = peek().begin;
        auto left = notExpr();
        if (!isWord("AND"))
            return left;
        auto e = std::make_shared<Expr>();
        e->kind = ExprKind::And;
        e->args.push_back(left);
        while (acceptWord("AND"))
            e->args.push_back(notExpr());
        e->begin = begin;
        e->end = t_[p_ - 1].end;
        return e;
    }

    // NOT covers the whole comparison behind it: NOT a = b negates a = b. It calls itself for NOT
    // NOT a, so each NOT is counted by a guard.
    ExprP notExpr()
    {
        auto begin = peek().begin;
        if (acceptWord("NOT")) {
            DepthGuard guard(depth_);
            auto inner = notExpr();
            auto e = node(ExprKind::Not, begin);
            e->args.push_back(inner);
            return e;
        }
        return predicate();
    }

    // Reads one value and at most one comparison or test. Values and conditions share this
    // grammar, so with no operator the value itself is returned. In a < b < c the second < stays
    // unread and the caller rejects it.
    ExprP predicate()
    {
        auto begin = peek().begin;
        if (acceptWord("EXISTS")) {
            if (!acceptSymbol("("))
                ora::raise<906>();
            auto q = query();
            expectRightParen();
            auto e = node(ExprKind::Exists, begin);
            e->query = q;
            return e;
        }
        auto left = additive();
        const Token& t = peek();
        if (t.kind == TokenKind::Symbol
            && (t.text == "=" || t.text == "<>" || t.text == "<" || t.text == "<=" || t.text == ">"
                || t.text == ">=")) {
            std::string op = t.text;
            ++p_;
            // ANY and SOME are not reserved, so the parenthesis is required here; without it, a
            // column named any can still stand on the right side. ANY and SOME mean the same, and
            // just ALL sets the flag.
            if ((isWord("ANY") || isWord("SOME") || isWord("ALL")) && isSymbol("(", 1)) {
                auto e = std::make_shared<Expr>();
                e->kind = ExprKind::Quantified;
                e->text = op;
                e->all = isWord("ALL");
                p_ += 2;
                // args[0] is the left side in both forms. The right side is either in query or
                // follows in args: x = ANY (1, 2) has the args x, 1 and 2.
                e->args.push_back(left);
                if (queryStarts()) {
                    e->query = query();
                } else {
                    do
                        e->args.push_back(additive());
                    while (acceptSymbol(","));
                }
                expectRightParen();
                e->begin = begin;
                e->end = t_[p_ - 1].end;
                return e;
            }
            auto right = additive();
            auto e = node(ExprKind::Compare, begin);
            e->text = op;
            e->args = {left, right};
            return e;
        }
        bool negated = false;
        // NOT is consumed only if IN, LIKE or BETWEEN comes right behind it; otherwise it stays
        // for the caller.
        if (isWord("NOT") && (isWord("IN", 1) || isWord("LIKE", 1) || isWord("BETWEEN", 1))) {
            ++p_;
            negated = true;
        }
        if (acceptWord("IS")) {
            bool notNull = acceptWord("NOT");
            expectWord("NULL", 908);
            auto e = node(ExprKind::IsNull, begin);
            e->negated = notNull;
            e->args.push_back(left);
            return e;
        }
        if (acceptWord("LIKE")) {
            auto e = std::make_shared<Expr>();
            e->kind = ExprKind::Like;
            e->negated = negated;
            // The args are the value, the pattern and, if ESCAPE is given, the escape character as
            // a third entry.
            e->args = {left, additive()};
            if (acceptWord("ESCAPE"))
                e->args.push_back(additive());
            e->begin = begin;
            e->end = t_[p_ - 1].end;
            return e;
        }
        if (acceptWord("BETWEEN")) {
            // The bounds are read by additive(), which stops at AND, so the first AND belongs to
            // BETWEEN and a later one to andExpr(): a BETWEEN 1 AND 2 AND b is an And of the range
            // test and b.
            auto low = additive();
            expectWord("AND", 905);
            auto high = additive();
            auto e = node(ExprKind::Between, begin);
            e->negated = negated;
            e->args = {left, low, high};
            return e;
        }
        if (acceptWord("IN")) {
            if (!acceptSymbol("("))
                ora::raise<906>();
            if (queryStarts()) {
                auto q = query();
                expectRightParen();
                auto e = node(ExprKind::InQuery, begin);
                e->negated = negated;
                e->args.push_back(left);
                e->query = q;
                return e;
            }
            // args[0] is the tested value and the list follows: a IN (1, 2) has three args. An
            // empty list fails when the first element is read.
            auto e = std::make_shared<Expr>();
            e->kind = ExprKind::InList;
            e->negated = negated;
            e->args.push_back(left);
            do
                e->args.push_back(additive());
            while (acceptSymbol(","));
            expectRightParen();
            e->begin = begin;
            e->end = t_[p_ - 1].end;
            return e;
        }
        if (negated)
            ora::raise<920>();
        return left;
    }

    // Operators of this level group to the left: a - b - c is (a - b) - c, and || ranks with + and
    // -. The guard adds to the one in expr(), so each pair of parentheses around an expression
    // costs two levels.
    ExprP additive()
    {
        DepthGuard guard(depth_);
        auto begin = peek().begin;
        auto left = multiplicative();
        ChainGuard chain(depth_);
        while (isSymbol("+") || isSymbol("-") || isSymbol("||")) {
            chain.next();
            std::string op = peek().text;
            ++p_;
            auto right = multiplicative();
            auto e = node(ExprKind::Binary, begin);
            e->text = op;
            e->args = {left, right};
            left = e;
        }
        return left;
    }

    // Binds tighter than additive(): 2 + 3 * 4 becomes a sum of 2 and the product of 3 and 4.
    ExprP multiplicative()
    {
        auto begin = peek().begin;
        auto left = unary();
        ChainGuard chain(depth_);
        while (isSymbol("*") || isSymbol("/")) {
            chain.next();
            std::string op = peek().text;
            ++p_;
            auto right = unary();
            auto e = node(ExprKind::Binary, begin);
            e->text = op;
            e->args = {left, right};
            left = e;
        }
        return left;
    }

    // The sign stays a node of its own, so -5 is a Unary over the number 5. It binds tighter than
    // multiplication: -a * b multiplies -a by b.
    ExprP unary()
    {
        auto begin = peek().begin;
        if (isSymbol("-") || isSymbol("+")) {
            DepthGuard guard(depth_);
            std::string op = peek().text;
            ++p_;
            auto inner = unary();
            auto e = node(ExprKind::Unary, begin);
            e->text = op;
            e->args.push_back(inner);
            return e;
        }
        return primary();
    }

    ExprP primary()
    {
        const Token& t = peek();
        auto begin = t.begin;
        switch (t.kind) {
        case TokenKind::Number: {
            ++p_;
            auto e = node(ExprKind::Number, begin);
            e->text = t.text;
            return e;
        }
        case TokenKind::String: {
            ++p_;
            // A literal without characters becomes the Null node, since Oracle treats an empty
            // string as NULL.
            auto e = node(t.text.empty() ? ExprKind::Null : ExprKind::String, begin);
            e->text = t.text;
            return e;
        }
        case TokenKind::Bind: {
            ++p_;
            auto e = node(ExprKind::Bind, begin);
            e->text = t.text;
            return e;
        }
        case TokenKind::Symbol:
            if (t.text == "(") {
                ++p_;
                if (queryStarts()) {
                    auto q = query();
                    expectRightParen();
                    auto e = node(ExprKind::SubQuery, begin);
                    e->query = q;
                    return e;
                }
                // Parentheses leave no node: the inner expression is returned with its own range.
                // An enclosing node still covers them, because its begin was taken before the
                // parenthesis was consumed.
                auto inner = expr();
                if (isSymbol(","))
                    ora::raise<907>();
                expectRightParen();
                return inner;
            }
            ora::raise<936>();
        case TokenKind::Identifier:
            // NULL and CASE are reserved words, so they must be handled before the reserved-word
            // check below, which would reject them.
            if (t.text == "NULL") {
                ++p_;
                return node(ExprKind::Null, begin);
            }
            if (t.text == "CASE")
                return caseExpr();
            // DATE '2024-01-31' is rewritten as TO_DATE('2024-01-31', 'YYYY-MM-DD'), so later
            // passes see an ordinary call. Without a string behind it, DATE is an ordinary name.
            if (t.text == "DATE" && peek(1).kind == TokenKind::String) {
                p_ += 2;
                auto lit = std::make_shared<Expr>();
                lit->kind = ExprKind::String;
                lit->text = t_[p_ - 1].text;
                auto fmt = std::make_shared<Expr>();
                fmt->kind = ExprKind::String;
                fmt->text = "YYYY-MM-DD";
                auto e = node(ExprKind::Call, begin);
                e->names = {"TO_DATE"};
                e->args = {lit, fmt};
                return e;
            }
            if (isReserved(t))
                ora::raise<936>();
            return nameOrCall();
        case TokenKind::QuotedIdentifier:
            return nameOrCall();
        case TokenKind::End:
            ora::raise<936>();
        }
        ora::raise<936>();
    }

    // All parts go into args in source order: the operand if hasOperand is set, then pairs of
    // condition and result, then the ELSE value if hasElse is set. CASE x WHEN 1 THEN 'a' ELSE 'b'
    // END gives x, 1, 'a', 'b'. A reader needs both flags to split the list.
    ExprP caseExpr()
    {
        DepthGuard guard(depth_);
        auto begin = peek().begin;
        ++p_; // CASE
        auto e = std::make_shared<Expr>();
        e->kind = ExprKind::Case;
        if (!isWord("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(additive());
        }
        if (!isWord("WHEN"))
            ora::raise<905>();
        while (acceptWord("WHEN")) {
            e->args.push_back(expr());
            expectWord("THEN", 905);
            e->args.push_back(expr());
        }
        if (acceptWord("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectWord("END", 905);
        e->begin = begin;
        e->end = t_[p_ - 1].end;
        return e;
    }

    // Decides between a column name and a function call after reading the dotted name. A dot is
    // consumed only when a name follows it, and a word behind a dot is accepted even if it is
    // reserved.
    ExprP nameOrCall()
    {
        auto begin = peek().begin;
        std::vector<std::string> names{peek().text};
        ++p_;
        while (isSymbol(".")
               && (peek(1).kind == TokenKind::Identifier || peek(1).kind == TokenKind::QuotedIdentifier)) {
            names.push_back(peek(1).text);
            p_ += 2;
        }
        // The outer-join mark (+) is tested before the call, or its parenthesis would be taken for
        // the start of an argument list.
        if (isSymbol("(") && isSymbol("+", 1) && isSymbol(")", 2)) {
            p_ += 3;
            auto e = node(ExprKind::Name, begin);
            e->names = std::move(names);
            e->outer = true;
            return e;
        }
        if (acceptSymbol("(")) {
            auto e = std::make_shared<Expr>();
            e->kind = ExprKind::Call;
            e->names = std::move(names);
            // TRIM has a syntax of its own inside the parentheses. Other functions take a star, as
            // in COUNT(*), nothing at all, or a list that DISTINCT or ALL may precede; ALL is the
            // default and is not stored.
            if (e->names.size() == 1 && e->names[0] == "TRIM")
                trimArgs(*e);
            else if (acceptSymbol("*"))
                e->star = true;
            else if (!isSymbol(")")) {
                if (acceptWord("DISTINCT"))
                    e->distinct = true;
                else
                    acceptWord("ALL");
                do
                    e->args.push_back(expr());
                while (acceptSymbol(","));
            }
            expectRightParen();
            e->begin = begin;
            e->end = t_[p_ - 1].end;
            return e;
        }
        auto e = node(ExprKind::Name, begin);
        e->names = std::move(names);
        return e;
    }

    // TRIM([[LEADING|TRAILING|BOTH] [c] FROM] t)
    void trimArgs(Expr& e)
    {
        // The result has one layout whatever the spelling: args[0] is the text to trim, args[1]
        // the characters to remove if given, and e.text the mode. TRIM(LEADING '0' FROM x) gives
        // x, '0' and LEADING; TRIM(x) gives x and BOTH.
        std::string mode = "BOTH";
        bool explicitMode = false;
        if (isWord("LEADING") || isWord("TRAILING") || isWord("BOTH")) {
            mode = peek().text;
            ++p_;
            explicitMode = true;
        }
        ExprP first;
        if (!isWord("FROM"))
            first = expr();
        // FROM is reserved, so expr() stopped in front of it. What was read first is then the trim
        // character and the source comes second, which is why the two are swapped in args.
        if (acceptWord("FROM")) {
            auto source = expr();
            e.args = {source};
            if (first)
                e.args.push_back(first);
        } else {
            // A mode word requires FROM: TRIM(LEADING x) is refused.
            if (explicitMode || !first)
                ora::raise<936>();
            e.args = {first};
        }
        e.text = mode;
    }
};

} // namespace

// The whole text is tokenized before the parser looks at it, so a lexical error near the end is
// reported ahead of a syntax error near the start. The offsets in the returned tree refer to this
// text.
StatementP parseStatement(std::string_view sql)
{
    Parser parser(sql, tokenize(sql));
    return parser.statement();
}

} // namespace r206::oradb
