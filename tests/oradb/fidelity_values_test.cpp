// Stored and formatted values checked against Oracle's documented results: NUMBER(p,s) and
// CHAR(n) columns, the NLS parameter of TO_CHAR(number) and TO_NUMBER, and the date format
// elements YEAR, TH and SP. The source of each expected value is named beside it (Oracle
// Database SQL Language Reference unless said otherwise).

#include "engine_fixture.h"

namespace r206::oradb::test {
namespace {

using Values = EngineTest;

constexpr const char* kTooLarge = "ORA-01438: value larger than specified precision allowed for this column";

TEST_F(Values, NumberPrecisionAndScale)
{
    exec("CREATE TABLE NUMS (N NUMBER, N3 NUMBER(3), N32 NUMBER(3,2), N42 NUMBER(4,2), N52 NUMBER(5,2), "
         "N61 NUMBER(6,1), N6M2 NUMBER(6,-2), N45 NUMBER(4,5), N27 NUMBER(2,7), N25 NUMBER(2,5), N9 NUMBER(9), "
         "N92 NUMBER(9,2), N91 NUMBER(9,1), N6 NUMBER(6), N7M2 NUMBER(7,-2), N16 NUMBER(16), N19 NUMBER(19))");
    // NUMBER Data Type, "Storage of Scale and Precision": the value given, the column's type,
    // what is stored ("" where Oracle reports that the value exceeds the precision).
    const struct {
        const char* column;
        const char* value;
        const char* stored;
    } cases[] = {
        {"N", "123.89", "123.89"},
        {"N3", "123.89", "124"},
        {"N32", "123.89", ""},
        {"N42", "123.89", ""},
        {"N52", "123.89", "123.89"},
        {"N61", "123.89", "123.9"},
        {"N6M2", "123.89", "100"},
        {"N45", ".01234", ".01234"},
        {"N45", ".00012", ".00012"},
        {"N45", ".000127", ".00013"},
        {"N27", ".0000012", ".0000012"},
        {"N27", ".00000123", ".0000012"},
        {"N25", "1.2e-4", ".00012"},
        {"N25", "1.2e-5", ".00001"},
        {"N9", "7456123.89", "7456124"},
        {"N92", "7456123.89", "7456123.89"},
        {"N91", "7456123.89", "7456123.9"},
        {"N6", "7456123.89", ""},
        {"N7M2", "7456123.89", "7456100"},
        // Scale above precision: a value from 0.1 up needs more digits than NUMBER(4,5) has.
        {"N45", "0.1", ""},
        {"N45", "-.09999", "-.09999"},
        // A negative scale rounds to hundreds: 10^8 and up no longer fits NUMBER(6,-2).
        {"N6M2", "99999949", "99999900"},
        {"N6M2", "99999950", ""},
        // Rounding can carry into one more digit; whole-number literals are checked too.
        {"N52", "-999.995", ""},
        {"N52", "-999.994", "-999.99"},
        {"N3", "999", "999"},
        {"N3", "1000", ""},
        // Exactly the precision and one past, on both signs and after rounding.
        {"N3", "-999", "-999"},
        {"N3", "-1000", ""},
        {"N3", "999.49", "999"},
        {"N3", "999.5", ""},
        {"N52", "999.99", "999.99"},
        {"N52", "999.995", ""},
        {"N32", "-9.994", "-9.99"},
        {"N32", "-9.995", ""},
        {"N6M2", "-99999949", "-99999900"},
        {"N6M2", "-99999950", ""},
        // Whole numbers beyond 2^53 keep every digit.
        {"N16", "9007199254740993", "9007199254740993"},
        {"N16", "9999999999999999", "9999999999999999"},
        {"N16", "10000000000000000", ""},
        {"N19", "9223372036854775807", "9223372036854775807"},
        {"N19", "-9223372036854775808", "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        const std::string insert = std::string("INSERT INTO NUMS (") + c.column + ") VALUES (" + c.value + ")";
        SCOPED_TRACE(insert);
        exec("DELETE FROM NUMS");
        if (*c.stored == '\0') {
            EXPECT_EQ(error(insert), kTooLarge);
            EXPECT_EQ(query("SELECT count(*) FROM NUMS"), "0");
            continue;
        }
        exec(insert);
        EXPECT_EQ(query(std::string("SELECT TO_CHAR(") + c.column + ") FROM NUMS"), c.stored);
    }
    // UPDATE and INSERT … SELECT store through the same rules; a bound value too.
    exec("DELETE FROM NUMS");
    exec("INSERT INTO NUMS (N32) VALUES (1)");
    exec("UPDATE NUMS SET N32 = 9.994, N6M2 = :v", {{"v", Variant(-1250.0)}});
    EXPECT_EQ(query("SELECT TO_CHAR(N32) || ' ' || TO_CHAR(N6M2) FROM NUMS"), "9.99 -1300");
    EXPECT_EQ(error("UPDATE NUMS SET N32 = 9.995"), kTooLarge);
    EXPECT_EQ(error("INSERT INTO NUMS (N3) SELECT 1000.4 FROM DUAL"), kTooLarge);
    // An UPDATE that changes no row raises nothing.
    exec("UPDATE NUMS SET N3 = 123456 WHERE 1 = 0");
    // The declared precision and scale must be in range.
    EXPECT_EQ(error("CREATE TABLE BAD (N NUMBER(39))"),
              "ORA-01727: numeric precision specifier is out of range (1 to 38)");
    EXPECT_EQ(error("CREATE TABLE BAD (N NUMBER(5,-85))"),
              "ORA-01728: numeric scale specifier is out of range (-84 to 127)");
}

TEST_F(Values, CharIsBlankPadded)
{
    exec("CREATE TABLE CODES (C CHAR(4), V VARCHAR2(4), C6 CHAR(6), ONE CHAR)");
    exec("INSERT INTO CODES VALUES ('ab', 'ab', 'ab', 'x')");
    expectRows({
        // CHAR Data Type: "Oracle blank-pads the value to the column length".
        {"SELECT length(c), length(v), length(c6), length(one) FROM codes", "4|2|6|1"},
        {"SELECT c || '|' || v || '|' FROM codes", "ab  |ab|"},
        // Data Type Comparison Rules, "Blank-Padded and Nonpadded Comparison Semantics":
        // blank-padded when both sides are CHAR or text literals…
        {"SELECT count(*) FROM codes WHERE c = 'ab'", "1"},
        {"SELECT count(*) FROM codes WHERE c = 'ab    '", "1"},
        {"SELECT count(*) FROM codes WHERE c = c6", "1"},
        {"SELECT count(*) FROM DUAL WHERE 'a' = 'a  '", "1"},
        {"SELECT count(*) FROM codes WHERE c IN ('x', 'ab ')", "1"},
        {"SELECT count(*) FROM codes WHERE c BETWEEN 'ab' AND 'ab'", "1"},
        {"SELECT count(*) FROM codes WHERE c > 'ab' OR c < 'ab'", "0"},
        {"SELECT count(*) FROM (SELECT c FROM codes) WHERE c = 'ab'", "1"},
        {"SELECT DECODE(c, 'x', 1, 'ab', 2, 3), CASE c WHEN 'ab' THEN 'y' ELSE 'n' END FROM codes", "2|y"},
        // …nonpadded when one side is VARCHAR2 (a VARCHAR2 column, a bound value).
        {"SELECT count(*) FROM codes WHERE c = v", "0"},
        {"SELECT count(*) FROM codes WHERE v = 'ab  '", "0"},
        {"SELECT count(*) FROM codes WHERE rtrim(c) = v", "1"},
        // A set operator's column is CHAR only when both sides are: with a VARCHAR2 side the
        // padded CHAR row no longer equals 'ab'.
        {"SELECT count(*) FROM (SELECT c FROM codes UNION ALL SELECT v FROM codes) WHERE c = 'ab'", "1"},
        {"SELECT count(*) FROM (SELECT c FROM codes UNION ALL SELECT c6 FROM codes) WHERE c = 'ab'", "2"},
        // The padding and the CHAR comparison survive "*": plain, qualified, across a join,
        // through a derived table and a named subquery.
        {"SELECT * FROM codes", "ab  |ab|ab    |x"},
        {"SELECT codes.* FROM codes", "ab  |ab|ab    |x"},
        {"SELECT a.*, b.c FROM codes a JOIN codes b ON a.c = b.c6", "ab  |ab|ab    |x|ab  "},
        {"SELECT * FROM codes a, codes b WHERE a.c = b.c", "ab  |ab|ab    |x|ab  |ab|ab    |x"},
        {"SELECT * FROM (SELECT * FROM codes) WHERE c = 'ab'", "ab  |ab|ab    |x"},
        {"SELECT '[' || c6 || ']' FROM (SELECT * FROM codes)", "[ab    ]"},
        {"WITH w AS (SELECT * FROM codes) SELECT * FROM w WHERE c = 'ab '", "ab  |ab|ab    |x"},
        {"WITH w AS (SELECT * FROM codes) SELECT length(w.c), length(w.c6) FROM w", "4|6"},
    });
    EXPECT_EQ(query("SELECT count(*) FROM codes WHERE c = :k", {{"k", Variant("ab")}}), "0");
    EXPECT_EQ(query("SELECT count(*) FROM codes WHERE c = :k", {{"k", Variant("ab  ")}}), "1");
    exec("UPDATE codes SET c = 'xyz'");
    EXPECT_EQ(query("SELECT '[' || c || ']' FROM codes"), "[xyz ]");
    EXPECT_EQ(error("UPDATE codes SET c = 'abcde'"),
              "ORA-12899: value too large for column \"CODES\".\"C\" (actual: 5, maximum: 4)");
    // A column's DEFAULT is stored as any value given to it (CREATE TABLE, DEFAULT).
    exec("CREATE TABLE DEFS (ID NUMBER, C CHAR(3) DEFAULT 'a', N NUMBER(5,2) DEFAULT 1.005, M NUMBER DEFAULT -.5)");
    exec("INSERT INTO DEFS (ID) VALUES (1)");
    EXPECT_EQ(query("SELECT '[' || C || ']', TO_CHAR(N), TO_CHAR(M) FROM DEFS"), "[a  ]|1.01|-.5");
}

TEST_F(Values, NumberFormatNlsParameter)
{
    expectRows({
        // TO_CHAR (number), the reference page's example: D, G and L follow the parameter.
        {"SELECT TO_CHAR(-10000, 'L99G999D99MI', 'NLS_NUMERIC_CHARACTERS = '',.'' NLS_CURRENCY = ''AusDollars'' ') "
         "FROM DUAL",
         "AusDollars10.000,00-"},
        // TO_NUMBER, the reference page's example.
        {"SELECT TO_NUMBER('-AusDollars100', 'L9G999D99', ' NLS_NUMERIC_CHARACTERS = '',.'' "
         "NLS_CURRENCY = ''AusDollars'' ') FROM DUAL",
         "-100"},
        {"SELECT TO_CHAR(1234567.891, '9G999G999D99', 'NLS_NUMERIC_CHARACTERS = '',.''') FROM DUAL", " 1.234.567,89"},
        {"SELECT TO_CHAR(1234567.891, 'FM9G999G999D99', 'nls_numeric_characters=''. ''') FROM DUAL", "1 234 567.89"},
        {"SELECT TO_NUMBER('1.234,5', '9G999D9', 'NLS_NUMERIC_CHARACTERS = '',.''') FROM DUAL", "1234.5"},
        // Format Models, "Number Format Elements": ',' and '.' print themselves whatever the
        // parameter; D and G take Oracle's defaults without one.
        {"SELECT TO_CHAR(1234.5, '9,999.99', 'NLS_NUMERIC_CHARACTERS = '',.''') FROM DUAL", " 1,234.50"},
        {"SELECT TO_CHAR(1234.5, '9G999D99') FROM DUAL", " 1,234.50"},
        {"SELECT TO_NUMBER('1,234.50', '9G999D99') FROM DUAL", "1234.5"},
        {"SELECT count(*) FROM DUAL WHERE TO_CHAR(1, '9', NULL) IS NULL", "1"},
    });
    // Setting NLS Parameters: the two characters must differ and be neither digits nor + - < >.
    const char* bad[] = {
        "SELECT TO_CHAR(1, '9D9', 'NLS_NUMERIC_CHARACTERS = ''..''') FROM DUAL",
        "SELECT TO_CHAR(1, '9D9', 'NLS_NUMERIC_CHARACTERS = ''1,''') FROM DUAL",
        "SELECT TO_CHAR(1, '9D9', 'NLS_NUMERIC_CHARACTERS = '',''') FROM DUAL",
        "SELECT TO_NUMBER('1', '9', 'NLS_DATE_LANGUAGE = ENGLISH') FROM DUAL",
        "SELECT TO_NUMBER('1', '9', 'NLS_NUMERIC_CHARACTERS') FROM DUAL",
    };
    for (const char* sql : bad)
        EXPECT_EQ(error(sql), "ORA-12702: invalid NLS parameter string used in SQL function") << sql;
}

TEST_F(Values, SpelledAndOrdinalDateElements)
{
    expectRows({
        // Format Models, "Datetime Format Element Suffixes": TH ordinal, SP spelled, SPTH or
        // THSP spelled ordinal; DD keeps its two digits without FM.
        {"SELECT TO_CHAR(DATE '2024-03-04', 'DDTH') FROM DUAL", "04TH"},
        {"SELECT TO_CHAR(DATE '2024-03-04', 'fmDDTH') FROM DUAL", "4TH"},
        {"SELECT TO_CHAR(DATE '2024-03-04', 'DDSP') FROM DUAL", "FOUR"},
        {"SELECT TO_CHAR(DATE '2024-03-04', 'DDSPTH') || ' ' || TO_CHAR(DATE '2024-03-04', 'DDTHSP') FROM DUAL",
         "FOURTH FOURTH"},
        // Format Models, "Capitalization of format elements": the case follows the element.
        {"SELECT TO_CHAR(DATE '2024-03-04', 'Ddspth') || ' ' || TO_CHAR(DATE '2024-03-04', 'ddth') FROM DUAL",
         "Fourth 04th"},
        // The same page's example of FM with TH.
        {"SELECT TO_CHAR(DATE '2008-04-03', 'fmDDTH') || ' of ' || TO_CHAR(DATE '2008-04-03', 'fmMonth') || ', ' "
         "|| TO_CHAR(DATE '2008-04-03', 'YYYY') FROM DUAL",
         "3RD of April, 2008"},
        {"SELECT TO_CHAR(DATE '2024-03-11', 'fmDDTH') || TO_CHAR(DATE '2024-03-12', 'fmDDTH') || "
         "TO_CHAR(DATE '2024-03-13', 'fmDDTH') || TO_CHAR(DATE '2024-03-21', 'fmDDTH') || "
         "TO_CHAR(DATE '2024-03-22', 'fmDDTH') || TO_CHAR(DATE '2024-03-23', 'fmDDTH') FROM DUAL",
         "11TH12TH13TH21ST22ND23RD"},
        {"SELECT TO_CHAR(TO_DATE('2007-04-03 02:01:01', 'YYYY-MM-DD HH24:MI:SS'), "
         "'FMyyyyTH, mmTH, ddTH, hhTH, miTH, ssTH') FROM DUAL",
         "2007th, 4th, 3rd, 2nd, 1st, 1st"},
        {"SELECT TO_CHAR(TO_DATE('2000-04-03 02:01:00', 'YYYY-MM-DD HH24:MI:SS'), "
         "'mmSP, ddSP, hh24SP, miSP, ssSP') FROM DUAL",
         "four, three, two, one, zero"},
        {"SELECT TO_CHAR(DATE '2030-12-30', 'CCTH') || ' ' || TO_CHAR(DATE '2030-12-30', 'Ccth') || ' ' || "
         "TO_CHAR(DATE '2030-12-30', 'CCth') || ' ' || TO_CHAR(DATE '2030-12-30', 'CCTHSP') || ' ' || "
         "TO_CHAR(DATE '2030-12-30', 'Ccthsp') FROM DUAL",
         "21ST 21st 21ST TWENTY-FIRST Twenty-First"},
        {"SELECT TO_CHAR(DATE '2024-12-31', 'DDDSP') FROM DUAL", "THREE HUNDRED SIXTY-SIX"},
        {"SELECT TO_CHAR(DATE '2024-03-05', 'YYYYSP') FROM DUAL", "TWO THOUSAND TWENTY-FOUR"},
        // YEAR: the year spelled out, in the element's case.
        {"SELECT TO_CHAR(DATE '2024-03-05', 'YEAR') FROM DUAL", "TWENTY TWENTY-FOUR"},
        {"SELECT TO_CHAR(DATE '2024-03-05', 'Year') FROM DUAL", "Twenty Twenty-Four"},
        {"SELECT TO_CHAR(DATE '2024-03-05', 'year') FROM DUAL", "twenty twenty-four"},
        {"SELECT TO_CHAR(DATE '1998-01-01', 'YEAR') FROM DUAL", "NINETEEN NINETY-EIGHT"},
        {"SELECT TO_CHAR(DATE '2000-01-01', 'YEAR') || ', ' || TO_CHAR(DATE '2009-01-01', 'YEAR') FROM DUAL",
         "TWO THOUSAND, TWO THOUSAND NINE"},
        {"SELECT TO_CHAR(DATE '1900-01-01', 'Year') FROM DUAL", "Nineteen Hundred"},
    });
    // "Datetime suffixes are valid only to format output."
    EXPECT_EQ(error("SELECT TO_DATE('4TH', 'DDTH') FROM DUAL"),
              "ORA-01820: format code cannot appear in date input format");
    EXPECT_EQ(error("SELECT TO_DATE('TWENTY', 'YEAR') FROM DUAL"),
              "ORA-01820: format code cannot appear in date input format");
}

} // namespace
} // namespace r206::oradb::test
