#pragma once
// Oracle's scalar functions as SQLite functions. The Oracle-to-SQLite translator emits calls
// to the functions below; every name is prefixed `ora_` and stays stable. Each is a row of the
// function table (function_table.h, rows in sqlite_functions.cpp), from which both the
// translator and registerOracleFunctions read it.
//
// Value conventions (both directions):
//   number  INTEGER or REAL. A number argument given as TEXT is converted as TO_NUMBER does
//           (ORA-01722 when it is not a number). Results are INTEGER whenever the value is a
//           whole number that fits, REAL otherwise.
//   date    REAL day count from 30/12/1899, the time of day as the fraction. A date argument
//           given as TEXT is converted by the session's NLS_DATE_FORMAT (implicit conversion).
//   text    UTF-8. Oracle's '' is NULL: no function returns empty text, it returns NULL.
//   bool    INTEGER 1 / 0, NULL when unknown.
// Unless said otherwise a NULL argument gives a NULL result.
//
// | SQL function                              | arguments                         | result |
// |-------------------------------------------|-----------------------------------|--------|
// | ora_concat(a, b, ...)                     | text... (1 or more)               | text: `a || b || ...`; NULL operands skipped, NULL only when every operand is NULL or '' |
// | ora_num_to_text(n)                        | number                            | text: TO_CHAR(n) ("3", ".5", "-1.25", "-.001"; past 40 characters scientific, "1.0000000000000000000000000000000000E+40") |
// | ora_num_to_char(n, fmt [, nls])           | number, text [, text]             | text: TO_CHAR(n, fmt [, nls]); 9 0 . , D G FM S MI PR $ L B EEEE X V TM; ORA-01481 on a bad model; overflow gives '#'s; nls sets what D, G and L print (ORA-12702) |
// | ora_date_to_text(d [, fmt])               | date [, text]                     | text: TO_CHAR(d [, fmt]); the session's NLS_DATE_FORMAT when fmt is absent |
// | ora_text_to_date(t [, fmt])               | text [, text]                     | date: TO_DATE(t [, fmt]); implicit text-to-date conversion is the one-argument form; ORA-01861, ORA-01843, ORA-01847, ORA-01830, ... |
// | ora_to_number(t [, fmt [, nls]])          | text or number [, text [, text]]  | number: TO_NUMBER; a number argument is returned as it is; ORA-01722; nls as for ora_num_to_char |
// | ora_trunc_date(d [, fmt])                 | date [, text]                     | date: TRUNC(d [, fmt]) (default 'DD'); CC YYYY YEAR Y.. IYYY Q MONTH MON MM RM WW IW W DDD DD J DAY DY D HH HH12 HH24 MI |
// | ora_round_date(d [, fmt])                 | date [, text]                     | date: ROUND(d [, fmt]) with the same format units |
// | ora_trunc_num(n [, digits])               | number [, number]                 | number: TRUNC(n [, digits]) |
// | ora_round_num(n [, digits])               | number [, number]                 | number: ROUND(n [, digits]), half away from zero in decimal |
// | ora_number_fit(n, p, s)                   | number, number, number            | number: n as a NUMBER(p, s) column stores it, rounded to s (negative: before the point); ORA-01438 when it needs more than p - s integer digits |
// | ora_ceil(n), ora_floor(n)                 | number                            | number |
// | ora_abs(n), ora_sign(n)                   | number                            | number (sign: -1, 0, 1) |
// | ora_div(a, b)                             | number, number                    | number: a / b, never integer division; ORA-01476 when b is 0 |
// | ora_mod(a, b)                             | number, number                    | number: MOD; the sign of a; MOD(a, 0) = a |
// | ora_power(a, b)                           | number, number                    | number |
// | ora_sysdate()                             | -                                 | date: the session clock, seconds precision (not deterministic) |
// | ora_add_months(d, n)                      | date, number                      | date: ADD_MONTHS; the last day of a month stays the last day |
// | ora_months_between(d1, d2)                | date, date                        | number: MONTHS_BETWEEN |
// | ora_last_day(d)                           | date                              | date: LAST_DAY (time kept) |
// | ora_upper(t), ora_lower(t)                | text                              | text: Latin-1, Latin Extended-A, Greek and Cyrillic letters change case too |
// | ora_initcap(t)                            | text                              | text: INITCAP |
// | ora_substr(t, pos [, len])                | text, number [, number]           | text: SUBSTR in characters; pos 0 counts as 1, negative counts from the end; NULL when empty |
// | ora_instr(t, sub [, pos [, occ]])         | text, text [, number [, number]]  | number: INSTR in characters; negative pos searches backwards; 0 when not found; ORA-01428 on occ < 1 |
// | ora_length(t)                             | text                              | number: LENGTH in characters |
// | ora_lpad(t, n [, pad]), ora_rpad(...)     | text, number [, text]             | text: LPAD / RPAD to n characters (pad ' ' by default); NULL when n < 1 |
// | ora_trim(t [, c])                         | text [, text]                     | text: TRIM(BOTH c FROM t), c one character (ORA-30001), ' ' by default |
// | ora_ltrim(t [, set]), ora_rtrim(t [, set])| text [, text]                     | text: LTRIM / RTRIM of every character in set (' ' by default); also TRIM(LEADING/TRAILING c FROM t) |
// | ora_replace(t, s [, r])                   | text, text [, text]               | text: REPLACE; NULL s gives t; NULL/absent r removes s |
// | ora_translate(t, from, to)                | text, text, text                  | text: TRANSLATE |
// | ora_like(t, pattern [, escape])           | text, text [, text]               | bool: Oracle LIKE, case sensitive, % and _; ORA-01424 on a bad escape |
// | ora_greatest(a, ...), ora_least(a, ...)   | all number (or date) or all text  | same type: GREATEST / LEAST; NULL when any is NULL; text compares by bytes |
// | ora_chr(n)                                | number                            | text: the character with that Unicode code point |
// | ora_ascii(t)                              | text                              | number: code point of the first character |
// | ora_nvl2(a, b, c)                         | any, any, any                     | b when a is not NULL, else c (a NULL a is not an error) |
// | ora_sort_key(dirs, v1, ...)               | text, any...                      | blob: one key that sorts as ORDER BY v1, v2, ... (dirs: a letter per value, A/a ascending, D/d descending, capital when NULL is the highest value); equal for equal values term by term |
// | ora_decode_match(x, s1, ...)              | any...                            | number: the position of the first s that is x under IS (NULL matches NULL), 0 when none |
//
// Left to the translator (no function needed): NVL / COALESCE (SQLite's coalesce), DECODE
// (CASE with IS, which matches NULL with NULL; ora_decode_match when the subject is costly), date + n and date - date (REAL arithmetic),
// TO_CHAR(text) (the text itself), CAST and numeric comparisons.
//
// Errors are raised with sqlite3_result_error and the Oracle text from the catalogue of
// messages (common/oraerrors.h), always beginning with "ORA-nnnnn: " (e.g. "ORA-01722: invalid
// number"); the engine turns them into r206::DatabaseError with that code.

#include "oradb/session.h"

struct sqlite3;

namespace r206::oradb {

/// Registers every `ora_` function on the connection. `session` gives the NLS date format
/// and the clock; it is not owned and must outlive the connection (or be re-registered);
/// null uses Oracle's defaults (DD-MON-RR, the local clock). Changes to the session (ALTER
/// SESSION SET NLS_DATE_FORMAT) apply from the next call on.
/// Deterministic functions carry SQLITE_DETERMINISTIC. Throws DatabaseError when SQLite
/// refuses a registration.
void registerOracleFunctions(sqlite3* db, SessionState* session);

} // namespace r206::oradb
