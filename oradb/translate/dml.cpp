// DML: INSERT (values or query), UPDATE and DELETE, with Oracle's assignment rules; and the
// values a block's procedure calls pass.

#include "oradb/translate/internal.h"

#include <algorithm>

namespace r206::oradb::translate {

// Turns an argument list into a one-row SELECT with no FROM. The scope has no sources, so the
// expressions have no table columns to draw on. Three arguments give three result columns,
// numbered from C1, each typed from its translated expression.
Translation Translator::values(const std::vector<ExprP>& list)
{
    Scope scope;
    Translation out;
    out.sql = "SELECT ";
    for (std::size_t i = 0; i < list.size(); ++i) {
        T v = value(*list[i], scope);
        if (i)
            out.sql += ", ";
        out.sql += v.sql;
        out.columns.push_back({numbered("C", i + 1), toColumnType(v.type)});
    }
    finish(out);
    return out;
}

// Resolves the table, then assembles the SQL text clause by clause. Every value to be stored
// passes through assign(), whether it comes from VALUES, a query or SET, so the column rules are
// applied in one place.
Translation Translator::dml(const Statement& st)
{
    Translation out;
    const CatalogTable* table = findTable(st.table);
    if (!table)
        ora::raise<942>();
    const std::string tableSql = tableIdentifier(table->name, ctx_.dialect);
    if (st.kind == StatementKind::Insert) {
        std::vector<const CatalogColumn*> targets;
        // Without a column list the targets are all the table's columns in catalog order; values
        // are matched to them by position.
        if (st.columns.empty()) {
            for (auto& c : table->columns)
                targets.push_back(&c);
        } else {
            for (auto& name : st.columns) {
                auto it = std::find_if(table->columns.begin(), table->columns.end(),
                                       [&](const CatalogColumn& c) { return c.name == name; });
                if (it == table->columns.end())
                    ora::raise<904>("\"" + name + "\"");
                // INSERT (A, B, A) stops here at the third name with ORA-00957.
                for (auto* seen : targets)
                    if (seen->name == name)
                        ora::raise<957>();
                targets.push_back(&*it);
            }
        }
        std::string cols;
        for (auto* c : targets)
            cols += (cols.empty() ? "" : ", ") + quoteIdentifier(c->name);
        out.sql = "INSERT INTO " + tableSql + " (" + cols + ") ";
        if (st.query) {
            auto r = compound(*st.query, nullptr);
            // Too many values is ORA-00913, too few ORA-00947. The counts must be equal before the
            // loop below, which indexes r.cols by target.
            if (r.cols.size() > targets.size())
                ora::raise<913>();
            if (r.cols.size() < targets.size())
                ora::raise<947>();
            std::string list;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                // The query becomes the derived table q and its results are picked by position, so
                // each can be wrapped in its target column's conversion and checks without
                // touching the query itself.
                T v{numbered("q.c", i + 1), r.cols[i].type};
                list += (i ? ", " : "") + assign(v, *targets[i], table->name).sql;
            }
            out.sql += "SELECT " + list + " FROM (" + r.sql + ") AS q";
        } else {
            if (st.values.size() > targets.size())
                ora::raise<913>();
            if (st.values.size() < targets.size())
                ora::raise<947>();
            Scope scope;
            std::string list;
            for (std::size_t i = 0; i < targets.size(); ++i)
                list += (i ? ", " : "") + assign(value(*st.values[i], scope), *targets[i], table->name).sql;
            out.sql += "VALUES (" + list + ")";
        }
    } else {
        // UPDATE and DELETE share a scope with the target table as its single source. The SQL
        // alias s0 must match the "AS s0" written into both statements.
        Scope scope;
        Source s;
        // An alias replaces the table name as the qualifier; otherwise the last part of the
        // table's name serves.
        s.alias = st.alias.empty() ? st.table.back() : st.alias;
        s.tableKey = upper(table->name);
        s.sqlAlias = "s0";
        s.isTable = true;
        for (auto& c : table->columns) {
            s.cols.push_back({c.name, c.type, columnSql("s0", c)});
            s.cols.back().blankPadded = c.blankPadded;
        }
        scope.sources.push_back(std::move(s));
        if (st.kind == StatementKind::Update) {
            out.isUpdate = true;
            out.sql = "UPDATE " + tableSql + " AS s0 SET ";
            std::set<std::string> seen;
            for (std::size_t i = 0; i < st.assignments.size(); ++i) {
                const auto& a = st.assignments[i];
                auto it = std::find_if(table->columns.begin(), table->columns.end(),
                                       [&](const CatalogColumn& c) { return c.name == a.column; });
                if (it == table->columns.end())
                    ora::raise<904>("\"" + a.column + "\"");
                if (!seen.insert(a.column).second)
                    ora::raise<957>();
                // The right side is translated in the table's scope, so SET A = A + 1 can read the
                // row's current value.
                out.sql += (i ? ", " : "") + quoteIdentifier(a.column) + " = "
                           + assign(value(*a.value, scope), *it, table->name).sql;
            }
        } else {
            out.sql = "DELETE FROM " + tableSql + " AS s0";
        }
        if (st.where)
            out.sql += " WHERE " + condition(*st.where, scope).sql;
    }
    finish(out);
    return out;
}

// Assignment to a column: Oracle converts to the column's type, rounds a number to the
// column's scale and refuses one that needs more digits than its precision allows
// (ORA-01438), refuses texts longer than the column (ORA-12899) and pads a CHAR(n) text with
// blanks to n characters; '' is never stored.
T Translator::assign(T v, const CatalogColumn& column, const std::string& table)
{
    const Ty target = column.type;
    // Conversion comes first because the tests below inspect the converted SQL text.
    T out = convert(std::move(v), target);
    out.type = target;
    // A plain NULL needs no rounding, length check or padding.
    if (out.sql == "NULL")
        return out;
    if (target == Ty::Number && column.precision > 0) {
        // A whole-number literal that fits is stored as written.
        const bool digitsOnly = out.sql.find_first_not_of("0123456789-") == std::string::npos;
        // The minus sign is not a digit. For NUMBER(5,2), 5 - 2 leaves three whole digits: -123 is
        // stored as written, while 1234 goes through ora_number_fit. A negative scale always does,
        // since even whole numbers may need rounding.
        const auto digits = static_cast<int>(out.sql.size() - (out.sql.front() == '-' ? 1 : 0));
        if (!digitsOnly || column.scale < 0 || digits > column.precision - column.scale)
            out.sql = "ora_number_fit(" + out.sql + ", " + std::to_string(column.precision) + ", "
                      + std::to_string(column.scale) + ")";
    }
    if (target == Ty::Text) {
        if (column.maxLength > 0) {
            std::string name;
            std::size_t start = 0;
            // On a server every table is in a schema; one of the user's own is named as the
            // embedded engine names a table made without one.
            if (pg() && table.rfind(ctx_.user + ".", 0) == 0)
                start = ctx_.user.size() + 1;
            // Quotes each dotted part for the error text: NORDA.EMP with column NOME gives
            // "NORDA"."EMP"."NOME", or "EMP"."NOME" on a server when NORDA is the user. At the
            // last part dot is npos, and substr runs to the end.
            for (;;) {
                auto dot = table.find('.', start);
                name += "\"" + table.substr(start, dot - start) + "\".";
                if (dot == std::string::npos)
                    break;
                start = dot + 1;
            }
            name += "\"" + column.name + "\"";
            out.sql = "ora_check_length(" + out.sql + ", " + std::to_string(column.maxLength) + ", " + literal(name)
                      + ")";
            // Padding wraps the length check, so the check sees the text before blanks are added:
            // for CHAR(3), 'AB' passes with two characters and is then filled to three.
            if (column.blankPadded)
                out.sql = "ora_rpad(" + out.sql + ", " + std::to_string(column.maxLength) + ")";
        } else if (out.sql.front() != '\'') {
            // Whether an expression yields '' is known only when it runs, so the SQL itself turns
            // it into NULL.
            out.sql = "NULLIF(" + out.sql + ", '')";
        }
    }
    return out;
}

} // namespace r206::oradb::translate
