#include "../dbaccess/fakedriver.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include "appframework/application.h"
#include "appframework/componentpack.h"
#include "common/formatsettings.h"
#include "contracts/runtime/registry.h"
#include "contracts/units.h"
#include "errors/erro.h"
#include "plugin/exibeformulario.h"
#include "plugin/library.h"
#include "search/pesquisaglobal.h"
#include "search/pesquisaglobal2.h"
#include "search/pesquisaglobal5.h"
#include "search/pesquisaglobal5report.h"
#include "session/datamodule.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <cstdlib>
#include <utility>

using namespace r206;
using namespace r206::db;
using r206::db::testing::FakeConnection;
using r206::db::testing::Result;

namespace {

const char* const kSessionQuery = "select * from norda.norda_session where name like '*BDE*%' order by n_value\n";
const char* const kSysdate = "SELECT SYSDATE \"Data\" FROM DUAL\n";

const DateTime kNoon = *DateTime::fromParts({2026, 12, 15, 12, 0, 0, 0});

// A report window of the tests: closes itself as soon as it is shown.
class TestWindow : public QWidget {
public:
    static inline int shown = 0;
    static inline int destroyed = 0;
    explicit TestWindow(bool closeOnShow) : closeOnShow_(closeOnShow) {}
    ~TestWindow() override { ++destroyed; }

protected:
    void showEvent(QShowEvent*) override
    {
        ++shown;
        if (closeOnShow_)
            QTimer::singleShot(0, this, [this] { close(); });
    }

private:
    bool closeOnShow_;
};

Result sessionRows(std::vector<std::pair<std::string, Variant>> rows)
{
    Result r{{{"NAME", ColumnType::Text}, {"C_VALUE", ColumnType::Text}, {"N_VALUE", ColumnType::Number}}, {}};
    double n = 1;
    for (auto& [name, value] : rows)
        r.rows.push_back({Variant("*BDE*" + name), value, Variant(n++)});
    return r;
}

struct PluginModule : ::testing::Test {
    FakeConnection host;
    app::RecordingMessageService* messages = nullptr;

    void SetUp() override
    {
        plugin::loadModule();
        auto recorder = std::make_unique<app::RecordingMessageService>();
        messages = recorder.get();
        app::application().setMessageService(std::move(recorder));
        TestWindow::shown = 0;
        TestWindow::destroyed = 0;
        serverClock(kNoon);
        plugin::Module::setLocalClock([] { return kNoon; });
        plugin::Module::setReportWindowFactory([] { return new TestWindow(true); });
    }

    void TearDown() override
    {
        plugin::Module::setReportWindowFactory(nullptr);
        plugin::Module::setLocalClock(nullptr);
        plugin::unloadModule();
    }

    void serverClock(DateTime when) { host.results[kSysdate] = {{{"Data", ColumnType::Date}}, {{Variant(when)}}}; }
    session::TDataModule_Library& dm() { return *plugin::module().DataModule_Library(); }
};

} // namespace

TEST_F(PluginModule, LoadCreatesTheDataModuleAndInitialisesThePack)
{
    ASSERT_NE(plugin::module().DataModule_Library(), nullptr);
    EXPECT_EQ(session::DataModule_Library, plugin::module().DataModule_Library());
    EXPECT_TRUE(app::ComponentPack::instance().initialized());
    EXPECT_FALSE(dm().Database1.connected());
    plugin::module().LibExit();
    EXPECT_EQ(plugin::module().DataModule_Library(), nullptr);
    EXPECT_EQ(session::DataModule_Library, nullptr);
    EXPECT_TRUE(app::ComponentPack::instance().finalized());
}

TEST(PluginLocale, LoadTakesTheSeparatorsFromTheUsersLocale)
{
    const char* saved = std::getenv("LC_ALL");
    const std::string previous = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    FormatSettings::current() = FormatSettings::brazilian();
    plugin::loadModule();
    const FormatSettings loaded = FormatSettings::current();
    plugin::unloadModule();
    saved ? setenv("LC_ALL", previous.c_str(), 1) : unsetenv("LC_ALL");
    FormatSettings::current() = FormatSettings::brazilian();
    EXPECT_EQ(loaded.decimalSeparator, '.');
    EXPECT_EQ(loaded.thousandSeparator, ",");
    EXPECT_EQ(loaded.shortDateFormat, "dd/mm/yyyy") << "the module's own short date format";
}

TEST_F(PluginModule, LoadRegistersTheContractUnitsInUnitOrder)
{
    ASSERT_TRUE(contracts::contractsRegistered());
    const auto units = contracts::units();
    ASSERT_EQ(units.size(), 10u);
    EXPECT_EQ(units.front().name, "WSIntegracaoRavex");
    EXPECT_EQ(units.back().name, "ApisulLog");
    // Every registration call was made by one of the units, the units one after the other.
    std::size_t current = 0;
    for (const auto& call : ws::registrationLog()) {
        while (current < units.size() && units[current].name != call.unit)
            ++current;
        ASSERT_LT(current, units.size()) << "call " << call.sequence << " (" << call.call << ") out of unit order";
    }
}

TEST_F(PluginModule, DBSyncTakesOverTheHostsParametersAndLanguage)
{
    host.results[kSessionQuery] = sessionRows({{"SERVER NAME", Variant("demo")}, {"LANGUAGE", Variant("2")}});
    plugin::module().DBSync(&host);
    EXPECT_EQ(dm().Database1.handle(), &host);
    EXPECT_TRUE(dm().Database1.attached());
    ASSERT_EQ(dm().Database1.params().size(), 2u); // the design-time list is gone
    EXPECT_EQ(dm().Database1.param("server name"), "demo");
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 2);
    EXPECT_EQ(app::application().standardText(app::StandardText::Warning).toStdString(), "Advertencia");
    EXPECT_NE(app::application().handle(), nullptr);
    ASSERT_EQ(host.calls.size(), 2u); // read, then consumed
    EXPECT_TRUE(host.calls[1].exec);
}

TEST_F(PluginModule, LanguageThatIsNotANumberOrMissingMeansPortuguese)
{
    const struct {
        std::vector<std::pair<std::string, Variant>> rows;
        int language;
    } cases[] = {
        {{{"LANGUAGE", Variant("3")}}, 3},           {{{"LANGUAGE", Variant("x")}}, 1},
        {{{"LANGUAGE", Variant("4294967298")}}, 1},  // 2 beyond the integer range
        {{{"LANGUAGE", Variant("-4294967293")}}, 1}, // 3 below it
        {{{"LANGUAGE", Variant("2147483648")}}, 1},  {{{"LANGUAGE", Variant()}}, 1},
        {{{"USER NAME", Variant("NORDA")}}, 1},
    };
    for (const auto& c : cases) {
        dm().siLangDispatcher_Main.setActiveLanguage(2);
        host.results[kSessionQuery] = sessionRows(c.rows);
        plugin::module().DBSync(&host);
        EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), c.language);
    }
}

TEST_F(PluginModule, SecondDBSyncWithoutNewRowsEmptiesTheParameters)
{
    host.results[kSessionQuery] = sessionRows({{"LANGUAGE", Variant("3")}});
    plugin::module().DBSync(&host);
    host.results[kSessionQuery] = sessionRows({});
    plugin::module().DBSync(&host);
    EXPECT_TRUE(dm().Database1.params().empty());
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 1);
    EXPECT_EQ(dm().Database1.handle(), &host);
}

TEST_F(PluginModule, FailureReadingTheSessionLeavesItAttachedWithItsParameters)
{
    host.failWith = "ORA-00942: table or view does not exist";
    EXPECT_THROW(plugin::module().DBSync(&host), DatabaseError);
    EXPECT_EQ(dm().Database1.handle(), &host);
    EXPECT_EQ(dm().Database1.params().size(), 21u);
}

TEST(ClocksAgree, WithinThreeHoursEitherWay)
{
    const double second = 1.0 / 86400;
    const struct {
        double serverMinusLocal;
        bool agree;
    } cases[] = {
        {0, true}, {0.125, true}, {-0.125, true}, {0.125 + second, false}, {-0.125 - second, false}, {10.0 / 24, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin::clocksAgree(DateTime(kNoon.days() + c.serverMinusLocal), kNoon), c.agree)
            << c.serverMinusLocal;
    // Exactly three hours between clock readings whose day fractions do not add up exactly.
    const auto nine = *DateTime::fromParts({2026, 12, 15, 9, 0, 0, 0});
    const auto noon = *DateTime::fromParts({2026, 12, 15, 12, 0, 0, 0});
    EXPECT_TRUE(plugin::clocksAgree(noon, nine));
    EXPECT_TRUE(plugin::clocksAgree(nine, noon));
}

TEST_F(PluginModule, ModalReportShownWhenClocksAgreeAndReleasedAfter)
{
    host.results[kSessionQuery] = sessionRows({});
    plugin::module().DBSync(&host);
    for (const double offset : {0.125, -0.125}) {
        serverClock(DateTime(kNoon.days() + offset));
        const int before = TestWindow::shown;
        plugin::module().openReport(true);
        EXPECT_EQ(TestWindow::shown, before + 1);
    }
    EXPECT_EQ(TestWindow::destroyed, 2);
    EXPECT_TRUE(messages->shown().empty());
}

TEST_F(PluginModule, ModalReportRefusedWhenClocksDisagree)
{
    host.results[kSessionQuery] = sessionRows({});
    plugin::module().DBSync(&host);
    serverClock(DateTime(kNoon.days() + 0.125 + 1.0 / 86400));
    plugin::module().openReport(true);
    EXPECT_EQ(TestWindow::shown, 0);
    EXPECT_EQ(TestWindow::destroyed, 1);
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text.toStdString(), "Data/hora do servidor é muito diferente do computador local.");
    EXPECT_EQ(messages->shown()[0].kind, app::MessageKind::Warning);
    ASSERT_EQ(messages->shown()[0].buttons.size(), 1u);
    EXPECT_EQ(messages->shown()[0].buttons[0].button, app::MessageButton::Ok);
}

TEST_F(PluginModule, ModelessWindowsIgnoreTheClockAndLiveTogetherUntilLibExit)
{
    plugin::Module::setReportWindowFactory([] { return new TestWindow(false); });
    host.results[kSessionQuery] = sessionRows({});
    plugin::module().DBSync(&host);
    serverClock(DateTime(kNoon.days() + 10.0 / 24));
    plugin::module().openReport(false);
    QWidget* first = plugin::module().F_RRelatorioEmbarqueRastreabilidade_v2();
    plugin::module().openReport(false);
    QWidget* second = plugin::module().F_RRelatorioEmbarqueRastreabilidade_v2();
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_EQ(TestWindow::destroyed, 0);
    plugin::module().LibExit();
    EXPECT_EQ(TestWindow::destroyed, 2);
}

TEST_F(PluginModule, ServerClockFailureLeavesTheWindowUnshown)
{
    host.results[kSessionQuery] = sessionRows({});
    plugin::module().DBSync(&host);
    host.failWith = "ORA-03114: not connected to ORACLE";
    EXPECT_THROW(plugin::module().openReport(true), DatabaseError);
    EXPECT_EQ(TestWindow::shown, 0);
    ASSERT_NE(plugin::module().F_RRelatorioEmbarqueRastreabilidade_v2(), nullptr);
}

TEST_F(PluginModule, SearchDialogAndErrorWindowLiveFromLoadToLibExitInCreationOrder)
{
    ASSERT_NE(search::F_PesquisaGlobal5, nullptr);
    ASSERT_NE(errors::F_Erro, nullptr);
    EXPECT_TRUE(app::application().owns(search::F_PesquisaGlobal5));
    EXPECT_TRUE(app::application().owns(errors::F_Erro));
    EXPECT_FALSE(search::F_PesquisaGlobal5->isVisible());
    EXPECT_FALSE(errors::F_Erro->isVisible());
    std::vector<std::string> released;
    QObject::connect(search::F_PesquisaGlobal5, &QObject::destroyed, [&] {
        released.push_back(errors::F_Erro && session::DataModule_Library ? "search" : "search late");
    });
    QObject::connect(errors::F_Erro, &QObject::destroyed,
                     [&] { released.push_back(session::DataModule_Library ? "erro" : "erro late"); });
    plugin::module().LibExit();
    EXPECT_EQ(released, (std::vector<std::string>{"search", "erro"}));
    EXPECT_EQ(search::F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(errors::F_Erro, nullptr);
}

TEST_F(PluginModule, TheSixInstancesAreCreatedAtLoadAndReleasedInCreationOrder)
{
    // Each instance, in creation order; the data module is watched through its slot.
    const std::vector<std::pair<std::string, QObject*>> windows{
        {"F_PesquisaGlobal", search::F_PesquisaGlobal},
        {"F_PesquisaGlobal2", search::F_PesquisaGlobal2},
        {"F_PesquisaGlobal5", search::F_PesquisaGlobal5},
        {"F_PesquisaGlobal5Report", search::F_PesquisaGlobal5Report},
        {"F_Erro", errors::F_Erro},
    };
    for (const auto& [name, window] : windows) {
        ASSERT_NE(window, nullptr) << name;
        EXPECT_EQ(window->objectName().toStdString(), name);
        EXPECT_TRUE(app::application().owns(window)) << name;
        EXPECT_FALSE(static_cast<QWidget*>(window)->isVisible()) << name;
    }
    ASSERT_NE(session::DataModule_Library, nullptr);

    // Each release notes which slots are still filled: all later ones, none of the earlier.
    auto filled = [] {
        std::string state;
        state += search::F_PesquisaGlobal ? "1" : "-";
        state += search::F_PesquisaGlobal2 ? "2" : "-";
        state += search::F_PesquisaGlobal5 ? "5" : "-";
        state += search::F_PesquisaGlobal5Report ? "R" : "-";
        state += errors::F_Erro ? "E" : "-";
        state += session::DataModule_Library ? "D" : "-";
        return state;
    };
    std::vector<std::string> released;
    for (const auto& [name, window] : windows)
        QObject::connect(window, &QObject::destroyed, [&, name = name] { released.push_back(name + " " + filled()); });
    plugin::module().LibExit();
    // A slot is emptied just before its instance goes.
    EXPECT_EQ(released, (std::vector<std::string>{"F_PesquisaGlobal -25RED", "F_PesquisaGlobal2 --5RED",
                                                  "F_PesquisaGlobal5 ---RED", "F_PesquisaGlobal5Report ----ED",
                                                  "F_Erro -----D"}));
    EXPECT_EQ(filled(), "------");
}

TEST_F(PluginModule, AfterDBSyncEscapedErrorsReachTheErrorWindow)
{
    const std::string lookup = "select norda.pkg_erro.mensagem_erro(:1) mensagem from dual\n";
    host.results[kSessionQuery] = sessionRows({});
    host.results[lookup] = {{{"MENSAGEM", ColumnType::Text}}, {{Variant("Tabela ou visão inexistente.")}}};
    plugin::module().DBSync(&host);
    app::application().handleException(
        std::make_exception_ptr(DatabaseError("ORA-00942: table or view does not exist")));
    ASSERT_NE(errors::F_Erro, nullptr);
    EXPECT_EQ(errors::F_Erro->Memo1->toPlainText().toStdString(), "Tabela ou visão inexistente.");
    EXPECT_EQ(errors::F_Erro->sMensagemTecnica.toStdString(), "ORA-00942: table or view does not exist");
    EXPECT_EQ(host.calls.back().sql, lookup);
    EXPECT_TRUE(messages->shown().empty());

    // Once the window is released, the default error box takes over.
    plugin::module().LibExit();
    app::application().handleException(std::make_exception_ptr(Error("depois")));
    ASSERT_EQ(messages->shown().size(), 1u);
    EXPECT_EQ(messages->shown()[0].text.toStdString(), "depois");
}

TEST_F(PluginModule, ModelessWindowsClosedByTheUserAreReleased)
{
    plugin::Module::setReportWindowFactory([] { return new TestWindow(false); });
    host.results[kSessionQuery] = sessionRows({});
    plugin::module().DBSync(&host);
    const std::size_t before = app::application().ownedCount();
    for (int i = 0; i < 10; ++i) {
        plugin::module().openReport(false);
        QPointer<QWidget> window = plugin::module().F_RRelatorioEmbarqueRastreabilidade_v2();
        ASSERT_TRUE(window && window->isVisible());
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << i;
    }
    EXPECT_EQ(TestWindow::destroyed, 10);
    EXPECT_EQ(app::application().ownedCount(), before);
    plugin::module().LibExit();
    EXPECT_EQ(TestWindow::destroyed, 10);
}

TEST_F(PluginModule, LibExitInsideTheModalLoopReleasesTheWindowOnce)
{
    plugin::Module::setReportWindowFactory([] {
        auto* window = new TestWindow(false);
        QTimer::singleShot(0, window, [] { plugin::module().LibExit(); });
        return window;
    });
    host.results[kSessionQuery] = sessionRows({});
    plugin::module().DBSync(&host);
    plugin::module().openReport(true);
    EXPECT_EQ(TestWindow::shown, 1);
    EXPECT_EQ(TestWindow::destroyed, 1);
}

TEST_F(PluginModule, UnloadWithoutLibExitLetsNoExceptionOut)
{
    static bool failOnce = true;
    app::ComponentPack::instance().addFinalization([] {
        if (std::exchange(failOnce, false))
            throw Error("finalisation failed");
    });
    ::testing::internal::CaptureStderr();
    plugin::unloadModule(); // ~Module runs LibExit, whose failure must not escape
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(plugin::moduleLoaded());
    EXPECT_NE(err.find("r206: error while releasing the library: finalisation failed"), std::string::npos) << err;
}

TEST_F(PluginModule, DBSyncFailuresAreNamedAndLoggedForTheHost)
{
    const struct {
        bool withHandle;
        const char* failure;
        const char* expected;
    } cases[] = {
        {false, nullptr, "DBSync: the host gave no database connection handle (NULL)"},
        {true, "ORA-00942: table or view does not exist", "ORA-00942: table or view does not exist"},
    };
    for (const auto& c : cases) {
        host.failWith = c.failure ? c.failure : "";
        std::vector<std::string> handled;
        const auto record = [&handled](const std::exception& e) { handled.push_back(e.what()); };
        app::application().setOnException(record);
        plugin::Module::setErrorWindowInstaller([record] { app::application().setOnException(record); });
        ::testing::internal::CaptureStderr();
        const bool ok = plugin::exportDBSync(c.withHandle ? &host : nullptr);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.expected;
        EXPECT_EQ(err, std::string("r206: DBSync failed: ") + c.expected + "\n");
        ASSERT_FALSE(handled.empty()) << c.expected;
        EXPECT_EQ(handled.back(), c.expected);
        plugin::Module::setErrorWindowInstaller(nullptr);
        app::application().setOnException(nullptr);
    }
    host.failWith.clear();
    host.results[kSessionQuery] = sessionRows({});
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(plugin::exportDBSync(&host));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(PluginModule, EmbeddedDriverLibraryIsLoadedByPathOrNamedInTheError)
{
    registerDriver("ORACLE", nullptr);
    ::setenv("R206_DB_LIBRARY", "/nonexistent/libr206db.so", 1);
    EXPECT_EQ(plugin::embeddedDriverPath(), "/nonexistent/libr206db.so");
    plugin::loadEmbeddedDriver();
    try {
        connectDriver("ORACLE", {{"SERVER NAME", "sqlite:/nonexistent/demo.db"}});
        ADD_FAILURE() << "connected without the driver";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("The embedded database driver library /nonexistent/libr206db.so "
                                              "could not be loaded: ",
                                              0),
                  0u)
            << e.what();
    }
#ifdef R206DB_LIBRARY
    registerDriver("ORACLE", nullptr);
    ::setenv("R206_DB_LIBRARY", R206DB_LIBRARY, 1);
    plugin::loadEmbeddedDriver();
    ::unsetenv("R206_DB_LIBRARY");
    ASSERT_TRUE(hasDriver("ORACLE"));
    try {
        connectDriver("ORACLE", {{"SERVER NAME", "sqlite:/nonexistent/demo.db"}});
        ADD_FAILURE() << "opened a database that does not exist";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 12154) << e.what(); // the engine's own answer
    }
#endif
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
