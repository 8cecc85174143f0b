/*
 * Runs statements on a PostgreSQL server through libpq and hands results and errors back in
 * Oracle's terms. A connection has its writer turn the SQL into a server statement, sends it, and
 * streams the rows one at a time through a cursor. One libpq connection carries one statement at a
 * time, so before the next one is sent the streaming cursor pulls its remaining rows into memory.
 * The connection's mutex guards this hand-over, and results must be read to their end before the
 * connection is free again. Other parts classify connection failures, cancel on SIGINT and switch
 * roles.
 */
#include "pgdb/server.h"

#include "common/errors.h"
#include "common/oraerrors.h"
#include "pgdb/session.h"
#include "pgdb/statement.h"
#include "pgdb/translating.h"

#include <libpq-fe.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace r206::pgdb {

namespace {

// Type OIDs of the server's built-in types (pg_type.dat).
constexpr Oid kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701, kNumeric = 1700,
              kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184;

// Pads the code with zeros to five digits: 942 gives "ORA-00942: " and 12541 stays as it is. The
// size test comes before the subtraction because size_t would wrap round for a longer code.
std::string oraText(int code, std::string_view detail)
{
    std::string digits = std::to_string(code);
    std::string out = "ORA-" + std::string(digits.size() < 5 ? 5 - digits.size() : 0, '0') + digits + ": ";
    out.append(detail);
    return out;
}

/// libpq's text on one line, without its trailing line break.
std::string oneLine(const char* text)
{
    // Trailing breaks are removed before the inner ones become blanks, so "a\nb\n" ends as "a b"
    // with no blank at the end. A null pointer gives an empty string.
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    for (char& c : s)
        if (c == '\n' || c == '\t')
            c = ' ';
    return s;
}

/// The ORA code of a connection that could not be made. libpq hands out no SQLSTATE for a
/// refusal during start-up, so the code comes from what libpq knows (a password was wanted),
/// the time it took, and the texts: libpq's own (English), the system's for the socket's
/// errors (in the user's language), the server's (in the server's: English or Portuguese).
int codeOfConnectFailure(PGconn* conn, const std::string& text, double seconds, int timeout)
{
    const auto has = [&](const char* part) { return text.find(part) != std::string::npos; };
    if (PQconnectionNeedsPassword(conn))
        return 1017;
    if (has("password authentication failed") || has("autenticação do tipo senha falhou")
        || has("authentication failed") || has("autenticação") || (has("role \"") && !has("database \"")))
        return 1017;
    if ((has("database \"") && has("does not exist")) || (has("banco de dados \"") && has("não existe")))
        return 12514;
    // A wait that came within half a second of the limit counts as a timeout whatever language the
    // text is in: with a limit of 10, 9.5 seconds or more gives 12170.
    if (has("timeout expired") || seconds >= timeout - 0.5)
        return 12170;
    // ENOENT is what a missing Unix socket file gives and ECONNREFUSED what a port without a
    // listener gives. The English texts are tested as well, in case strerror answers in another
    // language.
    if (has(std::strerror(ENOENT)) || has(std::strerror(ECONNREFUSED)) || has("No such file or directory")
        || has("Connection refused"))
        return 12541;
    return 12154;
}

// Booleans count as numbers here because readNumber turns them into 1 and 0.
bool isNumberType(Oid t)
{
    return t == kInt8 || t == kInt2 || t == kInt4 || t == kOid || t == kFloat4 || t == kFloat8 || t == kNumeric
           || t == kBool;
}

bool isDateType(Oid t)
{
    return t == kDate || t == kTimestamp || t == kTimestampTz;
}

// Reads exactly n characters, so the caller must have checked the length. A single character that
// is not a digit makes the whole result -1: "07" gives 7 and "0x" gives -1.
int digitsAt(const char* s, std::size_t n)
{
    int v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

/// "YYYY-MM-DD[ HH:MM:SS[.ffffff]][+zz]" as the ISO date style writes it.
void readDate(const char* s, int length, Variant& out)
{
    DateParts p;
    const auto n = static_cast<std::size_t>(length);
    // The length is tested before the characters at fixed places are touched. A year of five
    // digits moves the first hyphen away from place 4, so such a value skips this branch and is
    // kept as text.
    if (n >= 10 && s[4] == '-' && s[7] == '-') {
        p.year = digitsAt(s, 4);
        p.month = digitsAt(s + 5, 2);
        p.day = digitsAt(s + 8, 2);
        if (n >= 19 && s[13] == ':' && s[16] == ':') {
            p.hour = digitsAt(s + 11, 2);
            p.minute = digitsAt(s + 14, 2);
            p.second = digitsAt(s + 17, 2);
            if (n > 20 && s[19] == '.') {
                // Fractions are cut to milliseconds, not rounded, and short ones are filled up:
                // ".123987" gives 123, and ".5" gives 5, then 50, then 500. k counts the digits
                // beyond the third too, so the filling loop does not run for them.
                int ms = 0, k = 0;
                for (std::size_t i = 20; i < n && s[i] >= '0' && s[i] <= '9'; ++i, ++k)
                    if (k < 3)
                        ms = ms * 10 + (s[i] - '0');
                while (k < 3)
                    ms *= 10, ++k;
                p.millisecond = ms;
            }
        }
        // Parts that do not form a date leave d empty, and the value then falls through to the
        // text below.
        if (auto d = DateTime::fromParts(p)) {
            out = *d;
            return;
        }
    }
    out.setText(std::string_view(s, n)); // infinity, BC dates: as the server wrote them
}

void readNumber(const char* s, int length, Oid type, Variant& out)
{
    const char* end = s + length;
    // In text format the server writes a boolean as "t" or "f".
    if (type == kBool) {
        out = std::int64_t(s[0] == 't' ? 1 : 0);
        return;
    }
    // Whole numbers are tried first so that they keep all their digits, which a double loses above
    // 2^53. "12" becomes the integer 12; for "12.50" the parse stops at the point, short of the
    // end, and the value goes on to become the double 12.5. So does an integer too large for 64
    // bits. Float columns skip this step, so their values do not switch between integer and double
    // from row to row.
    if (type != kFloat4 && type != kFloat8) {
        std::int64_t i = 0;
        const auto r = std::from_chars(s, end, i);
        if (r.ec == std::errc() && r.ptr == end) {
            out = i;
            return;
        }
    }
    double d = 0;
    const auto r = std::from_chars(s, end, d);
    if (r.ec == std::errc() && r.ptr == end) {
        out = d;
        return;
    }
    out.setText(std::string_view(s, static_cast<std::size_t>(length))); // NaN and the like
}

/// Oracle names an unquoted column in capitals; the server in small letters.
std::string columnName(const char* name)
{
    // A name with any capital was quoted when it was made and is kept: "valor" becomes "VALOR" but
    // "Total" stays "Total". Only ASCII letters are changed, so the bytes of accented UTF-8
    // letters are left alone.
    std::string s = name ? name : "";
    bool hasUpper = false;
    for (char c : s)
        if (c >= 'A' && c <= 'Z')
            hasUpper = true;
    if (!hasUpper)
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 32);
    return s;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class ServerConnection;

// The rows of one statement, read forward only. While streaming_ is true, rows still wait on the
// connection and rows_ holds at most the first one; after settle() the rest is in rows_ and the
// connection is no longer needed for reading. The cursor refers to its connection and locks its
// mutex even when destroyed, so the connection must outlive it.
class ServerCursor : public db::Cursor {
public:
    ServerCursor(ServerConnection& connection, Result first, bool streaming,
                 const std::vector<std::string>& names = {});
    ~ServerCursor() override;
    const std::vector<db::Column>& columns() const override { return columns_; }
    bool fetch(std::vector<Variant>& row) override;

    /// Reads the rest of the rows from the connection into memory, so that the connection
    /// may run another statement. Called with the connection's lock held.
    void settle();

private:
    friend class ServerConnection;
    void toRow(const PGresult* r, std::vector<Variant>& row) const;
    /// The next result of the stream: a row, or null at its end. Lock held.
    Result next();

    ServerConnection& connection_;
    std::vector<db::Column> columns_;
    // The server's types, one for each column. The column type alone is too coarse for readNumber,
    // which treats booleans and floats differently from other numbers.
    std::vector<Oid> types_;
    // Results read ahead of the caller, in the server's order. toRow reads row 0 of each, as
    // single-row mode delivers them.
    std::deque<Result> rows_;
    bool streaming_ = false;
};

// Owns the libpq connection and its cancel handle. Public calls that use conn_ take mutex_
// themselves, while drain, settleActive, send and both failWith expect it to be held already.
class ServerConnection : public db::Connection {
public:
    explicit ServerConnection(PGconn* conn) : conn_(conn), cancel_(PQgetCancel(conn)) {}
    ~ServerConnection() override
    {
        if (cancel_)
            PQfreeCancel(cancel_);
        PQfinish(conn_);
    }

    std::unique_ptr<db::Cursor> open(std::string_view sql, const db::Bindings& bindings) override
    {
        // Written before the lock is taken: the writer may ask rowsOf for catalogue rows, and
        // rowsOf locks the same mutex, which is not recursive.
        const ServerStatement st = writer_.write(sql, bindings);
        std::lock_guard lock(mutex_);
        settleActive();
        send(st);
        // Right after a successful send this cannot fail (libpq refuses it only later).
        static_cast<void>(PQsetSingleRowMode(conn_));
        // In single-row mode a query with rows starts with PGRES_SINGLE_TUPLE. One without rows
        // starts with PGRES_TUPLES_OK, which still describes the columns, and a statement that
        // returns no rows gives PGRES_COMMAND_OK.
        Result first(PQgetResult(conn_));
        const auto status = first ? PQresultStatus(first.get()) : PGRES_FATAL_ERROR;
        if (status == PGRES_SINGLE_TUPLE) {
            auto cursor = std::make_unique<ServerCursor>(*this, std::move(first), true, st.columnNames);
            // Recorded while the lock is still held, so that the next statement finds this cursor
            // and settles it before sending.
            active_ = cursor.get();
            return cursor;
        }
        if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) {
            // Reads up to libpq's closing null result; until then the connection would refuse
            // another statement. The cursor made here does not stream, so it need not become
            // active_.
            drain();
            return std::make_unique<ServerCursor>(*this, std::move(first), false, st.columnNames);
        }
        if (first)
            drain();
        failWith(first.get(), st);
    }

    std::int64_t execute(std::string_view sql, const db::Bindings& bindings) override
    {
        // Checked before the lock is taken, because setRole comes back to this connection through
        // open and execute, and each of them locks mutex_.
        if (const auto role = parseSetRole(sql)) {
            setRole(*this, *role);
            return 0;
        }
        const ServerStatement st = writer_.write(sql, bindings);
        std::lock_guard lock(mutex_);
        settleActive();
        send(st);
        Result last;
        std::int64_t affected = 0;
        // libpq must be read until it returns null, even after an error. The first fatal result is
        // kept in last and later ones do not replace it, so the error raised after the loop is the
        // first the server gave.
        while (Result r{PQgetResult(conn_)}) {
            const auto status = PQresultStatus(r.get());
            if (status == PGRES_FATAL_ERROR || status == PGRES_NONFATAL_ERROR) {
                if (!last || (PQresultStatus(last.get()) != PGRES_FATAL_ERROR))
                    last = std::move(r);
                continue;
            }
            if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH) {
                // No COPY through this call: end it, so the connection stays usable.
                PQputCopyEnd(conn_, "not supported here");
                continue;
            }
            // PQcmdTuples gives an empty string for commands that count no rows, and affected then
            // stays 0; an UPDATE of three rows gives "3".
            const char* n = PQcmdTuples(r.get());
            if (n && *n)
                affected = std::strtoll(n, nullptr, 10);
            if (!last || PQresultStatus(last.get()) != PGRES_FATAL_ERROR)
                last = std::move(r);
        }
        if (last && PQresultStatus(last.get()) == PGRES_FATAL_ERROR)
            failWith(last.get(), st);
        if (!last)
            failWith(nullptr);
        return affected;
    }

    // Takes no lock: ~ServerCursor calls this with mutex_ held, and a thread waiting for a result
    // holds it too. PQcancel sends its request over a connection of its own and does not touch
    // conn_. It only asks; the outcome shows in the results still to be read.
    void cancel() noexcept
    {
        if (!cancel_)
            return;
        char error[256];
        PQcancel(cancel_, error, sizeof error);
    }

    /// COPY … FROM STDIN with `data` as its input.
    void copyIn(const std::string& statement, std::string_view data)
    {
        std::lock_guard lock(mutex_);
        settleActive();
        send(ServerStatement{statement, {}, {}, {}, std::nullopt});
        {
            // The server must answer that it is ready for data before any is sent. A null result
            // has nothing left to drain and goes straight to failWith.
            Result r(PQgetResult(conn_));
            if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN) {
                if (r)
                    drain();
                failWith(r.get());
            }
        }
        // PQputCopyData takes its length as an int, so the data goes in pieces of 1 MiB: 2.5 MiB
        // makes three calls, the last with half a piece. Pieces may end in the middle of a row, as
        // the server joins them. Empty data sends none and the COPY ends with no rows.
        constexpr std::size_t kChunk = std::size_t{1} << 20;
        for (std::size_t at = 0; at < data.size(); at += kChunk) {
            const std::size_t n = std::min(kChunk, data.size() - at);
            if (PQputCopyData(conn_, data.data() + at, static_cast<int>(n)) != 1)
                failWith(nullptr);
        }
        if (PQputCopyEnd(conn_, nullptr) != 1)
            failWith(nullptr);
        // Ending the input does not yet mean that the rows were accepted. The server's verdict
        // comes with the results, and the first fatal one is kept for the error.
        Result last;
        while (Result r{PQgetResult(conn_)})
            if (!last || PQresultStatus(last.get()) != PGRES_FATAL_ERROR)
                last = std::move(r);
        if (!last || PQresultStatus(last.get()) != PGRES_COMMAND_OK)
            failWith(last.get());
    }

    /// The SCRAM verifier the server stores for `password` of `role`.
    std::string scramVerifier(const std::string& role, const std::string& password)
    {
        std::lock_guard lock(mutex_);
        settleActive();
        char* verifier = PQencryptPasswordConn(conn_, password.c_str(), role.c_str(), "scram-sha-256");
        if (!verifier)
            ora::raise<4030>("a password verifier");
        // Copied into a string first, because the buffer belongs to libpq and must go back through
        // PQfreemem.
        std::string out(verifier);
        PQfreemem(verifier);
        return out;
    }

    /// The connection's own parameters (never its password nor its password file).
    std::vector<std::pair<std::string, std::string>> parameters()
    {
        // PQconninfo answers from what the client already holds, so a streaming cursor need not be
        // settled here, unlike before a statement.
        std::lock_guard lock(mutex_);
        std::vector<std::pair<std::string, std::string>> out;
        PQconninfoOption* info = PQconninfo(conn_);
        for (PQconninfoOption* o = info; o && o->keyword; ++o) {
            const std::string key = o->keyword;
            if (o->val && key != "password" && key != "passfile" && key != "user")
                out.emplace_back(key, o->val);
        }
        PQconninfoFree(info);
        return out;
    }

    std::mutex mutex_;
    PGconn* conn_;
    // The cursor whose rows are still on the connection, or null; at most one. It is not owned.
    // The cursor clears it when its stream ends or it is destroyed, otherwise settleActive would
    // call into an object that is gone.
    ServerCursor* active_ = nullptr;

    /// Throws the error of a failed result (or of the connection when there is none).
    /// A statement the writer sent as the server's own although the Oracle front end refused
    /// it: when the server refuses it too for its names or syntax (SQLSTATE class 42), the
    /// front end's error is the answer.
    [[noreturn]] void failWith(const PGresult* r, const ServerStatement& st)
    {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::string_view(state).substr(0, 2) == "42" && st.oracleError
            && PQstatus(conn_) != CONNECTION_BAD)
            throw DatabaseError(*st.oracleError);
        failWith(r);
    }

    [[noreturn]] void failWith(const PGresult* r)
    {
        // Tested before the result is looked at: once the connection is lost, that is reported as
        // 3113 even when a result came with it.
        if (PQstatus(conn_) == CONNECTION_BAD)
            throw DatabaseError(
                3113, oraText(3113, "end-of-file on communication channel (" + oneLine(PQerrorMessage(conn_)) + ")"));
        if (!r)
            throw DatabaseError(3113, oraText(3113, oneLine(PQerrorMessage(conn_))));
        const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        const char* primary = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
        // The primary message is preferred because the full text also carries the severity and
        // extra lines, which would end up behind the ORA code.
        std::string message = primary ? primary : oneLine(PQresultErrorMessage(r));
        if (detail && *detail)
            message += std::string(" (") + detail + ")";
        // A translated statement calls the support schema's functions.
        if (state && std::string_view(state) == "42883" && message.find("ora_") != std::string::npos)
            message += " (o banco não tem as funções de apoio do r206: r206 sql --db URI --install-support)";
        throw serverError(state ? state : "", message);
    }

    /// Reads and drops what is left of the current statement's results. Lock held.
    void drain()
    {
        while (Result r{PQgetResult(conn_)}) {
            const auto s = PQresultStatus(r.get());
            if (s == PGRES_COPY_IN || s == PGRES_COPY_BOTH)
                PQputCopyEnd(conn_, "not supported here");
        }
    }

private:
    // Makes the connection ready for a new statement; call it with the lock held and before
    // sending. If a cursor has delivered 3 of 10 rows, the other 7 move into its memory and its
    // later fetches are served from there.
    void settleActive()
    {
        if (PQstatus(conn_) == CONNECTION_BAD)
            throw DatabaseError(3114, oraText(3114, "not connected to ORACLE"));
        if (active_) {
            ServerCursor* c = active_;
            active_ = nullptr;
            c->settle();
        }
    }

    void send(const ServerStatement& st)
    {
        // The pointers borrow the strings of st and are needed only until the call returns, since
        // libpq copies them into its message. A null pointer sends SQL NULL, which an empty string
        // would not. st.types must have an entry for each value.
        std::vector<const char*> values(st.values.size());
        for (std::size_t i = 0; i < st.values.size(); ++i)
            values[i] = st.values[i] ? st.values[i]->c_str() : nullptr;
        const int n = static_cast<int>(values.size());
        // The last argument, 0, asks for results as text, the form readNumber and readDate parse.
        if (!PQsendQueryParams(conn_, st.sql.c_str(), n, n ? st.types.data() : nullptr, n ? values.data() : nullptr,
                               nullptr, nullptr, 0))
            failWith(nullptr);
    }

    /// The rows of a statement of the driver's own (the catalogue), as texts.
    std::vector<std::vector<std::optional<std::string>>> rowsOf(const std::string& sql)
    {
        // Locks for itself, so it must not be reached with mutex_ held. It also settles a
        // streaming cursor, so even a catalogue query made while a statement is being written can
        // move that cursor's rows into memory.
        std::lock_guard lock(mutex_);
        settleActive();
        Result r(PQexecParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            failWith(r.get());
        std::vector<std::vector<std::optional<std::string>>> rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            auto& row = rows.emplace_back();
            for (int j = 0; j < PQnfields(r.get()); ++j)
                row.push_back(PQgetisnull(r.get(), i, j) ? std::nullopt
                                                         : std::optional<std::string>(PQgetvalue(r.get(), i, j)));
        }
        return rows;
    }

    // The writer gets its catalogue rows through this callback, which holds a pointer to the
    // connection; the connection therefore has to stay at one address.
    TranslatingWriter writer_{[this](const std::string& sql) { return rowsOf(sql); }};
    PGcancel* cancel_;
};

ServerCursor::ServerCursor(ServerConnection& connection, Result first, bool streaming,
                           const std::vector<std::string>& names)
    : connection_(connection), streaming_(streaming)
{
    // Called with the connection's lock held. Columns and types are read from the first result
    // before it is moved into rows_. The given names are used only when there is one for each
    // field; with 2 names for 3 fields the server's names serve, through columnName.
    const int n = PQnfields(first.get());
    columns_.reserve(static_cast<std::size_t>(n));
    types_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Oid t = PQftype(first.get(), i);
        types_.push_back(t);
        columns_.push_back({names.size() == static_cast<std::size_t>(n) ? names[static_cast<std::size_t>(i)]
                                                                        : columnName(PQfname(first.get(), i)),
                            isNumberType(t) ? db::ColumnType::Number
                            : isDateType(t) ? db::ColumnType::Date
                                            : db::ColumnType::Text});
    }
    if (PQresultStatus(first.get()) == PGRES_SINGLE_TUPLE)
        rows_.push_back(std::move(first));
    else if (PQntuples(first.get()) > 0)
        rows_.push_back(std::move(first));
}

// The lock comes first because streaming_ may be changed by another thread that settles this
// cursor. The cancel saves reading a long remainder, and the drain then takes what was already on
// its way, including the error the cancel causes, which is dropped.
ServerCursor::~ServerCursor()
{
    std::lock_guard lock(connection_.mutex_);
    if (!streaming_)
        return;
    // Rows nobody reads: the server stops sending them, the connection is ready again.
    connection_.cancel();
    connection_.drain();
    if (connection_.active_ == this)
        connection_.active_ = nullptr;
}

// The stream ends with a PGRES_TUPLES_OK result without rows, followed by null. Both the flag and
// active_ are cleared before anything is drained or thrown, so after a failure the cursor no
// longer counts as streaming and settle() cannot loop on it.
Result ServerCursor::next()
{
    Result r(PQgetResult(connection_.conn_));
    const auto status = r ? PQresultStatus(r.get()) : PGRES_TUPLES_OK;
    if (status == PGRES_SINGLE_TUPLE)
        return r;
    streaming_ = false;
    if (connection_.active_ == this)
        connection_.active_ = nullptr;
    if (status == PGRES_TUPLES_OK) {
        if (r)
            connection_.drain();
        return nullptr;
    }
    // An error can arrive after rows were already delivered, for instance a division by zero in a
    // later row. The rest is read first to free the connection; r keeps the error meanwhile.
    connection_.drain();
    connection_.failWith(r.get());
}

void ServerCursor::settle()
{
    // Ends because next() sets streaming_ to false at the end of the stream, and also when it
    // throws.
    while (streaming_)
        if (Result r = next())
            rows_.push_back(std::move(r));
}

bool ServerCursor::fetch(std::vector<Variant>& row)
{
    std::lock_guard lock(connection_.mutex_);
    // Rows in memory come before those on the connection, since they were read earlier; this keeps
    // the server's order.
    while (!rows_.empty()) {
        Result& front = rows_.front();
        if (PQntuples(front.get()) == 0) {
            rows_.pop_front();
            continue;
        }
        toRow(front.get(), row);
        rows_.pop_front();
        return true;
    }
    if (!streaming_)
        return false;
    Result r = next();
    if (!r)
        return false;
    toRow(r.get(), row);
    return true;
}

void ServerCursor::toRow(const PGresult* r, std::vector<Variant>& row) const
{
    const std::size_t n = columns_.size();
    row.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int c = static_cast<int>(i);
        // Tested apart from the value, because PQgetvalue gives an empty string for NULL as well
        // as for an empty text.
        if (PQgetisnull(r, 0, c)) {
            row[i] = Variant();
            continue;
        }
        const char* v = PQgetvalue(r, 0, c);
        const int len = PQgetlength(r, 0, c);
        switch (columns_[i].type) {
        case db::ColumnType::Number:
            readNumber(v, len, types_[i], row[i]);
            break;
        case db::ColumnType::Date:
            readDate(v, len, row[i]);
            break;
        case db::ColumnType::Text:
            row[i].setText(std::string_view(v, static_cast<std::size_t>(len)));
            break;
        }
    }
}

} // namespace

bool isServerUri(std::string_view name)
{
    return name.rfind("postgresql://", 0) == 0 || name.rfind("postgres://", 0) == 0;
}

std::string withoutPassword(std::string_view uri)
{
    std::string s(uri);
    const auto scheme = s.find("://");
    if (scheme != std::string::npos) {
        const std::size_t start = scheme + 3;
        const std::size_t stop = s.find_first_of("/?", start);
        const std::size_t at = s.rfind('@', stop == std::string::npos ? s.size() : stop);
        if (at != std::string::npos && at >= start) {
            const std::size_t colon = s.find(':', start);
            if (colon != std::string::npos && colon < at)
                s.erase(colon, at - colon);
        }
    }
    // password=… among the parameters
    if (const auto q = s.find('?'); q != std::string::npos) {
        std::string kept;
        std::size_t from = q + 1;
        // The last item has no "&" after it, so amp becomes the text's length and from ends one
        // past it, which stops the loop. An empty item is dropped.
        while (from <= s.size()) {
            std::size_t amp = s.find('&', from);
            if (amp == std::string::npos)
                amp = s.size();
            const std::string item = s.substr(from, amp - from);
            if (item.rfind("password=", 0) != 0 && !item.empty())
                kept += (kept.empty() ? "" : "&") + item;
            from = amp + 1;
        }
        s.erase(q);
        if (!kept.empty())
            s += "?" + kept;
    }
    return s;
}

std::unique_ptr<db::Connection> openServer(const std::string& uri, const ServerOptions& options)
{
    const std::string timeout = std::to_string(options.connectTimeout);
    const auto start = std::chrono::steady_clock::now();
    // Earlier keywords are defaults; what the URI says wins.
    const char* keywords[] = {"connect_timeout", "fallback_application_name", "dbname", nullptr};
    const char* values[] = {timeout.c_str(), "r206", uri.c_str(), nullptr};
    // The last argument, 1, makes libpq take apart the URI that is passed as dbname.
    PGconn* conn = PQconnectdbParams(keywords, values, 1);
    if (!conn)
        ora::raise<4030>("a connection");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string text = oneLine(PQerrorMessage(conn));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The URI's own connect_timeout when it has one.
        int limit = options.connectTimeout;
        // 16 is the length of "connect_timeout=", so atoi starts at the value. Zero or less means
        // no limit to libpq; the huge number passed instead keeps the time test from calling such
        // a failure a timeout.
        if (const auto at = uri.find("connect_timeout="); at != std::string::npos)
            limit = std::atoi(uri.c_str() + at + 16);
        const int code = codeOfConnectFailure(conn, text, took.count(), limit > 0 ? limit : 1 << 30);
        PQfinish(conn);
        throw DatabaseError(code, oraText(code, text));
    }
    // The server's notices ("there is no transaction in progress") are not errors, and a
    // library writes nothing of its own on the host's standard error.
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // From here the object owns conn, so if one of the settings below fails, the exception closes
    // the connection.
    auto connection = std::make_unique<ServerConnection>(conn);
    // Dates as the driver reads them, and Oracle's functions (the driver's own, then orafce's
    // "oracle" schema, when the database has them) before the server's own of the same name.
    connection->execute("SET client_encoding = 'UTF8'", {});
    connection->execute("SET datestyle = 'ISO, YMD'", {});
    // (A schema the database lacks is skipped.)
    connection->execute("SET search_path = \"$user\", public, r206_support, oracle, pg_catalog", {});
    return connection;
}

namespace {
// Shared between InterruptCancel and the signal handler, which can run at any moment; hence the
// atomic pointer, exchanged in one step.
std::atomic<PGcancel*> g_interruptCancel{nullptr};
struct sigaction g_beforeInterrupt {};

extern "C" void onInterrupt(int)
{
    // Both calls are safe in a signal handler (libpq documents PQcancel so).
    if (PGcancel* c = g_interruptCancel.load()) {
        char error[256];
        PQcancel(c, error, sizeof error);
    }
    // A second SIGINT does what it did before (ends the program, removing its temporary files).
    sigaction(SIGINT, &g_beforeInterrupt, nullptr);
}
} // namespace

// Does nothing for a null pointer or a connection of another driver, and armed_ then tells the
// destructor so. The cancel handle is a separate one, freed by this class and not by the
// connection.
InterruptCancel::InterruptCancel(db::Connection* connection)
{
    auto* c = dynamic_cast<ServerConnection*>(connection);
    if (!c)
        return;
    PGcancel* cancel = PQgetCancel(c->conn_);
    if (!cancel)
        return;
    if (PGcancel* old = g_interruptCancel.exchange(cancel))
        PQfreeCancel(old);
    struct sigaction action {};
    action.sa_handler = &onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The previous action is saved before the new one is installed, so onInterrupt finds it in
    // g_beforeInterrupt from its first call.
    sigaction(SIGINT, nullptr, &previous_);
    g_beforeInterrupt = previous_;
    sigaction(SIGINT, &action, nullptr);
    armed_ = true;
}

InterruptCancel::~InterruptCancel()
{
    if (!armed_)
        return;
    // The previous handler returns before the handle is freed, so a SIGINT that arrives in between
    // no longer reaches PQcancel through onInterrupt.
    sigaction(SIGINT, &previous_, nullptr);
    if (PGcancel* c = g_interruptCancel.exchange(nullptr))
        PQfreeCancel(c);
}

DatabaseError serverError(std::string_view sqlstate, std::string_view message)
{
    // A message in which leadingCode finds a code is passed on as it stands, without a second ORA
    // prefix; for others the code is derived from the SQLSTATE.
    if (DatabaseError::leadingCode(std::string(message)) != 0)
        return DatabaseError(std::string(message));
    const int code = ora::codeOfSqlState(sqlstate);
    return DatabaseError(code, oraText(code, message));
}

// ---------------------------------------------------------------------------------------
// Server-side writing (session.h)

namespace {
ServerConnection& serverConnection(db::Connection& connection)
{
    // The pointer form of the cast gives null for another driver's connection, so the error thrown
    // is this library's and not std::bad_cast.
    auto* c = dynamic_cast<ServerConnection*>(&connection);
    if (!c)
        throw Error("internal error: not a connection to a PostgreSQL server");
    return *c;
}
} // namespace

void copyIn(db::Connection& connection, const std::string& copyStatement, std::string_view data)
{
    serverConnection(connection).copyIn(copyStatement, data);
}

std::string scramVerifier(db::Connection& connection, const std::string& role, const std::string& password)
{
    return serverConnection(connection).scramVerifier(role, password);
}

bool roleAuthenticates(db::Connection& connection, const std::string& role, const std::string& password)
{
    // An empty password is no password: libpq would look for one elsewhere (PGPASSWORD).
    if (password.empty())
        return false;
    // The test runs on a second connection with the same host, database and options, so the
    // session of the first one is not disturbed.
    auto params = serverConnection(connection).parameters();
    params.emplace_back("user", role);
    params.emplace_back("password", password);
    params.emplace_back("passfile", "/dev/null");
    std::vector<const char*> keys, values;
    int timeout = 10;
    for (const auto& [k, v] : params) {
        keys.push_back(k.c_str());
        values.push_back(v.c_str());
        if (k == "connect_timeout" && std::atoi(v.c_str()) > 0)
            timeout = std::atoi(v.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    // Here the last argument is 0: the parameters are already apart, and dbname is to be taken as
    // a plain name.
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn)
        ora::raise<4030>("a connection");
    if (PQstatus(conn) == CONNECTION_OK) {
        PQfinish(conn);
        return true;
    }
    const std::string text = oneLine(PQerrorMessage(conn));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const int code = codeOfConnectFailure(conn, text, took.count(), timeout);
    PQfinish(conn);
    // Only 1017 answers the question with no. Failures such as an unreachable server say nothing
    // about the password and are thrown instead.
    if (code == 1017)
        return false;
    throw DatabaseError(code, oraText(code, text));
}

void setRole(db::Connection& connection, const SetRoleStatement& statement)
{
    if (statement.none) {
        connection.execute("RESET ROLE", {});
        return;
    }
    auto exists = connection.open("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = :ROLE",
                                  {{"ROLE", statement.role}});
    std::vector<Variant> row;
    if (!exists->fetch(row))
        ora::raise<1919>("'" + statement.role + "' ");
    // Reading to the end finishes the stream and releases the connection before the next
    // statement.
    while (exists->fetch(row)) {}
    if (!statement.password || !roleAuthenticates(connection, statement.role, *statement.password))
        ora::raise<1979>(statement.role);
    // The role was found above, so a refusal at this point is reported as a missing grant. Rows
    // are streamed, so the server's error may come from open or from a fetch; both are inside the
    // try. The false passed to set_config makes the role last for the session and not just the
    // transaction.
    try {
        // (Not "SET ROLE …", which this driver would take for Oracle's again.)
        auto set = connection.open("SELECT pg_catalog.set_config('role', :ROLE, false)", {{"ROLE", statement.role}});
        while (set->fetch(row)) {}
    } catch (const DatabaseError&) {
        throw DatabaseError(1924, "ORA-01924: role '" + statement.role + "' not granted or does not exist");
    }
}

} // namespace r206::pgdb
