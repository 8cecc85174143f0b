// The functions the PostgreSQL translation of a statement calls: the names the embedded
// engine's SQLite functions have (ora_…), with Oracle's answers over the server's types
// (numeric, text, timestamp). A text result that would be empty is NULL, as in Oracle.

#include "pgdb/support.h"

#include "common/oraerrors.h"

namespace r206::pgdb::detail {

namespace {

/// An Oracle error's text as an SQL string for PL/pgSQL's format(): every argument a %s.
std::string errorPattern(int code, int arguments = 0)
{
    const std::string pattern = arguments == 3 ? ora::text(code, {"%s", "%s", "%s"}) : ora::text(code);
    std::string out = "'";
    for (char c : pattern) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

/// RAISE of an Oracle error with a SQLSTATE the driver's table maps to the same code.
std::string raise(int code, const char* sqlstate)
{
    return std::string("RAISE EXCEPTION USING ERRCODE = '") + sqlstate + "', MESSAGE = " + errorPattern(code) + ";";
}

} // namespace

void addOracleFunctions(std::vector<std::string>& out)
{
    const std::string S = "CREATE OR REPLACE FUNCTION r206_support.";
    const std::string sql = " LANGUAGE sql IMMUTABLE AS $f$";
    const std::string sqlStable = " LANGUAGE sql STABLE AS $f$";
    const std::string pl = " LANGUAGE plpgsql IMMUTABLE AS $f$";
    const std::string plStable = " LANGUAGE plpgsql STABLE AS $f$";
    const std::string end = "$f$";
    const auto add = [&](const std::string& head, const std::string& kind, const std::string& body) {
        out.push_back(S + head + kind + body + end);
    };

    // The session's date format, as ALTER SESSION SET NLS_DATE_FORMAT leaves it; Oracle's RR
    // (a two-digit year) written as the server's YY.
    add("ora_date_format() RETURNS text", sqlStable,
        "SELECT coalesce(nullif(current_setting('r206.nls_date_format', true), ''), 'DD-MON-RR')");
    // Oracle's FM switches the padding off for every element after it (a second FM switches
    // it on again); the server's applies to the next element only.
    add("ora_format_model(f text) RETURNS text", pl,
        "DECLARE out text := ''; i int := 1; n int := char_length(f); fm boolean := false; e text; "
        "elements text[] := ARRAY['YYYY', 'SYYYY', 'RRRR', 'HH24', 'HH12', 'MONTH', 'YYY', 'DDD', 'MON', "
        "'DAY', 'YY', 'RR', 'MM', 'DD', 'HH', 'MI', 'SS', 'DY', 'WW', 'IW', 'Y', 'D', 'Q', 'W', 'J']; "
        "BEGIN WHILE i <= n LOOP "
        "IF substr(f, i, 1) = '\"' THEN e := substr(f, i, strpos(substr(f, i + 1), '\"') + 1); "
        "IF e = substr(f, i, 1) THEN e := substr(f, i); END IF; out := out || e; i := i + char_length(e); "
        "CONTINUE; END IF; "
        "IF upper(substr(f, i, 2)) = 'FM' THEN fm := NOT fm; i := i + 2; CONTINUE; END IF; "
        "e := NULL; FOR k IN 1 .. array_length(elements, 1) LOOP "
        "IF upper(substr(f, i, char_length(elements[k]))) = elements[k] THEN "
        "e := substr(f, i, char_length(elements[k])); EXIT; END IF; END LOOP; "
        "IF e IS NULL THEN out := out || substr(f, i, 1); i := i + 1; CONTINUE; END IF; "
        "i := i + char_length(e); "
        "IF upper(e) = 'RRRR' THEN e := 'YYYY'; ELSIF upper(e) = 'RR' THEN e := 'YY'; END IF; "
        "out := out || CASE WHEN fm THEN 'FM' ELSE '' END || e; END LOOP; RETURN out; END");

    // || and CONCAT: NULLs skipped, no text at all is NULL.
    add("ora_concat(VARIADIC a text[]) RETURNS text", sql, "SELECT nullif(array_to_string(a, ''), '')");
    // TO_CHAR of a number without a model: no trailing zeros, no zero before the point.
    add("ora_num_to_text(n numeric) RETURNS text", sql,
        R"(SELECT regexp_replace(trim_scale(n)::text, '^(-?)0\.', '\1.'))");
    // Number models: D and G are Oracle's '.' and ',' whatever the server's locale says.
    add("ora_number_model(f text) RETURNS text", sql, "SELECT translate(f, 'DdGg', '..,,')");
    add("ora_num_to_char(n numeric, f text) RETURNS text", sql,
        "SELECT CASE WHEN upper(f) = 'TM' OR upper(f) = 'TM9' THEN r206_support.ora_num_to_text(n) "
        "ELSE nullif(to_char(n, r206_support.ora_number_model(f)), '') END");
    // The NLS parameter of TO_CHAR and TO_NUMBER: {decimal, group, currency} of
    // "NLS_NUMERIC_CHARACTERS = ',.' NLS_CURRENCY = 'x'"; anything else is ORA-12702.
    add("ora_nls(nls text) RETURNS text[]", plStable,
        R"(DECLARE m text[]; rest text := nls; d text := '.'; g text := ','; c text := '$'; BEGIN )"
        R"(FOR m IN SELECT regexp_matches(nls, '([A-Za-z_]+)\s*=\s*''([^'']*)''', 'g') LOOP )"
        R"(rest := replace(rest, m[1], ''); )"
        R"(IF upper(m[1]) = 'NLS_NUMERIC_CHARACTERS' THEN )"
        R"(IF char_length(m[2]) <> 2 OR substr(m[2], 1, 1) = substr(m[2], 2, 1) OR m[2] ~ '[0-9+<>-]' THEN )"
            + raise(12702, "P0001")
            + " END IF; d := substr(m[2], 1, 1); g := substr(m[2], 2, 1); "
              "ELSIF upper(m[1]) = 'NLS_CURRENCY' THEN c := m[2]; "
              "ELSIF upper(m[1]) <> 'NLS_ISO_CURRENCY' OR m[2] = '' THEN "
            + raise(12702, "P0001") + " END IF; END LOOP; "
            + R"(IF regexp_replace(rest, '\s*=\s*''[^'']*''', '', 'g') !~ '^\s*$' THEN )" + raise(12702, "P0001")
            + " END IF; RETURN ARRAY[d, g, c]; END");
    add("ora_num_to_char(n numeric, f text, nls text) RETURNS text", plStable,
        R"(DECLARE p text[]; r text; BEGIN IF nls IS NULL OR f IS NULL THEN RETURN NULL; END IF; )"
        R"(p := r206_support.ora_nls(nls); )"
        R"(r := to_char(n, regexp_replace(r206_support.ora_number_model(f), '[Ll]', '"' || )"
        R"(replace(p[3], '"', '') || '"', 'g')); )"
        R"(IF f ~ '[DdGg]' THEN r := translate(r, '.,', p[1] || p[2]); END IF; RETURN nullif(r, ''); END)");
    add("ora_date_to_text(d timestamp, f text DEFAULT NULL) RETURNS text", sqlStable,
        "SELECT nullif(to_char(d, r206_support.ora_format_model(coalesce(f, r206_support.ora_date_format()))), '')");
    add("ora_text_to_date(t text, f text DEFAULT NULL) RETURNS timestamp(0)", plStable,
        "BEGIN IF t IS NULL THEN RETURN NULL; END IF; "
        "RETURN to_timestamp(t, r206_support.ora_format_model(coalesce(f, r206_support.ora_date_format())))"
        "::timestamp(0); EXCEPTION WHEN invalid_datetime_format OR datetime_field_overflow THEN "
            + raise(1861, "22007") + " END");
    add("ora_to_number(t text, f text DEFAULT NULL, nls text DEFAULT NULL) RETURNS numeric", plStable,
        "DECLARE p text[]; BEGIN IF t IS NULL THEN RETURN NULL; END IF; IF f IS NULL THEN RETURN t::numeric; END IF; "
        "IF nls IS NOT NULL THEN p := r206_support.ora_nls(nls); t := replace(t, p[3], ''); "
        "f := replace(replace(f, 'L', ''), 'l', ''); IF f ~ '[DdGg]' THEN t := translate(t, p[1] || p[2], '.,'); "
        "END IF; END IF; RETURN to_number(t, r206_support.ora_number_model(f)); EXCEPTION WHEN "
        "invalid_text_representation OR data_exception THEN "
            + raise(1722, "22P02") + " END");
    add("ora_to_number(n numeric, f text DEFAULT NULL, nls text DEFAULT NULL) RETURNS numeric", sql, "SELECT n");

    // Day arithmetic: a number of days (fractions too) added to a date; the days between two.
    add("ora_add_days(d timestamp, n numeric) RETURNS timestamp(0)", sql,
        "SELECT (d + round(n * 86400) * interval '1 second')::timestamp(0)");
    add("ora_days_between(a timestamp, b timestamp) RETURNS numeric", sql,
        "SELECT trim_scale(extract(epoch FROM a - b) / 86400)");
    add("ora_date_unit(f text) RETURNS text", plStable,
        "DECLARE u text := CASE upper(coalesce(f, 'DD')) "
        "WHEN 'DD' THEN 'day' WHEN 'DDD' THEN 'day' WHEN 'J' THEN 'day' "
        "WHEN 'MM' THEN 'month' WHEN 'MON' THEN 'month' WHEN 'MONTH' THEN 'month' WHEN 'RM' THEN 'month' "
        "WHEN 'YYYY' THEN 'year' WHEN 'SYYYY' THEN 'year' WHEN 'YYY' THEN 'year' WHEN 'YY' THEN 'year' "
        "WHEN 'Y' THEN 'year' WHEN 'YEAR' THEN 'year' WHEN 'RRRR' THEN 'year' WHEN 'RR' THEN 'year' "
        "WHEN 'HH' THEN 'hour' WHEN 'HH12' THEN 'hour' WHEN 'HH24' THEN 'hour' "
        "WHEN 'MI' THEN 'minute' WHEN 'Q' THEN 'quarter' WHEN 'IW' THEN 'week' END; "
        "BEGIN IF u IS NULL THEN "
            + raise(1821, "22007") + " END IF; RETURN u; END");
    add("ora_trunc_date(d timestamp, f text DEFAULT NULL) RETURNS timestamp(0)", sqlStable,
        "SELECT date_trunc(r206_support.ora_date_unit(f), d)::timestamp(0)");
    // ROUND of a date: the nearer unit boundary (a month from its 16th, a year from July).
    add("ora_round_date(d timestamp, f text DEFAULT NULL) RETURNS timestamp(0)", sqlStable,
        "SELECT (CASE u WHEN 'month' THEN date_trunc('month', d) + CASE WHEN extract(day FROM d) >= 16 THEN "
        "interval '1 month' ELSE interval '0' END WHEN 'year' THEN date_trunc('year', d) + CASE WHEN "
        "extract(month FROM d) >= 7 THEN interval '1 year' ELSE interval '0' END "
        "WHEN 'quarter' THEN date_trunc('quarter', d + interval '45 days') "
        "ELSE date_trunc(u, d + CASE u WHEN 'day' THEN interval '12 hours' WHEN 'hour' THEN interval '30 minutes' "
        "WHEN 'minute' THEN interval '30 seconds' ELSE interval '84 hours' END) END)::timestamp(0) "
        "FROM (SELECT r206_support.ora_date_unit(f) AS u) x");
    add("ora_add_months(d timestamp, n numeric) RETURNS timestamp(0)", sql,
        "SELECT (CASE WHEN d::date = (date_trunc('month', d) + interval '1 month - 1 day')::date THEN "
        "date_trunc('month', d) + trunc(n)::int * interval '1 month' + interval '1 month - 1 day' "
        "+ (d - date_trunc('day', d)) ELSE d + trunc(n)::int * interval '1 month' END)::timestamp(0)");
    add("ora_last_day(d timestamp) RETURNS timestamp(0)", sql,
        "SELECT (date_trunc('month', d) + interval '1 month - 1 day' + (d - date_trunc('day', d)))::timestamp(0)");
    add("ora_months_between(a timestamp, b timestamp) RETURNS numeric", sql,
        "SELECT CASE WHEN extract(day FROM a) = extract(day FROM b) OR (a::date = r206_support.ora_last_day(a)::date "
        "AND b::date = r206_support.ora_last_day(b)::date) THEN (extract(year FROM a) - extract(year FROM b)) * 12 "
        "+ extract(month FROM a) - extract(month FROM b) ELSE trim_scale((extract(year FROM a) - "
        "extract(year FROM b)) * 12 + extract(month FROM a) - extract(month FROM b) + (extract(day FROM a) - "
        "extract(day FROM b) + extract(epoch FROM (a - date_trunc('day', a)) - (b - date_trunc('day', b))) / 86400) "
        "/ 31) END");

    // SYSDATE: the server's clock, or the one a session sets (r206.sysdate, for tests).
    add("ora_sysdate() RETURNS timestamp(0)", sqlStable,
        "SELECT coalesce(nullif(current_setting('r206.sysdate', true), '')::timestamp(0), localtimestamp(0))");
    // A scalar subquery's one row: a second one is ORA-01427, as the embedded engine's.
    add("ora_single_row_step(s anyarray, v anyelement) RETURNS anyarray", plStable,
        "BEGIN IF s IS NOT NULL THEN " + raise(1427, "21000") + " END IF; RETURN ARRAY[v]; END");
    add("ora_single_row_final(s anyarray) RETURNS anyelement", sql, "SELECT s[1]");
    out.emplace_back("CREATE OR REPLACE AGGREGATE r206_support.ora_single_row(anyelement) (SFUNC = "
                     "r206_support.ora_single_row_step, STYPE = anyarray, FINALFUNC = "
                     "r206_support.ora_single_row_final)");

    // Numbers.
    add("ora_trunc_num(n numeric, d numeric DEFAULT 0) RETURNS numeric", sql,
        "SELECT trim_scale(trunc(n, trunc(d)::int))");
    add("ora_round_num(n numeric, d numeric DEFAULT 0) RETURNS numeric", sql,
        "SELECT trim_scale(round(n, trunc(d)::int))");
    // A value for a NUMBER(p,s) column: rounded to s places; more than p - s digits before
    // the point is ORA-01438.
    // (STABLE, not IMMUTABLE, here and in every function that raises: the planner folds an
    // IMMUTABLE call of constants before a row is read, and an UPDATE of no row raises nothing.)
    add("ora_number_fit(n numeric, p numeric, s numeric) RETURNS numeric", plStable,
        "DECLARE r numeric := round(n, s::int); BEGIN IF r IS NOT NULL AND abs(r) >= power(10::numeric, (p - s)::int) "
        "THEN "
            + raise(1438, "22003") + " END IF; RETURN trim_scale(r); END");
    add("ora_div(VARIADIC a numeric[]) RETURNS numeric", plStable,
        "DECLARE r numeric := a[1]; BEGIN FOR i IN 2 .. array_length(a, 1) LOOP IF a[i] = 0 THEN "
            + raise(1476, "22012")
            + " END IF; r := round(round(r, 40) / a[i], 40); END LOOP; RETURN trim_scale(r); END");
    add("ora_ceil(n numeric) RETURNS numeric", sql, "SELECT ceil(n)");
    add("ora_floor(n numeric) RETURNS numeric", sql, "SELECT floor(n)");
    add("ora_abs(n numeric) RETURNS numeric", sql, "SELECT abs(n)");
    add("ora_sign(n numeric) RETURNS numeric", sql, "SELECT sign(n)");
    add("ora_mod(m numeric, n numeric) RETURNS numeric", sql, "SELECT CASE WHEN n = 0 THEN m ELSE mod(m, n) END");
    add("ora_power(m numeric, n numeric) RETURNS numeric", sql, "SELECT trim_scale(power(m, n))");
    // GREATEST and LEAST are NULL when an argument is.
    add("ora_greatest(VARIADIC a anycompatiblearray) RETURNS anycompatible", sql,
        "SELECT CASE WHEN array_position(a, NULL) IS NULL THEN (SELECT max(x) FROM unnest(a) x) END");
    add("ora_least(VARIADIC a anycompatiblearray) RETURNS anycompatible", sql,
        "SELECT CASE WHEN array_position(a, NULL) IS NULL THEN (SELECT min(x) FROM unnest(a) x) END");

    // Texts: a length of 0 is NULL; a column's length is checked as an assignment does.
    add("ora_check_length(t text, n numeric, col text) RETURNS text", plStable,
        "BEGIN IF t = '' THEN RETURN NULL; END IF; IF char_length(t) > n THEN RAISE EXCEPTION USING ERRCODE = "
        "'22001', MESSAGE = format("
            + errorPattern(12899, 3) + ", col, char_length(t), n); END IF; RETURN t; END");
    add("ora_trim(t text, c text DEFAULT ' ') RETURNS text", sql, "SELECT nullif(btrim(t, c), '')");
    add("ora_ltrim(t text, c text DEFAULT ' ') RETURNS text", sql, "SELECT nullif(ltrim(t, c), '')");
    add("ora_rtrim(t text, c text DEFAULT ' ') RETURNS text", sql, "SELECT nullif(rtrim(t, c), '')");
    // Oracle's LIKE is case-sensitive and has no escape character unless one is named.
    add("ora_like(t text, p text) RETURNS boolean", sql, "SELECT t LIKE p ESCAPE ''");
    add("ora_like(t text, p text, e text) RETURNS boolean", sql, "SELECT t LIKE p ESCAPE e");
    add("ora_upper(t text) RETURNS text", sql, "SELECT upper(t)");
    add("ora_lower(t text) RETURNS text", sql, "SELECT lower(t)");
    add("ora_initcap(t text) RETURNS text", sql, "SELECT initcap(t)");
    // SUBSTR: position 0 is 1, a negative one counts from the end.
    add("ora_substr(t text, p numeric, n numeric DEFAULT NULL) RETURNS text", sql,
        "SELECT CASE WHEN n IS NOT NULL AND trunc(n) < 1 THEN NULL "
        "WHEN trunc(p) < 0 AND -trunc(p) > char_length(t) THEN NULL ELSE nullif(substr(t, CASE WHEN trunc(p) = 0 "
        "THEN 1 WHEN trunc(p) < 0 THEN char_length(t) + trunc(p)::int + 1 ELSE trunc(p)::int END, "
        "coalesce(trunc(n)::int, 2147483647)), '') END");
    add("ora_instr(t text, s text, p numeric DEFAULT 1, o numeric DEFAULT 1) RETURNS numeric", pl,
        "DECLARE pos int := trunc(p); occ int := trunc(o); len int := char_length(t); w int := char_length(s); "
        "found int := 0; i int; step int := 1; BEGIN "
        "IF t IS NULL OR s IS NULL OR p IS NULL OR o IS NULL THEN RETURN NULL; END IF; "
        "IF pos = 0 OR occ < 1 THEN RETURN 0; END IF; "
        "IF pos > 0 THEN i := pos; ELSE i := len + pos + 1; step := -1; END IF; "
        "WHILE i >= 1 AND i <= len LOOP IF substr(t, i, w) = s THEN found := found + 1; "
        "IF found = occ THEN RETURN i; END IF; END IF; i := i + step; END LOOP; RETURN 0; END");
    add("ora_length(t text) RETURNS numeric", sql, "SELECT nullif(char_length(t), 0)");
    add("ora_lpad(t text, n numeric, c text DEFAULT ' ') RETURNS text", sql,
        "SELECT nullif(lpad(t, trunc(n)::int, c), '')");
    add("ora_rpad(t text, n numeric, c text DEFAULT ' ') RETURNS text", sql,
        "SELECT nullif(rpad(t, trunc(n)::int, c), '')");
    add("ora_replace(t text, s text, r text DEFAULT NULL) RETURNS text", sql,
        "SELECT CASE WHEN s IS NULL THEN t ELSE nullif(replace(t, s, coalesce(r, '')), '') END");
    add("ora_translate(t text, a text, b text) RETURNS text", sql, "SELECT nullif(translate(t, a, b), '')");
    add("ora_chr(n numeric) RETURNS text", sql, "SELECT chr(trunc(n)::int)");
    add("ora_ascii(t text) RETURNS numeric", sql, "SELECT ascii(t)");
}

} // namespace r206::pgdb::detail
