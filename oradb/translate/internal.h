#pragma once
// The translator's own declarations, shared by its passes and by nothing else:
//   names.cpp        the catalogue, name resolution in nested scopes, bindings, stored functions
//   expressions.cpp  typing, implicit conversions, operators and Oracle's functions
//   queries.cpp      query blocks, set operators, (+) outer-join planning, ROWNUM limits
//   dml.cpp          INSERT, UPDATE, DELETE and the values of a block's calls
// translator.cpp holds the entry points and the small text helpers.

#include "common/errors.h"
#include "oradb/ast.h"
#include "oradb/translator.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace r206::oradb::translate {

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
[[noreturn]] void fail(const std::string& text);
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
/// Oracle's aggregate functions.
const std::set<std::string>& aggregates();

// ---------------- what the passes pass on ----------------

/// A translated expression and its Oracle type.
struct T {
    std::string sql;
    Ty type = Ty::Null;
    bool isColumn = false;      // a plain column reference
};

struct ColInfo {
    std::string name;
    Ty type = Ty::Null;
    std::string sql;            // how a reference to it is written
};

struct Source {
    std::string alias;          // what qualifiers match (upper)
    std::string tableKey;       // catalogue key, empty for derived tables
    std::string sqlAlias;       // generated alias in the emitted statement
    std::string fromSql;        // "table AS alias" or "(subquery) AS alias"
    std::vector<ColInfo> cols;
    bool isTable = false;
    // (+) outer join bookkeeping
    std::vector<ExprP> onConds;
    std::set<std::size_t> deps;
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
    std::vector<std::string> params_;
    std::map<std::string, RoutineUse> routines_;
    int aliasCounter_ = 0;
    int aggregateSeen_ = 0;
    bool rownumAllowed_ = false;    // translating a select-list item of the current block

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
    static std::string invalidName(const std::vector<std::string>& names);
    T name(const Expr& e, const Scope& scope);
    T routineCall(const std::vector<std::string>& names, const std::vector<ExprP>& args, const Scope& scope, bool probing);

    // ---------------- expressions and functions (expressions.cpp) ----------------

    T toNumber(T v);
    T toText(T v);
    T toDate(T v);
    T convert(T v, Ty target);
    void coerce(T& a, T& b);
    T value(const Expr& e, const Scope& scope);
    T condition(const Expr& e, const Scope& scope);
    static std::string numberLiteral(const std::string& text);
    T expr(const Expr& e, const Scope& scope);
    static std::vector<std::pair<std::string, const Expr*>> chain(const Expr& e, bool (*member)(const std::string&));
    static constexpr std::size_t kMaxArguments = 100;
    static bool isConcat(const std::string& op) { return op == "||"; }
    static bool isAdditive(const std::string& op) { return op == "+" || op == "-"; }
    static bool isMultiplicative(const std::string& op) { return op == "*" || op == "/"; }
    T binary(const Expr& e, const Scope& scope);
    T caseExpr(const Expr& e, const Scope& scope);
    void arity(const Expr& e, std::size_t min, std::size_t max);
    std::string args(const Expr& e, const Scope& scope, const std::vector<Ty>& types);
    T call(const Expr& e, const Scope& scope);
    T aggregate(const Expr& e, const Scope& scope);
    T decode(const Expr& e, const Scope& scope);

    // ---------------- queries and outer-join planning (queries.cpp) ----------------

    static bool hasOrderOrCompound(const Query& q) { return q.op != SetOp::None || !q.orderBy.empty(); }
    Result compound(const Query& q, const Scope* parent);
    static std::string orderTerm(const std::string& term, const OrderItem& o);
    void addSource(const FromItem& f, Scope& scope, const Scope* parent);
    void addSources(const FromItem& f, Scope& scope, const Scope* parent);
    std::string joinSql(const FromItem& f, Scope& scope, std::size_t& next);
    void outerRefs(const Expr& e, const Scope& scope, std::set<std::size_t>& outer, std::set<std::size_t>& others,
                   bool& hasOr, bool inOr);
    static bool hasOuterMark(const Expr& e);
    Result block(const QueryBlock& b, const std::vector<OrderItem>& orderBy, const Scope* parent);
    // ROWNUM in the select list of a grouped or DISTINCT block numbers groups in Oracle
    // (before grouping it is not a group expression): not offered there.
    static bool grouped(const QueryBlock& b) { return !b.groupBy.empty() || b.having || b.distinct; }
    static bool orderByPositions(const std::string& order);
    static void sortedGrouping(std::vector<std::string>& groupSql, const std::vector<OrderItem>& orderBy,
                               const std::vector<std::string>& orderKeys, std::string& order);
    std::string rownumLimit(const Expr& e, const Scope& scope);
    void checkGrouped(const Expr& e, const Scope& scope, const std::vector<std::string>& groupSql, bool noGroupBy);
    std::string expressionName(std::size_t begin, std::size_t end) const;

    // ---------------- DML (dml.cpp) ----------------

    T assign(T v, const CatalogColumn& column, const std::string& table);
};

} // namespace r206::oradb::translate
