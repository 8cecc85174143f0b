/*
 * Checks that a window's texts follow the active language. A dispatcher holds the language as a
 * number from 1 to 3, and the components bound to it write the matching texts into their window's
 * objects, found by object name and property. The tests bind sample windows, switch the dispatcher
 * and compare what the widgets show. They also cover refused languages, items without a target,
 * and windows or dispatchers destroyed while still bound.
 */
#include "i18n/langcomponent.h"
#include "i18n/langdispatcher.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace r206::i18n;

namespace {

// A report window with the print-form base's translated items.
struct ReportWindow {
    // Owns the widgets, the menu and the component through Qt's parent relation, which is why the
    // other members are plain pointers. It must stay the first member, because the others are
    // built with it as parent.
    QWidget window;
    QPushButton* view = new QPushButton(&window);
    QPushButton* exit = new QPushButton(&window);
    QLabel* label = new QLabel(&window);
    QMenu* menu = new QMenu(&window);
    QAction* exitItem = menu->addAction("&Sair");
    LangComponent* lang = new LangComponent(&window, "siLang_F_Print_Form5");

    ReportWindow()
    {
        // The object names must match the ones used in the items below, as the component finds its
        // targets by them.
        window.setObjectName("F_Print_Form5");
        view->setObjectName("B_Visualiza");
        exit->setObjectName("B_Sair");
        label->setObjectName("lbTitulo");
        exitItem->setObjectName("Sair1");
        // Reaches the window itself, whose title is the first entry of texts(). The three texts of
        // an item stand in the order Portuguese, Spanish, English.
        lang->setItem("", "windowTitle", {"Relatorio", "Reporte", "Report"});
        lang->setItem("B_Visualiza", "text", {"&Visualiza", "&Ver", "&View"});
        lang->setItem("B_Visualiza", "toolTip",
                      {"Exibir o relatório em vídeo", "Vea el informe en video", "View the report on video"});
        lang->setItem("B_Sair", "text", {"&Sair", "&Salir", "E&xit"});
        lang->setItem("lbTitulo", "text", {"Romaneio", "Romaneo", "Manifest"});
        lang->setItem("Sair1", "text", {"&Sair", "&Salir", "E&xit"});
        // This object does not exist, and the next item names a property that the button lacks.
        // They are here so that each switch in the tests also passes over items it cannot apply.
        lang->setItem("Inexistente", "text", {"a", "b", "c"});
        lang->setItem("B_Sair", "noSuchProperty", {"a", "b", "c"});
    }

    QStringList texts() const
    {
        // The order must match the three lists below, which are compared with it entry by entry.
        return {window.windowTitle(), view->text(), view->toolTip(), exit->text(), label->text(), exitItem->text()};
    }
};

const QStringList portuguese{"Relatorio", "&Visualiza", "Exibir o relatório em vídeo", "&Sair", "Romaneio", "&Sair"};
const QStringList spanish{"Reporte", "&Ver", "Vea el informe en video", "&Salir", "Romaneo", "&Salir"};
const QStringList english{"Report", "&View", "View the report on video", "E&xit", "Manifest", "E&xit"};

class DispatcherTest : public ::testing::Test {
protected:
    // Widgets need a QApplication, and a process may have only one. It is created only if none
    // exists, so app_ stays empty otherwise and the teardown does not destroy an application made
    // elsewhere.
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    static void TearDownTestSuite() { app_.reset(); }

private:
    // QApplication keeps using argc and argv after its constructor, so they are static and outlive
    // it. The name takes four letters and the closing zero, hence five characters.
    static inline int argc_ = 1;
    static inline char name_[5] = "test";
    static inline char* argv_[2] = {name_, nullptr};
    static inline std::unique_ptr<QApplication> app_;
};

} // namespace

TEST_F(DispatcherTest, StartsInPortugueseWithThreeLanguages)
{
    LangDispatcher dispatcher;
    EXPECT_EQ(dispatcher.NumOfLanguages(), 3);
    EXPECT_EQ(dispatcher.LangNames(), (QStringList{"Portuguese", "Spanish", "English"}));
    EXPECT_EQ(dispatcher.ActiveLanguage(), 1);
    EXPECT_EQ(dispatcher.Language(), QStringLiteral("Portuguese"));
}

TEST_F(DispatcherTest, SwitchingRetranslatesEveryBoundWindowAtOnce)
{
    LangDispatcher dispatcher;
    ReportWindow first, second;
    first.lang->bind(&dispatcher);
    second.lang->bind(&dispatcher);
    // Binding fills in the language 1 texts before any switch is made.
    EXPECT_EQ(first.texts(), portuguese);

    EXPECT_TRUE(dispatcher.setActiveLanguage(2));
    EXPECT_EQ(dispatcher.Language(), QStringLiteral("Spanish"));
    EXPECT_EQ(first.texts(), spanish);
    EXPECT_EQ(second.texts(), spanish);

    // Names are matched without regard to case: the language is listed as English.
    EXPECT_TRUE(dispatcher.setLanguage("english"));
    EXPECT_EQ(dispatcher.ActiveLanguage(), 3);
    EXPECT_EQ(first.texts(), english);
    EXPECT_EQ(second.texts(), english);
    EXPECT_EQ(first.lang->language(), 3);
}

TEST_F(DispatcherTest, LanguageOutsideOneToThreeKeepsTheCurrentOne)
{
    LangDispatcher dispatcher;
    ReportWindow window;
    window.lang->bind(&dispatcher);
    // Spanish is not the default, so a refused call that fell back to language 1 would be noticed.
    dispatcher.setActiveLanguage(2);
    // 0 and 4 lie just outside the range; the others lie further out on both sides.
    for (int language : {0, -1, 4, 99}) {
        EXPECT_FALSE(dispatcher.setActiveLanguage(language)) << language;
        EXPECT_EQ(dispatcher.ActiveLanguage(), 2) << language;
        EXPECT_EQ(window.texts(), spanish) << language;
    }
    EXPECT_FALSE(dispatcher.setLanguage("French"));
    EXPECT_EQ(dispatcher.ActiveLanguage(), 2);
}

TEST_F(DispatcherTest, BindingAppliesTheDispatchersLanguageAtOnce)
{
    LangDispatcher dispatcher;
    // Set before the window is bound, so no later switch could bring the English texts; binding
    // itself has to apply them.
    dispatcher.setActiveLanguage(3);
    ReportWindow window;
    window.lang->bind(&dispatcher);
    EXPECT_EQ(window.texts(), english);
}

TEST_F(DispatcherTest, MissingObjectsAndPropertiesAreSkippedWithoutDynamicProperties)
{
    LangDispatcher dispatcher;
    ReportWindow window;
    window.lang->bind(&dispatcher);
    dispatcher.setActiveLanguage(2);
    // setProperty in Qt adds a dynamic property when the class does not declare the name. The
    // button has an item for such a name, so an empty list shows that the component checks first.
    EXPECT_TRUE(window.exit->dynamicPropertyNames().isEmpty());
}

TEST_F(DispatcherTest, ComponentsAndDispatcherMayGoInEitherOrder)
{
    auto dispatcher = std::make_unique<LangDispatcher>();
    auto gone = std::make_unique<ReportWindow>();
    ReportWindow stays;
    gone->lang->bind(dispatcher.get());
    stays.lang->bind(dispatcher.get());
    EXPECT_EQ(dispatcher->boundCount(), 2u);

    // The component has to leave the dispatcher as it is destroyed. Otherwise the switch below
    // would call into a deleted object.
    gone.reset(); // the window takes its component with it
    EXPECT_EQ(dispatcher->boundCount(), 1u);
    dispatcher->setActiveLanguage(2);
    EXPECT_EQ(stays.texts(), spanish);

    dispatcher.reset();
    // In the other order the dispatcher goes first and must clear the pointer held by the
    // component that is still alive.
    EXPECT_EQ(stays.lang->dispatcher(), nullptr);
    EXPECT_TRUE(stays.lang->setLanguage(3)); // works on its own from now on
    EXPECT_EQ(stays.texts(), english);
}

TEST_F(DispatcherTest, FreeStringsFollowTheComponentsLanguage)
{
    LangDispatcher dispatcher;
    ReportWindow window;
    // Stored under a key of its own and not tied to a widget, so it is asked for by string() and
    // not written anywhere.
    window.lang->setString("SemDados", {"Não há dados para o relatório.", "No hay datos.", ""});
    window.lang->bind(&dispatcher);
    EXPECT_EQ(window.lang->string("SemDados"), QStringLiteral("Não há dados para o relatório."));
    dispatcher.setActiveLanguage(2);
    EXPECT_EQ(window.lang->string("SemDados"), QStringLiteral("No hay datos."));
    dispatcher.setActiveLanguage(3);
    // In English this key gives the Portuguese text, the first in its list, and not the Spanish
    // one that was active just before.
    EXPECT_EQ(window.lang->string("SemDados"), QStringLiteral("Não há dados para o relatório."));
}
