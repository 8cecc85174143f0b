// The `ora_` SQLite functions: argument conversion, NULL rules and error reporting around
// the plain functions of oracle_functions.h.

#include "oradb/functions/sqlite_functions.h"

#include "common/errors.h"
#include "common/oraerrors.h"
#include "oradb/functions/function_table.h"
#include "oradb/functions/oracle_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace r206::oradb {

namespace {

using fn::Number;

// One output buffer per thread, reused row after row; SQLite copies the result out of it.
std::string& outputBuffer()
{
    // Clearing keeps the capacity, so later rows need no allocation. Each call hands back the same
    // string emptied, so a body may ask for it only once: a second call would wipe what the first
    // has built.
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

// Text forms of number arguments given to text functions, one per argument position.
std::string& convertedArg(int i)
{
    thread_local std::vector<std::string> buffers;
    if (buffers.size() <= static_cast<std::size_t>(i))
        buffers.resize(static_cast<std::size_t>(i) + 1);
    std::string& buffer = buffers[static_cast<std::size_t>(i)];
    buffer.clear();
    return buffer;
}

// The session's NLS_DATE_FORMAT, parsed once per thread until the session changes it.
const fn::DateFormat& sessionDateFormat(const SessionState& session)
{
    thread_local std::string model;
    thread_local std::unique_ptr<fn::DateFormat> format;
    // The cache is keyed by the model's text, not by the session: two sessions on one thread share
    // the parsed format while their models agree, and each switch between different models parses
    // again.
    if (!format || model != session.nlsDateFormat) {
        // The format is replaced before the model text is recorded. If parsing throws, both keep
        // their old, matching values, and the next call tries again and reports the same error.
        format = std::make_unique<fn::DateFormat>(session.nlsDateFormat);
        model = session.nlsDateFormat;
    }
    return *format;
}

std::int64_t toInt64(Number n)
{
    if (n.isInteger())
        return n.integer();
    const double t = std::trunc(n.toDouble());
    // The test is negated so that NaN, for which every comparison is false, also enters this
    // branch instead of reaching the cast, which would be undefined. NaN then takes the positive
    // limit.
    if (!(t > -9.2e18 && t < 9.2e18))
        return t < 0 ? std::numeric_limits<std::int64_t>::min() / 2 : std::numeric_limits<std::int64_t>::max() / 2;
    return static_cast<std::int64_t>(t);
}

// The view a function body has of one SQLite call. It owns nothing and is valid only during the
// callback. An optional argument must be tested with has() before any other method reads it, since
// the accessors index argv directly.
struct Args {
    sqlite3_context* ctx;
    int argc;
    sqlite3_value** argv;

    bool has(int i) const { return i < argc; }
    bool isNull(int i) const
    {
        // Empty text counts as NULL here, as it does in text(), so a body that tests isNull()
        // first agrees with the accessors about '' arguments.
        const int type = sqlite3_value_type(argv[i]);
        return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(argv[i]) == 0);
    }
    // The pointer given as user data in registerOracleFunctions, which is never null because that
    // function substitutes a default session.
    SessionState& session() const { return *static_cast<SessionState*>(sqlite3_user_data(ctx)); }

    /// Text; '' and NULL give nullopt. Numbers read as Oracle writes them.
    std::optional<std::string_view> text(int i) const
    {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: {
            std::string& buf = convertedArg(i);
            // The storage class picks the Number constructor, so a 64-bit integer keeps all its
            // digits instead of passing through a double. A stored 0.5 reads as ".5".
            fn::numberToText(sqlite3_value_type(v) == SQLITE_INTEGER
                                 ? Number(static_cast<std::int64_t>(sqlite3_value_int64(v)))
                                 : Number(sqlite3_value_double(v)),
                             buf);
            return std::string_view(buf);
        }
        default: {
            // The text must be fetched before its size: sqlite3_value_text may convert the value,
            // and sqlite3_value_bytes then gives the length of the converted form. The view points
            // into SQLite's own memory, so it must not outlive the call.
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            const int n = sqlite3_value_bytes(v);
            if (!p || n == 0)
                return std::nullopt;
            return std::string_view(p, static_cast<std::size_t>(n));
        }
        }
    }

    /// Number; text converts as TO_NUMBER (ORA-01722).
    std::optional<Number> number(int i) const
    {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return Number(static_cast<std::int64_t>(sqlite3_value_int64(v)));
        case SQLITE_FLOAT:
            return Number(sqlite3_value_double(v));
        default: {
            const auto t = text(i);
            if (!t)
                return std::nullopt;
            return fn::toNumber(*t);
        }
        }
    }

    // Whole-number arguments such as positions, widths and month counts. Text goes through
    // number() first, so '2.7' is read as 2.7 and then cut to 2, and text that is no number raises
    // ORA-01722.
    std::optional<std::int64_t> integer(int i) const
    {
        const auto n = number(i);
        if (!n)
            return std::nullopt;
        return toInt64(*n);
    }

    /// Date; text converts by the session's date format.
    std::optional<DateTime> date(int i) const
    {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            // A numeric value is already a date in days, the form resultDate() writes, so dates
            // pass from one function to another without going through text.
            return DateTime(sqlite3_value_double(v));
        default: {
            const auto t = text(i);
            if (!t)
                return std::nullopt;
            return sessionDateFormat(session()).parse(*t, session());
        }
        }
    }

    /// A format model argument, parsed once per statement while the argument is constant.
    template <typename Format> const Format* format(int i) const
    {
        // The slot belongs to the argument position and carries no type, so a function must ask
        // for the same Format at a given position in every call. numToChar, for instance, keeps
        // NumberFormat at 1 and NumberSymbols at 2.
        if (auto* cached = static_cast<const Format*>(sqlite3_get_auxdata(ctx, i)))
            return cached;
        const auto t = text(i);
        // A NULL or empty model gives a null pointer, so callers test isNull() on the argument
        // before they use the result.
        if (!t)
            return nullptr;
        auto* parsed = new Format(*t);
        // Ownership passes to SQLite here, and the deleter may run before this call returns. That
        // is why the pointer is read back below and `parsed` is not used again.
        sqlite3_set_auxdata(ctx, i, parsed, [](void* p) { delete static_cast<Format*>(p); });
        // SQLite may have freed it already when it could not keep it.
        if (auto* kept = static_cast<const Format*>(sqlite3_get_auxdata(ctx, i)))
            return kept;
        // There is one fallback per thread and Format type. It lives until the next fallback of
        // that type replaces it, long enough for the current call, at the cost of parsing the
        // model a second time.
        thread_local std::unique_ptr<Format> fallback;
        fallback = std::make_unique<Format>(*t);
        return fallback.get();
    }

    void resultNull() const { sqlite3_result_null(ctx); }
    void resultText(std::string_view s) const
    {
        // The one place where empty output turns into NULL, so bodies can pass on whatever the
        // plain functions produced without testing it.
        if (s.empty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    // Keeps integers as SQLite integers, so whole results beyond 2^53 are not rounded by a trip
    // through a double.
    void resultNumber(Number n) const
    {
        if (n.isInteger())
            sqlite3_result_int64(ctx, n.integer());
        else
            sqlite3_result_double(ctx, n.toDouble());
    }
    void resultInt(std::int64_t v) const { sqlite3_result_int64(ctx, v); }
    // Dates are always written as a double, even at midnight, so a later function sees a number
    // and takes the days directly.
    void resultDate(DateTime d) const { sqlite3_result_double(ctx, d.days()); }
};

using Body = void (*)(const Args&);

// The callback SQLite holds for each body. F is a template argument, so every body gets its own
// plain function pointer. No standard exception leaves it, because unwinding through SQLite's C
// code is not allowed; the exception's text becomes the SQL error.
template <Body F> void call(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    try {
        // A body reports NULL and results through Args and reports errors by throwing.
        F(Args{ctx, argc, argv});
    } catch (const std::bad_alloc&) {
        // This handler has to come first: std::bad_alloc derives from std::exception and would
        // otherwise be reported as an ordinary error message.
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// ---------------------------------------------------------------------------------------
// Conversions

void concat(const Args& a)
{
    std::string& out = outputBuffer();
    // A NULL operand adds nothing and does not make the result NULL: 'a', NULL, 'b' gives 'ab'.
    // Only when all operands are NULL is the output empty, and the result then NULL.
    for (int i = 0; i < a.argc; ++i)
        if (const auto t = a.text(i))
            out.append(*t);
    a.resultText(out);
}

// Text arguments are converted to a number first, so the output is the number's normal form and
// not the text as it was given.
void numToText(const Args& a)
{
    const auto n = a.number(0);
    if (!n)
        return a.resultNull();
    std::string& out = outputBuffer();
    fn::numberToText(*n, out);
    a.resultText(out);
}

// The NLS parameters of TO_CHAR(n) and TO_NUMBER at argument i; Oracle's defaults without it.
const fn::NumberSymbols* numberSymbols(const Args& a, int i)
{
    // Shared by all calls and never changed, so handing out its address is enough. When the
    // argument is present but NULL the result is a null pointer, which callers rule out
    // beforehand.
    static const fn::NumberSymbols defaults;
    return a.has(i) ? a.format<fn::NumberSymbols>(i) : &defaults;
}

void numToChar(const Args& a)
{
    const auto n = a.number(0);
    // All NULL tests come before the models are parsed. They guarantee that both pointers below
    // can be used, and they mean that a NULL number gives NULL even with an invalid model.
    if (!n || a.isNull(1) || (a.has(2) && a.isNull(2)))
        return a.resultNull();
    const fn::NumberFormat* format = a.format<fn::NumberFormat>(1);
    const fn::NumberSymbols* symbols = numberSymbols(a, 2);
    std::string& out = outputBuffer();
    format->format(*n, out, *symbols);
    a.resultText(out);
}

// The last dates written on this thread, one per model: a row often converts the same date in
// the same model several times (DECODE(TO_CHAR(d, fmt), …) written once per column), and a
// written text depends on the model's text and the date alone.
struct WrittenDate {
    // An entry whose text is empty counts as unused, whatever the other two fields hold.
    std::string model;
    double days = 0;
    std::string text;
};

// Finds the model and its text, looks for the same date and model among the last four results, and
// formats only when none matches. The key is the model's text, so the session's default and an
// equal explicit model share entries.
void dateToText(const Args& a)
{
    const auto d = a.date(0);
    if (!d)
        return a.resultNull();
    const fn::DateFormat* format = nullptr;
    std::string_view model;
    if (a.has(1)) {
        if (a.isNull(1))
            return a.resultNull();
        format = a.format<fn::DateFormat>(1);
        model = *a.text(1);
    } else {
        format = &sessionDateFormat(a.session());
        model = a.session().nlsDateFormat;
    }
    thread_local std::array<WrittenDate, 4> written;
    thread_local std::size_t next = 0;
    for (const auto& w : written)
        if (!w.text.empty() && w.days == d->days() && w.model == model)
            return a.resultText(w.text);
    // Entries are reused in turn: the fifth new result overwrites the first.
    WrittenDate& w = written[next];
    next = (next + 1) % written.size();
    // The text is emptied before formatting and the key is set after it. If format() throws, the
    // entry is left without usable text and the search above skips it, so an old key can never be
    // matched with a half-written text.
    w.text.clear();
    format->format(*d, w.text);
    w.model.assign(model);
    w.days = d->days();
    a.resultText(w.text);
}

// Text is parsed by the given model, or by the session's when there is none.
void textToDate(const Args& a)
{
    // A number is taken as a date already converted and returned before the model is looked at, so
    // here even a NULL model has no effect.
    const int type = sqlite3_value_type(a.argv[0]);
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
        return a.resultDate(DateTime(sqlite3_value_double(a.argv[0])));
    const auto t = a.text(0);
    if (!t)
        return a.resultNull();
    if (a.has(1)) {
        if (a.isNull(1))
            return a.resultNull();
        return a.resultDate(a.format<fn::DateFormat>(1)->parse(*t, a.session()));
    }
    a.resultDate(sessionDateFormat(a.session()).parse(*t, a.session()));
}

void toNumber(const Args& a)
{
    // Without a model the argument may already be a number and is returned as it is; only text is
    // converted.
    if (!a.has(1)) {
        const auto n = a.number(0);
        return n ? a.resultNumber(*n) : a.resultNull();
    }
    if (a.isNull(1) || (a.has(2) && a.isNull(2)))
        return a.resultNull();
    // With a model the argument is always read as text. A number is first written in its shortest
    // form and then has to match the model like any other text.
    const auto t = a.text(0);
    if (!t)
        return a.resultNull();
    const fn::NumberFormat* format = a.format<fn::NumberFormat>(1);
    a.resultNumber(format->parse(*t, *numberSymbols(a, 2)));
}

// ---------------------------------------------------------------------------------------
// Dates

template <DateTime (*F)(DateTime, std::string_view)> void dateUnit(const Args& a)
{
    const auto d = a.date(0);
    if (!d)
        return a.resultNull();
    // The unit is passed explicitly because a call through the pointer F cannot use the default
    // argument declared for truncDate and roundDate.
    if (!a.has(1))
        return a.resultDate(F(*d, "DD"));
    const auto unit = a.text(1);
    if (!unit)
        return a.resultNull();
    a.resultDate(F(*d, *unit));
}

// ora_number_fit(n, precision, scale): the value a NUMBER(p, s) column stores.
void numberFit(const Args& a)
{
    const auto n = a.number(0);
    const auto precision = a.integer(1);
    const auto scale = a.integer(2);
    // All three arguments are converted before this test, so text that is no number raises an
    // error even if another argument is NULL.
    if (!n || !precision || !scale)
        return a.resultNull();
    a.resultNumber(fn::fitNumber(*n, static_cast<int>(*precision), static_cast<int>(*scale)));
}

// Takes no arguments and reads the session clock. Its table row marks it as not deterministic, so
// SQLite does not treat the value as a constant.
void sysdate(const Args& a)
{
    a.resultDate(fn::sysdate(a.session()));
}

void addMonths(const Args& a)
{
    const auto d = a.date(0);
    // The month count loses its fraction: 1.9 adds one month and -1.9 takes one away.
    const auto n = a.integer(1);
    if (!d || !n)
        return a.resultNull();
    a.resultDate(fn::addMonths(*d, *n));
}

void monthsBetween(const Args& a)
{
    const auto x = a.date(0);
    const auto y = a.date(1);
    if (!x || !y)
        return a.resultNull();
    // Whole results are stored as integers: a difference of 2.0 months is returned as 2.
    a.resultNumber(Number::normalized(fn::monthsBetween(*x, *y)));
}

void lastDay(const Args& a)
{
    const auto d = a.date(0);
    if (!d)
        return a.resultNull();
    a.resultDate(fn::lastDay(*d));
}

// ---------------------------------------------------------------------------------------
// Numbers

template <Number (*F)(Number, std::int64_t)> void numberDigits(const Args& a)
{
    const auto n = a.number(0);
    if (!n)
        return a.resultNull();
    // Used when the argument is absent. A digits argument that is present but NULL makes the whole
    // result NULL instead.
    std::int64_t digits = 0;
    if (a.has(1)) {
        const auto d = a.integer(1);
        if (!d)
            return a.resultNull();
        digits = *d;
    }
    a.resultNumber(F(*n, digits));
}

template <Number (*F)(Number)> void numberUnary(const Args& a)
{
    const auto n = a.number(0);
    if (!n)
        return a.resultNull();
    a.resultNumber(F(*n));
}

// Both operands are converted before either is tested, so invalid text in one raises ORA-01722
// even when the other is NULL. numberFold differs: it converts no operand after the first NULL.
template <Number (*F)(Number, Number)> void numberBinary(const Args& a)
{
    const auto x = a.number(0);
    const auto y = a.number(1);
    if (!x || !y)
        return a.resultNull();
    a.resultNumber(F(*x, *y));
}

// x op y1 op y2 …, left to right; NULL as soon as an operand is NULL.
template <Number (*F)(Number, Number)> void numberFold(const Args& a)
{
    auto x = a.number(0);
    // With 100, 5, 2 and division, x becomes 20 and then 10. The test of x in the loop condition
    // skips the loop when the first operand is NULL.
    for (int i = 1; x && i < a.argc; ++i) {
        const auto y = a.number(i);
        if (!y)
            return a.resultNull();
        x = F(*x, *y);
    }
    if (!x)
        return a.resultNull();
    a.resultNumber(*x);
}

// The first argument's type decides how all are compared: text first means comparison as text,
// anything else as numbers. So GREATEST('10', 9) compares "10" with "9" and gives '9', while
// GREATEST(10, '9') gives 10.
template <bool Greatest> void extreme(const Args& a)
{
    // NULLs are ruled out for all arguments first; the unchecked dereferences below rely on it.
    for (int i = 0; i < a.argc; ++i)
        if (a.isNull(i))
            return a.resultNull();
    if (sqlite3_value_type(a.argv[0]) == SQLITE_TEXT) {
        std::string_view best = *a.text(0);
        int bestIndex = 0;
        for (int i = 1; i < a.argc; ++i) {
            const std::string_view t = *a.text(i);
            // Views compare byte by byte as unsigned values, which for UTF-8 is code point order.
            // The comparison is strict, so the earliest of equal values is kept.
            if (Greatest ? t > best : t < best) {
                best = t;
                bestIndex = i;
            }
        }
        // A winning text argument is returned as the original value. A winner that was a number
        // goes out in its text form, so the result is text either way.
        if (sqlite3_value_type(a.argv[bestIndex]) == SQLITE_TEXT)
            return sqlite3_result_value(a.ctx, a.argv[bestIndex]);
        return a.resultText(best);
    }
    Number best = *a.number(0);
    for (int i = 1; i < a.argc; ++i) {
        const Number n = *a.number(i);
        const int c = fn::compare(n, best);
        if (Greatest ? c > 0 : c < 0)
            best = n;
    }
    a.resultNumber(best);
}

// ---------------------------------------------------------------------------------------
// Text

template <void (*F)(std::string_view, std::string&)> void textMap(const Args& a)
{
    const auto t = a.text(0);
    if (!t)
        return a.resultNull();
    std::string& out = outputBuffer();
    F(*t, out);
    a.resultText(out);
}

void substr(const Args& a)
{
    const auto t = a.text(0);
    const auto pos = a.integer(1);
    if (!t || !pos)
        return a.resultNull();
    // An absent length stays nullopt and means up to the end of the text, whereas a length given
    // as NULL makes the result NULL.
    std::optional<std::int64_t> len;
    if (a.has(2)) {
        len = a.integer(2);
        if (!len)
            return a.resultNull();
    }
    // The slice points into the argument's text and needs no output buffer, since resultText has
    // SQLite copy it.
    a.resultText(fn::substr(*t, *pos, len));
}

void instr(const Args& a)
{
    const auto t = a.text(0);
    const auto sub = a.text(1);
    // Searching for NULL or '' gives NULL, whereas a text that is merely not found gives 0.
    if (!t || !sub)
        return a.resultNull();
    std::int64_t pos = 1;
    std::int64_t occurrence = 1;
    if (a.has(2)) {
        const auto p = a.integer(2);
        if (!p)
            return a.resultNull();
        pos = *p;
    }
    if (a.has(3)) {
        const auto o = a.integer(3);
        if (!o)
            return a.resultNull();
        occurrence = *o;
    }
    a.resultInt(fn::instr(*t, *sub, pos, occurrence));
}

// Empty text is NULL, so its length is NULL and never 0.
void length(const Args& a)
{
    const auto t = a.text(0);
    if (!t)
        return a.resultNull();
    a.resultInt(fn::length(*t));
}

template <void (*F)(std::string_view, std::int64_t, std::string_view, std::string&)> void padText(const Args& a)
{
    const auto t = a.text(0);
    const auto width = a.integer(1);
    if (!t || !width)
        return a.resultNull();
    // A single blank pads when the third argument is absent; a padding given as NULL makes the
    // result NULL. A width below 1 leaves the output empty, which also becomes NULL.
    std::string_view padding = " ";
    if (a.has(2)) {
        const auto p = a.text(2);
        if (!p)
            return a.resultNull();
        padding = *p;
    }
    std::string& out = outputBuffer();
    F(*t, *width, padding, out);
    a.resultText(out);
}

template <bool Leading, bool Trailing, bool SingleChar> void trimText(const Args& a)
{
    const auto t = a.text(0);
    if (!t)
        return a.resultNull();
    std::string_view set = " ";
    if (a.has(1)) {
        const auto s = a.text(1);
        if (!s)
            return a.resultNull();
        // Only ora_trim is built with SingleChar. The length counts characters, so one accented
        // letter of two bytes is accepted, while 'ab' raises ORA-30001. The default blank needs no
        // test.
        if (SingleChar && fn::length(*s) != 1)
            ora::raise<30001>();
        set = *s;
    }
    a.resultText(fn::trim(*t, set, Leading, Trailing));
}

void replace(const Args& a)
{
    const auto t = a.text(0);
    if (!t)
        return a.resultNull();
    const auto search = a.text(1);
    // With nothing to search for, the text is returned unchanged. This is the one NULL argument
    // besides the replacement that does not make the result NULL.
    if (!search)
        return a.resultText(*t);
    // An absent and a NULL replacement are treated alike, as empty text, so matches are removed.
    // If nothing is left, as with 'aa' and search 'a', the result is NULL.
    std::string_view replacement;
    if (a.has(2))
        replacement = a.text(2).value_or(std::string_view());
    std::string& out = outputBuffer();
    fn::replace(*t, *search, replacement, out);
    a.resultText(out);
}

void translate(const Args& a)
{
    const auto t = a.text(0);
    const auto from = a.text(1);
    const auto to = a.text(2);
    // A NULL or empty `to` gives NULL, unlike the replacement of replace().
    if (!t || !from || !to)
        return a.resultNull();
    std::string& out = outputBuffer();
    fn::translate(*t, *from, *to, out);
    a.resultText(out);
}

void like(const Args& a)
{
    const auto t = a.text(0);
    const auto pattern = a.text(1);
    if (!t || !pattern)
        return a.resultNull();
    // Stays empty when there is no third argument, which fn::like reads as no escape character. An
    // escape given as NULL or '' makes the result NULL.
    std::string_view escape;
    if (a.has(2)) {
        const auto e = a.text(2);
        if (!e)
            return a.resultNull();
        escape = *e;
    }
    a.resultInt(fn::like(*t, *pattern, escape) ? 1 : 0);
}

void chr(const Args& a)
{
    // A fractional code is cut before the lookup, so 65.9 gives 'A'.
    const auto n = a.integer(0);
    if (!n)
        return a.resultNull();
    std::string& out = outputBuffer();
    fn::chr(*n, out);
    a.resultText(out);
}

void ascii(const Args& a)
{
    const auto t = a.text(0);
    if (!t)
        return a.resultNull();
    a.resultInt(fn::ascii(*t));
}

void nvl2(const Args& a)
{
    // The chosen value is passed on untouched, with its own type. Empty text in the first argument
    // selects the third, as NULL does. The table fixes the arity at three, so both indexes exist.
    sqlite3_result_value(a.ctx, a.argv[a.isNull(0) ? 2 : 1]);
}

// ---------------------------------------------------------------------------------------
// Registration

void upperText(std::string_view t, std::string& out)
{
    // fn::upper has two overloads; this wrapper has the one signature that textMap takes.
    fn::upper(t, out);
}
void lowerText(std::string_view t, std::string& out)
{
    fn::lower(t, out);
}

using fn::FunctionRow;
using fn::Rule;
constexpr auto N = fn::Kind::Number, X = fn::Kind::Text, D = fn::Kind::Date, A = fn::Kind::Any, B = fn::Kind::Bool;
// In the table, Internal rows have no Oracle name, so findOracleFunction never returns them. Own
// and Aggregate rows have no implementation, so registration passes over them; where they name an
// SQL function, it is one registered by another row or built into SQLite.
constexpr auto Call = Rule::Call, Own = Rule::Own, Aggregate = Rule::Aggregate, Internal = Rule::Internal;

// Oracle name, SQL function, arity, argument kinds, result kind, rule, code for too few
// arguments, implementation.
constexpr FunctionRow kFunctions[] = {
    // Functions of the translations: conversions, operators, checks.
    {"", "ora_concat", 1, -1, {X}, X, Internal, 909, call<concat>},
    {"", "ora_num_to_text", 1, 1, {N}, X, Internal, 909, call<numToText>},
    {"", "ora_num_to_char", 2, 3, {N, X, X}, X, Internal, 909, call<numToChar>},
    {"", "ora_date_to_text", 1, 2, {D, X}, X, Internal, 909, call<dateToText>},
    {"", "ora_text_to_date", 1, 2, {X, X}, D, Internal, 909, call<textToDate>},
    {"", "ora_to_number", 1, 3, {A, X, X}, N, Internal, 909, call<toNumber>},
    {"", "ora_trunc_date", 1, 2, {D, X}, D, Internal, 909, call<dateUnit<fn::truncDate>>},
    {"", "ora_round_date", 1, 2, {D, X}, D, Internal, 909, call<dateUnit<fn::roundDate>>},
    {"", "ora_trunc_num", 1, 2, {N, N}, N, Internal, 909, call<numberDigits<fn::truncNumber>>},
    {"", "ora_round_num", 1, 2, {N, N}, N, Internal, 909, call<numberDigits<fn::roundNumber>>},
    {"", "ora_number_fit", 3, 3, {N, N, N}, N, Internal, 909, call<numberFit>},
    {"", "ora_div", 2, -1, {N}, N, Internal, 909, call<numberFold<fn::divide>>},
    {"", "ora_sysdate", 0, 0, {}, D, Internal, 909, call<sysdate>, nullptr, nullptr, false},
    {"", "ora_trim", 1, 2, {X, X}, X, Internal, 909, call<trimText<true, true, true>>},
    {"", "ora_like", 2, 3, {X, X, X}, B, Internal, 909, call<like>},
    {"", "ora_greatest", 1, -1, {A}, A, Internal, 909, call<extreme<true>>},
    {"", "ora_least", 1, -1, {A}, A, Internal, 909, call<extreme<false>>},
    {"", "ora_nvl2", 3, 3, {A}, A, Internal, 909, call<nvl2>},
    {"", "ora_check_length", 3, 3, {X, N, X}, X, Internal, 909, fn::checkLength},
    {"", "ora_single_row", 1, 1, {A}, A, Internal, 909, nullptr, fn::singleRowStep, fn::singleRowFinal, false},
    {"", "ora_sort_key", 2, -1, {X, A}, A, Internal, 909, fn::sortKey},
    {"", "ora_decode_match", 2, -1, {A}, N, Internal, 909, fn::decodeMatch},
    // Oracle functions written as a call of their SQL function.
    {"CEIL", "ora_ceil", 1, 1, {N}, N, Call, 909, call<numberUnary<fn::ceilNumber>>},
    {"FLOOR", "ora_floor", 1, 1, {N}, N, Call, 909, call<numberUnary<fn::floorNumber>>},
    {"ABS", "ora_abs", 1, 1, {N}, N, Call, 909, call<numberUnary<fn::absNumber>>},
    {"SIGN", "ora_sign", 1, 1, {N}, N, Call, 909, call<numberUnary<fn::signNumber>>},
    {"MOD", "ora_mod", 2, 2, {N, N}, N, Call, 909, call<numberBinary<fn::mod>>},
    {"POWER", "ora_power", 2, 2, {N, N}, N, Call, 909, call<numberBinary<fn::power>>},
    {"ADD_MONTHS", "ora_add_months", 2, 2, {D, N}, D, Call, 909, call<addMonths>},
    {"MONTHS_BETWEEN", "ora_months_between", 2, 2, {D, D}, N, Call, 909, call<monthsBetween>},
    {"LAST_DAY", "ora_last_day", 1, 1, {D}, D, Call, 909, call<lastDay>},
    {"UPPER", "ora_upper", 1, 1, {X}, X, Call, 909, call<textMap<upperText>>},
    {"LOWER", "ora_lower", 1, 1, {X}, X, Call, 909, call<textMap<lowerText>>},
    {"INITCAP", "ora_initcap", 1, 1, {X}, X, Call, 909, call<textMap<fn::initcap>>},
    {"SUBSTR", "ora_substr", 2, 3, {X, N, N}, X, Call, 909, call<substr>},
    {"INSTR", "ora_instr", 2, 4, {X, X, N, N}, N, Call, 909, call<instr>},
    {"LENGTH", "ora_length", 1, 1, {X}, N, Call, 909, call<length>},
    {"LPAD", "ora_lpad", 2, 3, {X, N, X}, X, Call, 909, call<padText<fn::lpad>>},
    {"RPAD", "ora_rpad", 2, 3, {X, N, X}, X, Call, 909, call<padText<fn::rpad>>},
    {"LTRIM", "ora_ltrim", 1, 2, {X, X}, X, Call, 909, call<trimText<true, false, false>>},
    {"RTRIM", "ora_rtrim", 1, 2, {X, X}, X, Call, 909, call<trimText<false, true, false>>},
    {"REPLACE", "ora_replace", 2, 3, {X, X, X}, X, Call, 909, call<replace>},
    {"TRANSLATE", "ora_translate", 3, 3, {X, X, X}, X, Call, 909, call<translate>},
    {"CHR", "ora_chr", 1, 1, {N}, X, Call, 909, call<chr>},
    {"ASCII", "ora_ascii", 1, 1, {X}, N, Call, 909, call<ascii>},
    // Oracle functions with a translation rule of their own (over the functions above).
    {"NVL", "", 2, 2, {A}, A, Own},
    {"COALESCE", "", 2, -1, {A}, A, Own, 938},
    {"NVL2", "", 3, 3, {A}, A, Own},
    {"NULLIF", "", 2, 2, {A}, A, Own},
    {"DECODE", "", 3, -1, {A}, A, Own, 938},
    {"CONCAT", "ora_concat", 2, 2, {A}, X, Own},
    {"TO_CHAR", "", 1, 3, {A, X, X}, X, Own},
    {"TO_DATE", "ora_text_to_date", 1, 3, {X, X, X}, D, Own},
    {"TO_NUMBER", "ora_to_number", 1, 3, {A, X, X}, N, Own},
    {"TRUNC", "", 1, 2, {A, A}, A, Own},
    {"ROUND", "", 1, 2, {A, A}, A, Own},
    {"TRIM", "", 1, 2, {X, X}, X, Own},
    {"GREATEST", "ora_greatest", 1, -1, {A}, A, Own, 938},
    {"LEAST", "ora_least", 1, -1, {A}, A, Own, 938},
    // Aggregates: SQLite's own.
    {"COUNT", "count", 1, 1, {A}, N, Aggregate},
    {"SUM", "sum", 1, 1, {N}, N, Aggregate},
    {"AVG", "avg", 1, 1, {N}, N, Aggregate},
    {"MIN", "min", 1, 1, {A}, A, Aggregate},
    {"MAX", "max", 1, 1, {A}, A, Aggregate},
};

} // namespace

// SQLite keeps the session pointer as user data and no destructor is given, so the caller still
// owns the session and must keep it alive as long as the connection can run these functions.
void registerOracleFunctions(sqlite3* db, SessionState* session)
{
    if (!session) {
        // Oracle's defaults for a connection registered without a session of its own.
        static SessionState defaults;
        // All connections registered without a session share this one object.
        session = &defaults;
    }
    for (const FunctionRow& f : kFunctions) {
        if (!f.scalar && !f.step)
            continue; // SQLite's own, or written by a rule
        const std::string name(f.sqlName);
        // SQLITE_DETERMINISTIC lets SQLite evaluate a call with constant arguments once. It must
        // stay off for functions whose result can change between calls with equal arguments, such
        // as ora_sysdate.
        const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        // SQLite registers one arity at a time. ora_instr with 2 to 4 arguments is registered
        // three times, while a row with a negative maximum, such as ora_div, runs the loop once
        // and registers with -1, meaning any number.
        const int last = f.maxArgs < 0 ? f.minArgs : f.maxArgs;
        for (int n = f.minArgs; n <= last; ++n) {
            const int nArg = f.maxArgs < 0 ? -1 : n;
            const int rc = sqlite3_create_function_v2(db, name.c_str(), nArg, flags, session, f.scalar, f.step, f.final,
                                                      nullptr);
            // The first failure stops registration by raising ORA-00600; functions registered
            // before it stay on the connection.
            if (rc != SQLITE_OK)
                ora::raise<600>("sqlite", "cannot register function " + name + ": " + sqlite3_errstr(rc));
        }
    }
}

namespace fn {

std::span<const FunctionRow> functionTable()
{
    // The span refers to the constant table itself, so it and pointers to its rows stay valid for
    // the whole run.
    return kFunctions;
}

const FunctionRow* findOracleFunction(std::string_view oracleName)
{
    // Looked up for every call a statement makes: an index by name, built once.
    static const auto index = [] {
        std::vector<const FunctionRow*> rows;
        for (const auto& f : kFunctions)
            if (!f.oracleName.empty())
                rows.push_back(&f);
        // The binary search below depends on this order, so rows can stand in the table in any
        // order.
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->oracleName < b->oracleName; });
        return rows;
    }();
    auto it = std::lower_bound(index.begin(), index.end(), oracleName,
                               [](const FunctionRow* f, std::string_view name) { return f->oracleName < name; });
    // lower_bound gives the first name not less than the one sought, which need not be equal:
    // "CEILING" lands on CHR and so gives nullptr. The comparison is case sensitive and the
    // table's names are upper case, so callers must pass upper case.
    return it != index.end() && (*it)->oracleName == oracleName ? *it : nullptr;
}

} // namespace fn

} // namespace r206::oradb
