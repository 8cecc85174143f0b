#pragma once
// The translator's own declarations, shared by its passes and by nothing else:
//   names.cpp        the catalogue, name resolution in nested scopes, bindings, stored functions
//   expressions.cpp  typing, implicit conversions, operators and Oracle's functions
//   queries.cpp      query blocks, set operators, (+) outer joins, ROWNUM limits, grouping
//   plans.h/.cpp     the outer-join planner and the ROWNUM extraction as plain functions
//   dml.cpp          INSERT, UPDATE, DELETE and the values of a block's calls
// translator.cpp holds the entry points and the small text helpers.

#include "common/oraerrors.h"
#include "oradb/ast.h"
#include "oradb/translator.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace r206::oradb::fn {
struct FunctionRow;
enum class Kind : std::uint8_t;
} // namespace r206::oradb::fn

namespace r206::oradb::translate {

struct RownumComparison;

using ast::Expr;
using ast::ExprKind;
using ast::ExprP;
using ast::FromItem;
using ast::JoinType;
using ast::OrderItem;
using ast::Query;
using ast::QueryBlock;
using ast::SetOp;
using ast::Statement;
using ast::StatementKind;

// ---------------- text helpers (translator.cpp) ----------------

/// "prefix" followed by a number.
std::string numbered(const char* prefix, long long n);
std::string upper(std::string s);
std::string joinNames(const std::vector<std::string>& names, const char* sep = ".");
std::string quotedNames(const std::vector<std::string>& names);
/// A text as an SQL string literal.
std::string literal(const std::string& text);
std::string typeName(Ty t);
[[noreturn]] void inconsistent(Ty expected, Ty got);
/// SQLite reads a whole number (also signed or in parentheses) in GROUP BY and ORDER BY as a
/// select-list position; Oracle reads it there as a constant.
bool readAsPosition(const std::string& sql);
/// Whether a name is one of Oracle's aggregate functions.
bool isAggregate(const std::string& name);

// ---------------- what the passes pass on ----------------

/// A translated expression and its Oracle type.
struct T {
    std::string sql;
    Ty type = Ty::Null;
    bool isColumn = false;    // a plain column reference
    bool blankPadded = false; // CHAR: a CHAR column or a text literal (compared blank-padded)
};

/// A column that a JOIN … USING or NATURAL JOIN joins on: unqualified names mean the join's
/// column, qualified ones are refused.
enum class JoinedBy : unsigned char { None, Using, Natural };

struct ColInfo {
    std::string name;
    Ty type = Ty::Null;
    std::string sql; // how a reference to it is written
    JoinedBy joinedBy = JoinedBy::None;
    bool blankPadded = false; // CHAR
};

struct Source {
    std::string alias;    // what qualifiers match (upper)
    std::string tableKey; // catalogue key, empty for derived tables
    std::string sqlAlias; // generated alias in the emitted statement
    std::string fromSql;  // "table AS alias" or "(subquery) AS alias"
    std::vector<ColInfo> cols;
    bool isTable = false;
    // The columns of a JOIN … USING or NATURAL JOIN (no table of its own): placed before the
    // join's sources, so that SELECT * lists them first; joinOn is the join's condition.
    bool joinColumns = false;
    std::string joinOn;
    std::string rowidSql; // how its ROWID is written when not "sqlAlias.rowid"
};

struct Scope {
    std::vector<Source> sources;
    const Scope* parent = nullptr;
    bool aggregatesAllowed = false;
};

struct Resolved {
    const Source* source = nullptr;
    std::size_t sourceIndex = 0;
    const Scope* scope = nullptr;
    std::size_t col = 0;
    bool rowid = false;
};

/// One statement's translation; each member is defined in the file of its pass.
class Translator {
public:
    explicit Translator(const TranslateContext& context) : ctx_(context) {}

    Translation query(const Query& q);
    Translation values(const std::vector<ExprP>& list);
    Translation dml(const Statement& st);

    const std::string* sqlText_ = nullptr;

private:
    const TranslateContext& ctx_;
    bool pg() const { return ctx_.dialect == Dialect::PostgreSQL; }
    /// "(subquery)" in a FROM clause: the server wants an alias for it, SQLite none.
    std::string derived(const std::string& sql);
    /// A table's column as a statement reads it: the server's char(n) drops its trailing
    /// blanks when read as text, so a CHAR(n) column is read padded again there.
    std::string columnSql(const std::string& alias, const CatalogColumn& c) const;
    std::vector<std::string> params_;
    std::map<std::string, RoutineUse> routines_;
    int aliasCounter_ = 0;
    int aggregateSeen_ = 0;
    bool rownumAllowed_ = false; // translating a select-list item of the current block
    std::string rownumSql_;      // ROWNUM of the current block's numbered rows, when it has them

    /// A query name of a WITH clause in force: emitted as an SQLite common table expression.
    struct NamedResult {
        std::string name;
        std::string sqlName;
        std::vector<ColInfo> cols;
        bool defining = false; // its own definition is being translated
        bool hasColumnList = false;
    };
    std::vector<NamedResult> named_; // innermost last
    // Where each name stands in named_ (innermost last), so that a statement of many names
    // finds each in constant time.
    std::unordered_map<std::string, std::vector<std::size_t>> namedAt_;
    // Where the WITH names a definition or query reads are noted (their places in named_).
    std::vector<std::size_t>* namedUses_ = nullptr;
    int namedCounter_ = 0;

    struct Result {
        std::string sql;
        std::vector<ColInfo> cols;
        bool hasOrder = false;
    };

    // ---------------- names and scopes (names.cpp) ----------------

    void finish(Translation& out);
    const CatalogTable* findTable(const std::vector<std::string>& name) const;
    std::string bind(const std::string& name, Ty& type);
    Resolved resolve(const std::vector<std::string>& names, const Scope& scope, bool& qualifierFound) const;
    static DatabaseError invalidName(const std::vector<std::string>& names);
    T name(const Expr& e, const Scope& scope);
    T routineCall(const std::vector<std::string>& names, const std::vector<ExprP>& args, const Scope& scope,
                  bool probing);

    // ---------------- expressions and functions (expressions.cpp) ----------------

    T toNumber(T v);
    T toText(T v);
    T toDate(T v);
    T convert(T v, Ty target);
    void coerce(T& a, T& b);
    static void blankPadded(T& a, const Expr& ea, T& b, const Expr& eb);
    static void unpad(T& v, const Expr& e);
    static bool isChar(const T& v) { return v.blankPadded && v.type == Ty::Text; }
    T value(const Expr& e, const Scope& scope);
    T condition(const Expr& e, const Scope& scope);
    static std::string numberLiteral(const std::string& text);
    /// The null-safe equality of two values (IS in SQLite).
    std::string sameValue(const std::string& a, const std::string& b) const;
    T expr(const Expr& e, const Scope& scope);
    static std::vector<std::pair<std::string, const Expr*>> chain(const Expr& e, bool (*member)(const std::string&));
    static constexpr std::size_t kMaxArguments = 100;
    /// Oracle's most arguments of one call (DECODE's 255 components); more: ORA-00939.
    static constexpr std::size_t kMaxFunctionArguments = 255;
    /// SQLite's variadic call over any number of arguments: every kMaxArguments nest one call.
    static std::string nestedCall(const std::string& function, const std::vector<std::string>& args);
    static bool isConcat(const std::string& op) { return op == "||"; }
    static bool isAdditive(const std::string& op) { return op == "+" || op == "-"; }
    static bool isMultiplicative(const std::string& op) { return op == "*" || op == "/"; }
    T binary(const Expr& e, const Scope& scope);
    T caseExpr(const Expr& e, const Scope& scope);
    static void arity(const Expr& e, const fn::FunctionRow& row);
    static Ty typeOf(fn::Kind kind);
    T call(const Expr& e, const Scope& scope);
    T aggregate(const Expr& e, const Scope& scope);
    T decode(const Expr& e, const Scope& scope);

    // ---------------- queries and outer-join planning (queries.cpp) ----------------

    static bool hasOrderOrCompound(const Query& q) { return q.op != SetOp::None || !q.orderBy.empty(); }
    Result compound(const Query& q, const Scope* parent);
    Result withQuery(const Query& q, const Scope* parent);
    const NamedResult* findNamed(const std::vector<std::string>& name);
    static std::string orderTerm(const std::string& term, const OrderItem& o);
    void addSource(const FromItem& f, Scope& scope, const Scope* parent);
    void addSources(const FromItem& f, Scope& scope, const Scope* parent);
    void joinColumns(const FromItem& f, Scope& scope, std::size_t leftBegin, std::size_t rightBegin);
    T quantified(const Expr& e, const Scope& scope);
    std::string joinSql(const FromItem& f, Scope& scope, std::size_t& next);
    void outerRefs(const Expr& e, const Scope& scope, std::set<std::size_t>& outer, std::set<std::size_t>& others,
                   bool& hasOr, bool inOr);
    static bool hasOuterMark(const Expr& e);
    Result block(const QueryBlock& b, const std::vector<OrderItem>& orderBy, const Scope* parent);
    // A block that groups or removes duplicates (ROWNUM there reads the numbered rows before).
    static bool grouped(const QueryBlock& b) { return !b.groupBy.empty() || b.having || b.distinct; }
    static std::string limitSql(const std::string& limit);
    static bool contains(const Expr& e, bool (*match)(const Expr&));
    static bool isAggregateCall(const Expr& e);
    static bool isRownum(const Expr& e);
    static RownumComparison rownumComparison(const Expr& e);
    // ORA-00937 without GROUP BY, ORA-00979 with it.
    [[noreturn]] static void notGrouped(bool noGroupBy);
    static bool isFunctionCall(const std::string& sql);
    static bool isConstant(const std::string& sql);
    static constexpr std::size_t kSortKeyTerms = 3;
    static void sortedGrouping(std::vector<std::string>& groupSql, bool groupByColumns,
                               const std::vector<OrderItem>& orderBy, const std::vector<std::string>& orderKeys,
                               std::string& order);
    void checkGrouped(const Expr& e, const Scope& scope, const std::vector<std::string>& groupSql, bool noGroupBy);
    std::string expressionName(std::size_t begin, std::size_t end) const;

    // ---------------- DML (dml.cpp) ----------------

    T assign(T v, const CatalogColumn& column, const std::string& table);
};

} // namespace r206::oradb::translate
