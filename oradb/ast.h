#pragma once
// Syntax tree of the Oracle statements the embedded engine understands.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace r206::oradb::ast {

struct Query;
using QueryP = std::shared_ptr<Query>;

enum class ExprKind {
    Number, // text = literal as written
    String, // text = value ('' is turned into Null by the parser)
    Null,
    Name,       // names = identifier chain (upper case unless quoted); outer = (+)
    Bind,       // text = parameter name (upper case)
    Call,       // names = function name parts; args; distinct; star (COUNT(*))
    Unary,      // text = "-", "+"; args[0]
    Binary,     // text = "+", "-", "*", "/", "||"; args[0], args[1]
    Compare,    // text = "=", "<>", "<", "<=", ">", ">="; args[0], args[1]
    And,        // args
    Or,         // args
    Not,        // args[0]
    IsNull,     // args[0]; negated
    Between,    // args[0..2]; negated
    InList,     // args[0] in args[1..]; negated
    InQuery,    // args[0] in query; negated
    Exists,     // query
    Like,       // args[0] like args[1] [escape args[2]]; negated
    Case,       // hasOperand: args[0] operand; then pairs when/then; hasElse: last
    SubQuery,   // scalar query
    Quantified, // args[0] text ANY/ALL (args[1..]) or (query); all: ALL, else ANY/SOME
};

struct Expr;
using ExprP = std::shared_ptr<Expr>;

struct Expr {
    ExprKind kind = ExprKind::Null;
    std::string text;
    std::vector<std::string> names;
    std::vector<ExprP> args;
    QueryP query;
    bool outer = false;
    bool negated = false;
    bool distinct = false;
    bool star = false;
    bool hasOperand = false;
    bool hasElse = false;
    bool all = false;
    std::size_t begin = 0, end = 0; // span in the statement text
};

struct SelectItem {
    ExprP expr;                             // null for * and T.*
    std::vector<std::string> starQualifier; // T.* → {"T"}; * → {}
    bool star = false;
    std::string alias; // empty when none
    std::size_t begin = 0, end = 0;
};

struct FromItem;
using FromItemP = std::shared_ptr<FromItem>;

enum class JoinType { Inner, Left, Right, Full, Cross };

struct FromItem {
    enum class Kind { Table, Derived, Join } kind = Kind::Table;
    std::vector<std::string> name; // table: {schema, name} or {name}
    std::string alias;
    QueryP query; // derived table
    JoinType joinType = JoinType::Inner;
    FromItemP left, right;
    ExprP on;
    std::vector<std::string> usingColumns;
    bool natural = false; // NATURAL join: USING every column both sides name
};

struct QueryBlock {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromItemP> from;
    ExprP where;
    std::vector<ExprP> groupBy;
    ExprP having;
};

struct OrderItem {
    ExprP expr;
    bool descending = false;
    int nulls = 0; // 0 default, 1 first, 2 last
};

enum class SetOp { None, UnionAll, Union, Minus, Intersect };

/// A named query of a WITH clause.
struct NamedQuery {
    std::string name;
    std::vector<std::string> columns; // the optional column list
    QueryP query;
};

struct Query {
    std::vector<NamedQuery> with; // WITH … (subquery factoring), in order
    SetOp op = SetOp::None;
    std::shared_ptr<QueryBlock> block; // when op == None
    QueryP left, right;                // when op != None
    std::vector<OrderItem> orderBy;
};

struct ColumnDef {
    std::string name;
    std::string type; // as declared, e.g. "NUMBER(10,2)"
    bool notNull = false;
    bool primaryKey = false;
    bool unique = false;
    ExprP defaultValue;
};

struct Assignment {
    std::string column;
    ExprP value;
};

struct Statement;
using StatementP = std::shared_ptr<Statement>;

enum class StatementKind {
    Select,
    Insert,
    Update,
    Delete,
    CreateTable,
    CreateIndex,
    DropTable,
    CreateRole,
    SetRole,
    AlterSession,
    Commit,
    Rollback,
    Block,
    Call,
    Null
};

struct RoleClause {
    std::string role;
    std::string password;
    bool hasPassword = false;
};

struct Statement {
    StatementKind kind = StatementKind::Null;
    QueryP query;                   // select; insert … select
    std::vector<std::string> table; // target table name parts
    std::string alias;
    std::vector<std::string> columns;    // insert column list; index columns
    std::vector<ExprP> values;           // insert values
    std::vector<Assignment> assignments; // update
    ExprP where;
    std::vector<ColumnDef> columnDefs; // create table
    std::vector<std::vector<std::string>> primaryKeys, uniques;
    bool globalTemporary = false; // create global temporary table … on commit preserve rows
    std::string indexName;        // create index (name parts joined)
    bool uniqueIndex = false;
    std::vector<RoleClause> roles; // set role / create role
    bool roleNone = false;
    std::string option, optionValue;   // alter session
    std::vector<StatementP> body;      // block
    std::vector<std::string> callName; // procedure call in a block
    std::vector<ExprP> callArgs;
};

} // namespace r206::oradb::ast
