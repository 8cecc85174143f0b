// The load builds no window: the six module-level instances exist in their order from load
// on, the QApplication and each window come with their first use. This executable starts
// without a QApplication, as a host that is not a Qt program does.
#include "../dbaccess/fakedriver.h"

#include "appframework/application.h"
#include "appframework/componentpack.h"
#include "appframework/instanceslot.h"
#include "common/datetime.h"
#include "errors/erro.h"
#include "i18n/langcomponent.h"
#include "plugin/library.h"
#include "search/pesquisaglobal.h"
#include "search/pesquisaglobal2.h"
#include "search/pesquisaglobal5.h"
#include "search/pesquisaglobal5report.h"
#include "session/datamodule.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace r206;

namespace {

const std::vector<std::string> kInstances{
    "F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5", "F_PesquisaGlobal5Report",
    "F_Erro",           "DataModule_Library"};

// The five window slots, each with its name: whether it is built, and its first use.
struct WindowSlot {
    const char* name;
    std::function<bool()> built;
    std::function<QWidget*()> use;
};

std::vector<WindowSlot> windowSlots()
{
    return {
        {"F_PesquisaGlobal", [] { return search::F_PesquisaGlobal.built(); },
         [] { return search::F_PesquisaGlobal.get(); }},
        {"F_PesquisaGlobal2", [] { return search::F_PesquisaGlobal2.built(); },
         [] { return search::F_PesquisaGlobal2.get(); }},
        {"F_PesquisaGlobal5", [] { return search::F_PesquisaGlobal5.built(); },
         [] { return search::F_PesquisaGlobal5.get(); }},
        {"F_PesquisaGlobal5Report", [] { return search::F_PesquisaGlobal5Report.built(); },
         [] { return search::F_PesquisaGlobal5Report.get(); }},
        {"F_Erro", [] { return errors::F_Erro.built(); }, [] { return errors::F_Erro.get(); }},
    };
}

std::string builtSlots()
{
    std::string state;
    for (const auto& slot : windowSlots())
        state += slot.built() ? "B" : "-";
    return state;
}

struct LazyLoad : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(QCoreApplication::instance(), nullptr) << "the host of these tests has no QApplication";
        plugin::loadModule();
    }
    void TearDown() override
    {
        plugin::unloadModule();
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the library's own QApplication goes with it";
    }
};

// A window that follows the translation dispatcher, as the report windows do.
class TranslatedWindow : public QWidget {
public:
    TranslatedWindow()
    {
        setObjectName(QStringLiteral("TranslatedWindow"));
        auto* translation = new i18n::LangComponent(this, QStringLiteral("siLang_TranslatedWindow"));
        translation->setItem(objectName(), "windowTitle",
                             {QStringLiteral("Pesquisa"), QStringLiteral("Búsqueda"), QStringLiteral("Search")});
        translation->bind(session::languageDispatcher());
    }
};

} // namespace

TEST_F(LazyLoad, TheSixInstancesExistInOrderAndNoWindowIsBuilt)
{
    EXPECT_EQ(app::application().instances(), kInstances);
    for (const auto& slot : windowSlots())
        EXPECT_FALSE(slot.built()) << slot.name;
    EXPECT_TRUE(search::F_PesquisaGlobal && search::F_PesquisaGlobal2 && search::F_PesquisaGlobal5
                && search::F_PesquisaGlobal5Report && errors::F_Erro)
        << "asking whether a slot is filled builds nothing";
    EXPECT_EQ(builtSlots(), "-----");
    ASSERT_NE(session::DataModule_Library, nullptr);
    EXPECT_TRUE(app::ComponentPack::instance().initialized());
    EXPECT_EQ(QCoreApplication::instance(), nullptr) << "no QApplication at load";
}

TEST_F(LazyLoad, FirstUseBuildsThatWindowAlone)
{
    const auto all = windowSlots();
    std::string expected = "-----";
    for (std::size_t i = 0; i < all.size(); ++i) {
        QWidget* window = all[i].use();
        ASSERT_NE(window, nullptr) << all[i].name;
        expected[i] = 'B';
        EXPECT_EQ(builtSlots(), expected) << all[i].name;
        EXPECT_EQ(window->objectName().toStdString(), all[i].name);
        EXPECT_TRUE(app::application().owns(window)) << all[i].name;
        EXPECT_FALSE(window->isVisible()) << all[i].name;
        EXPECT_EQ(all[i].use(), window) << "built once";
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        EXPECT_TRUE(app::application().ownsQtApplication());
    }
    EXPECT_TRUE(errors::F_Erro->unattended) << "the build applies the load's setting";
    EXPECT_EQ(app::application().instances(), kInstances);
}

TEST_F(LazyLoad, DBSyncMakesTheApplicationWindowAndTheErrorWindowComesWithTheFirstError)
{
    db::testing::FakeConnection host;
    host.results["select * from norda.norda_session where name like '*BDE*%' order by n_value\n"] = {
        {{"NAME", db::ColumnType::Text}, {"C_VALUE", db::ColumnType::Text}, {"N_VALUE", db::ColumnType::Number}}, {}};
    ASSERT_TRUE(plugin::exportDBSync(&host));
    ASSERT_NE(QCoreApplication::instance(), nullptr) << "step 1: the hidden application window needs it";
    EXPECT_NE(app::application().handle(), nullptr);
    EXPECT_EQ(builtSlots(), "-----");

    ::testing::internal::CaptureStderr();
    app::application().handleException(std::make_exception_ptr(Error("falhou")));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(builtSlots(), "----B") << "F_Erro.Translate built the error window";
    EXPECT_EQ(errors::F_Erro->sMensagemTecnica.toStdString(), "falhou");
}

TEST_F(LazyLoad, TheFirstExportShowsItsWindowBuiltInFull)
{
    db::testing::FakeConnection host;
    host.results["select * from norda.norda_session where name like '*BDE*%' order by n_value\n"] = {
        {{"NAME", db::ColumnType::Text}, {"C_VALUE", db::ColumnType::Text}, {"N_VALUE", db::ColumnType::Number}}, {}};
    host.results["SELECT SYSDATE \"Data\" FROM DUAL\n"] = {{{"Data", db::ColumnType::Date}},
                                                           {{Variant(DateTime::now())}}};
    plugin::Module::setReportWindowFactory([] {
        auto* window = new QWidget;
        new QWidget(window); // the window's own widgets exist before it is shown
        return window;
    });
    ASSERT_TRUE(plugin::exportDBSync(&host));
    plugin::module().openReport(false);
    plugin::Module::setReportWindowFactory(nullptr);
    QWidget* window = plugin::module().F_RRelatorioEmbarqueRastreabilidade_v2();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->findChildren<QWidget*>().size(), 1);
    EXPECT_EQ(builtSlots(), "-----") << "the search dialog waits for its first search";
}

TEST_F(LazyLoad, AWindowBuiltAfterALanguageChangeShowsThatLanguageAndFollowsTheNextOne)
{
    app::InstanceSlot<TranslatedWindow> slot;
    slot.create("TranslatedWindow");
    ASSERT_TRUE(session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(3)); // before any build
    EXPECT_FALSE(slot.built());
    EXPECT_EQ(slot->windowTitle().toStdString(), "Search");
    session::DataModule_Library->siLangDispatcher_Main.setActiveLanguage(2);
    EXPECT_EQ(slot->windowTitle().toStdString(), "Búsqueda");
    slot.release();
    EXPECT_FALSE(slot);
}

TEST_F(LazyLoad, LibExitWithoutAnyUseReleasesEverythingAndStartsNoQt)
{
    plugin::module().LibExit();
    EXPECT_FALSE(search::F_PesquisaGlobal || search::F_PesquisaGlobal2 || search::F_PesquisaGlobal5
                 || search::F_PesquisaGlobal5Report || errors::F_Erro);
    EXPECT_EQ(session::DataModule_Library, nullptr);
    EXPECT_TRUE(app::application().instances().empty());
    EXPECT_TRUE(app::ComponentPack::instance().finalized());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(search::F_PesquisaGlobal5.get(), nullptr) << "an emptied slot builds nothing";
}

TEST_F(LazyLoad, LibExitReleasesBuiltAndUnbuiltInstancesInCreationOrder)
{
    search::F_PesquisaGlobal2.get();
    errors::F_Erro.get();
    std::vector<std::string> released;
    const auto note = [&](const char* name) {
        return [&released, name] { released.push_back(std::string(name) + " " + builtSlots()); };
    };
    QObject::connect(search::F_PesquisaGlobal2.peek(), &QObject::destroyed, note("F_PesquisaGlobal2"));
    QObject::connect(errors::F_Erro.peek(), &QObject::destroyed, note("F_Erro"));
    plugin::module().LibExit();
    EXPECT_EQ(released, (std::vector<std::string>{"F_PesquisaGlobal2 ----B", "F_Erro -----"}));
    EXPECT_TRUE(app::application().instances().empty());
}

TEST(LazyLoadInAQtHost, TheHostsQApplicationIsUsedAndKept)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = {name, nullptr};
    {
        QApplication host(argc, argv);
        plugin::loadModule();
        QWidget* window = search::F_PesquisaGlobal5.get();
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(app::application().ownsQtApplication());
        EXPECT_EQ(QCoreApplication::instance(), &host);
        plugin::module().LibExit();
        plugin::unloadModule();
        EXPECT_EQ(QCoreApplication::instance(), &host);
    }
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A process without any display: Qt's default platform would abort it. DBSync does its hidden
// work on the offscreen platform; the report export, which must show a window, says that it
// cannot and returns, modal or not, without creating the window.
TEST_F(LazyLoad, WithoutAnyDisplayDBSyncWorksOffscreenAndTheReportExportSaysItCannotShowItsWindow)
{
    struct SavedVariable {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<SavedVariable> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        unsetenv(name);
    }
    db::testing::FakeConnection host;
    host.results["select * from norda.norda_session where name like '*BDE*%' order by n_value\n"] = {
        {{"NAME", db::ColumnType::Text}, {"C_VALUE", db::ColumnType::Text}, {"N_VALUE", db::ColumnType::Number}}, {}};
    int windows = 0;
    plugin::Module::setReportWindowFactory([&windows] {
        ++windows;
        return new QWidget;
    });
    auto recorder = std::make_unique<app::RecordingMessageService>();
    auto* messages = recorder.get();
    app::application().setMessageService(std::move(recorder));
    EXPECT_TRUE(app::noDisplay());

    const bool synced = plugin::exportDBSync(&host);
    const QString platform = QGuiApplication::platformName();
    plugin::module().openReport(true);
    plugin::module().openReport(false);
    plugin::Module::setReportWindowFactory(nullptr);
    for (const auto& [name, value] : saved)
        if (value)
            setenv(name, value->c_str(), 1);

    EXPECT_TRUE(synced);
    EXPECT_EQ(platform.toStdString(), "offscreen");
    EXPECT_EQ(windows, 0);
    EXPECT_EQ(plugin::module().F_RRelatorioEmbarqueRastreabilidade_v2(), nullptr);
    ASSERT_EQ(messages->shown().size(), 2u);
    EXPECT_EQ(messages->shown()[0].text.toStdString(), plugin::kNoDisplay);
    EXPECT_EQ(messages->shown()[0].kind, app::MessageKind::Warning);
}
