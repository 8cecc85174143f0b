// Expressions and functions: every expression typed, Oracle's implicit conversions and NULL
// rules made explicit, operators and Oracle's scalar and aggregate functions.

#include "oradb/translate/internal.h"

#include <algorithm>

namespace r206::oradb::translate {

T Translator::toNumber(T v)
{
    switch (v.type) {
    case Ty::Number: case Ty::Null: return v;
    case Ty::Text: return {"ora_to_number(" + v.sql + ")", Ty::Number};
    case Ty::Date: inconsistent(Ty::Number, Ty::Date);
    case Ty::Bool: fail("ORA-00920: invalid relational operator");
    }
    return v;
}

T Translator::toText(T v)
{
    switch (v.type) {
    case Ty::Text: case Ty::Null: return v;
    case Ty::Number: return {"ora_num_to_text(" + v.sql + ")", Ty::Text};
    case Ty::Date: return {"ora_date_to_text(" + v.sql + ")", Ty::Text};
    case Ty::Bool: fail("ORA-00920: invalid relational operator");
    }
    return v;
}

T Translator::toDate(T v)
{
    switch (v.type) {
    case Ty::Date: case Ty::Null: return v;
    case Ty::Text: return {"ora_text_to_date(" + v.sql + ")", Ty::Date};
    case Ty::Number: inconsistent(Ty::Date, Ty::Number);
    case Ty::Bool: fail("ORA-00920: invalid relational operator");
    }
    return v;
}

T Translator::convert(T v, Ty target)
{
    switch (target) {
    case Ty::Number: return toNumber(std::move(v));
    case Ty::Text: return toText(std::move(v));
    case Ty::Date: return toDate(std::move(v));
    default: return v;
    }
}

// Brings two operands of a comparison to one type, as Oracle's implicit conversion does.
void Translator::coerce(T& a, T& b)
{
    if (a.type == b.type || a.type == Ty::Null || b.type == Ty::Null) return;
    if (a.type == Ty::Bool || b.type == Ty::Bool) fail("ORA-00920: invalid relational operator");
    if (a.type == Ty::Number && b.type == Ty::Text) b = toNumber(b);
    else if (a.type == Ty::Text && b.type == Ty::Number) a = toNumber(a);
    else if (a.type == Ty::Date && b.type == Ty::Text) b = toDate(b);
    else if (a.type == Ty::Text && b.type == Ty::Date) a = toDate(a);
    else inconsistent(a.type, b.type);
}

T Translator::value(const Expr& e, const Scope& scope)
{
    T v = expr(e, scope);
    if (v.type == Ty::Bool) fail("ORA-00936: missing expression");
    return v;
}

T Translator::condition(const Expr& e, const Scope& scope)
{
    T v = expr(e, scope);
    if (v.type != Ty::Bool) fail("ORA-00920: invalid relational operator");
    return v;
}

// A numeric literal as SQLite reads it: "2.50" → "2.5", "2.0" → "2" (an integer, as
// Oracle's NUMBER holds it), ".5" → "0.5".
std::string Translator::numberLiteral(const std::string& text)
{
    std::size_t end = text.size();
    if (text.find_first_of("eE") == std::string::npos && text.find('.') != std::string::npos) {
        while (end > 0 && text[end - 1] == '0') --end;
        if (end > 0 && text[end - 1] == '.') --end;
    }
    std::string out;
    out.reserve(end + 1);
    if (end == 0 || text[0] == '.') out.push_back('0');
    out.append(text, 0, end);
    return out;
}

T Translator::expr(const Expr& e, const Scope& scope)
{
    switch (e.kind) {
    case ExprKind::Number: return {numberLiteral(e.text), Ty::Number};
    case ExprKind::String: return {literal(e.text), Ty::Text};
    case ExprKind::Null: return {"NULL", Ty::Null};
    case ExprKind::Bind: {
        Ty t = Ty::Null;
        std::string s = bind(e.text, t);
        return {s, t};
    }
    case ExprKind::Name: return name(e, scope);
    case ExprKind::Call: return call(e, scope);
    case ExprKind::Unary: {
        T v = toNumber(value(*e.args[0], scope));
        if (v.type == Ty::Null) v.type = Ty::Number;
        // A unary plus changes nothing; it stays only on a bare number, which must not
        // turn into a select-list position.
        if (e.text == "+" && e.args[0]->kind != ExprKind::Number)
            return {v.sql, Ty::Number};
        return {"(" + e.text + v.sql + ")", Ty::Number};
    }
    case ExprKind::Binary: return binary(e, scope);
    case ExprKind::Compare: {
        T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
        coerce(a, b);
        return {"(" + a.sql + " " + e.text + " " + b.sql + ")", Ty::Bool};
    }
    case ExprKind::And:
    case ExprKind::Or: {
        std::string s = "(";
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            if (i) s += e.kind == ExprKind::And ? " AND " : " OR ";
            s += condition(*e.args[i], scope).sql;
        }
        return {s + ")", Ty::Bool};
    }
    case ExprKind::Not: return {"(NOT " + condition(*e.args[0], scope).sql + ")", Ty::Bool};
    case ExprKind::IsNull: {
        T a = value(*e.args[0], scope);
        return {"(" + a.sql + (e.negated ? " IS NOT NULL)" : " IS NULL)"), Ty::Bool};
    }
    case ExprKind::Between: {
        T a = value(*e.args[0], scope), lo = value(*e.args[1], scope), hi = value(*e.args[2], scope);
        T a2 = a;
        coerce(a, lo);
        coerce(a2, hi);
        if (a.sql != a2.sql) {
            return {"(" + std::string(e.negated ? "NOT " : "") + "(" + a.sql + " >= " + lo.sql + " AND " + a2.sql
                        + " <= " + hi.sql + "))", Ty::Bool};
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
            if (target == Ty::Null) target = it;
            else if (target == Ty::Text && (it == Ty::Number || it == Ty::Date)) target = it;
        }
        if (target != Ty::Null) a = convert(a, target);
        std::string s = "(" + a.sql + (e.negated ? " NOT IN (" : " IN (");
        for (std::size_t i = 0; i < items.size(); ++i) {
            T v = target == Ty::Null ? items[i] : convert(items[i], target);
            s += (i ? ", " : "") + v.sql;
        }
        return {s + "))", Ty::Bool};
    }
    case ExprKind::InQuery: {
        T a = value(*e.args[0], scope);
        auto r = compound(*e.query, &scope);
        if (r.cols.size() != 1) fail(r.cols.size() > 1 ? "ORA-00913: too many values" : "ORA-00947: not enough values");
        T c{"c1", r.cols[0].type};
        coerce(a, c);
        std::string sub = c.sql == "c1" ? r.sql : "SELECT " + c.sql + " FROM (" + r.sql + ")";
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
        if (e.args.size() > 2) s += ", " + toText(value(*e.args[2], scope)).sql;
        s += ")";
        return {e.negated ? "(NOT " + s + ")" : s, Ty::Bool};
    }
    case ExprKind::Case: return caseExpr(e, scope);
    case ExprKind::SubQuery: {
        auto r = compound(*e.query, &scope);
        if (r.cols.size() != 1) fail("ORA-00913: too many values");
        // SQLite answers a scalar subquery's first row; Oracle refuses a second one.
        return {"(SELECT ora_single_row(c1) FROM (" + r.sql + "))", r.cols[0].type};
    }
    }
    fail("ORA-00936: missing expression");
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
        for (const auto& [op, operand] : chain(e, isConcat)) {
            T v = value(*operand, scope);
            // ora_concat writes a number as TO_CHAR does; only dates need converting.
            if (v.type != Ty::Number) v = toText(std::move(v));
            // SQLite takes at most 127 arguments: every 100 operands nest one call deeper.
            if (count > 0 && count % kMaxArguments == 0) s = "ora_concat(" + s + ")";
            s += (count ? ", " : "") + v.sql;
            ++count;
        }
        return {s + ")", Ty::Text};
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
                    if (openDivision) s += ")";
                    s = "ora_div(" + s + ", " + v;
                    divisors = 1;
                }
                openDivision = true;
            } else {
                if (openDivision) s += ")";
                openDivision = false;
                s += " * " + v;
            }
        }
        if (openDivision) s += ")";
        return {"(" + s + ")", Ty::Number};
    }
    // + and -: numbers, or date arithmetic
    std::string s;
    Ty result = Ty::Null;
    for (const auto& [op, operand] : chain(e, isAdditive)) {
        T b = value(*operand, scope);
        if (b.type == Ty::Text) b = toNumber(b);
        if (op.empty()) {
            s = b.sql;
            result = b.type;
            continue;
        }
        const Ty a = result;
        if (a == Ty::Date && b.type == Ty::Date) {
            if (op == "+") fail("ORA-00975: date + date not allowed");
            result = Ty::Number;
        } else if (a == Ty::Date) {
            result = Ty::Date;
        } else if (b.type == Ty::Date) {
            if (op == "-") inconsistent(Ty::Number, Ty::Date);
            result = Ty::Date;
        } else {
            result = Ty::Number;
        }
        s += " " + op + " " + b.sql;
    }
    return {"(" + s + ")", result};
}

T Translator::caseExpr(const Expr& e, const Scope& scope)
{
    std::size_t i = 0;
    T operand;
    if (e.hasOperand) operand = value(*e.args[i++], scope);
    std::size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
    std::vector<std::pair<std::string, T>> branches;
    Ty result = Ty::Null;
    for (; i + 1 < pairsEnd + 1 && i < pairsEnd; i += 2) {
        std::string when;
        if (e.hasOperand) {
            T a = operand, w = value(*e.args[i], scope);
            coerce(a, w);
            when = "(" + a.sql + " = " + w.sql + ")";
        } else {
            when = condition(*e.args[i], scope).sql;
        }
        T then = value(*e.args[i + 1], scope);
        if (result == Ty::Null) result = then.type;
        else if (then.type != Ty::Null && then.type != result) inconsistent(result, then.type);
        branches.emplace_back(when, then);
    }
    T otherwise{"NULL", Ty::Null};
    if (e.hasElse) {
        otherwise = value(*e.args.back(), scope);
        if (result == Ty::Null) result = otherwise.type;
        else if (otherwise.type != Ty::Null && otherwise.type != result) inconsistent(result, otherwise.type);
    }
    std::string s = "(CASE";
    for (auto& [when, then] : branches) s += " WHEN " + when + " THEN " + then.sql;
    if (e.hasElse) s += " ELSE " + otherwise.sql;
    return {s + " END)", result};
}

void Translator::arity(const Expr& e, std::size_t min, std::size_t max)
{
    if (e.args.size() < min || e.args.size() > max)
        fail("ORA-00909: invalid number of arguments");
}

std::string Translator::args(const Expr& e, const Scope& scope, const std::vector<Ty>& types)
{
    std::string s;
    for (std::size_t i = 0; i < e.args.size(); ++i) {
        Ty t = i < types.size() ? types[i] : types.back();
        s += (i ? ", " : "") + convert(value(*e.args[i], scope), t).sql;
    }
    return s;
}

T Translator::call(const Expr& e, const Scope& scope)
{
    if (e.names.size() > 1) return routineCall(e.names, e.args, scope, false);
    const std::string& f = e.names[0];
    if (aggregates().count(f)) return aggregate(e, scope);
    if (e.star || e.distinct) fail("ORA-00936: missing expression");
    using V = std::vector<Ty>;
    const Ty N = Ty::Number, X = Ty::Text, D = Ty::Date;
    auto simple = [&](const char* sqlName, std::size_t min, std::size_t max, const V& types, Ty result) -> T {
        arity(e, min, max);
        return {std::string(sqlName) + "(" + args(e, scope, types) + ")", result};
    };
    if (f == "NVL") {
        arity(e, 2, 2);
        T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
        Ty t = a.type == Ty::Null ? b.type : a.type;
        if (t != Ty::Null) b = convert(b, t);
        return {"COALESCE(" + a.sql + ", " + b.sql + ")", t};
    }
    if (f == "COALESCE") {
        if (e.args.size() < 2) fail("ORA-00938: not enough arguments for function");
        std::vector<T> vs;
        Ty t = Ty::Null;
        for (auto& a : e.args) {
            vs.push_back(value(*a, scope));
            if (t == Ty::Null) t = vs.back().type;
        }
        std::string s = "COALESCE(";
        for (std::size_t i = 0; i < vs.size(); ++i) {
            if (vs[i].type != Ty::Null && t != Ty::Null && vs[i].type != t) inconsistent(t, vs[i].type);
            s += (i ? ", " : "") + vs[i].sql;
        }
        return {s + ")", t};
    }
    if (f == "NVL2") {
        arity(e, 3, 3);
        T a = value(*e.args[0], scope), b = value(*e.args[1], scope), c = value(*e.args[2], scope);
        Ty t = b.type == Ty::Null ? c.type : b.type;
        if (t != Ty::Null) c = convert(c, t);
        return {"(CASE WHEN " + a.sql + " IS NOT NULL THEN " + b.sql + " ELSE " + c.sql + " END)", t};
    }
    if (f == "NULLIF") {
        arity(e, 2, 2);
        T a = value(*e.args[0], scope), b = value(*e.args[1], scope);
        Ty t = a.type;
        coerce(a, b);
        return {"NULLIF(" + a.sql + ", " + b.sql + ")", t};
    }
    if (f == "DECODE") return decode(e, scope);
    if (f == "CONCAT") {
        arity(e, 2, 2);
        std::string s = "ora_concat(";
        for (std::size_t i = 0; i < 2; ++i) {
            T v = value(*e.args[i], scope);
            if (v.type != Ty::Number) v = toText(std::move(v));
            s += (i ? ", " : "") + v.sql;
        }
        return {s + ")", Ty::Text};
    }
    if (f == "TO_CHAR") {
        arity(e, 1, 3);
        T v = value(*e.args[0], scope);
        std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1], scope)).sql : "";
        if (v.type == Ty::Date) return {"ora_date_to_text(" + v.sql + fmt + ")", Ty::Text};
        if (v.type == Ty::Number || (v.type == Ty::Null && !fmt.empty()))
            return {fmt.empty() ? "ora_num_to_text(" + v.sql + ")" : "ora_num_to_char(" + v.sql + fmt + ")", Ty::Text};
        if (v.type == Ty::Text && !fmt.empty()) return {"ora_num_to_char(ora_to_number(" + v.sql + ")" + fmt + ")", Ty::Text};
        return {v.sql, Ty::Text};
    }
    if (f == "TO_DATE") {
        arity(e, 1, 3);
        T v = value(*e.args[0], scope);
        if (v.type == Ty::Date && e.args.size() == 1) return v;
        std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1], scope)).sql : "";
        return {"ora_text_to_date(" + toText(v).sql + fmt + ")", Ty::Date};
    }
    if (f == "TO_NUMBER") {
        arity(e, 1, 3);
        T v = value(*e.args[0], scope);
        if (v.type == Ty::Date) inconsistent(Ty::Number, Ty::Date);
        std::string fmt = e.args.size() > 1 ? ", " + toText(value(*e.args[1], scope)).sql : "";
        return {"ora_to_number(" + v.sql + fmt + ")", Ty::Number};
    }
    if (f == "TRUNC" || f == "ROUND") {
        arity(e, 1, 2);
        T v = value(*e.args[0], scope);
        const bool date = v.type == Ty::Date;
        std::string second;
        if (e.args.size() > 1)
            second = ", " + convert(value(*e.args[1], scope), date ? X : N).sql;
        std::string fn = f == "TRUNC" ? (date ? "ora_trunc_date(" : "ora_trunc_num(")
                                      : (date ? "ora_round_date(" : "ora_round_num(");
        return {fn + (date ? v.sql : toNumber(v).sql) + second + ")", date ? D : N};
    }
    if (f == "UPPER") return simple("ora_upper", 1, 1, {X}, X);
    if (f == "LOWER") return simple("ora_lower", 1, 1, {X}, X);
    if (f == "INITCAP") return simple("ora_initcap", 1, 1, {X}, X);
    if (f == "SUBSTR") return simple("ora_substr", 2, 3, {X, N, N}, X);
    if (f == "INSTR") return simple("ora_instr", 2, 4, {X, X, N, N}, N);
    if (f == "LENGTH") return simple("ora_length", 1, 1, {X}, N);
    if (f == "LPAD") return simple("ora_lpad", 2, 3, {X, N, X}, X);
    if (f == "RPAD") return simple("ora_rpad", 2, 3, {X, N, X}, X);
    if (f == "LTRIM") return simple("ora_ltrim", 1, 2, {X, X}, X);
    if (f == "RTRIM") return simple("ora_rtrim", 1, 2, {X, X}, X);
    if (f == "TRIM") {
        const char* fn = e.text == "LEADING" ? "ora_ltrim" : e.text == "TRAILING" ? "ora_rtrim" : "ora_trim";
        return simple(fn, 1, 2, {X, X}, X);
    }
    if (f == "REPLACE") return simple("ora_replace", 2, 3, {X, X, X}, X);
    if (f == "TRANSLATE") return simple("ora_translate", 3, 3, {X, X, X}, X);
    if (f == "CHR") return simple("ora_chr", 1, 1, {N}, X);
    if (f == "ASCII") return simple("ora_ascii", 1, 1, {X}, N);
    if (f == "ABS") return simple("ora_abs", 1, 1, {N}, N);
    if (f == "SIGN") return simple("ora_sign", 1, 1, {N}, N);
    if (f == "CEIL") return simple("ora_ceil", 1, 1, {N}, N);
    if (f == "FLOOR") return simple("ora_floor", 1, 1, {N}, N);
    if (f == "MOD") return simple("ora_mod", 2, 2, {N, N}, N);
    if (f == "POWER") return simple("ora_power", 2, 2, {N, N}, N);
    if (f == "ADD_MONTHS") return simple("ora_add_months", 2, 2, {D, N}, D);
    if (f == "MONTHS_BETWEEN") return simple("ora_months_between", 2, 2, {D, D}, N);
    if (f == "LAST_DAY") return simple("ora_last_day", 1, 1, {D}, D);
    if (f == "GREATEST" || f == "LEAST") {
        if (e.args.empty()) fail("ORA-00938: not enough arguments for function");
        arity(e, 1, 255);
        std::string s = f == "GREATEST" ? "ora_greatest(" : "ora_least(";
        Ty t = X;
        for (std::size_t i = 0; i < e.args.size(); ++i) {
            T v = value(*e.args[i], scope);
            if (i == 0 && v.type != Ty::Null) t = v.type;
            s += (i ? ", " : "") + convert(std::move(v), t).sql;
        }
        return {s + ")", t};
    }
    return routineCall(e.names, e.args, scope, false);
}

T Translator::aggregate(const Expr& e, const Scope& scope)
{
    if (!scope.aggregatesAllowed) fail("ORA-00934: group function is not allowed here");
    const std::string& f = e.names[0];
    ++aggregateSeen_;
    if (e.star) {
        if (f != "COUNT") fail("ORA-00936: missing expression");
        return {"count(*)", Ty::Number};
    }
    arity(e, 1, 1);
    // An aggregate's argument is evaluated row by row: no nested aggregates.
    Scope inner = scope;
    inner.aggregatesAllowed = false;
    T v = value(*e.args[0], inner);
    std::string d = e.distinct ? "DISTINCT " : "";
    if (f == "COUNT") return {"count(" + d + v.sql + ")", Ty::Number};
    if (f == "SUM") return {"sum(" + d + toNumber(v).sql + ")", Ty::Number};
    if (f == "AVG") return {"avg(" + d + toNumber(v).sql + ")", Ty::Number};
    return {(f == "MIN" ? "min(" : "max(") + d + v.sql + ")", v.type};
}

T Translator::decode(const Expr& e, const Scope& scope)
{
    if (e.args.size() < 3) fail("ORA-00938: not enough arguments for function");
    // Each argument is translated once: a DECODE nested in another's result costs no more
    // than the outer one.
    std::vector<T> a;
    a.reserve(e.args.size());
    for (const auto& arg : e.args) a.push_back(value(*arg, scope));
    T subject = a[0];
    std::size_t pairs = (e.args.size() - 1) / 2;
    bool hasDefault = (e.args.size() - 1) % 2 == 1;
    Ty cmp = a[1].type == Ty::Null ? subject.type : a[1].type;
    if (cmp != Ty::Null) subject = convert(subject, cmp);
    Ty result = a[2].type == Ty::Null ? Ty::Text : a[2].type;
    std::string s = "(CASE";
    for (std::size_t i = 0; i < pairs; ++i) {
        T search = a[1 + 2 * i];
        if (cmp != Ty::Null) search = convert(search, cmp);
        if (search.type == Ty::Null) s += " WHEN " + subject.sql + " IS NULL";
        else s += " WHEN " + subject.sql + " IS " + search.sql;
        s += " THEN " + convert(a[2 + 2 * i], result).sql;
    }
    if (hasDefault) s += " ELSE " + convert(a.back(), result).sql;
    return {s + " END)", result};
}

} // namespace r206::oradb::translate
