/*
 * Exercises the session data module against a fake connection that returns prepared results by
 * statement text and records the calls it gets. A connection reaches Database1 in one of two ways:
 * setHandle lends it one the test owns, or a factory registered under "ORACLE" builds one when
 * Database1 opens itself, which also sets off the after-connect statements. Queries find Database1
 * through the name "Data_Base". Further tests build the module on directories of their own, with a
 * translation or settings file that is present, absent or unreadable, and watch the application's
 * exception handler.
 */
#include "../dbaccess/fakedriver.h"

#include <QWidget>

#include "appframework/application.h"
#include "dbaccess/query.h"
#include "session/datamodule.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace r206;
using namespace r206::db;
using r206::db::testing::FakeConnection;
using r206::db::testing::Result;
using r206::session::TDataModule_Library;

namespace {

// Both texts are compared whole, and the first is the key of the prepared result, so a changed
// space or a lost final newline makes the lookup miss.
const char* const kSessionQuery = "select * from norda.norda_session where name like '*BDE*%' order by n_value\n";
const char* const kSessionDelete = "delete norda.norda_session where name like '*BDE*%'\n";

std::filesystem::path freshDir(const std::string& name)
{
    // The process id keeps test programs running at the same time apart. A name used again in one
    // process gets the same directory, emptied first.
    auto dir = std::filesystem::temp_directory_path() / ("r206_datamodule_" + std::to_string(getpid()) + "_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

Result sessionRows(std::vector<std::pair<Variant, Variant>> rows)
{
    Result r{{{"NAME", ColumnType::Text}, {"C_VALUE", ColumnType::Text}, {"N_VALUE", ColumnType::Number}}, {}};
    double n = 1;
    // N_VALUE counts 1, 2, 3 in the order of the list, as the query's "order by n_value" would
    // return the rows.
    for (auto& [name, value] : rows)
        r.rows.push_back({name, value, Variant(n++)});
    return r;
}

// host is declared before dm, so it is destroyed after it and a handle lent to Database1 stays
// valid while the module is torn down.
struct DataModule : ::testing::Test {
    FakeConnection host;
    TDataModule_Library dm{session::ModuleSettings{"sqlite:/nowhere.db", "NORDA", "secret", "role-secret", ""},
                           freshDir("plain").string()};
};

} // namespace

TEST_F(DataModule, DesignTimeSetUp)
{
    EXPECT_EQ(dm.Database1.databaseName(), "Data_Base");
    EXPECT_EQ(dm.Database1.driverName, "ORACLE");
    EXPECT_FALSE(dm.Database1.loginPrompt);
    // ASSERT, not EXPECT: front() and back() below must not run on an empty list.
    ASSERT_EQ(dm.Database1.params().size(), 21u);
    EXPECT_EQ(dm.Database1.params().front().first, "SERVER NAME");
    EXPECT_EQ(dm.Database1.params().back(), (std::pair<std::string, std::string>{"DEFAULT COMPANY", "1"}));
    EXPECT_EQ(dm.Database1.param("PASSWORD"), "secret");
    EXPECT_EQ(dm.siLangDispatcher_Main.ActiveLanguage(), 1);
    EXPECT_EQ(dm.siLangDispatcher_Main.NumOfLanguages(), 3);
    EXPECT_FALSE(dm.cxLocalizer.active()); // no translation file beside the host
}

// Each row becomes "name=value" ended by CR LF. The marker is removed wherever it stands, so
// "*BDE*A*BDE*B" gives "AB", but only in upper case: "*bde*KEPT" stays whole. A null value leaves
// nothing after the equals sign.
TEST_F(DataModule, LeParametrosSessaoReadsInOrderStripsMarkersAndConsumesRows)
{
    host.results[kSessionQuery] = sessionRows({{Variant("*BDE*LANGUAGE"), Variant("3")},
                                               {Variant("*BDE*SERVER NAME"), Variant("X")},
                                               {Variant("*BDE*A*BDE*B"), Variant()},
                                               {Variant("*bde*KEPT"), Variant("1")}});
    dm.Database1.setHandle(&host);
    EXPECT_EQ(dm.LeParametrosSessao(), "LANGUAGE=3\r\nSERVER NAME=X\r\nAB=\r\n*bde*KEPT=1\r\n");
    // The select comes first, then the delete that uses the rows up; a second read would not find
    // them again.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[1].sql, kSessionDelete);
    EXPECT_TRUE(host.calls[1].exec);
}

TEST_F(DataModule, LeParametrosSessaoWithoutRowsIsEmptyAndAFailedReadDeletesNothing)
{
    host.results[kSessionQuery] = sessionRows({});
    dm.Database1.setHandle(&host);
    EXPECT_EQ(dm.LeParametrosSessao(), "");
    // Clearing the record makes the count below cover the failing read alone.
    host.calls.clear();
    host.failWith = "ORA-00942: table or view does not exist";
    EXPECT_THROW(dm.LeParametrosSessao(), DatabaseError);
    // The one call is the failed select itself; a delete after it would lose parameters nobody has
    // read.
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(DataModule, SetEmpresaRunsThePackageWithTheCodeAsANumber)
{
    dm.Database1.setHandle(&host);
    dm.SetEmpresa(7);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].sql, "BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;\n");
    EXPECT_EQ(host.calls[0].bindings.at(0).value, Variant(7.0));
}

// Opening Database1 runs three statements in a fixed order: role, language settings, company. The
// company comes from the "DEFAULT COMPANY" parameter, where a comma is accepted as the decimal
// sign ("2,5" binds 2.5); text that is no number, or a missing parameter, gives 1.
TEST_F(DataModule, AfterConnectSetsRoleLanguageAndDefaultCompany)
{
    const struct {
        const char* defaultCompany;
        double expected;
    } cases[] = {
        {"4", 4.0},
        {"2,5", 2.5},
        {"abc", 1.0},
        {nullptr, 1.0},
    };
    for (const auto& c : cases) {
        FakeConnection* opened = nullptr;
        registerDriver("ORACLE", [&](const ParamList&) {
            auto conn = std::make_unique<FakeConnection>();
            // Database1 takes ownership of the connection; this raw pointer only lets the test
            // look at its record while it is open.
            opened = conn.get();
            return conn;
        });
        // Without closing, connection() would have no reason to open again with this case's
        // parameters.
        dm.Database1.close();
        ParamList params{{"SERVER NAME", "x"}};
        if (c.defaultCompany)
            params.emplace_back("DEFAULT COMPANY", c.defaultCompany);
        dm.Database1.setParams(params);
        dm.Database1.connection();
        ASSERT_NE(opened, nullptr);
        ASSERT_EQ(opened->calls.size(), 3u);
        EXPECT_EQ(opened->calls[0].sql, "SET ROLE NORDA_USER IDENTIFIED BY \"role-secret\"\n");
        EXPECT_EQ(opened->calls[1].sql, "BEGIN NORDA.SET_NLS_PARAMETERS; END;\n");
        EXPECT_EQ(opened->calls[2].sql, "BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;\n");
        EXPECT_EQ(opened->calls[2].bindings.at(0).value, Variant(c.expected)) << c.defaultCompany;
    }
    dm.Database1.close();
}

// The fake fails from its first statement, so SET ROLE is the only call recorded. The error passes
// out through the query that caused the connection to open, yet Database1 remains connected and
// has to be closed by the test.
TEST_F(DataModule, AfterConnectFailureStopsTheStepsAndKeepsTheConnection)
{
    FakeConnection* opened = nullptr;
    registerDriver("ORACLE", [&](const ParamList&) {
        auto conn = std::make_unique<FakeConnection>();
        conn->failWith = "ORA-01979: missing or invalid password for role 'NORDA_USER'";
        opened = conn.get();
        return conn;
    });
    Query q("Data_Base");
    q.SQL().add("select 1 from dual");
    EXPECT_THROW(q.Open(), DatabaseError);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->calls.size(), 1u);
    EXPECT_TRUE(dm.Database1.connected());
    dm.Database1.close();
}

// The index counts the file's sections from 0: with three sections the second, index 1, is active
// and Today reads "Hoy". A file with a single section falls back to index 0. A key the section
// lacks returns the text passed in by the caller.
TEST(DataModuleTranslationFile, SecondLanguageOfTheFileBecomesActive)
{
    const struct {
        const char* content;
        long index;
        const char* today;
    } cases[] = {
        {"[Portugues]\nToday=Hoje\n[Espanol]\nToday=Hoy\n[English]\nToday=Today\n", 1, "Hoy"},
        {"[Portugues]\nToday=Hoje\n", 0, "Hoje"},
    };
    for (const auto& c : cases) {
        const auto dir = freshDir("ini");
        std::ofstream(dir / "traducaodevexpress.ini") << c.content;
        TDataModule_Library dm({}, dir.string());
        EXPECT_TRUE(dm.cxLocalizer.active());
        EXPECT_EQ(dm.cxLocalizer.languageIndex(), c.index);
        EXPECT_EQ(dm.cxLocalizer.text("Today", "built-in"), c.today);
        EXPECT_EQ(dm.cxLocalizer.text("Other", "built-in"), "built-in");
    }
}

TEST(DataModuleTranslationFile, UnreadableFileGoesToTheErrorHandlerAndLoadingGoesOn)
{
    const auto dir = freshDir("unreadable");
    // A directory of that name passes an existence check but cannot be read as a file, and this
    // works for every user, unlike removing read permission, which does not stop root.
    std::filesystem::create_directory(dir / "traducaodevexpress.ini"); // exists, cannot be read
    std::string shown;
    app::application().setOnException([&](const std::exception& e) { shown = e.what(); });
    TDataModule_Library dm({}, dir.string());
    // The handler refers to the local string, so it must be taken off before that string goes out
    // of scope.
    app::application().setOnException(nullptr);
    EXPECT_FALSE(dm.cxLocalizer.active());
    EXPECT_NE(shown.find("traducaodevexpress.ini"), std::string::npos);
    EXPECT_EQ(dm.Database1.databaseName(), "Data_Base");
}

// The password stands between double quotes, which keeps spaces, apostrophes, "--" and letter case
// as typed. An empty password, one with a double quote or one with a NUL character is refused with
// ORA-00988 before any statement exists.
TEST(RolePassword, QuotedAsOracleQuotesAPassword)
{
    for (const std::string password : {"norda_demo", "p@ss word", "it's", "a--b", "Mixed Case 1", "ção"})
        EXPECT_EQ(session::setRoleStatement(password), "SET ROLE NORDA_USER IDENTIFIED BY \"" + password + "\"");
    // The explicit length 3 keeps the NUL inside the string; built from the literal alone it would
    // end after "a".
    for (const std::string& password : {std::string(), std::string("say \"hi\""), std::string("a\0b", 3)}) {
        try {
            session::setRoleStatement(password);
            ADD_FAILURE() << "accepted";
        } catch (const DatabaseError& e) {
            const std::string text = e.what();
            EXPECT_EQ(text.rfind("ORA-00988: ", 0), 0u) << text;
            // An empty string is found in any text, so the leak check makes sense only for the
            // other two.
            if (!password.empty()) {
                EXPECT_EQ(text.find(password), std::string::npos) << "the password is in the message";
            }
        }
    }
}

// Loading the settings reports the unreadable file through the exception handler and goes on with
// a module that cannot connect by itself. Opening a query then raises error 12154 naming the file,
// without calling the driver.
TEST(DataModuleSettings, UnreadableFileIsReportedOnceAndAnOwnConnectionSaysWhy)
{
    const auto dir = freshDir("settings");
    std::filesystem::create_directory(dir / "r206.conf"); // exists, cannot be read
    ::setenv("R206_CONFIG", (dir / "r206.conf").c_str(), 1);
    std::vector<std::string> shown;
    app::application().setOnException([&](const std::exception& e) { shown.push_back(e.what()); });
    {
        TDataModule_Library dm(session::ModuleSettings::load(), dir.string());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("r206.conf"), std::string::npos) << shown[0];
        // Counts the factory's calls; it must stay 0, as the refusal comes before any attempt to
        // connect.
        int connects = 0;
        registerDriver("ORACLE", [&](const ParamList&) -> std::unique_ptr<Connection> {
            ++connects;
            return std::make_unique<FakeConnection>();
        });
        Query q("Data_Base");
        q.SQL().add("select 1 from dual");
        try {
            q.Open();
            ADD_FAILURE() << "connected without settings";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), 12154) << e.what();
            EXPECT_NE(std::string(e.what()).find("r206.conf"), std::string::npos) << e.what();
        }
        EXPECT_EQ(connects, 0);
        // A host's connection works as ever.
        FakeConnection host;
        dm.Database1.setHandle(&host);
        EXPECT_NO_THROW(q.Open());
        // host is destroyed before q and dm, which were declared earlier, so the handle is
        // withdrawn while it still points to a live object.
        dm.Database1.setHandle(nullptr);
    }
    app::application().setOnException(nullptr);
    ::unsetenv("R206_CONFIG");
    // Still one: neither the refused open nor the one on the host's connection reported the file
    // again.
    EXPECT_EQ(shown.size(), 1u);
}

int main(int argc, char** argv)
{
    // The platform is read when QApplication is constructed, so the default must be set before
    // that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
