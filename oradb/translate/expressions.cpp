// Expressions and functions: every expression typed, Oracle's implicit conversions and NULL
// rules made explicit, operators and Oracle's scalar and aggregate functions.

#include "oradb/functions/function_table.h"
#include "oradb/translate/internal.h"

#include <algorithm>
#include <cctype>

namespace r206::oradb::translate {

T Translator::toNumber(T v)
{
    switch (v.type) {
    case Ty::Number:
    case Ty::Null:
        return v;
    case Ty::Text:
        return {"ora_to_number(" + v.sql + ")", Ty::Number};
    case Ty::Date:
        inconsistent(Ty::Number, Ty::Date);
    case Ty::Bool:
        ora::raise<920>();
    }
    return v;
}

T Translator::toText(T v)
{
    switch (v.type) {
    case Ty::Text:
    case Ty::Null:
        return v;
    case Ty::Number:
        return {"ora_num_to_text(" + v.sql + ")", Ty::Text};
    case Ty::Date:
        return {"ora_date_to_text(" + v.sql + ")", Ty::Text};
    case Ty::Bool:
        ora::raise<920>();
    }
    return v;
}

T Translator::toDate(T v)
{
    switch (v.type) {
    case Ty::Date:
    case Ty::Null:
        return v;
    case Ty::Text:
        return {"ora_text_to_date(" + v.sql + ")", Ty::Date};
    case Ty::Number:
        inconsistent(Ty::Date, Ty::Number);
    case Ty::Bool:
        ora::raise<920>();
    }
    return v;
}

T Translator::convert(T v, Ty target)
{
    switch (target) {
    case Ty::Number:
        return toNumber(std::move(v));
    case Ty::Text:
        return toText(std::move(v));
    case Ty::Date:
        return toDate(std::move(v));
    default:
        return v;
    }
}

// Brings two operands of a comparison to one type, as Oracle's implicit conversion does.
void Translator::coerce(T& a, T& b)
{
    if (a.type == b.type || a.type == Ty::Null || b.type == Ty::Null)
        return;
    if (a.type == Ty::Bool || b.type == Ty::Bool)
        ora::raise<920>();
    if (a.type == Ty::Number && b.type == Ty::Text)
        b = toNumber(b);
    else if (a.type == Ty::Text && b.type == Ty::Number)
        a = toNumber(a);
    else if (a.type == Ty::Date && b.type == Ty::Text)
        b = toDate(b);
    else if (a.type == Ty::Text && b.type == Ty::Date)
        a = toDate(a);
    else
        inconsistent(a.type, b.type);
}

// Two CHAR values (CHAR columns, text literals) compare blank-padded, as if the shorter had
// blanks added: trailing blanks do not count. A VARCHAR2 on either side compares as it is.
void Translator::blankPadded(T& a, const Expr& ea, T& b, const Expr& eb)
{
    if (!isChar(a) || !isChar(b))
        return;
    unpad(a, ea);
    unpad(b, eb);
}

// A CHAR value without its trailing blanks: a literal's are cut here, a column's by rtrim.
void Translator::unpad(T& v, const Expr& e)
{
    if (e.kind == ExprKind::String) {
        std::string text = e.text;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        v.sql = literal(text);
    } else {
        v.sql = "rtrim(" + v.sql + ", ' ')";
    }
}

T Translator::value(const Expr& e, const Scope& scope)
{
    T v = expr(e, scope);
    if (v.type == Ty::Bool)
        ora::raise<936>();
    return v;
}

T Translator::condition(const Expr& e, const Scope& scope)
{
    T v = expr(e, scope);
    if (v.type != Ty::Bool)
        ora::raise<920>();
    return v;
}

// A numeric literal as SQLite reads it: "2.50" → "2.5", "2.0" → "2" (an integer, as
// Oracle's NUMBER holds it), ".5" → "0.5".
std::string Translator::numberLiteral(const std::string& text)
{
    std::size_t end = text.size();
    if (text.find_first_of("eE") == std::string::npos && text.find('.') != std::string::npos) {
        while (end > 0 && text[end - 1] == '0')
            --end;
        if (end > 0 && text[end - 1] == '.')
            --end;
    }
    std::string out;
    out.reserve(end + 1);
    if (end == 0 || text[0] == '.')
        out.push_back('0');
    out.append(text, 0, end);
    return out;
}

std::string Translator::sameValue(const std::string& a, const std::string& b) const
{
    return a + (pg() ? " IS NOT DISTINCT FROM " : " IS ") + b;
}

std::string Translator::derived(const std::string& sql)
{
    if (pg())
        return "(" + sql + ") AS " + numbered("q", ++aliasCounter_);
    return "(" + sql + ")";
}

T Translator::expr(const Expr& e, const Scope& scope)
{
    switch (e.kind) {
    case ExprKind::Number:
        // The server reads 2 as an integer (2 / 3 is 0 there, 10^10 * 10^10 overflows);
        // Oracle's NUMBER is its numeric.
        if (pg())
            return {"CAST(" + numberLiteral(e.text) + " AS numeric)", Ty::Number};
        return {numberLiteral(e.text), Ty::Number};
    case ExprKind::String:
        return {literal(e.text), Ty::Text, false, true};
    case ExprKind::Null:
        return {"NULL", Ty::Null};
    case ExprKind::Bind: {
        Ty t = Ty::Null;
        std::string s = bind(e.text, t);
        return {s, t};
    }
    case ExprKind::Name:
        return name(e, scope);
    case ExprKind::Call:
        return call(e, scope);
    case ExprKind::Unary: {
        T v = toNumber(value(*e.args[0], scope));
        if (v.type == Ty::Null)
            v.type = Ty::Number;
        // A unary plus changes nothing; it stays only on a bare number, which must not
        // turn into a select-list position.
        if (e.text == "+" && e.args[0]->kind != ExprKind::Number)
            return {v.sql, Ty::Number};
        return {"(" + e.text + v.sql + ")", Ty::Number};
    }
    case ExprKind::Binary:
        return binary(e, scope);
    case ExprKind::Compare: {
        T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
        coerce(a, b);
        blankPadded(a, *e.args[0], b, *e.args[1]);
        return {"(" + a.sql + " " + e.text + " " + b.sql + ")", Ty::Bool};
    }
    case ExprKind::And:
    case ExprKind::Or: {
        std::string s = "(";
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            if (i)
                s += e.kind == ExprKind::And ? " AND " : " OR ";
            s += condition(*e.args[i], scope).sql;
        }
        return {s + ")", Ty::Bool};
    }
    case ExprKind::Not:
        return {"(NOT " + condition(*e.args[0], scope).sql + ")", Ty::Bool};
    case ExprKind::IsNull: {
        T a = value(*e.args[0], scope);
        return {"(" + a.sql + (e.negated ? " IS NOT NULL)" : " IS NULL)"), Ty::Bool};
    }
    case ExprKind::Between: {
        T a = value(*e.args[0], scope), lo = value(*e.args[1], scope), hi = value(*e.args[2], scope);
        if (isChar(a) && isChar(lo) && isChar(hi)) {
            unpad(a, *e.args[0]);
            unpad(lo, *e.args[1]);
            unpad(hi, *e.args[2]);
        }
        T a2 = a;
        coerce(a, lo);
        coerce(a2, hi);
        if (a.sql != a2.sql) {
            return {"(" + std::string(e.negated ? "NOT " : "") + "(" + a.sql + " >= " + lo.sql + " AND " + a2.sql
                        + " <= " + hi.sql + "))",
                    Ty::Bool};
        }
        return {"(" + a.sql + (e.negated ? " NOT" : "") + " BETWEEN " + lo.sql + " AND " + hi.sql + ")", Ty::Bool};
    }
    case ExprKind::InList: {
        T a = value(*e.args[0], scope);
        std::vector<T> items;
        Ty target = a.type;
        for (std::size_t i = 1; i < e.args.size(); ++i) {
            items.push_back(value(*e.args[i], scope));
            Ty it = items.back().type;
            if (target == Ty::Null)
                target = it;
            else if (target == Ty::Text && (it == Ty::Number || it == Ty::Date))
                target = it;
        }
        if (target != Ty::Null)
            a = convert(a, target);
        // a IN (x, y) is a = x OR a = y: each CHAR value of the list compares blank-padded
        // with a CHAR a, the others as they are. The list is written as one IN of the CHAR
        // values and one of the others (NOT IN: both must hold).
        std::string padded, plain;
        for (std::size_t i = 0; i < items.size(); ++i) {
            T v = target == Ty::Null ? items[i] : convert(items[i], target);
            const bool pad = isChar(a) && isChar(v);
            if (pad)
                unpad(v, *e.args[i + 1]);
            std::string& list = pad ? padded : plain;
            list += (list.empty() ? "" : ", ") + v.sql;
        }
        const std::string in = e.negated ? " NOT IN (" : " IN (";
        T unpadded = a;
        if (!padded.empty())
            unpad(unpadded, *e.args[0]);
        if (plain.empty())
            return {"(" + unpadded.sql + in + padded + "))", Ty::Bool};
        if (padded.empty())
            return {"(" + a.sql + in + plain + "))", Ty::Bool};
        return {"((" + unpadded.sql + in + padded + ")) " + (e.negated ? "AND" : "OR") + " (" + a.sql + in + plain
                    + ")))",
                Ty::Bool};
    }
    case ExprKind::InQuery: {
        T a = value(*e.args[0], scope);
        auto r = compound(*e.query, &scope);
        if (r.cols.size() > 1)
            ora::raise<913>();
        if (r.cols.size() < 1)
            ora::raise<947>();
        T c{"c1", r.cols[0].type, true, r.cols[0].blankPadded};
        coerce(a, c);
        // A CHAR column of the subquery compares blank-padded with a CHAR value.
        if (isChar(a) && isChar(c)) {
            unpad(a, *e.args[0]);
            c.sql = "rtrim(c1, ' ')";
        }
        std::string sub = c.sql == "c1" ? r.sql : "SELECT " + c.sql + " FROM " + derived(r.sql);
        return {"(" + a.sql + (e.negated ? " NOT IN (" : " IN (") + sub + "))", Ty::Bool};
    }
    case ExprKind::Exists: {
        auto r = compound(*e.query, &scope);
        return {"(EXISTS (" + r.sql + "))", Ty::Bool};
    }
    case ExprKind::Like: {
        T a = toText(value(*e.args[0], scope));
        T p = toText(value(*e.args[1], scope));
        std::string s = "ora_like(" + a.sql + ", " + p.sql;
        if (e.args.size() > 2)
            s += ", " + toText(value(*e.args[2], scope)).sql;
        s += ")";
        return {e.negated ? "(NOT " + s + ")" : s, Ty::Bool};
    }
    case ExprKind::Case:
        return caseExpr(e, scope);
    case ExprKind::SubQuery: {
        auto r = compound(*e.query, &scope);
        if (r.cols.size() != 1)
            ora::raise<913>();
        // SQLite answers a scalar subquery's first row; Oracle refuses a second one.
        if (pg())
            return {"(SELECT ora_single_row(c1) FROM " + derived(r.sql) + ")", r.cols[0].type};
        return {"(SELECT ora_single_row(c1) FROM (" + r.sql + "))", r.cols[0].type};
    }
    case ExprKind::Quantified:
        return quantified(e, scope);
    }
    ora::raise<936>();
}

// x op ANY (…) and x op ALL (…), over a list or a subquery's rows: ANY is true when one
// comparison is, ALL when none is false; otherwise NULL when a comparison is NULL. Each row
// scores its comparison (true 2, NULL 1, false 0) so that one pass decides: the highest score
// for ANY, the lowest for ALL. No rows: ANY false, ALL true.
T Translator::quantified(const Expr& e, const Scope& scope)
{
    T left = value(*e.args[0], scope);
    const std::string alias = numbered("s", ++aliasCounter_);
    std::string rows;
    T right;
    if (e.query) {
        auto r = compound(*e.query, &scope);
        if (r.cols.size() > 1)
            ora::raise<913>();
        if (r.cols.empty())
            ora::raise<947>();
        rows = "(" + r.sql + ")";
        right = {alias + ".c1", r.cols[0].type, true, r.cols[0].blankPadded};
        coerce(left, right);
        // A CHAR column of the subquery compares blank-padded with a CHAR value.
        if (isChar(left) && isChar(right)) {
            unpad(left, *e.args[0]);
            right.sql = "rtrim(" + right.sql + ", ' ')";
        }
    } else {
        std::vector<T> items;
        Ty target = left.type;
        for (std::size_t i = 1; i < e.args.size(); ++i) {
            items.push_back(value(*e.args[i], scope));
            const Ty t = items.back().type;
            if (target == Ty::Null)
                target = t;
            else if (target == Ty::Text && (t == Ty::Number || t == Ty::Date))
                target = t;
        }
        if (target != Ty::Null)
            left = convert(left, target);
        // Each CHAR value of the list compares blank-padded with a CHAR left side, the others
        // as they are: a second column says which (1: blank-padded).
        std::vector<T> values;
        bool anyPadded = false, anyPlain = false;
        for (std::size_t i = 0; i < items.size(); ++i) {
            values.push_back(target == Ty::Null ? items[i] : convert(items[i], target));
            const bool pad = isChar(left) && isChar(values.back());
            if (pad)
                unpad(values.back(), *e.args[i + 1]);
            (pad ? anyPadded : anyPlain) = true;
        }
        const bool mixed = anyPadded && anyPlain;
        rows = "(VALUES ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            rows += (i ? ", (" : "(") + values[i].sql;
            if (mixed)
                rows += isChar(left) && isChar(values[i]) ? ", 1" : ", 0";
            rows += ")";
        }
        rows += ")";
        right = {alias + ".column1", target};
        if (anyPadded) {
            T unpadded = left;
            unpad(unpadded, *e.args[0]);
            left.sql = mixed ? "(CASE " + alias + ".column2 WHEN 1 THEN " + unpadded.sql + " ELSE " + left.sql + " END)"
                             : unpadded.sql;
        }
    }
    const std::string comparison = "(" + left.sql + " " + e.text + " " + right.sql + ")";
    if (pg()) {
        const std::string score = "(CASE WHEN " + comparison + " THEN 2 WHEN NOT " + comparison + " THEN 0 ELSE 1 END)";
        return {"(SELECT CASE " + std::string(e.all ? "min(" : "max(") + score + ") WHEN " + (e.all ? "0" : "2")
                    + " THEN " + (e.all ? "false" : "true") + " WHEN 1 THEN NULL ELSE " + (e.all ? "true" : "false")
                    + " END FROM " + rows + " AS " + alias + ")",
                Ty::Bool};
    }
    const std::string score = "coalesce(" + comparison + " * 2, 1)";
    if (e.all)
        return {"(SELECT CASE min(" + score + ") WHEN 0 THEN 0 WHEN 1 THEN NULL ELSE 1 END FROM " + rows + " AS "
                    + alias + ")",
                Ty::Bool};
    return {"(SELECT CASE max(" + score + ") WHEN 2 THEN 1 WHEN 1 THEN NULL ELSE 0 END FROM " + rows + " AS " + alias
                + ")",
            Ty::Bool};
}

// The operands of a left-associative chain such as a + b - c, in order, with the
// operator before each (none before the first). Walks the tree's left spine without
// recursion.
std::vector<std::pair<std::string, const Expr*>> Translator::chain(const Expr& e, bool (*member)(const std::string&))
{
    std::vector<std::pair<std::string, const Expr*>> links;
    const Expr* x = &e;
    while (x->kind == ExprKind::Binary && member(x->text)) {
        links.emplace_back(x->text, x->args[1].get());
        x = x->args[0].get();
    }
    links.emplace_back("", x);
    std::reverse(links.begin(), links.end());
    return links;
}

// Chains are written flat, so that a long chain nests the translated statement no deeper
// than one operation: a || b || c as one variadic ora_concat, a + b - c and a * b * c as
// SQLite's own left-associative operators, a / b / c as one variadic ora_div.
T Translator::binary(const Expr& e, const Scope& scope)
{
    if (e.text == "||") {
        std::string s = "ora_concat(";
        std::size_t count = 0;
        bool allChar = true;
        for (const auto& [op, operand] : chain(e, isConcat)) {
            T v = value(*operand, scope);
            // ora_concat writes a number as TO_CHAR does; only dates need converting (on a
            // server, whose functions take typed arguments, numbers too).
            if (v.type != Ty::Number || pg())
                v = toText(std::move(v));
            // SQLite takes at most 127 arguments: every 100 operands nest one call deeper.
            if (count > 0 && count % kMaxArguments == 0)
                s = "ora_concat(" + s + ")";
            s += (count ? ", " : "") + v.sql;
            allChar = allChar && isChar(v);
            ++count;
        }
        // Two CHAR values concatenate to a CHAR value (compared blank-padded); a VARCHAR2,
        // number or date among them makes it VARCHAR2.
        return {s + ")", Ty::Text, false, allChar};
    }
    if (isMultiplicative(e.text)) {
        std::string s;
        bool openDivision = false;
        std::size_t divisors = 0;
        for (const auto& [op, operand] : chain(e, isMultiplicative)) {
            const std::string v = toNumber(value(*operand, scope)).sql;
            if (op.empty()) {
                s = v;
            } else if (op == "/") {
                if (openDivision && divisors < kMaxArguments) {
                    s += ", " + v;
                    ++divisors;
                } else {
                    // SQLite takes at most 127 arguments: every 100 divisors nest one call.
                    if (openDivision)
                        s += ")";
                    s = "ora_div(" + s + ", " + v;
                    divisors = 1;
                }
                openDivision = true;
            } else {
                if (openDivision)
                    s += ")";
                openDivision = false;
                s += " * " + v;
            }
        }
        if (openDivision)
            s += ")";
        return {"(" + s + ")", Ty::Number};
    }
    // + and -: numbers, or date arithmetic
    std::string s;
    Ty result = Ty::Null;
    for (const auto& [op, operand] : chain(e, isAdditive)) {
        T b = value(*operand, scope);
        if (b.type == Ty::Text)
            b = toNumber(b);
        if (op.empty()) {
            s = b.sql;
            result = b.type;
            continue;
        }
        const Ty a = result;
        if (a == Ty::Date && b.type == Ty::Date) {
            if (op == "+")
                ora::raise<975>();
            result = Ty::Number;
        } else if (a == Ty::Date) {
            result = Ty::Date;
        } else if (b.type == Ty::Date) {
            if (op == "-")
                inconsistent(Ty::Number, Ty::Date);
            result = Ty::Date;
        } else {
            result = Ty::Number;
        }
        if (pg() && (a == Ty::Date || b.type == Ty::Date)) {
            // The server's timestamps take days through the support schema's functions: a
            // date and a number of days (also fractions), or the days between two dates.
            if (a == Ty::Date && b.type == Ty::Date)
                s = "ora_days_between(" + s + ", " + b.sql + ")";
            else if (a == Ty::Date)
                s = "ora_add_days(" + s + ", " + (op == "-" ? "-(" + b.sql + ")" : b.sql) + ")";
            else
                s = "ora_add_days(" + b.sql + ", " + s + ")";
            continue;
        }
        s += " " + op + " " + b.sql;
    }
    return {"(" + s + ")", result};
}

T Translator::caseExpr(const Expr& e, const Scope& scope)
{
    std::size_t i = 0;
    T operand;
    if (e.hasOperand)
        operand = value(*e.args[i++], scope);
    std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
    std::vector<std::pair<std::string, T>> branches;
    Ty result = Ty::Null;
    for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2) {
        std::string when;
        if (e.hasOperand) {
            T a = operand, w = value(*e.args[i], scope);
            coerce(a, w);
            blankPadded(a, *e.args[0], w, *e.args[i]);
            when = "(" + a.sql + " = " + w.sql + ")";
        } else {
            when = condition(*e.args[i], scope).sql;
        }
        T then = value(*e.args[i + 1], scope);
        if (result == Ty::Null)
            result = then.type;
        else if (then.type != Ty::Null && then.type != result)
            inconsistent(result, then.type);
        branches.emplace_back(when, then);
    }
    T otherwise{"NULL", Ty::Null};
    if (e.hasElse) {
        otherwise = value(*e.args.back(), scope);
        if (result == Ty::Null)
            result = otherwise.type;
        else if (otherwise.type != Ty::Null && otherwise.type != result)
            inconsistent(result, otherwise.type);
    }
    std::string s = "(CASE";
    for (auto& [when, then] : branches)
        s += " WHEN " + when + " THEN " + then.sql;
    if (e.hasElse)
        s += " ELSE " + otherwise.sql;
    return {s + " END)", result};
}

// f(a1, …, a100, …) as f(f(a1, …, a100), …): SQLite takes at most 127 arguments. For
// COALESCE, GREATEST and LEAST the nested call gives what the flat one would.
std::string Translator::nestedCall(const std::string& function, const std::vector<std::string>& args)
{
    std::string s = function + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0 && i % kMaxArguments == 0)
            s = function + "(" + s + ")";
        s += (i ? ", " : "") + args[i];
    }
    return s + ")";
}

void Translator::arity(const Expr& e, const fn::FunctionRow& row)
{
    if (e.args.size() > kMaxFunctionArguments)
        ora::raise<939>();
    const auto n = static_cast<int>(e.args.size());
    if (n < row.minArgs)
        throw ora::error(row.tooFewCode);
    if (row.maxArgs >= 0 && n > row.maxArgs)
        ora::raise<909>();
}

Ty Translator::typeOf(fn::Kind kind)
{
    switch (kind) {
    case fn::Kind::Number:
        return Ty::Number;
    case fn::Kind::Text:
        return Ty::Text;
    case fn::Kind::Date:
        return Ty::Date;
    case fn::Kind::Bool:
        return Ty::Bool;
    case fn::Kind::Any:
        break;
    }
    return Ty::Null;
}

T Translator::call(const Expr& e, const Scope& scope)
{
    if (e.names.size() > 1)
        return routineCall(e.names, e.args, scope, false);
    const std::string& f = e.names[0];
    const fn::FunctionRow* row = fn::findOracleFunction(f);
    if (!row)
        return routineCall(e.names, e.args, scope, false);
    if (row->rule == fn::Rule::Aggregate)
        return aggregate(e, scope);
    if (e.star || e.distinct)
        ora::raise<936>();
    arity(e, *row);
    if (row->rule == fn::Rule::Call) {
        std::string s(row->sqlName);
        s += "(";
        for (std::size_t i = 0; i < e.args.size(); ++i)
            s += (i ? ", " : "") + convert(value(*e.args[i], scope), typeOf(row->arg(i))).sql;
        return {s + ")", typeOf(row->result)};
    }
    // Functions with a rule of their own.
    const Ty N = Ty::Number, X = Ty::Text, D = Ty::Date;
    if (f == "NVL") {
        T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
        Ty t = a.type == Ty::Null ? b.type : a.type;
        if (t != Ty::Null)
            b = convert(b, t);
        return {"COALESCE(" + a.sql + ", " + b.sql + ")", t};
    }
    if (f == "COALESCE") {
        std::vector<T> vs;
        Ty t = Ty::Null;
        for (auto& a : e.args) {
            vs.push_back(value(*a, scope));
            if (t == Ty::Null)
                t = vs.back().type;
        }
        std::vector<std::string> args;
        for (std::size_t i = 0; i < vs.size(); ++i) {
            if (vs[i].type != Ty::Null && t != Ty::Null && vs[i].type != t)
                inconsistent(t, vs[i].type);
            args.push_back(vs[i].sql);
        }
        return {nestedCall("COALESCE", args), t};
    }
    if (f == "NVL2") {
        T a = value(*e.args[0], scope), b = value(*e.args[1], scope), c = value(*e.args[2], scope);
        Ty t = b.type == Ty::Null ? c.type : b.type;
        if (t != Ty::Null)
            c = convert(c, t);
        return {"(CASE WHEN " + a.sql + " IS NOT NULL THEN " + b.sql + " ELSE " + c.sql + " END)", t};
    }
    if (f == "NULLIF") {
        T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
        Ty t = a.type;
        coerce(a, b);
        return {"NULLIF(" + a.sql + ", " + b.sql + ")", t};
    }
    if (f == "DECODE")
        return decode(e, scope);
    if (f == "CONCAT") {
        std::string s = "ora_concat(";
        for (std::size_t i = 0; i < 2; ++i) {
            T v = value(*e.args[i], scope);
            if (v.type != Ty::Number || pg())
                v = toText(std::move(v));
            s += (i ? ", " : "") + v.sql;
        }
        return {s + ")", Ty::Text};
    }
    if (f == "TO_CHAR") {
        T v = value(*e.args[0], scope);
        std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1], scope)).sql : "";
        if (v.type == Ty::Date)
            return {"ora_date_to_text(" + v.sql + fmt + ")", Ty::Text};
        // A number's NLS parameter says what D, G and L print.
        if (e.args.size() > 2)
            fmt += ", " + toText(value(*e.args[2], scope)).sql;
        if (v.type == Ty::Number || (v.type == Ty::Null && !fmt.empty()))
            return {fmt.empty() ? "ora_num_to_text(" + v.sql + ")" : "ora_num_to_char(" + v.sql + fmt + ")", Ty::Text};
        if (v.type == Ty::Text && !fmt.empty())
            return {"ora_num_to_char(ora_to_number(" + v.sql + ")" + fmt + ")", Ty::Text};
        return {v.sql, Ty::Text};
    }
    if (f == "TO_DATE") {
        T v = value(*e.args[0], scope);
        if (v.type == Ty::Date && e.args.size() == 1)
            return v;
        std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1], scope)).sql : "";
        return {"ora_text_to_date(" + toText(v).sql + fmt + ")", Ty::Date};
    }
    if (f == "TO_NUMBER") {
        T v = value(*e.args[0], scope);
        if (v.type == Ty::Date)
            inconsistent(Ty::Number, Ty::Date);
        std::string fmt;
        for (std::size_t i = 1; i < e.args.size(); ++i)
            fmt += ", " + toText(value(*e.args[i], scope)).sql;
        return {"ora_to_number(" + v.sql + fmt + ")", Ty::Number};
    }
    if (f == "TRUNC" || f == "ROUND") {
        T v = value(*e.args[0], scope);
        const bool date = v.type == Ty::Date;
        std::string second;
        if (e.args.size() > 1)
            second = ", " + convert(value(*e.args[1], scope), date ? X : N).sql;
        std::string fn = f == "TRUNC" ? (date ? "ora_trunc_date(" : "ora_trunc_num(")
                                      : (date ? "ora_round_date(" : "ora_round_num(");
        return {fn + (date ? v.sql : toNumber(v).sql) + second + ")", date ? D : N};
    }
    if (f == "TRIM") {
        const char* fn = e.text == "LEADING" ? "ora_ltrim(" : e.text == "TRAILING" ? "ora_rtrim(" : "ora_trim(";
        std::string s = fn;
        for (std::size_t i = 0; i < e.args.size(); ++i)
            s += (i ? ", " : "") + toText(value(*e.args[i], scope)).sql;
        return {s + ")", X};
    }
    if (f == "GREATEST" || f == "LEAST") {
        Ty t = X;
        std::vector<std::string> args;
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            T v = value(*e.args[i], scope);
            if (i == 0 && v.type != Ty::Null)
                t = v.type;
            args.push_back(convert(std::move(v), t).sql);
        }
        return {nestedCall(f == "GREATEST" ? "ora_greatest" : "ora_least", args), t};
    }
    ora::raise<600>("translator", "no rule for " + f);
}

T Translator::aggregate(const Expr& e, const Scope& scope)
{
    if (!scope.aggregatesAllowed)
        ora::raise<934>();
    const std::string& f = e.names[0];
    ++aggregateSeen_;
    if (e.star) {
        if (f != "COUNT")
            ora::raise<936>();
        return {"count(*)", Ty::Number};
    }
    const fn::FunctionRow& row = *fn::findOracleFunction(f);
    arity(e, row);
    // An aggregate's argument is evaluated row by row: no nested aggregates.
    Scope inner = scope;
    inner.aggregatesAllowed = false;
    T v = value(*e.args[0], inner);
    if (row.arg(0) != fn::Kind::Any)
        v = convert(std::move(v), typeOf(row.arg(0)));
    const std::string d = e.distinct ? "DISTINCT " : "";
    return {std::string(row.sqlName) + "(" + d + v.sql + ")",
            row.result == fn::Kind::Any ? v.type : typeOf(row.result)};
}

T Translator::decode(const Expr& e, const Scope& scope)
{
    if (e.args.size() < 3)
        ora::raise<938>();
    // Each argument is translated once: a DECODE nested in another's result costs no more
    // than the outer one.
    std::vector<T> a;
    a.reserve(e.args.size());
    for (const auto& arg : e.args)
        a.push_back(value(*arg, scope));
    T subject = a[0];
    std::size_t pairs = (e.args.size() - 1) / 2;
    bool hasDefault = (e.args.size() - 1) % 2 == 1;
    Ty cmp = a[1].type == Ty::Null ? subject.type : a[1].type;
    if (cmp != Ty::Null)
        subject = convert(subject, cmp);
    Ty result = a[2].type == Ty::Null ? Ty::Text : a[2].type;
    std::string s = "(CASE";
    // A CHAR subject and CHAR search values compare blank-padded.
    bool padded = isChar(subject);
    for (std::size_t i = 0; i < pairs && padded; ++i)
        padded = isChar(a[1 + 2 * i]) || a[1 + 2 * i].type == Ty::Null;
    if (padded)
        unpad(subject, *e.args[0]);
    std::vector<std::string> searches;
    for (std::size_t i = 0; i < pairs; ++i) {
        T search = a[1 + 2 * i];
        if (cmp != Ty::Null)
            search = convert(search, cmp);
        if (padded && search.type != Ty::Null)
            unpad(search, *e.args[1 + 2 * i]);
        searches.push_back(search.type == Ty::Null ? std::string("NULL") : search.sql);
    }
    // A subject computed by a function is computed once when every search value is a
    // constant (evaluating them all first changes nothing): ora_decode_match gives the
    // position of the one that matches under IS. A function's value has no affinity, so IS
    // compares it with a constant as the helper does.
    const bool once = !pg() && pairs > 1 && pairs < kMaxArguments && isFunctionCall(subject.sql)
                      && std::all_of(searches.begin(), searches.end(), isConstant);
    if (once) {
        s += " ora_decode_match(" + subject.sql;
        for (const auto& search : searches)
            s += ", " + search;
        s += ")";
    }
    for (std::size_t i = 0; i < pairs; ++i) {
        if (once)
            s += " WHEN " + std::to_string(i + 1);
        else if (searches[i] == "NULL")
            s += " WHEN " + subject.sql + " IS NULL";
        else
            s += " WHEN " + sameValue(subject.sql, searches[i]);
        s += " THEN " + convert(a[2 + 2 * i], result).sql;
    }
    if (hasDefault)
        s += " ELSE " + convert(a.back(), result).sql;
    return {s + " END)", result};
}

// SQL that is one call of a function: name(…) with the parenthesis closing at the end (not a
// CAST, whose value has an affinity).
bool Translator::isFunctionCall(const std::string& sql)
{
    std::size_t i = 0;
    while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
        ++i;
    if (i == 0 || i >= sql.size() || sql[i] != '(' || std::isdigit(static_cast<unsigned char>(sql[0]))
        || upper(sql.substr(0, i)) == "CAST")
        return false;
    int depth = 0;
    bool quoted = false;
    for (std::size_t k = i; k < sql.size(); ++k) {
        const char c = sql[k];
        if (c == '\'')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return k + 1 == sql.size();
    }
    return false;
}

// A text or number literal, NULL or a bound parameter.
bool Translator::isConstant(const std::string& sql)
{
    if (sql == "NULL")
        return true;
    if (sql.size() >= 2 && sql.front() == '\'' && sql.back() == '\'') {
        for (std::size_t k = 1; k + 1 < sql.size(); ++k)
            if (sql[k] == '\'' && sql[++k] != '\'')
                return false; // quotes inside come doubled
        return true;
    }
    if (sql.size() >= 2 && sql[0] == '?')
        return std::all_of(sql.begin() + 1, sql.end(),
                           [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    if (sql.empty())
        return false;
    const std::size_t start = sql[0] == '-' ? 1 : 0;
    if (start == sql.size())
        return false;
    return std::all_of(sql.begin() + static_cast<std::ptrdiff_t>(start), sql.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    });
}

} // namespace r206::oradb::translate
