// r206 sql: runs statements through the access layer, as a DBA's console would.

#include "common/command.h"
#include "common/errors.h"
#include "dbaccess/database.h"
#include "dbaccess/query.h"
#include "dbapi/embedded.h"
#include "dbapi/r206db.h"
#include "dbapi/script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>

namespace r206::dbapi {

namespace {

const char* const kUsage = R"(Usage: r206 sql --db PATH [--user NAME] [--own-connection] [-e STATEMENT]...
       r206 sql --db URI --install-support

Runs Oracle SQL statements and PL/SQL blocks on an r206 database through the access layer,
the way the plug-in runs its own.

Options:
  --db PATH|URI      the database file (it must exist; see 'r206 demo-db'), or a PostgreSQL
                     server's connection URI, postgresql://[user@]host[:port]/dbname[?...]
                     (the password from PGPASSWORD, ~/.pgpass or a service file, never here)
  --user NAME        the connected user (default NORDA)
  -e STATEMENT       a statement to run; repeat for several, run in order
  --install-support  install the driver's functions on a PostgreSQL server's database
                     (schema r206_support, and the orafce extension when the server has it)
  --own-connection   let the database component open its connection from its parameters
                     ("SERVER NAME", "USER NAME") instead of attaching the handle that the
                     C interface (r206db_open) returns, as a host does
  --help             this text

Without -e the statements come from standard input: a statement ends with ';' at the end of
a line; a BEGIN ... END; (or DECLARE) block ends with a line holding only '/'.

Output: for a query, a header line of the result column names, then one line per row;
columns are separated by one TAB. NULL prints as nothing; text as it is, with TAB, CR and LF
written \t, \r and \n; numbers as Oracle writes them by default (.5, -1.25, 3); dates as
YYYY-MM-DD HH24:MI:SS. Statements that return no rows print nothing.

The first failing statement prints its error to standard error and ends the program with
exit status 1, as does output that cannot be written (a full disk). Bad usage exits with
status 2.
)";

// Lets a unique_ptr hold the untyped handle, which it could not delete by itself, and closes it
// through the same C interface that opened it.
struct HandleCloser {
    void operator()(void* h) const { r206db_close(h); }
};

/// Standard output could not take the rows (a full disk, /dev/full, a closed pipe).
class OutputError : public Error {
public:
    // A stream can fail without setting errno; EIO then stands in, so that the message does not
    // report success.
    OutputError() : Error(std::string("Não foi possível gravar na saída padrão: ") + std::strerror(errno ? errno : EIO))
    {
    }
};

void checkOutput()
{
    // Called after each line so that a long query stops soon after output fails, instead of
    // reading its remaining rows for nothing. Lines still in a buffer pass this test; flushOutput
    // catches those.
    if (!std::cout)
        throw OutputError();
}

void flushOutput()
{
    // Cleared so that the message cannot name an error left by an earlier, unrelated call.
    errno = 0;
    std::cout.flush();
    // Flushing the C++ stream may only move the text into stdout's own buffer, so that one is
    // flushed as well, and ferror reports a write that failed earlier.
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout))
        throw OutputError();
}

void printQuery(db::Query& q)
{
    std::string line;
    for (std::size_t i = 0; i < q.FieldCount(); ++i) {
        if (i)
            line += '\t';
        line += q.Fields(i).FieldName();
    }
    std::cout << line << '\n';
    checkOutput();
    // Open has already placed the cursor on the first row, so Eof is tested before any Next; a
    // query without rows prints its header line alone.
    for (; !q.Eof(); q.Next()) {
        line.clear();
        for (std::size_t i = 0; i < q.FieldCount(); ++i) {
            if (i)
                line += '\t';
            line += consoleText(q.value(i));
        }
        std::cout << line << '\n';
        checkOutput();
    }
}

// Works in stages: the command line is checked in full before anything is opened (status 2), then
// support is installed if asked for, the statements are gathered, a connection is set up and they
// run in order, the first failure returning 1.
int runSql(const std::vector<std::string>& args)
{
    std::string path, user;
    std::vector<std::string> statements;
    bool ownConnection = false;
    bool installSupport = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that lacks its value, such as a final "--db", matches none of the branches
        // that need one and ends up reported as unexpected. A value is taken as it comes, even
        // when it looks like an option.
        const bool hasValue = i + 1 < args.size();
        if (a == "--db" && hasValue)
            path = args[++i];
        else if (a == "--user" && hasValue)
            user = args[++i];
        else if (a == "-e" && hasValue)
            statements.push_back(args[++i]);
        else if (a == "--own-connection")
            ownConnection = true;
        else if (a == "--install-support")
            installSupport = true;
        else {
            std::cerr << "r206 sql: argumento inesperado '" << a << "'\n" << kUsage;
            return 2;
        }
    }
    if (path.empty()) {
        std::cerr << "r206 sql: --db PATH é obrigatório\n" << kUsage;
        return 2;
    }
    if (const std::string problem = commandLineProblem(path); !problem.empty()) {
        std::cerr << "r206 sql: " << problem << '\n';
        return 2;
    }
    if (installSupport) {
        if (!isServerDatabase(path)) {
            std::cerr << "r206 sql: --install-support é para um banco num servidor PostgreSQL (postgresql://...)\n";
            return 2;
        }
        try {
            // The connection is a temporary, gone at the end of this statement; the statements
            // below run on another one.
            installServerSupport(*openUri(uriOf(path, user)));
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
        std::cout << "Support functions installed in " << shownName(path) << ".\n";
        // Without -e the work ends here, rather than waiting for statements on standard input.
        if (statements.empty())
            return 0;
    }
    if (statements.empty()) {
        // The input is read to its end before it is split, so nothing runs until standard input
        // closes.
        const std::string script{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        statements = splitScript(script);
    }

    db::Database database;
    // Must match the default name of db::Query, as the queries below are created without one and
    // find their database by it.
    database.setDatabaseName("Data_Base");
    std::unique_ptr<void, HandleCloser> handle;
    if (ownConnection) {
        initialize();
        // The user goes in as a parameter of its own here, whereas the other branch puts it into
        // the URI.
        database.setParams({{"SERVER NAME", uriOf(path)}, {"USER NAME", user}});
    } else {
        // Needs no initial value: r206db_open writes an empty string to it before doing anything
        // else.
        char error[1024];
        const std::string uri = uriOf(path, user);
        handle.reset(r206db_open(uri.c_str(), error, sizeof error));
        if (!handle) {
            std::cerr << error << '\n';
            return 1;
        }
        // The unique_ptr keeps owning the connection; the component gets only the pointer.
        database.setHandle(static_cast<db::Connection*>(handle.get()));
    }

    for (const auto& statement : statements) {
        try {
            // A fresh query for each statement, closed by its destructor before the next one
            // starts. No parameter is given a value, so a statement containing a name like :x
            // fails with error 1008.
            db::Query q;
            q.SQL().setText(statement);
            if (returnsRows(statement)) {
                q.Open();
                printQuery(q);
            } else {
                q.ExecSQL();
            }
        } catch (const OutputError& e) {
            // This handler has to stand before the general one to be reached; it marks the message
            // as the program's own, while database errors print unprefixed.
            std::cerr << "r206 sql: " << e.what() << '\n';
            return 1;
        } catch (const std::exception& e) {
            std::cerr << e.what() << '\n';
            return 1;
        }
    }
    database.close();
    try {
        // A few short rows may sit in the buffer through every checkOutput, so a full disk can
        // show only now, and must still give status 1.
        flushOutput();
    } catch (const OutputError& e) {
        std::cerr << "r206 sql: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

// Initialising this variable registers the command as a side effect, before any call to runSql.
const bool registered = tools::registerCommand(
    {"sql", "Runs SQL statements and PL/SQL blocks on an embedded database", kUsage, &runSql});

} // namespace

} // namespace r206::dbapi
