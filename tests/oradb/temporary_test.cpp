// Global temporary tables: one definition in the database file, rows private to the
// connection that inserted them and gone when it closes (Oracle Database SQL Language
// Reference, CREATE TABLE, "GLOBAL TEMPORARY" and "ON COMMIT PRESERVE ROWS").

#include "engine_fixture.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace r206::oradb::test {
namespace {

struct Case {
    const char* sql;
    const char* expected;
};

class TemporaryTable : public EngineTest {
protected:
    std::unique_ptr<EngineConnection> connect(const std::string& user = "NORDA")
    {
        EngineOptions options;
        options.user = user;
        return openEngine((dir_ / "test.db").string(), options);
    }

    static std::string rows(EngineConnection& c, const std::string& sql)
    {
        auto cursor = c.open(sql, {});
        std::string out;
        std::vector<Variant> row;
        while (cursor->fetch(row)) {
            for (std::size_t i = 0; i < row.size(); ++i)
                out += (i ? "|" : "") + render(row[i]);
            out += "\n";
        }
        if (!out.empty())
            out.pop_back();
        return out;
    }
};

TEST_F(TemporaryTable, EachConnectionSeesOnlyItsOwnRowsWhichVanishOnClose)
{
    auto early = connect(); // open before the table exists: learns of it afterwards
    exec("CREATE GLOBAL TEMPORARY TABLE NORDA_FIS.TMP_ITEM (ID NUMBER(5) PRIMARY KEY, NOME VARCHAR2(10)) "
         "ON COMMIT PRESERVE ROWS");
    exec("CREATE INDEX NORDA_FIS.TMP_ITEM_NOME ON NORDA_FIS.TMP_ITEM (NOME)");
    exec("INSERT INTO NORDA_FIS.TMP_ITEM VALUES (1, 'a')");
    exec("INSERT INTO NORDA_FIS.TMP_ITEM VALUES (2, 'b')");

    EXPECT_EQ(rows(*early, "SELECT count(*) FROM NORDA_FIS.TMP_ITEM"), "0");
    early->execute("INSERT INTO NORDA_FIS.TMP_ITEM VALUES (1, 'x')", {}); // same key, other session
    early->execute("INSERT INTO NORDA_FIS.TMP_ITEM VALUES (3, 'y')", {});
    EXPECT_EQ(early->execute("DELETE FROM NORDA_FIS.TMP_ITEM WHERE ID IN (1, 2)", {}), 1);
    EXPECT_EQ(rows(*early, "SELECT ID || NOME FROM NORDA_FIS.TMP_ITEM ORDER BY ID"), "3y");

    EXPECT_EQ(query("SELECT ID || NOME FROM NORDA_FIS.TMP_ITEM ORDER BY ID"), "1a\n2b");
    EXPECT_EQ(errorCode("INSERT INTO NORDA_FIS.TMP_ITEM VALUES (1, 'c')"), 1);

    // The schema's own user names it without the schema.
    auto owner = connect("NORDA_FIS");
    owner->execute("INSERT INTO TMP_ITEM (ID, NOME) VALUES (7, 'z')", {});
    EXPECT_EQ(rows(*owner, "SELECT T.ID FROM TMP_ITEM T WHERE T.NOME = 'z'"), "7");
    owner.reset();

    early.reset();
    db_.reset();
    auto later = connect();
    EXPECT_EQ(rows(*later, "SELECT count(*) FROM NORDA_FIS.TMP_ITEM"), "0"); // definition kept, rows gone
    later->execute("INSERT INTO NORDA_FIS.TMP_ITEM VALUES (1, 'n')", {});
    EXPECT_EQ(rows(*later, "SELECT NOME FROM NORDA_FIS.TMP_ITEM"), "n");
}

TEST_F(TemporaryTable, DroppedDefinitionIsGoneForEveryConnection)
{
    exec("CREATE GLOBAL TEMPORARY TABLE NORDA.TMP (ID NUMBER) ON COMMIT PRESERVE ROWS");
    auto other = connect();
    other->execute("INSERT INTO NORDA.TMP VALUES (1)", {});
    other->execute("DELETE FROM NORDA.TMP", {}); // its copy empty again: it no longer holds it
    exec("DROP TABLE NORDA.TMP");
    EXPECT_EQ(error("SELECT * FROM NORDA.TMP"), "ORA-00942: table or view does not exist");
    try {
        rows(*other, "SELECT * FROM NORDA.TMP");
        FAIL() << "the dropped temporary table still answered";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ORA-00942: table or view does not exist");
    }
    // The name is free again, also for an ordinary table.
    exec("CREATE TABLE NORDA.TMP (ID NUMBER)");
    exec("INSERT INTO NORDA.TMP VALUES (5)");
    EXPECT_EQ(rows(*other, "SELECT ID FROM NORDA.TMP"), "5");
}

// Oracle refuses to drop or index a temporary table while a session has rows in it
// (ORA-14452), so that another session's rows are never lost under it.
TEST_F(TemporaryTable, TableInUseBySomeSessionIsNotDroppedNorIndexed)
{
    const std::string inUse = "ORA-14452: attempt to create, alter or drop an index on temporary table already in use";
    exec("CREATE GLOBAL TEMPORARY TABLE NORDA.TMP (ID NUMBER, NOME VARCHAR2(10)) ON COMMIT PRESERVE ROWS");
    auto holder = connect();
    holder->execute("INSERT INTO NORDA.TMP VALUES (1, 'ação')", {});
    holder->execute("INSERT INTO NORDA.TMP VALUES (2, 'é')", {});

    EXPECT_EQ(error("DROP TABLE NORDA.TMP"), inUse);
    EXPECT_EQ(error("CREATE INDEX NORDA.TMP_NOME ON NORDA.TMP (NOME)"), inUse);
    auto third = connect("NORDA");
    try {
        third->execute("DROP TABLE NORDA.TMP", {});
        ADD_FAILURE() << "dropped under a session's rows";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 14452);
    }
    EXPECT_EQ(rows(*holder, "SELECT ID || NOME FROM NORDA.TMP ORDER BY ID"), "1ação\n2é");

    // Rows of its own hold it too, for the session that drops it.
    holder->execute("DELETE FROM NORDA.TMP WHERE ID = 1", {});
    try {
        holder->execute("DROP TABLE NORDA.TMP", {});
        ADD_FAILURE() << "dropped under its own rows";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 14452);
    }
    EXPECT_EQ(error("DROP TABLE NORDA.TMP"), inUse); // still one row left

    // A session that closes lets go of it; the rows go with it.
    holder.reset();
    exec("CREATE INDEX NORDA.TMP_NOME ON NORDA.TMP (NOME)");
    third->execute("INSERT INTO NORDA.TMP VALUES (3, 'x')", {});
    third.reset();
    exec("DROP TABLE NORDA.TMP");
    EXPECT_EQ(error("SELECT * FROM NORDA.TMP"), "ORA-00942: table or view does not exist");
}

TEST_F(TemporaryTable, HolderWhoseProcessIsGoneDoesNotHoldIt)
{
    exec("CREATE GLOBAL TEMPORARY TABLE NORDA.TMP (ID NUMBER) ON COMMIT PRESERVE ROWS");
    // A program that was killed with rows in it left its entry behind.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((dir_ / "test.db").string().c_str(), &raw), SQLITE_OK);
        const std::string sql = "INSERT INTO \"SYS.TEMPORARY_TABLE_HOLDERS\" VALUES ('NORDA.TMP', '"
                                + std::to_string(gone) + ":1')";
        EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    exec("DROP TABLE NORDA.TMP");
    EXPECT_EQ(error("SELECT * FROM NORDA.TMP"), "ORA-00942: table or view does not exist");
}

TEST_F(TemporaryTable, OnlyRowsKeptForTheSessionAreOffered)
{
    const Case cases[] = {
        {"CREATE GLOBAL TEMPORARY TABLE T1 (ID NUMBER)",
         "ORA-03001: unimplemented feature: a temporary table without ON COMMIT PRESERVE ROWS"},
        {"CREATE GLOBAL TEMPORARY TABLE T1 (ID NUMBER) ON COMMIT DELETE ROWS",
         "ORA-03001: unimplemented feature: ON COMMIT DELETE ROWS"},
        {"CREATE GLOBAL TABLE T1 (ID NUMBER) ON COMMIT PRESERVE ROWS", "ORA-00901: invalid CREATE command"},
        {"CREATE GLOBAL TEMPORARY TABLE T1 (ID NUMBER) ON COMMIT PRESERVE", "ORA-00905: missing keyword"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(error(c.sql), c.expected) << c.sql;
    EXPECT_EQ(error("SELECT * FROM T1"), "ORA-00942: table or view does not exist");
}

} // namespace
} // namespace r206::oradb::test
