#include "../dbaccess/fakedriver.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include "appframework/application.h"
#include "appframework/componentpack.h"
#include "contracts/runtime/registry.h"
#include "contracts/units.h"
#include "errors/erro.h"
#include "plugin/exibeformulario.h"
#include "plugin/library.h"
#include "search/pesquisaglobal5.h"
#include "session/datamodule.h"

#include <gtest/gtest.h>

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
    ASSERT_EQ(dm().Database1.params().size(), 2u);  // the design-time list is gone
    EXPECT_EQ(dm().Database1.param("server name"), "demo");
    EXPECT_EQ(dm().siLangDispatcher_Main.ActiveLanguage(), 2);
    EXPECT_EQ(app::application().standardText(app::StandardText::Warning).toStdString(), "Advertencia");
    EXPECT_NE(app::application().handle(), nullptr);
    ASSERT_EQ(host.calls.size(), 2u);  // read, then consumed
    EXPECT_TRUE(host.calls[1].exec);
}

TEST_F(PluginModule, LanguageThatIsNotANumberOrMissingMeansPortuguese)
{
    const struct { std::vector<std::pair<std::string, Variant>> rows; int language; } cases[] = {
        {{{"LANGUAGE", Variant("3")}}, 3},
        {{{"LANGUAGE", Variant("x")}}, 1},
        {{{"LANGUAGE", Variant()}}, 1},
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
    const struct { double serverMinusLocal; bool agree; } cases[] = {
        {0, true}, {0.125, true}, {-0.125, true}, {0.125 + second, false}, {-0.125 - second, false},
        {10.0 / 24, false},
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
    QObject::connect(errors::F_Erro, &QObject::destroyed, [&] {
        released.push_back(session::DataModule_Library ? "erro" : "erro late");
    });
    plugin::module().LibExit();
    EXPECT_EQ(released, (std::vector<std::string>{"search", "erro"}));
    EXPECT_EQ(search::F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(errors::F_Erro, nullptr);
}

TEST_F(PluginModule, AfterDBSyncEscapedErrorsReachTheErrorWindow)
{
    const std::string lookup = "select norda.pkg_erro.mensagem_erro(:1) mensagem from dual\n";
    host.results[kSessionQuery] = sessionRows({});
    host.results[lookup] = {{{"MENSAGEM", ColumnType::Text}}, {{Variant("Tabela ou visão inexistente.")}}};
    plugin::module().DBSync(&host);
    app::application().handleException(std::make_exception_ptr(DatabaseError("ORA-00942: table or view does not exist")));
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

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
