/*
 * Turns the words of a demo-db command line into a checked DemoDbRequest and holds the command's
 * help text; no database is created here. One pass over the arguments fills the request, handing
 * numbers and dates to strict parsers that refuse partial matches. What depends on the whole line,
 * namely a missing path, a server URI and the source of the role password, is settled after that
 * pass, so options and path may come in any order. The first problem found ends the parse with an
 * Error whose message is ready to show to the user.
 */
#include "demohost/demodb_cli.h"

#include "common/errors.h"
#include "demohost/samples.h"

#if R206_DEMOHOST_HAS_SERVER
#include "pgdb/server.h"
#endif

#include <charconv>

namespace r206::demohost {

namespace {

// Reads a whole decimal number from 0 to `max`. std::from_chars skips no blanks and takes no sign
// here, so " 5", "+5" and "-5" are all refused.
std::uint64_t parseUnsigned(const std::string& option, const std::string& text, std::uint64_t max)
{
    std::uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // `ptr != end` catches trailing text: for "10k" the parse succeeds with 10 but stops at the k.
    // A number too big for 64 bits arrives as an error in `ec`, not as a wrapped value.
    if (text.empty() || ec != std::errc() || ptr != end || value > max)
        throw Error("valor inválido para " + option + ": '" + text + "' (espera-se um número inteiro até "
                    + std::to_string(max) + ")");
    return value;
}

// The engine's dates run from year 1 to 9999, and day 0 (30/12/1899) is the system's empty
// date. The sample data lies up to two years on either side of the reference date, so the
// reference date keeps that margin from the empty date and from the end of year 9999.
constexpr int kFirstTodayYear = 1902;
// The year limits do the checking, while the two strings below only word the messages, so each
// pair must change together. Comparing years alone is enough because the limits are the first day
// of one year and the last day of another.
constexpr int kLastTodayYear = 9997;
constexpr const char* kFirstToday = "01/01/1902";
constexpr const char* kLastToday = "31/12/9997";

// Accepts exactly DD/MM/AAAA, zeros included: "1/2/2024" has 8 characters and is refused. A real
// date outside the permitted years gets its own message, apart from the one for text that is no
// date.
DateTime parseDate(const std::string& text)
{
    int d = 0, m = 0, y = 0;
    // Reads a fixed-width field and fails on the first non-digit. It does not check `pos + len`
    // against the text, so the length must be tested before it is called. Fields have at most 4
    // digits, which keeps `out` far from overflow.
    auto digits = [&](std::size_t pos, std::size_t len, int& out) {
        out = 0;
        for (std::size_t i = pos; i < pos + len; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    const auto range = std::string(" entre ") + kFirstToday + " e " + kLastToday;
    // The order of the tests matters: the size comes first, and && stops there, so the indexes 2
    // and 5 and the calls to `digits` never run past a shorter text.
    if (text.size() == 10 && text[2] == '/' && text[5] == '/' && digits(0, 2, d) && digits(3, 2, m)
        && digits(6, 4, y)) {
        // Digits in the right places may still form no date; when fromDate yields nothing, control
        // falls to the last throw.
        if (auto date = DateTime::fromDate(y, m, d)) {
            if (y < kFirstTodayYear || y > kLastTodayYear)
                throw Error("valor inválido para --today: '" + text + "' (a data de referência deve estar" + range
                            + ")");
            return *date;
        }
    }
    throw Error("valor inválido para --today: '" + text + "' (espera-se uma data DD/MM/AAAA" + range + ")");
}

} // namespace

// `args` must hold only what follows the command name, since the first word that is not an option
// becomes the path. `environmentPassword` may be null. A repeated option overwrites the earlier
// value, whereas a second path is an error.
DemoDbRequest parseDemoDbArguments(const std::vector<std::string>& args, const char* environmentPassword,
                                   DateTime today)
{
    DemoDbRequest request;
    // Default reference date, kept unless --today replaces it.
    request.options.today = today.date();
    bool passwordGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool hasValue = false;
        // Only words starting with "--" are split, so a path holding '=' stays whole. The cut is
        // at the first '=', so "--role-password=a=b" gives the value "a=b". `hasValue` tells
        // "--seed=" (an empty value) from "--seed" (value in the next word).
        if (arg.rfind("--", 0) == 0) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                hasValue = true;
            }
        }
        // Call at most once per option: without an '=' value it advances `i`, so that the loop
        // does not read the value as an argument of its own. The next word is taken whatever it
        // looks like; in "--seed --force" the seed is "--force", which the number parser then
        // refuses.
        auto takeValue = [&]() -> std::string {
            if (hasValue)
                return value;
            if (i + 1 >= args.size())
                throw Error("a opção " + arg + " precisa de um valor");
            return args[++i];
        };
        // Keeps "--force=no" from being read as --force.
        auto noValue = [&] {
            if (hasValue)
                throw Error("a opção " + arg + " não aceita valor");
        };
        if (arg == "--scale") {
            // The ceiling of 100 million also makes the cast to a signed type lossless.
            request.options.scale = static_cast<std::int64_t>(parseUnsigned(arg, takeValue(), 100'000'000));
        } else if (arg == "--seed") {
            // With this maximum the range test in parseUnsigned can't fail; larger numbers are
            // stopped by from_chars itself.
            request.options.seed = parseUnsigned(arg, takeValue(), UINT64_MAX);
        } else if (arg == "--today") {
            request.options.today = parseDate(takeValue());
        } else if (arg == "--role-password") {
            request.options.rolePassword = takeValue();
            if (const std::string why = rolePasswordProblem(request.options.rolePassword); !why.empty())
                throw Error("--role-password: a senha do papel " + std::string(kRoleName) + " " + why);
            // A separate flag, so that the choice of password below depends on the option having
            // been given and not on the text it left.
            passwordGiven = true;
        } else if (arg == "--empty") {
            noValue();
            request.options.empty = true;
        } else if (arg == "--force") {
            noValue();
            request.options.force = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone "-" passes this test and is taken as a path. "--" is refused as unknown, so a
            // file whose name starts with a dash has to be written as "./-name".
            throw Error("opção desconhecida " + arg + " (veja r206 demo-db --help)");
        } else if (request.path.empty()) {
            request.path = arg;
        } else {
            throw Error("informe um só arquivo de banco de dados");
        }
    }
    // Also reached when the path argument was an empty string, which leaves `path` empty.
    if (request.path.empty())
        throw Error("nenhum arquivo de banco de dados informado (veja r206 demo-db --help)");
    if (request.path.rfind("postgresql://", 0) == 0 || request.path.rfind("postgres://", 0) == 0) {
#if R206_DEMOHOST_HAS_SERVER
        // If stripping the password changes the URI, it held one. The message shows the stripped
        // form, so the password is not repeated on the screen or in a log.
        if (pgdb::withoutPassword(request.path) != request.path)
            throw Error("a senha não vai na linha de comando (use PGPASSWORD, ~/.pgpass ou um arquivo de serviço "
                        "do PostgreSQL): "
                        + pgdb::withoutPassword(request.path));
        request.server = true;
#else
        // Without this refusal the URI would go on as if it were a file name.
        throw Error("esta compilação não tem o acesso a servidores PostgreSQL; informe um arquivo");
#endif
    }
    // Order of preference: option, environment variable, built-in default. The variable is not
    // even checked when the option was given, so an unusable value there does no harm. A variable
    // that is set but empty counts as absent.
    if (!passwordGiven) {
        if (environmentPassword && *environmentPassword) {
            request.options.rolePassword = environmentPassword;
            if (const std::string why = rolePasswordProblem(request.options.rolePassword); !why.empty())
                throw Error(std::string(kRolePasswordVariable) + ": a senha do papel " + kRoleName + " " + why);
        } else {
            // The default skips rolePasswordProblem, so the constant itself must satisfy those
            // rules. `defaultPassword` lets the caller know that neither source supplied a
            // password.
            request.options.rolePassword = kDefaultRolePassword;
            request.defaultPassword = true;
        }
    }
    return request;
}

// The text is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::string& demoDbUsage()
{
    // The date limits, the scale default and the seed default are typed into the text by hand; a
    // change to the constants above or to DemoOptions must be repeated here. Only the variable's
    // name and the default password are inserted from their constants.
    static const std::string text =
        std::string("Usage: r206 demo-db PATH [--scale N] [--seed S] [--today DD/MM/YYYY] [--empty] [--force]\n"
                    "                         [--role-password PASSWORD]\n"
                    "\n"
                    "Creates the demo host database at PATH: the tables of the NORDA, NORDA_VEN, NORDA_PCP,\n"
                    "NORDA_MAT, NORDA_FIN and NORDA_FIS schemas, the role NORDA_USER and the sample data\n"
                    "(companies, users and their grants, error messages, sample load manifests and\n"
                    "accounting inconsistencies). The host packages are not stored in the file: programs\n"
                    "that open it register them with the engine. demohost/SAMPLES.md lists the sample\n"
                    "manifests and what each one shows.\n"
                    "\n"
                    "PATH may be a PostgreSQL server's URI (postgresql://[user@]host[:port]/dbname[?...],\n"
                    "its password from PGPASSWORD, ~/.pgpass or a service file, never in the URI): the same\n"
                    "tables and rows in schemas of those names, loaded with COPY in one transaction, the host\n"
                    "packages as PL/pgSQL functions, NORDA_USER as a server role that may log in (its\n"
                    "password kept by the server as a SCRAM verifier). An existing demo is replaced only\n"
                    "with --force, which drops only the schemas demo-db made; the role stays.\n"
                    "\n"
                    "The file is written under a temporary name beside PATH and renamed when complete, so a\n"
                    "failure or an interruption (Ctrl-C, SIGTERM) leaves nothing behind. A symbolic link at\n"
                    "PATH is kept and its target replaced; anything else but a regular file is refused.\n"
                    "\n"
                    "Options:\n"
                    "  --scale N        add manifest 900000 (company 1, leaving on the reference date) with N\n"
                    "                   boxes spread over many products and lots, for load tests (default 0)\n"
                    "  --seed S         seed of the background manifests and of the scale manifest\n"
                    "                   (default 1); the same seed and reference date give the same rows\n"
                    "  --today DATE     reference date as DD/MM/YYYY (default: today), from 01/01/1902 to\n"
                    "                   31/12/9997; the sample manifests leave on it, so the report\n"
                    "                   window's manifest search finds them\n"
                    "  --empty          create the tables and the role only, without rows\n"
                    "  --force          replace PATH if it exists (otherwise an existing file is refused);\n"
                    "                   a database another program has open is refused even so, and the\n"
                    "                   old file's journal and write-ahead log go with it\n"
                    "  --role-password P\n"
                    "                   password of the role NORDA_USER; stored only as a salted hash.\n"
                    "                   It may not hold a double quote or a line break, nor start or end\n"
                    "                   with a blank (the plug-in's settings file drops those).\n"
                    "                   Prefer the environment variable ")
        + kRolePasswordVariable
        + std::string(", as a command line is\n"
                      "                   visible to other users of the machine. When neither is given the\n"
                      "                   demo default \"")
        + kDefaultRolePassword
        + std::string("\" is used.\n"
                      "  --help           show this text\n"
                      "\n"
                      "Users: NORDA (the default connection user) sees companies 1, 2 and 12; CONSULTA sees\n"
                      "company 1; ADMIN sees all four.\n"
                      "\n"
                      "Exit status: 0 on success, 1 when the database could not be created, 2 on a bad\n"
                      "command line.\n");
    return text;
}

} // namespace r206::demohost
