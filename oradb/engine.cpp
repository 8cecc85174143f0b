#include "oradb/engine.h"

#include "common/errors.h"
#include "common/oraerrors.h"
#include "oradb/parser.h"
#include "oradb/routines.h"
#include "oradb/translator.h"

#include "oradb/functions/oracle_functions.h"
#include "oradb/functions/sqlite_functions.h"

#include <sodium.h>
#include <sqlite3.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <unordered_map>

namespace r206::oradb {

namespace {

// "prefix" followed by a number (written so that GCC 12's -Wrestrict stays quiet).
[[maybe_unused]] std::string numbered(const char* prefix, long long n)
{
    std::string out(prefix);
    out += std::to_string(n);
    return out;
}

using ast::StatementKind;

std::string upper(std::string s)
{
    for (auto& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string oracleText(const std::exception& e)
{
    if (const auto* error = dynamic_cast<const DatabaseError*>(&e); error && error->code() != 0)
        return e.what();
    return ora::text(20000, {e.what()});
}

Ty typeOfValue(const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Double:
        return Ty::Number;
    case Variant::Type::Text:
        return Ty::Text;
    case Variant::Type::DateTime:
        return Ty::Date;
    default:
        return Ty::Null;
    }
}

void bindValue(sqlite3_stmt* st, int index, const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Integer:
        sqlite3_bind_int64(st, index, *v.integer());
        break;
    case Variant::Type::Double:
        sqlite3_bind_double(st, index, *v.real());
        break;
    case Variant::Type::Text:
        if (v.text()->empty())
            sqlite3_bind_null(st, index);
        else
            sqlite3_bind_text(st, index, v.text()->data(), static_cast<int>(v.text()->size()), SQLITE_TRANSIENT);
        break;
    case Variant::Type::DateTime:
        sqlite3_bind_double(st, index, v.dateTime()->days());
        break;
    default:
        sqlite3_bind_null(st, index);
        break;
    }
}

/// Reads a value of a result column into `out` (null, or its Oracle type: a number as Integer
/// or Double, a date as DateTime, text as Text with an empty text as null). `out` keeps the
/// memory of a text it held, so a row buffer read again allocates nothing for its texts. The
/// caller holds the connection's mutex, which makes the column's value a protected one.
void readColumn(sqlite3_value* v, db::ColumnType type, Variant& out)
{
    const int kind = sqlite3_value_type(v);
    if (kind == SQLITE_NULL) {
        out = Variant();
        return;
    }
    switch (type) {
    case db::ColumnType::Date:
        if (kind == SQLITE_INTEGER || kind == SQLITE_FLOAT) {
            out = DateTime(sqlite3_value_double(v));
            return;
        }
        break;
    case db::ColumnType::Number:
        if (kind == SQLITE_INTEGER) {
            out = static_cast<std::int64_t>(sqlite3_value_int64(v));
            return;
        }
        if (kind == SQLITE_FLOAT) {
            out = sqlite3_value_double(v);
            return;
        }
        break;
    case db::ColumnType::Text:
        break;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int bytes = sqlite3_value_bytes(v);
    if (!text || bytes <= 0) {
        out = Variant();
        return;
    }
    out.setText(std::string_view(text, static_cast<std::size_t>(bytes)));
}

/// Holds a connection's mutex for a scope (none when SQLite runs without one): SQLite's calls
/// inside take it again without waiting, and no other thread's call on the connection comes
/// between them.
class ConnectionLock {
public:
    explicit ConnectionLock(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(mutex_); }
    ~ConnectionLock() { sqlite3_mutex_leave(mutex_); }
    ConnectionLock(const ConnectionLock&) = delete;
    ConnectionLock& operator=(const ConnectionLock&) = delete;

private:
    sqlite3_mutex* mutex_;
};

Variant sqlValue(sqlite3_value* v, Ty type)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        if (type == Ty::Date)
            return DateTime(static_cast<double>(sqlite3_value_int64(v)));
        return static_cast<std::int64_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        if (type == Ty::Date)
            return DateTime(sqlite3_value_double(v));
        return sqlite3_value_double(v);
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        std::string s(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
        if (s.empty())
            return {};
        return s;
    }
    }
}

void setResult(sqlite3_context* ctx, const Variant& v)
{
    switch (v.type()) {
    case Variant::Type::Integer:
        sqlite3_result_int64(ctx, *v.integer());
        break;
    case Variant::Type::Double:
        sqlite3_result_double(ctx, *v.real());
        break;
    case Variant::Type::Text:
        if (v.text()->empty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_text(ctx, v.text()->data(), static_cast<int>(v.text()->size()), SQLITE_TRANSIENT);
        break;
    case Variant::Type::DateTime:
        sqlite3_result_double(ctx, v.dateTime()->days());
        break;
    default:
        sqlite3_result_null(ctx);
        break;
    }
}

/// A translated statement with its pool of prepared SQLite statements.
struct Prepared {
    sqlite3* db = nullptr;
    ast::StatementP statement;
    Translation translation;
    bool translated = false;
    std::vector<sqlite3_stmt*> pool;

    ~Prepared()
    {
        for (auto* st : pool)
            sqlite3_finalize(st);
    }
};

class EngineConnectionImpl;

struct RoutineBinding {
    EngineConnectionImpl* connection = nullptr;
    std::string routine;
    std::vector<Ty> argTypes;
    const Routine* found = nullptr; // the registry's entry, once found (entries stay in place)
};

void callRoutine(sqlite3_context* ctx, int argc, sqlite3_value** argv);

class EngineCursor;

/// Checks that `path` is an existing database file (never creating one) and tells whether
/// this process may write it: false for a read-only file or a file in a read-only folder,
/// which is then opened read-only. Throws ORA-12154 for anything that is not a database.
bool checkDatabaseFile(const std::string& path)
{
    const auto refuse = [&](const std::string& why) { ora::raise<12154>(" (" + why + ")"); };
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory)
        refuse(path + ": " + ec.message());
    if (!std::filesystem::exists(status))
        refuse("no database file " + path);
    if (std::filesystem::is_directory(status))
        refuse(path + " is a folder, not a database file");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        refuse(path + ": " + std::strerror(errno));
    char header[16] = {};
    const std::size_t n = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    static constexpr char kMagic[16] = "SQLite format 3"; // with its terminating NUL
    if (n != sizeof header || std::memcmp(header, kMagic, sizeof header) != 0)
        refuse(path + (n == 0 ? " is empty" : " is not a database file"));
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return ::access(path.c_str(), W_OK) == 0 && ::access(folder.empty() ? "." : folder.c_str(), W_OK) == 0;
}

class EngineConnectionImpl final : public EngineConnection, public CallContext {
public:
    EngineConnectionImpl(const std::string& path, const EngineOptions& options)
    {
        session_.user = upper(options.user.empty() ? "NORDA" : options.user);
        const bool readOnly = !options.create && !checkDatabaseFile(path);
        int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            ora::raise<12154>(" (" + msg + ")");
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, 5000);
        // The file keeps the journal mode it has: its owner chose it, and a write-ahead log
        // would shut out readers who may not write into the folder.
        sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        // A database created here gets its header at once, so that it is a database file
        // (and not an empty one, which opening refuses) even before its first table.
        if (options.create)
            sqlite3_exec(db_, "PRAGMA user_version = 0", nullptr, nullptr, nullptr);
        registerOracleFunctions(db_, &session_);
        holder_ = std::to_string(::getpid()) + ":" + std::to_string(liveConnections().open());
        loadCatalog();
    }

    ~EngineConnectionImpl() override
    {
        cache_.clear();
        bindings_.clear();
        // This session no longer holds rows in any temporary table.
        if (!held_.empty())
            sqlite3_exec(db_,
                         (std::string("DELETE FROM main.") + quoteIdentifier(kHolders)
                          + " WHERE HOLDER = " + quoteLiteral(holder_))
                             .c_str(),
                         nullptr, nullptr, nullptr);
        liveConnections().close(holder_);
        sqlite3_close_v2(db_);
    }

    // db::Connection
    std::unique_ptr<db::Cursor> open(std::string_view sql, const db::Bindings& bindings) override;
    std::int64_t execute(std::string_view sql, const db::Bindings& bindings) override;

    // EngineConnection
    SessionState& session() override { return session_; }

    // CallContext
    const std::string& user() const override { return session_.user; }
    std::string& nlsDateFormat() override { return session_.nlsDateFormat; }
    Variant& state(const std::string& key) override { return session_.packageState[key]; }
    db::Connection& connection() override { return *this; }

    sqlite3* db() const { return db_; }

    void release(const std::shared_ptr<Prepared>& prep, sqlite3_stmt* st)
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        if (prep->pool.size() < 4)
            prep->pool.push_back(st);
        else
            sqlite3_finalize(st);
    }

    [[noreturn]] void raise(bool isUpdate = false) const
    {
        const int code = sqlite3_extended_errcode(db_);
        std::string msg = sqlite3_errmsg(db_);
        if (DatabaseError::leadingCode(msg) != 0)
            throw DatabaseError(msg); // raised by a function of ours
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
            std::string what = msg.substr(msg.find(':') == std::string::npos ? 0 : msg.find(':') + 2);
            ora::raise<1>(what);
        }
        if (code == SQLITE_CONSTRAINT_NOTNULL) {
            std::string what = msg.substr(msg.find(':') == std::string::npos ? 0 : msg.find(':') + 2);
            auto dot = what.rfind('.');
            std::string table = dot == std::string::npos ? "" : what.substr(0, dot);
            std::string column = dot == std::string::npos ? what : what.substr(dot + 1);
            std::string target;
            std::size_t start = 0;
            while (start <= table.size() && !table.empty()) {
                auto next = table.find('.', start);
                target += "\"" + table.substr(start, next - start) + "\".";
                if (next == std::string::npos)
                    break;
                start = next + 1;
            }
            target += "\"" + column + "\"";
            if (isUpdate)
                ora::raise<1407>(target);
            ora::raise<1400>(target);
        }
        // A table or column dropped by another connection after this statement was
        // translated: Oracle's own errors, not an internal one.
        if (msg.rfind("no such table: ", 0) == 0)
            ora::raise<942>();
        if (msg.rfind("no such column: ", 0) == 0) {
            std::string column = msg.substr(16);
            if (const auto dot = column.rfind('.'); dot != std::string::npos)
                column = column.substr(dot + 1);
            column.erase(std::remove(column.begin(), column.end(), '"'), column.end());
            ora::raise<904>("\"" + upper(column) + "\"");
        }
        if (msg.rfind("no such function: ", 0) == 0)
            ora::raise<904>("\"" + upper(msg.substr(18)) + "\"");
        // The translated statement nests deeper than SQLite's parser or expression tree allow.
        if (msg == "parser stack overflow" || msg.rfind("Expression tree is too large", 0) == 0)
            ora::raise<3095>(" for the embedded database (nested functions, CASE expressions or subqueries)");
        if (msg.rfind("at most 64 tables in a join", 0) == 0)
            ora::raise<3095>(" for the embedded database (more than 64 tables in one query)");
        if (msg.rfind("too many terms in compound SELECT", 0) == 0)
            ora::raise<3095>(" for the embedded database (UNION, INTERSECT and MINUS in one query)");
        if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED)
            ora::raise<54>();
        if ((code & 0xff) == SQLITE_READONLY)
            ora::raise<16000>();
        ora::raise<600>("sqlite", msg);
    }

    void registerRoutineFunction(const RoutineUse& use)
    {
        if (!registeredRoutines_.insert(use.sqlName).second)
            return;
        auto binding = std::make_unique<RoutineBinding>();
        binding->connection = this;
        binding->routine = use.routine;
        binding->argTypes = use.argTypes;
        int rc = sqlite3_create_function_v2(db_, use.sqlName.c_str(), static_cast<int>(use.argTypes.size()),
                                            SQLITE_UTF8, binding.get(), &callRoutine, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            registeredRoutines_.erase(use.sqlName);
            raise();
        }
        bindings_.push_back(std::move(binding));
    }

private:
    friend class EngineCursor;

    sqlite3* db_ = nullptr;
    SessionState session_;
    Catalog catalog_;
    int catalogVersion_ = -1;
    std::unordered_map<std::string, std::shared_ptr<Prepared>> cache_;
    std::set<std::string> registeredRoutines_;
    std::vector<std::unique_ptr<RoutineBinding>> bindings_;
    int savepoints_ = 0;

    void run(const std::string& sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "";
            sqlite3_free(err);
            raise();
        }
    }

    int schemaVersion()
    {
        sqlite3_stmt* st = nullptr;
        int v = 0;
        if (sqlite3_prepare_v2(db_, "PRAGMA schema_version", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return v;
    }

    void loadCatalog()
    {
        syncTemporaryTables();
        catalog_.load(db_);
        catalogVersion_ = schemaVersion();
    }

    static constexpr const char* kTemporaryTables = "SYS.TEMPORARY_TABLES";

    // ---- Sessions holding rows in a temporary table -------------------------------------
    // Oracle refuses to drop a temporary table, or to index it, while a session has rows in
    // it (ORA-14452). Each session's rows are in its own private schema, out of the others'
    // sight, so a session that inserts into one registers itself in the file first
    // ("SYS.TEMPORARY_TABLE_HOLDERS": table, "PID:N" of the connection) and leaves when its
    // copy is empty again or it closes. A holder whose process is gone (a killed program)
    // is not counted. A read-only connection cannot register: its rows do not hold the table.
    static constexpr const char* kHolders = "SYS.TEMPORARY_TABLE_HOLDERS";
    std::string holder_;                   // "PID:N": this connection
    std::set<std::string> temporaryNames_; // the temporary tables defined in the file
    std::set<std::string> held_;           // the ones this connection registered in

    /// The connections of this process that are open (a holder of this process is alive
    /// while its connection is).
    struct LiveConnections {
        std::mutex mutex;
        std::set<std::string> open_;
        std::uint64_t next = 0;
        std::uint64_t open()
        {
            const std::lock_guard lock(mutex);
            const std::uint64_t n = ++next;
            open_.insert(std::to_string(::getpid()) + ":" + std::to_string(n));
            return n;
        }
        void close(const std::string& holder)
        {
            const std::lock_guard lock(mutex);
            open_.erase(holder);
        }
        bool isOpen(const std::string& holder)
        {
            const std::lock_guard lock(mutex);
            return open_.count(holder) != 0;
        }
    };
    static LiveConnections& liveConnections()
    {
        static LiveConnections live;
        return live;
    }

    static bool holderAlive(const std::string& holder)
    {
        const auto colon = holder.find(':');
        long long pid = 0;
        for (std::size_t i = 0; i < colon && colon != std::string::npos; ++i) {
            if (holder[i] < '0' || holder[i] > '9')
                return false;
            pid = pid * 10 + (holder[i] - '0');
            if (pid > INT32_MAX)
                return false;
        }
        if (pid <= 0)
            return false;
        if (pid == ::getpid())
            return liveConnections().isOpen(holder);
        return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
    }

    bool hasHolders()
    {
        return !texts(std::string("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = '") + kHolders
                      + "'")
                    .empty();
    }

    /// The temporary table a DML statement changes, or nullptr.
    const CatalogTable* temporaryTarget(const ast::Statement& st) const
    {
        if (temporaryNames_.empty() || st.table.empty())
            return nullptr;
        const CatalogTable* table = findTable(st.table);
        return table && temporaryNames_.count(table->name) ? table : nullptr;
    }

    /// Before rows go into a temporary table: this session holds it.
    void holdTemporary(const std::string& name)
    {
        if (sqlite3_db_readonly(db_, "main") == 1)
            return;
        const std::string where = " WHERE NAME = " + quoteLiteral(name) + " AND HOLDER = " + quoteLiteral(holder_);
        if (!hasHolders())
            run(std::string("CREATE TABLE IF NOT EXISTS main.") + quoteIdentifier(kHolders)
                + " (NAME TEXT NOT NULL, HOLDER TEXT NOT NULL, PRIMARY KEY (NAME, HOLDER))");
        else if (!texts(std::string("SELECT HOLDER FROM main.") + quoteIdentifier(kHolders) + where).empty()) {
            held_.insert(name);
            return;
        }
        run(std::string("INSERT OR IGNORE INTO main.") + quoteIdentifier(kHolders) + " (NAME, HOLDER) VALUES ("
            + quoteLiteral(name) + ", " + quoteLiteral(holder_) + ")");
        held_.insert(name);
    }

    bool temporaryCopyEmpty(const std::string& name)
    {
        return texts("SELECT 1 FROM temp." + quoteIdentifier(name) + " LIMIT 1").empty();
    }

    /// After a change to a temporary table: a session whose copy is empty again lets go of it.
    void releaseTemporaryIfEmpty(const std::string& name)
    {
        if (!held_.count(name) || !temporaryCopyEmpty(name))
            return;
        run(std::string("DELETE FROM main.") + quoteIdentifier(kHolders) + " WHERE NAME = " + quoteLiteral(name)
            + " AND HOLDER = " + quoteLiteral(holder_));
        held_.erase(name);
    }

    /// ORA-14452 when a session (this one too) has rows in the temporary table `table`.
    void refuseTemporaryInUse(const CatalogTable& table)
    {
        if (!temporaryNames_.count(table.name))
            return;
        if (!temporaryCopyEmpty(table.name))
            ora::raise<14452>();
        if (!hasHolders())
            return;
        for (const auto& holder : texts(std::string("SELECT HOLDER FROM main.") + quoteIdentifier(kHolders)
                                        + " WHERE NAME = " + quoteLiteral(table.name)))
            if (holder != holder_ && holderAlive(holder))
                ora::raise<14452>();
    }

    /// Runs a query of one text column and returns its values.
    std::vector<std::string> texts(const std::string& sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            raise();
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out.emplace_back(text ? text : "");
        }
        sqlite3_finalize(st);
        return out;
    }

    bool hasTemporaryTables()
    {
        return !texts(std::string("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = '")
                      + kTemporaryTables + "'")
                    .empty();
    }

    /// The global temporary tables are defined in the database file (an empty table there
    /// keeps the definition); each connection holds its own rows in a table of the same name
    /// in its private temporary schema, which SQLite searches before the file's tables and
    /// drops when the connection closes. Brings this connection's copies in line with the
    /// definitions, also after another connection created or dropped one.
    void syncTemporaryTables()
    {
        std::set<std::string> defined;
        if (hasTemporaryTables()) {
            for (auto& name : texts(std::string("SELECT NAME FROM ") + quoteIdentifier(kTemporaryTables)))
                defined.insert(name);
        }
        temporaryNames_ = defined;
        std::set<std::string> present;
        for (auto& name : texts("SELECT name FROM temp.sqlite_master WHERE type = 'table'"))
            present.insert(name);
        for (const auto& name : present)
            if (!defined.count(name))
                run("DROP TABLE temp." + quoteIdentifier(name));
        for (const auto& name : defined) {
            if (present.count(name))
                continue;
            const auto ddl = texts("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = "
                                   + quoteLiteral(name));
            if (ddl.empty() || ddl[0].rfind("CREATE TABLE ", 0) != 0)
                continue;
            run("CREATE TEMP TABLE " + ddl[0].substr(13));
            for (auto& index : texts("SELECT sql FROM main.sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                     "AND tbl_name = "
                                     + quoteLiteral(name))) {
                const auto at = index.find("INDEX ");
                if (at != std::string::npos)
                    run(index.insert(at + 6, "temp."));
            }
        }
    }

    bool isTemporary(const CatalogTable& table)
    {
        return hasTemporaryTables()
               && !texts(std::string("SELECT NAME FROM ") + quoteIdentifier(kTemporaryTables)
                         + " WHERE NAME = " + quoteLiteral(table.name))
                       .empty();
    }

    static std::string quoteLiteral(const std::string& text)
    {
        std::string out = "'";
        for (char c : text) {
            out += c;
            if (c == '\'')
                out += c;
        }
        return out + "'";
    }

    void schemaChanged()
    {
        loadCatalog();
        cache_.clear();
    }

    static std::string cacheKey(std::string_view sql, const db::Bindings& bindings)
    {
        std::string key(sql);
        key += '\x1f';
        for (const auto& b : bindings) {
            key += b.name;
            key += '=';
            key += static_cast<char>('0' + static_cast<int>(typeOfValue(b.value)));
            key += ';';
        }
        return key;
    }

    static std::string bindingName(const std::string& name)
    {
        return upper(!name.empty() && name[0] == ':' ? name.substr(1) : name);
    }

    std::shared_ptr<Prepared> prepare(std::string_view sql, const db::Bindings& bindings)
    {
        std::string key = cacheKey(sql, bindings);
        if (auto it = cache_.find(key); it != cache_.end())
            return it->second;
        if (schemaVersion() != catalogVersion_)
            schemaChanged();
        auto prep = std::make_shared<Prepared>();
        prep->db = db_;
        std::string text(sql);
        prep->statement = parseStatement(text);
        auto kind = prep->statement->kind;
        if (kind == StatementKind::Select || kind == StatementKind::Insert || kind == StatementKind::Update
            || kind == StatementKind::Delete) {
            TranslateContext ctx;
            ctx.catalog = &catalog_;
            ctx.user = session_.user;
            ctx.sqlText = &text;
            for (const auto& b : bindings)
                ctx.bindTypes[bindingName(b.name)] = typeOfValue(b.value);
            prep->translation = kind == StatementKind::Select ? translateQuery(*prep->statement->query, ctx)
                                                              : translateDml(*prep->statement, ctx);
            prep->translated = true;
            for (const auto& use : prep->translation.routines)
                registerRoutineFunction(use);
        }
        if (cache_.size() > 512)
            cache_.clear();
        cache_[key] = prep;
        return prep;
    }

    sqlite3_stmt* acquire(const std::shared_ptr<Prepared>& prep, const db::Bindings& bindings)
    {
        sqlite3_stmt* st = nullptr;
        if (!prep->pool.empty()) {
            st = prep->pool.back();
            prep->pool.pop_back();
        } else if (sqlite3_prepare_v3(db_, prep->translation.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr)
                   != SQLITE_OK) {
            raise();
        }
        const auto& params = prep->translation.params;
        for (std::size_t i = 0; i < params.size(); ++i) {
            for (const auto& b : bindings) {
                if (bindingName(b.name) == params[i]) {
                    bindValue(st, static_cast<int>(i + 1), b.value);
                    break;
                }
            }
        }
        return st;
    }

    std::int64_t runDml(const std::shared_ptr<Prepared>& prep, const db::Bindings& bindings)
    {
        const CatalogTable* temporary = prep->statement->kind == StatementKind::Select
                                            ? nullptr
                                            : temporaryTarget(*prep->statement);
        if (temporary && prep->statement->kind == StatementKind::Insert)
            holdTemporary(temporary->name);
        sqlite3_stmt* st = acquire(prep, bindings);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            sqlite3_reset(st);
            try {
                raise(prep->translation.isUpdate);
            } catch (...) {
                release(prep, st);
                if (temporary) {
                    try {
                        releaseTemporaryIfEmpty(temporary->name);
                    } catch (const std::exception&) {
                        // the statement's own error is the one to report
                    }
                }
                throw;
            }
        }
        std::int64_t changes = prep->statement->kind == StatementKind::Select ? 0 : sqlite3_changes64(db_);
        release(prep, st);
        if (temporary)
            releaseTemporaryIfEmpty(temporary->name);
        return changes;
    }

    std::int64_t runStatement(const std::shared_ptr<Prepared>& prep, const db::Bindings& bindings);
    void runBlock(const ast::Statement& block, std::string_view sql, const db::Bindings& bindings);
    void createTable(const ast::Statement& st);
    void createRole(const ast::Statement& st);
    void setRole(const ast::Statement& st);
    std::string tableKey(const std::vector<std::string>& name) const
    {
        std::string key;
        for (const auto& part : name)
            key += (key.empty() ? "" : ".") + part;
        return key;
    }
    // A table as statements name it: NAME is "NAME" or the user's "USER.NAME".
    const CatalogTable* findTable(const std::vector<std::string>& name) const
    {
        if (const auto* t = catalog_.find(tableKey(name)))
            return t;
        if (name.size() == 1)
            return catalog_.find(session_.user + "." + name[0]);
        if (name.size() == 2 && name[0] == session_.user)
            return catalog_.find(name[1]);
        return nullptr;
    }
};

class EngineCursor final : public db::Cursor {
public:
    EngineCursor(EngineConnectionImpl* connection, std::shared_ptr<Prepared> prep, sqlite3_stmt* st)
        : connection_(connection), prep_(std::move(prep)), st_(st)
    {
        columns_ = prep_->translation.columns;
        types_.reserve(columns_.size());
        for (const auto& c : columns_)
            types_.push_back(c.type);
        const ConnectionLock lock(connection_->db());
        advance();
    }
    EngineCursor() = default;

    ~EngineCursor() override
    {
        if (st_)
            connection_->release(prep_, st_);
    }

    const std::vector<db::Column>& columns() const override { return columns_; }

    bool fetch(std::vector<Variant>& row) override
    {
        if (!st_)
            return false;
        // One hold of the connection's mutex for the step and the whole row, rather than one
        // per value read; an error's code and text are read under it too.
        const ConnectionLock lock(connection_->db());
        if (!pending_)
            advance();
        if (!pending_)
            return false;
        pending_ = false;
        row.resize(types_.size());
        for (std::size_t i = 0; i < types_.size(); ++i)
            readColumn(sqlite3_column_value(st_, static_cast<int>(i)), types_[i], row[i]);
        return true;
    }

private:
    EngineConnectionImpl* connection_ = nullptr;
    std::shared_ptr<Prepared> prep_;
    sqlite3_stmt* st_ = nullptr;
    std::vector<db::Column> columns_;
    std::vector<db::ColumnType> types_; ///< the columns' types, read once per statement
    bool pending_ = false;

    void advance()
    {
        int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) {
            pending_ = true;
            return;
        }
        pending_ = false;
        if (rc == SQLITE_DONE) {
            connection_->release(prep_, st_);
            st_ = nullptr;
            return;
        }
        sqlite3_reset(st_);
        auto* st = st_;
        st_ = nullptr;
        try {
            connection_->raise();
        } catch (...) {
            connection_->release(prep_, st);
            throw;
        }
    }
};

void callRoutine(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* binding = static_cast<RoutineBinding*>(sqlite3_user_data(ctx));
    try {
        if (!binding->found)
            binding->found = findRoutine(binding->routine);
        const Routine* routine = binding->found;
        if (!routine) {
            std::string msg = ora::text(6550, {"1", "7", ora::pls<201>(binding->routine)});
            sqlite3_result_error(ctx, msg.c_str(), -1);
            return;
        }
        std::vector<Variant> args;
        for (int i = 0; i < argc; ++i)
            args.push_back(sqlValue(
                argv[i], static_cast<std::size_t>(i) < binding->argTypes.size() ? binding->argTypes[i] : Ty::Null));
        Variant result = routine->body(*binding->connection, args);
        setResult(ctx, result);
    } catch (const std::exception& e) {
        std::string msg = oracleText(e);
        sqlite3_result_error(ctx, msg.c_str(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, ora::text(6510).c_str(), -1);
    }
}

std::unique_ptr<db::Cursor> EngineConnectionImpl::open(std::string_view sql, const db::Bindings& bindings)
{
    auto prep = prepare(sql, bindings);
    if (prep->statement->kind == StatementKind::Block) {
        runBlock(*prep->statement, sql, bindings);
        return std::make_unique<EngineCursor>();
    }
    if (prep->statement->kind != StatementKind::Select) {
        runStatement(prep, bindings);
        return std::make_unique<EngineCursor>();
    }
    sqlite3_stmt* st = acquire(prep, bindings);
    return std::make_unique<EngineCursor>(this, prep, st);
}

std::int64_t EngineConnectionImpl::execute(std::string_view sql, const db::Bindings& bindings)
{
    auto prep = prepare(sql, bindings);
    if (prep->statement->kind == StatementKind::Block) {
        runBlock(*prep->statement, sql, bindings);
        return 0;
    }
    return runStatement(prep, bindings);
}

std::int64_t EngineConnectionImpl::runStatement(const std::shared_ptr<Prepared>& prep, const db::Bindings& bindings)
{
    const auto& st = *prep->statement;
    switch (st.kind) {
    case StatementKind::Select:
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
        return runDml(prep, bindings);
    case StatementKind::Commit:
    case StatementKind::Rollback:
    case StatementKind::Null:
        return 0; // every statement commits on its own
    case StatementKind::CreateTable:
        createTable(st);
        return 0;
    case StatementKind::CreateIndex: {
        const CatalogTable* table = findTable(st.table);
        if (!table)
            ora::raise<942>();
        refuseTemporaryInUse(*table);
        if (catalog_.hasIndex(upper(st.indexName)) || catalog_.find(upper(st.indexName)))
            ora::raise<955>();
        std::string cols;
        for (const auto& c : st.columns) {
            if (std::none_of(table->columns.begin(), table->columns.end(), [&](auto& tc) { return tc.name == c; }))
                ora::raise<904>("\"" + c + "\"");
            cols += (cols.empty() ? "" : ", ") + quoteIdentifier(c);
        }
        // Named in the file's schema: on a temporary table the index belongs to its shared
        // definition, and every connection's copy gets its own.
        run(std::string("CREATE ") + (st.uniqueIndex ? "UNIQUE " : "") + "INDEX main."
            + quoteIdentifier(upper(st.indexName)) + " ON " + quoteIdentifier(table->name) + " (" + cols + ")");
        if (isTemporary(*table)) {
            run(std::string("CREATE ") + (st.uniqueIndex ? "UNIQUE " : "") + "INDEX temp."
                + quoteIdentifier(upper(st.indexName)) + " ON " + quoteIdentifier(table->name) + " (" + cols + ")");
        }
        schemaChanged();
        return 0;
    }
    case StatementKind::DropTable: {
        const CatalogTable* table = findTable(st.table);
        if (!table)
            ora::raise<942>();
        refuseTemporaryInUse(*table);
        if (isTemporary(*table)) {
            run("DROP TABLE IF EXISTS temp." + quoteIdentifier(table->name));
            run(std::string("DELETE FROM ") + quoteIdentifier(kTemporaryTables)
                + " WHERE NAME = " + quoteLiteral(table->name));
            // Holders whose process is gone.
            if (hasHolders())
                run(std::string("DELETE FROM main.") + quoteIdentifier(kHolders)
                    + " WHERE NAME = " + quoteLiteral(table->name));
        }
        run("DROP TABLE main." + quoteIdentifier(table->name));
        schemaChanged();
        return 0;
    }
    case StatementKind::CreateRole:
        createRole(st);
        return 0;
    case StatementKind::SetRole:
        setRole(st);
        return 0;
    case StatementKind::AlterSession:
        if (upper(st.option) == "NLS_DATE_FORMAT")
            session_.nlsDateFormat = st.optionValue;
        else if (upper(st.option).rfind("NLS_", 0) != 0)
            ora::raise<2248>();
        return 0;
    case StatementKind::Block:
    case StatementKind::Call:
        ora::raise<900>();
    }
    return 0;
}

void EngineConnectionImpl::runBlock(const ast::Statement& block, std::string_view, const db::Bindings& bindings)
{
    const std::string savepoint = numbered("blk", ++savepoints_);
    run("SAVEPOINT " + savepoint);
    try {
        for (const auto& inner : block.body) {
            if (inner->kind == StatementKind::Null)
                continue;
            // Statements outside a block commit on their own, so the block's work since it
            // began (or since its last COMMIT) is all that is pending: COMMIT keeps it even if
            // the block fails later, ROLLBACK undoes it.
            if (inner->kind == StatementKind::Commit) {
                run("RELEASE " + savepoint);
                run("SAVEPOINT " + savepoint);
                continue;
            }
            if (inner->kind == StatementKind::Rollback) {
                run("ROLLBACK TO " + savepoint);
                continue;
            }
            if (inner->kind == StatementKind::Call) {
                std::string name;
                for (const auto& part : inner->callName)
                    name += (name.empty() ? "" : ".") + part;
                const Routine* routine = findRoutine(name);
                if (!routine && inner->callName.size() < 3)
                    routine = findRoutine(session_.user + "." + name);
                if (!routine)
                    ora::raise<6550>("1", "7", ora::pls<201>(name));
                if (routine->isFunction)
                    ora::raise<6550>("1", "7", ora::pls<221>(name));
                const int count = static_cast<int>(inner->callArgs.size());
                if (count < routine->minArgs || count > routine->maxArgs)
                    ora::raise<6550>("1", "7", ora::pls<306>(name));
                std::vector<Variant> args;
                if (count > 0) {
                    TranslateContext ctx;
                    ctx.catalog = &catalog_;
                    ctx.user = session_.user;
                    for (const auto& b : bindings)
                        ctx.bindTypes[bindingName(b.name)] = typeOfValue(b.value);
                    auto prep = std::make_shared<Prepared>();
                    prep->db = db_;
                    prep->statement = std::make_shared<ast::Statement>();
                    prep->statement->kind = StatementKind::Select;
                    prep->translation = translateValues(inner->callArgs, ctx);
                    for (const auto& use : prep->translation.routines)
                        registerRoutineFunction(use);
                    EngineCursor cursor(this, prep, acquire(prep, bindings));
                    cursor.fetch(args);
                }
                Variant ignored = routine->body(*this, args);
                (void)ignored;
                continue;
            }
            // DML inside the block: the same path as a statement of its own.
            auto prep = std::make_shared<Prepared>();
            prep->db = db_;
            prep->statement = inner;
            if (inner->kind == StatementKind::Insert || inner->kind == StatementKind::Update
                || inner->kind == StatementKind::Delete) {
                TranslateContext ctx;
                ctx.catalog = &catalog_;
                ctx.user = session_.user;
                for (const auto& b : bindings)
                    ctx.bindTypes[bindingName(b.name)] = typeOfValue(b.value);
                prep->translation = translateDml(*inner, ctx);
                for (const auto& use : prep->translation.routines)
                    registerRoutineFunction(use);
            }
            runStatement(prep, bindings);
        }
    } catch (...) {
        char* err = nullptr;
        sqlite3_exec(db_, ("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint).c_str(), nullptr, nullptr, &err);
        sqlite3_free(err);
        --savepoints_;
        try {
            throw;
        } catch (const DatabaseError&) {
            throw;
        } catch (const std::exception& e) {
            throw DatabaseError(oracleText(e));
        }
    }
    run("RELEASE " + savepoint);
    --savepoints_;
}

void EngineConnectionImpl::createTable(const ast::Statement& st)
{
    const std::string key = tableKey(st.table);
    if (catalog_.find(key) || catalog_.hasIndex(key))
        ora::raise<955>();
    if (st.columnDefs.size() > kMaxColumns)
        ora::raise<1792>();
    std::string sql = "CREATE TABLE " + quoteIdentifier(key) + " (";
    std::set<std::string> seen;
    for (std::size_t i = 0; i < st.columnDefs.size(); ++i) {
        const auto& c = st.columnDefs[i];
        if (!seen.insert(c.name).second)
            ora::raise<957>();
        sql += (i ? ", " : "") + quoteIdentifier(c.name) + " " + c.type;
        if (c.notNull)
            sql += " NOT NULL";
        if (c.primaryKey)
            sql += " PRIMARY KEY";
        if (c.unique)
            sql += " UNIQUE";
        if (c.defaultValue) {
            const auto& d = *c.defaultValue;
            // The default is stored as the column stores any value: a NUMBER(p,s) rounds it,
            // a CHAR(n) pads it.
            CatalogColumn limits;
            limitsOfDeclared(c.type, limits);
            if (d.kind == ast::ExprKind::Number
                || (d.kind == ast::ExprKind::Unary && d.args[0]->kind == ast::ExprKind::Number)) {
                std::string number = d.kind == ast::ExprKind::Number ? d.text : d.text + d.args[0]->text;
                if (limits.precision > 0)
                    number = fn::numberToText(fn::fitNumber(fn::toNumber(number), limits.precision, limits.scale));
                if (number.rfind(".", 0) == 0 || number.rfind("-.", 0) == 0)
                    number.insert(number.find('.'), "0");
                sql += " DEFAULT " + number;
            } else if (d.kind == ast::ExprKind::String) {
                std::string text = d.text;
                std::size_t characters = 0;
                for (char ch : text)
                    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80)
                        ++characters;
                if (limits.blankPadded && characters < static_cast<std::size_t>(limits.maxLength))
                    text.append(static_cast<std::size_t>(limits.maxLength) - characters, ' ');
                sql += " DEFAULT " + std::string("'") + text + "'";
            } else if (d.kind != ast::ExprKind::Null)
                ora::raise<3001>("DEFAULT other than a literal");
            if (d.kind == ast::ExprKind::String && d.text.find('\'') != std::string::npos)
                ora::raise<3001>("DEFAULT with a quote");
        }
    }
    auto columnsOf = [&](const std::vector<std::string>& cols) {
        std::string s;
        for (const auto& c : cols) {
            if (!seen.count(c))
                ora::raise<904>("\"" + c + "\"");
            s += (s.empty() ? "" : ", ") + quoteIdentifier(c);
        }
        return s;
    };
    for (const auto& pk : st.primaryKeys)
        sql += ", PRIMARY KEY (" + columnsOf(pk) + ")";
    for (const auto& u : st.uniques)
        sql += ", UNIQUE (" + columnsOf(u) + ")";
    sql += ")";
    if (!st.globalTemporary) {
        run(sql);
        schemaChanged();
        return;
    }
    // The definition and its registration are one change: both or neither.
    run("SAVEPOINT create_temporary");
    try {
        run(std::string("CREATE TABLE IF NOT EXISTS ") + quoteIdentifier(kTemporaryTables)
            + " (NAME TEXT PRIMARY KEY)");
        run(std::string("CREATE TABLE IF NOT EXISTS main.") + quoteIdentifier(kHolders)
            + " (NAME TEXT NOT NULL, HOLDER TEXT NOT NULL, PRIMARY KEY (NAME, HOLDER))");
        run(sql);
        run(std::string("INSERT INTO ") + quoteIdentifier(kTemporaryTables) + " (NAME) VALUES (" + quoteLiteral(key)
            + ")");
        run("RELEASE create_temporary");
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK TO create_temporary; RELEASE create_temporary", nullptr, nullptr, nullptr);
        throw;
    }
    schemaChanged();
}

void ensureSodium()
{
    static const int ok = sodium_init();
    if (ok < 0)
        ora::raise<28040>();
}

void EngineConnectionImpl::createRole(const ast::Statement& st)
{
    ensureSodium();
    run("CREATE TABLE IF NOT EXISTS \"SYS.ROLES\" (NAME TEXT PRIMARY KEY, PASSWORD_HASH TEXT NOT NULL)");
    const auto& r = st.roles.front();
    const std::string name = upper(r.role);
    char hash[crypto_pwhash_STRBYTES];
    if (r.hasPassword) {
        if (crypto_pwhash_str(hash, r.password.data(), r.password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE)
            != 0)
            ora::raise<4030>("password hash");
    } else {
        hash[0] = '\0';
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO \"SYS.ROLES\" (NAME, PASSWORD_HASH) VALUES (?, ?)", -1, &s, nullptr)
        != SQLITE_OK)
        raise();
    sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, hash, -1, SQLITE_TRANSIENT);
    sodium_memzero(hash, sizeof hash);
    int rc = sqlite3_step(s);
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) {
        if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY
            || sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE)
            ora::raise<1921>(name);
        raise();
    }
    schemaChanged();
}

void EngineConnectionImpl::setRole(const ast::Statement& st)
{
    if (st.roleNone) {
        session_.enabledRoles.clear();
        return;
    }
    ensureSodium();
    std::set<std::string> enabled;
    const bool hasTable = catalog_.find("SYS.ROLES") != nullptr
                          || (loadCatalog(), catalog_.find("SYS.ROLES") != nullptr);
    for (const auto& r : st.roles) {
        const std::string name = upper(r.role);
        if (!hasTable)
            ora::raise<1919>("'" + name + "' ");
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT PASSWORD_HASH FROM \"SYS.ROLES\" WHERE NAME = ?", -1, &s, nullptr)
            != SQLITE_OK)
            raise();
        sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW) {
            sqlite3_finalize(s);
            ora::raise<1919>("'" + name + "' ");
        }
        const auto* hash = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        std::string stored = hash ? hash : "";
        sqlite3_finalize(s);
        bool ok;
        if (stored.empty())
            ok = true; // a role without password
        else
            ok = r.hasPassword && crypto_pwhash_str_verify(stored.c_str(), r.password.data(), r.password.size()) == 0;
        if (!ok)
            ora::raise<1979>(name);
        enabled.insert(name);
    }
    session_.enabledRoles = std::move(enabled);
}

} // namespace

void configureSqlite()
{
    // sqlite3_config refuses (SQLITE_MISUSE) once SQLite is initialised: then nothing changes.
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
}

std::unique_ptr<EngineConnection> openEngine(const std::string& path, const EngineOptions& options)
{
    configureSqlite();
    return std::make_unique<EngineConnectionImpl>(path, options);
}

} // namespace r206::oradb
