// The translator's entry points and the small text helpers its passes share; the passes
// themselves live in oradb/translate/.

#include "oradb/functions/function_table.h"
#include "oradb/translate/internal.h"

#include <cctype>

namespace r206::oradb {

namespace translate {

// "prefix" followed by a number (written so that GCC 12's -Wrestrict stays quiet).
std::string numbered(const char* prefix, long long n)
{
    // The prefix must not be null, since a std::string is built from it.
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

std::string upper(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The separator goes in front of a name only once there is text before it, so an empty list gives
// an empty string and leading empty names leave no separator: "", "A" with ", " gives "A".
std::string joinNames(const std::vector<std::string>& names, const char* sep)
{
    std::string out;
    for (const auto& n : names) {
        if (!out.empty())
            out += sep;
        out += n;
    }
    return out;
}

// Each part gets its own quotes and the dots stay outside them, so NORDA_VEN and ROMANEIO become
// "NORDA_VEN"."ROMANEIO".
std::string quotedNames(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& n : names) {
        if (!out.empty())
            out += ".";
        out += "\"" + n + "\"";
    }
    return out;
}

// A quote inside the text is doubled so that it does not end the literal: d'água becomes
// 'd''água'. Empty text gives just the two quotes.
std::string literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// Ty::Null has no name of its own and is reported as CHAR, together with Ty::Text.
std::string typeName(Ty t)
{
    switch (t) {
    case Ty::Number:
        return "NUMBER";
    case Ty::Date:
        return "DATE";
    case Ty::Bool:
        return "BOOLEAN";
    default:
        return "CHAR";
    }
}

[[noreturn]] void inconsistent(Ty expected, Ty got)
{
    ora::raise<932>(typeName(expected), typeName(got));
}

// At least one digit is required, so "()" and an empty text fail. "(2)" and "1 + 1" pass, while
// "2.0" and "1,2" fail on the point and the comma.
bool readAsPosition(const std::string& sql)
{
    return !sql.empty() && sql.find_first_of("0123456789") != std::string::npos
           && sql.find_first_not_of("0123456789()+- ") == std::string::npos;
}

bool isAggregate(const std::string& name)
{
    const fn::FunctionRow* row = fn::findOracleFunction(name);
    return row && row->rule == fn::Rule::Aggregate;
}

} // namespace translate

// The translator keeps a pointer to the statement's text. Without one it points at a static empty
// string, which outlives the translator, so sqlText_ is not left null by this call.
Translation translateQuery(const ast::Query& query, const TranslateContext& context)
{
    translate::Translator t(context);
    static const std::string empty;
    t.sqlText_ = context.sqlText ? context.sqlText : &empty;
    return t.query(query);
}

Translation translateDml(const ast::Statement& statement, const TranslateContext& context)
{
    translate::Translator t(context);
    static const std::string empty;
    t.sqlText_ = context.sqlText ? context.sqlText : &empty;
    return t.dml(statement);
}

Translation translateValues(const std::vector<ast::ExprP>& values, const TranslateContext& context)
{
    translate::Translator t(context);
    static const std::string empty;
    t.sqlText_ = context.sqlText ? context.sqlText : &empty;
    return t.values(values);
}

} // namespace r206::oradb
