// The demo database as the demo-db command writes it, read back with plain SQLite.

#include "support/demodb.h"

#include "common/errors.h"
#include "demohost/demodb.h"
#include "demohost/samples.h"
#include "demohost/schema.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace r206::demohost {
namespace {

using testsupport::contentOf;
using testsupport::DemoFile;
using testsupport::RawDb;
using testsupport::TempDir;
using testsupport::testOptions;
using testsupport::testToday;

// Gives the test date, moved by the offset, as a whole day count in text, ready to be spliced into
// SQL. The tables count days from 30/12/1899, so 05/03/2025 becomes "45721".
std::string today(int offset = 0)
{
    return std::to_string(static_cast<int>(testToday().days()) + offset);
}

// Generates one database for the whole suite and shares its path and summary through static
// members. The tests must only read the file, since what one of them changed would be seen by
// those that run after it.
class GeneratedDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        file_ = new DemoFile(testOptions());
        path_ = file_->path();
        summary_ = file_->summary();
    }
    static void TearDownTestSuite()
    {
        delete file_;
        file_ = nullptr;
    }
    static inline DemoFile* file_ = nullptr;
    static inline std::string path_;
    static inline DemoSummary summary_;
};

// SQLite accepts nearly any word as a column type, so a wrong declaration would not fail when the
// table is created. The test therefore compares the declared names and types as text.
TEST_F(GeneratedDatabase, TablesFollowTheStorageConventions)
{
    RawDb db(path_);
    // Used with regex_match, so the whole type must fit: NUMBER, NUMBER(5) and NUMBER(12,3) pass,
    // while TEXT or NUMBER(5,) do not.
    const std::regex oracleType(R"(NUMBER(\(\d+(,\d+)?\))?|INTEGER|VARCHAR2\(\d+\)|CHAR\(\d+\)|DATE)");
    const std::regex upper(R"([A-Z_][A-Z0-9_]*)");
    for (const auto& t : tables()) {
        SCOPED_TRACE(t.name);
        ASSERT_EQ(db.number("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name='" + t.name + "'"), 1);
        const std::string columns = db.rows("SELECT name, type FROM pragma_table_info('" + t.name + "')");
        std::istringstream lines(columns);
        for (std::string line; std::getline(lines, line);) {
            // Each line holds a name and a type separated by a bar, so "X|NUMBER(5)" splits into
            // "X" and "NUMBER(5)".
            const auto bar = line.find('|');
            const std::string name = line.substr(0, bar), type = line.substr(bar + 1);
            EXPECT_TRUE(std::regex_match(name, upper)) << name;
            // Only the type rule is waived for this table; its column names and the ban on empty
            // text are still checked.
            if (t.name != "SYS.ROLES") {
                EXPECT_TRUE(std::regex_match(type, oracleType)) << name << " " << type;
            }
            // Oracle has no empty text: none may be stored.
            EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"" + t.name + "\" WHERE " + name + " = ''"), 0) << name;
        }
    }
    // SQLite names the indexes it makes for keys and unique constraints with the prefix sqlite_.
    // Leaving them out makes the count comparable with the list of CREATE INDEX statements.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%'"),
              static_cast<double>(indexStatements().size()));
}

// The summary is what the generator reports having written, and the counts come from the stored
// rows, so the two are obtained independently.
TEST_F(GeneratedDatabase, SummaryMatchesTheRows)
{
    RawDb db(path_);
    EXPECT_EQ(summary_.companies, db.number(R"(SELECT COUNT(*) FROM "NORDA_FIS.EMPRESA")"));
    EXPECT_EQ(summary_.manifests, db.number(R"(SELECT COUNT(*) FROM "NORDA_VEN.ROMANEIO")"));
    EXPECT_EQ(summary_.boxes, db.number(R"(SELECT COUNT(*) FROM "NORDA_VEN.ITEM_PEDIDO_LOTE")"));
    EXPECT_GT(summary_.manifests, 20); // background manifests on earlier days
}

// Every case the report window and its data set must be able to show, present in the data.
TEST_F(GeneratedDatabase, SampleCasesArePresent)
{
    RawDb db(path_);
    // Shared FROM clause that goes from a box to its order item, order and entry lot. The entry
    // lot needs the LEFT JOIN: an inner join would drop the box without one, and the case that
    // looks for L.ID_LOTE_ENTRADA IS NULL would count 0 instead of 1. Cases append further joins
    // or a WHERE and rely on the aliases IL, IP, P and L.
    const std::string boxes =
        R"("NORDA_VEN.ITEM_PEDIDO_LOTE" IL JOIN "NORDA_VEN.ITEM_PEDIDO" IP USING (SEQUENCIAL_ITEM_PEDIDO)
        JOIN "NORDA_VEN.PEDIDO" P ON P.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO
        LEFT JOIN "NORDA_PCP.LOTE_ENTRADA" L ON L.ID_ITEM_PEDIDO_LOTE = IL.ID_ITEM_PEDIDO_LOTE)";
    // One query that yields a single number, the value it must give, and a label that identifies
    // it in a failure message.
    struct Case {
        const char* what;
        std::string sql;
        double expected;
    };
    // Most expected values are row counts, but two are not: the hidden company case expects the
    // company code 3, and the 1006 case expects a departure day, one less than the test date.
    const std::vector<Case> cases = {
        {"four companies", R"(SELECT COUNT(*) FROM "NORDA_FIS.EMPRESA")", 4},
        {"a company name with ã and ç",
         R"(SELECT COUNT(*) FROM "NORDA_FIS.EMPRESA" WHERE RAZAO_SOCIAL LIKE '%ã%' AND RAZAO_SOCIAL LIKE '%ç%')", 1},
        {"one company hidden from the default user",
         R"(SELECT CODIGO_EMPRESA FROM "NORDA_FIS.EMPRESA" WHERE CODIGO_EMPRESA NOT IN
            (SELECT CODIGO_EMPRESA FROM "NORDA.USUARIO_EMPRESA" WHERE USUARIO = 'NORDA'))",
         3},
        {"manifests leaving on the reference date",
         R"(SELECT COUNT(*) FROM "NORDA_VEN.ROMANEIO" WHERE DATA_SAIDA = )" + today(), 8},
        {"... with a load number",
         R"(SELECT COUNT(*) FROM "NORDA_VEN.ROMANEIO" WHERE DATA_SAIDA = )" + today() + " AND CARREGAMENTO IS NOT NULL",
         6},
        {"1006 leaves the day before",
         R"(SELECT DATA_SAIDA FROM "NORDA_VEN.ROMANEIO" WHERE SEQUENCIAL_ROMANEIO = 1006)", testToday().days() - 1},
        {"1001: all seven boxes traced",
         "SELECT COUNT(*) FROM " + boxes + " WHERE P.SEQUENCIAL_ROMANEIO = 1001 AND L.ID_RASTREIO_ORIGEM IS NOT NULL",
         7},
        {"1002: traced box whose reception does not use slaughter traceability",
         "SELECT COUNT(*) FROM " + boxes + R"( JOIN "NORDA_PCP.RECEPCAO_ITEM_RASTREADO" RI
            ON RI.ID_RECEPCAO_ITEM_RASTREADO = L.ID_RASTREIO_ORIGEM JOIN "NORDA_VEN.RECEPCAO_PRODUTO" RP
            USING (ID_RECEPCAO_PRODUTO) WHERE P.SEQUENCIAL_ROMANEIO = 1002 AND RP.UTILIZA_RASTREABILIDADE_ABATE = 0)",
         1},
        {"1002: untraced boxes with a reception",
         "SELECT COUNT(*) FROM " + boxes
             + " WHERE P.SEQUENCIAL_ROMANEIO = 1002 AND L.ID_RASTREIO_ORIGEM IS NULL "
               "AND L.ID_RECEPCAO_ORIGEM IS NOT NULL",
         2},
        {"1002: untraced box without a reception",
         "SELECT COUNT(*) FROM " + boxes
             + " WHERE P.SEQUENCIAL_ROMANEIO = 1002 AND L.ID_LOTE_ENTRADA IS NOT NULL "
               "AND L.ID_RASTREIO_ORIGEM IS NULL AND L.ID_RECEPCAO_ORIGEM IS NULL",
         1},
        {"1002: item lot without an entry lot",
         "SELECT COUNT(*) FROM " + boxes + " WHERE P.SEQUENCIAL_ROMANEIO = 1002 AND L.ID_LOTE_ENTRADA IS NULL", 1},
        {"1003: slaughter date 30/12/1899",
         "SELECT COUNT(*) FROM " + boxes + " WHERE P.SEQUENCIAL_ROMANEIO = 1003 AND L.DATA_ABATE = 0", 1},
        {"1003: product line of origin 'M'",
         "SELECT COUNT(*) FROM " + boxes
             + R"( JOIN "NORDA_VEN.PRODUTO" PR ON PR.SEQUENCIAL_PRODUTO = IL.SEQUENCIAL_PRODUTO
            JOIN "NORDA_VEN.LINHA" LI ON LI.SEQUENCIAL_LINHA = PR.SEQUENCIAL_LINHA
            WHERE P.SEQUENCIAL_ROMANEIO = 1003 AND LI.ORIGEM = 'M')",
         1},
        {"1003: two boxes that differ only in their sanitary certificate",
         "SELECT COUNT(*) FROM (SELECT IL.SEQUENCIAL_PRODUTO, IL.PESO, L.DATA_ABATE, L.TARA_TOTAL, "
         "COUNT(DISTINCT L.CERTIFICADO_SANITARIO) N FROM "
             + boxes
             + " WHERE P.SEQUENCIAL_ROMANEIO = 1003 "
               "GROUP BY 1, 2, 3, 4 HAVING N = 2)",
         1},
        {"1004: sixty products",
         "SELECT COUNT(DISTINCT IL.SEQUENCIAL_PRODUTO) FROM " + boxes + " WHERE P.SEQUENCIAL_ROMANEIO = 1004", 60},
        {"1005: no boxes", "SELECT COUNT(*) FROM " + boxes + " WHERE P.SEQUENCIAL_ROMANEIO = 1005", 0},
        {"1005: but an order", R"(SELECT COUNT(*) FROM "NORDA_VEN.PEDIDO" WHERE SEQUENCIAL_ROMANEIO = 1005)", 1},
        {"1234 pending inconsistencies of company 12",
         R"(SELECT COUNT(*) FROM "NORDA_FIS.CONTABILIZACAO_PENDENTE" WHERE CODIGO_EMPRESA = 12)", 1234},
        {"a pending description longer than 250 characters",
         R"(SELECT COUNT(*) FROM "NORDA_FIS.CONTABILIZACAO_PENDENTE" WHERE LENGTH(DESCRICAO_ERRO) > 250)", 1},
        {"no recorded inconsistencies", R"(SELECT COUNT(*) FROM "NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO")", 0},
        {"empty session table", R"(SELECT COUNT(*) FROM "NORDA.NORDA_SESSION")", 0},
        {"no scale manifest without --scale",
         R"(SELECT COUNT(*) FROM "NORDA_VEN.ROMANEIO" WHERE SEQUENCIAL_ROMANEIO = 900000)", 0},
    };
    // Uses EXPECT, so a failing case does not hide the result of the ones after it.
    for (const auto& c : cases)
        EXPECT_EQ(db.number(c.sql), c.expected) << c.what;
}

TEST_F(GeneratedDatabase, RolePasswordIsKeptAsASaltedHash)
{
    RawDb db(path_);
    const std::string hash = db.rows(R"(SELECT PASSWORD_HASH FROM "SYS.ROLES" WHERE NAME = 'NORDA_USER')");
    // Stops here when the role is missing, because the search for the plain password below would
    // succeed trivially on an empty text.
    ASSERT_FALSE(hash.empty());
    EXPECT_EQ(hash.find("test-secret"), std::string::npos);
    // rfind with position 0 can match only at the start, so the result 0 means that the text
    // begins with the Argon2id prefix.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(verifyPassword(hash, "test-secret"));
    // Differs from the right password only in the case of its first letter, so verification must
    // be case-sensitive.
    EXPECT_FALSE(verifyPassword(hash, "Test-secret"));
    EXPECT_NE(hashPassword("test-secret"), hashPassword("test-secret")); // salted
}

// Varies one input at a time: the same options twice, then another seed, then the first seed with
// a later date. Only the first pair may be equal.
TEST(DemoDatabase, SameSeedAndDateGiveTheSameContent)
{
    TempDir dir;
    auto options = testOptions();
    // Includes the scale manifest, so its generated boxes take part in the comparison as well.
    options.scale = 3000;
    createDemoDatabase(dir.file("a.db"), options);
    createDemoDatabase(dir.file("b.db"), options);
    // contentOf leaves out SYS.ROLES. The password hash there has a new salt in each file and
    // would make even equal seeds differ.
    const std::string a = contentOf(dir.file("a.db"));
    EXPECT_EQ(a, contentOf(dir.file("b.db")));

    options.seed = 2;
    createDemoDatabase(dir.file("c.db"), options);
    const std::string c = contentOf(dir.file("c.db"));
    EXPECT_NE(a, c);
    // The sample manifests do not depend on the seed.
    const std::string sample = R"(SELECT * FROM "NORDA_VEN.ROMANEIO" WHERE SEQUENCIAL_ROMANEIO < 20000 ORDER BY 1)";
    // The bound 20000 keeps the scale manifest, number 900000, and other high numbers out, leaving
    // the fixed samples to be compared across seeds 1 and 2.
    EXPECT_EQ(RawDb(dir.file("a.db")).rows(sample), RawDb(dir.file("c.db")).rows(sample));

    // Goes back to the first seed, so the date is the only difference between files a and d.
    options.seed = 1;
    options.today = DateTime(testToday().days() + 1);
    createDemoDatabase(dir.file("d.db"), options);
    EXPECT_NE(a, contentOf(dir.file("d.db")));
}

TEST(DemoDatabase, ScaleAddsOneManifestWithThatManyBoxes)
{
    TempDir dir;
    auto options = testOptions();
    options.scale = 4321;
    std::vector<double> progress;
    // Captures the vector by reference; the callback runs while createDemoDatabase works, when the
    // vector is still alive.
    options.progress = [&](double f) { progress.push_back(f); };
    createDemoDatabase(dir.file("s.db"), options);
    RawDb db(dir.file("s.db"));
    EXPECT_EQ(db.number(R"(SELECT COUNT(*) FROM "NORDA_VEN.ITEM_PEDIDO_LOTE" IL
        JOIN "NORDA_VEN.ITEM_PEDIDO" IP ON IP.SEQUENCIAL_ITEM_PEDIDO = IL.SEQUENCIAL_ITEM_PEDIDO
        JOIN "NORDA_VEN.PEDIDO" P ON P.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO
        WHERE P.SEQUENCIAL_ROMANEIO = 900000)"),
              4321);
    // The boxes must be spread over many products; 4321 boxes of a single product would satisfy
    // the count above but fail here.
    EXPECT_GT(db.number(R"(SELECT COUNT(DISTINCT IP.SEQUENCIAL_PRODUTO) FROM "NORDA_VEN.ITEM_PEDIDO" IP
        JOIN "NORDA_VEN.PEDIDO" P ON P.SEQUENCIAL_PEDIDO = IP.SEQUENCIAL_PEDIDO WHERE P.SEQUENCIAL_ROMANEIO = 900000)"),
              50);
    // The item lot's product is its item's product.
    EXPECT_EQ(db.number(R"(SELECT COUNT(*) FROM "NORDA_VEN.ITEM_PEDIDO_LOTE" IL JOIN "NORDA_VEN.ITEM_PEDIDO" IP
        ON IP.SEQUENCIAL_ITEM_PEDIDO = IL.SEQUENCIAL_ITEM_PEDIDO WHERE IP.SEQUENCIAL_PRODUTO <> IL.SEQUENCIAL_PRODUTO)"),
              0);
    // Must stop the test when nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(progress.empty());
    // Equal neighbours are allowed, but a value lower than the one before it is not.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // An exact comparison: the last call has to pass 1.0 itself, not a sum of steps that ends near
    // it.
    EXPECT_EQ(progress.back(), 1.0);
}

TEST(DemoDatabase, EmptyHasTheTablesAndTheRoleOnly)
{
    TempDir dir;
    auto options = testOptions();
    options.empty = true;
    const auto summary = createDemoDatabase(dir.file("e.db"), options);
    EXPECT_EQ(summary.boxes, 0);
    RawDb db(dir.file("e.db"));
    // SYS.ROLES keeps its single row even in an empty database, so that SET ROLE can still check a
    // password.
    for (const auto& t : tables())
        EXPECT_EQ(db.number("SELECT COUNT(*) FROM \"" + t.name + "\""), t.name == "SYS.ROLES" ? 1 : 0) << t.name;
    // The indexes are created whether or not there are rows to fill them.
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%'"),
              static_cast<double>(indexStatements().size()));
}

// Reads the bytes unchanged, without newline translation. A file that cannot be opened gives an
// empty text, which a comparison with known contents reveals.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts the direct entries of the folder, including links, pipes and subfolders, so a temporary
// file left beside the database shows up as one too many.
std::size_t filesIn(const TempDir& dir)
{
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {}));
}

TEST(DemoDatabase, RefusesToReplaceAFileWithoutForce)
{
    TempDir dir;
    const std::string path = dir.file("keep.db");
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // database is created.
    std::ofstream(path) << "precious";
    try {
        createDemoDatabase(path, testOptions());
        FAIL() << "an existing file was replaced";
    } catch (const Error& e) {
        // The message has to name the option that allows the replacement.
        EXPECT_NE(std::string(e.what()).find("--force"), std::string::npos) << e.what();
    }
    // The refusal must come before the old file is touched, and it must leave no second file in
    // the folder.
    EXPECT_EQ(readFile(path), "precious");
    EXPECT_EQ(filesIn(dir), 1u);

    auto options = testOptions();
    options.force = true;
    createDemoDatabase(path, options);
    EXPECT_EQ(RawDb(path).number(R"(SELECT COUNT(*) FROM "NORDA_FIS.EMPRESA")"), 4);
    EXPECT_EQ(filesIn(dir), 1u);
}

TEST(DemoDatabase, FailureLeavesNothingBehind)
{
    TempDir dir;
    auto options = testOptions();
    options.scale = 10000;
    // Throws from inside the generator once more than half is done, so the error passes through
    // createDemoDatabase with the work partly written.
    options.progress = [](double f) {
        if (f > 0.5)
            throw Error("interrupted");
    };
    EXPECT_THROW(createDemoDatabase(dir.file("x.db"), options), Error);
    EXPECT_EQ(filesIn(dir), 0u);

    // Three more failures follow: a folder in place of the file, a parent folder that does not
    // exist, and an empty role password.
    std::filesystem::create_directory(dir.path() / "folder");
    EXPECT_THROW(createDemoDatabase(dir.file("folder"), testOptions()), Error);
    EXPECT_THROW(createDemoDatabase(dir.file("missing/x.db"), testOptions()), Error);
    auto noPassword = testOptions();
    noPassword.rolePassword.clear();
    EXPECT_THROW(createDemoDatabase(dir.file("y.db"), noPassword), Error);
    EXPECT_EQ(filesIn(dir), 1u); // the folder only
}

/// Runs statements on a database with plain SQLite; the connection is returned open.
sqlite3* openRaw(const std::string& path, const char* statements)
{
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here, instead of a new empty database
    // that would hide a wrong path.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    return db;
}

// Puts changes in the write-ahead log and keeps them there: with wal_autocheckpoint=0 a commit
// does not move the log into the main file. The table OLD_ONLY marks the old contents, and the
// DELETE would empty the companies if the old log were applied to a new file.
constexpr const char* kOldWrites = "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                   "CREATE TABLE OLD_ONLY (X); INSERT INTO OLD_ONLY VALUES (1); "
                                   "DELETE FROM \"NORDA_FIS.EMPRESA\";";

TEST(DemoDatabase, ForceReplacesTheLogAndJournalOfAKilledWriterWithTheFile)
{
    TempDir dir;
    const std::string path = dir.file("demo.db");
    auto options = testOptions();
    options.empty = true;
    createDemoDatabase(path, options);
    // A writer that dies with its changes in the write-ahead log.
    const pid_t child = ::fork();
    if (child == 0) {
        // The connection is deliberately left open, because closing the last one would move the
        // log into the database and delete it. Leaving through _exit also skips the destructors,
        // so the child does not remove the folder the parent still uses.
        openRaw(path, kOldWrites);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms the starting point: without a leftover log the checks below would prove nothing.
    ASSERT_TRUE(std::filesystem::exists(path + "-wal"));

    options = testOptions();
    options.force = true;
    createDemoDatabase(path, options);
    // SQLite pairs the log with the database by file name, so an old one left here would be read
    // as part of the new file.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
    const RawDb db(path);
    EXPECT_EQ(db.rows("PRAGMA integrity_check"), "ok");
    // WAL mode is recorded in the database file itself, so "delete" shows that the new file did
    // not inherit it.
    EXPECT_EQ(db.rows("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(db.number("SELECT COUNT(*) FROM sqlite_master WHERE name = 'OLD_ONLY'"), 0);
    // The four companies would be missing if the old log's DELETE had reached the new file.
    EXPECT_EQ(db.number(R"(SELECT COUNT(*) FROM "NORDA_FIS.EMPRESA")"), 4);
    EXPECT_EQ(filesIn(dir), 1u);
}

TEST(DemoDatabase, ForceRefusesADatabaseInUse)
{
    TempDir dir;
    const std::string path = dir.file("demo.db");
    auto options = testOptions();
    options.empty = true;
    createDemoDatabase(path, options);
    // Stays open during the first attempt and is what makes the database count as in use.
    sqlite3* holder = openRaw(path, kOldWrites);
    options.force = true;
    try {
        createDemoDatabase(path, options);
        // ADD_FAILURE lets the test go on to close the holder, whereas FAIL would return at once
        // and leave it open.
        ADD_FAILURE() << "a database in use was replaced";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("em uso por outro programa"), std::string::npos) << e.what();
    }
    // Has to come before the second attempt. As the last connection it also moves the log into the
    // main file, where OLD_ONLY is then found.
    sqlite3_close(holder);
    EXPECT_EQ(RawDb(path).number("SELECT COUNT(*) FROM OLD_ONLY"), 1); // untouched
    // The same call with the same options now succeeds, so the open connection alone caused the
    // refusal.
    createDemoDatabase(path, options);
    EXPECT_EQ(RawDb(path).number("SELECT COUNT(*) FROM sqlite_master WHERE name = 'OLD_ONLY'"), 0);
}

TEST(DemoDatabase, SymbolicLinkIsKeptAndOtherFileKindsRefused)
{
    TempDir dir;
    auto options = testOptions();
    options.empty = true;
    options.force = true;
    // The target is relative to the link's own folder and does not exist yet, so the database has
    // to be created through a dangling link.
    std::filesystem::create_symlink("real.db", dir.path() / "link.db");
    createDemoDatabase(dir.file("link.db"), options);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.db"));
    EXPECT_EQ(RawDb(dir.file("real.db")).number(R"(SELECT COUNT(*) FROM "SYS.ROLES")"), 1);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    // The force option is set, yet a pipe must still be refused.
    EXPECT_THROW(createDemoDatabase(dir.file("pipe"), options), Error);
    // The link, its target and the pipe.
    EXPECT_EQ(filesIn(dir), 3u);
}

} // namespace
} // namespace r206::demohost
