// The print-form and single-form bases in real windows on the offscreen platform: look,
// guarded view and print clicks, Enter to the next field, Esc, translation, preview.

#include "fixture.h"

#include "common/errors.h"
#include "controls/numedit.h"
#include "i18n/langdispatcher.h"
#include "reportengine/viewer.h"
#include "reportframework/enterkey.h"
#include "reportframework/preview.h"
#include "reportframework/printform.h"
#include "reportframework/singleform.h"
#include "session/datamodule.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

using namespace r206;
using namespace r206::reportframework;
using namespace r206::reportframework::test;

namespace {

// A report window as a descendant builds one: two fields and one handler for both buttons,
// assigned in the constructor after the base's.
class TF_Teste : public TF_Print_Form5 {
public:
    // The click handlers are assigned after the base constructor has run, so the base cannot have
    // picked them up during construction. It takes them over later, in FormCreate, when the window
    // is shown or on the first click.
    explicit TF_Teste(QWidget* parent = nullptr) : TF_Print_Form5(parent)
    {
        setObjectName("F_Teste");
        edRomaneio = new TNumEdit(this);
        edRomaneio->setObjectName("edRomaneio");
        edRomaneio->SetDecimals(0);
        edRomaneio->setGeometry(107, 70, 70, 21);
        // Writes into the same log as the button handlers, so comparing one vector also checks the
        // order of field exit and report click.
        edRomaneio->OnExit = [this](TNumEdit&) { log.push_back("edRomaneioExit"); };
        edTexto = new QLineEdit(this);
        edTexto->setObjectName("edTexto");
        edTexto->setGeometry(107, 95, 166, 21);
        B_Visualiza->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
        B_Imprime->OnClick = [this](QObject* s) { B_ImprimeClick(s); };
    }

    // Tells the two buttons apart by comparing pointers; any other sender logs "?" and fails the
    // comparisons. The entry is written before action runs, so a run that throws still leaves its
    // trace in log.
    void B_ImprimeClick(QObject* Sender)
    {
        log.push_back(Sender == B_Imprime ? "imprime" : Sender == B_Visualiza ? "visualiza" : "?");
        // Sampled while the handler is running: true here and false after the click returns shows
        // that the busy flag spans exactly the handler.
        busyInside.push_back(BotaoClicado());
        if (action)
            action();
    }

    TNumEdit* edRomaneio = nullptr;
    QLineEdit* edTexto = nullptr;
    std::vector<std::string> log;
    std::vector<bool> busyInside;
    // Optional body of a report run, empty by default. Tests use it to click again from inside a
    // run or to throw out of it.
    std::function<void()> action;
};

class PrintForm : public WindowTest {};

TEST_F(PrintForm, LookOfTheBase)
{
    TF_Print_Form5 form;
    EXPECT_EQ(form.objectName(), "F_Print_Form5");
    EXPECT_EQ(form.windowTitle(), "Relatorio");
    EXPECT_EQ(form.size(), QSize(481, 199));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()); // single border: not sizeable
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowSystemMenuHint);
    form.show();
    // Qt settles pending layouts when a window is shown, so child geometry is read from here on
    // and not before show().
    EXPECT_EQ(form.Panel_ToolBar->geometry(), QRect(0, 0, 481, 37));
    EXPECT_EQ(form.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(form.Panel_TopToolBar->height(), 5);
    EXPECT_EQ(form.ToolBar1->height(), 30);
    // QRect::bottom() is top + height - 1, so 36 is the last pixel row of the 37-pixel bar.
    EXPECT_EQ(form.Bevel_Panel->geometry().bottom(), 36);

    struct Button {
        TSpeedButton* button;
        const char* name;
        QString caption;
        QString hint;
    };
    const std::vector<Button> buttons{
        {form.B_Visualiza, "B_Visualiza", "&Visualiza", "Exibir o relatório em vídeo"},
        {form.B_Imprime, "B_Imprime", "&Imprime", "Imprimir o relatório"},
        {form.B_Sair, "B_Sair", "&Sair", "Fechar a janela"},
    };
    // Starting at -1 lets a first button at x = 0 pass. right() is the last pixel column inside a
    // button, so a 65-pixel button at x = 0 gives 64 and a neighbour touching it at 65 still
    // counts as further right.
    int lastRight = -1;
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.button->objectName(), b.name);
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->toolTip(), b.hint);
        EXPECT_EQ(b.button->size(), QSize(65, 26));
        EXPECT_TRUE(b.button->font().bold());
        EXPECT_EQ(b.button->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
        EXPECT_FALSE(b.button->icon().isNull());
        // With no focus policy a click does not move the focus to the button by itself, so the
        // form has to take it off the field for the field's exit handler to run.
        EXPECT_EQ(b.button->focusPolicy(), Qt::NoFocus);
        EXPECT_GT(b.button->x(), lastRight); // left to right
        lastRight = b.button->geometry().right();
    }
    EXPECT_GT(form.ToolButton1->x(), lastRight);
    EXPECT_EQ(form.findChild<QObject*>("siLang_F_Print_Form5"), form.siLang_F_Print_Form5);
}

TEST_F(PrintForm, ClicksRunTheDescendantsHandlerGuardedWithTheSender)
{
    TF_Teste form; // FormCreate is not called explicitly: the first click takes the handlers over
    // Click() fires the button from code without showing the window, so the takeover here cannot
    // come from the show event.
    form.B_Visualiza->Click();
    form.B_Imprime->Click();
    EXPECT_EQ(form.log, (std::vector<std::string>{"visualiza", "imprime"}));
    EXPECT_EQ(form.busyInside, (std::vector<bool>{true, true}));
    EXPECT_FALSE(form.BotaoClicado());
    EXPECT_TRUE(form.created());
    // Both saved handlers must be filled after the takeover; they hold the descendant's handlers
    // while OnClick holds the guarded wrapper.
    EXPECT_TRUE(form.EventoVisualizaFilho);
    EXPECT_TRUE(form.EventoImprimeFilho);
}

TEST_F(PrintForm, HandlersAreTakenOverWhenTheWindowIsShown)
{
    TF_Teste form;
    showActive(&form);
    EXPECT_TRUE(form.created());
    // The nested click would run this same action again, so without the guard the handler would
    // recurse without end.
    form.action = [&] { form.B_Imprime->Click(); }; // a second click while the first runs
    QTest::mouseClick(form.B_Imprime, Qt::LeftButton);
    // The field that held the focus since the window opened is left first.
    EXPECT_EQ(form.log, (std::vector<std::string>{"edRomaneioExit", "imprime"}));
}

TEST_F(PrintForm, SecondClickDuringARunIsIgnoredSilently)
{
    TF_Teste form;
    // Lets the first run alone click again. If the guard failed, the log would read imprime,
    // imprime, visualiza and the test would fail cleanly instead of recursing.
    int nested = 0;
    form.action = [&] {
        if (nested++ == 0) {
            form.B_Imprime->Click();   // the same button
            form.B_Visualiza->Click(); // or the other one
        }
    };
    form.B_Imprime->Click();
    EXPECT_EQ(form.log, (std::vector<std::string>{"imprime"}));
    // An ignored click must leave no trace for the user either: no message box and no reported
    // error.
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_TRUE(errors.empty());
    EXPECT_FALSE(form.BotaoClicado());
}

TEST_F(PrintForm, AfterAHandlerRaisesTheNextClickRuns)
{
    TF_Teste form;
    // The exception does not escape from Click(): its text ends up in errors, and the busy flag
    // must be released on this path too, or both buttons would stay dead.
    form.action = [] { throw Error("ORA-00942: table or view does not exist"); };
    form.B_Visualiza->Click();
    EXPECT_EQ(errors, (std::vector<std::string>{"ORA-00942: table or view does not exist"}));
    EXPECT_FALSE(form.BotaoClicado());

    form.action = [] { throw Abort(); }; // the descendant's own silent abort (no data)
    form.B_Visualiza->Click();
    // Still the one entry from the first run: Abort ends the handler without adding an error or
    // showing a message.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(messages->shown().empty());
    EXPECT_FALSE(form.BotaoClicado());

    // An empty function makes B_ImprimeClick skip the call, so this run ends normally after the
    // two that threw.
    form.action = nullptr;
    form.B_Imprime->Click();
    EXPECT_EQ(form.log, (std::vector<std::string>{"visualiza", "visualiza", "imprime"}));
}

TEST_F(PrintForm, ReplacingAClickHandlerLaterReplacesTheWrapperNotTheSavedHandler)
{
    TF_Teste form;
    // Called by hand so that the takeover is done before OnClick is replaced. Otherwise the first
    // click would take over the replacement instead of the descendant's handler.
    form.FormCreate();
    int replaced = 0;
    form.B_Imprime->OnClick = [&](QObject*) { ++replaced; };
    form.B_Imprime->Click();
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(form.log.empty());
    // Calls the saved handler directly, past OnClick, so the replacement does not count again.
    form.ExecutaImprimeFilho(form.B_Imprime); // the saved handler is still the descendant's
    EXPECT_EQ(form.log, (std::vector<std::string>{"imprime"}));
}

TEST_F(PrintForm, LeavingAFieldByClickingAReportButtonRunsItsExitHandlerFirst)
{
    TF_Teste form;
    showActive(&form);
    form.edRomaneio->setFocus(Qt::OtherFocusReason);
    // Key events go to the given widget whether or not it has focus, but the exit handler depends
    // on a real focus loss, so the test stops here if the field is not focused.
    ASSERT_TRUE(form.edRomaneio->hasFocus());
    QTest::keyClicks(form.edRomaneio, "4711");
    QTest::mouseClick(form.B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(form.log, (std::vector<std::string>{"edRomaneioExit", "visualiza"}));
    EXPECT_FALSE(form.edRomaneio->hasFocus());
    // The typed digits must have reached the value by the time the click is over, since a report
    // handler reads its parameters from the fields.
    EXPECT_EQ(form.edRomaneio->Value(), 4711);
}

TEST_F(PrintForm, EnterMovesToTheNextFieldAndRunsNoReport)
{
    TF_Teste form;
    showActive(&form);
    form.edRomaneio->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form.edRomaneio, Qt::Key_Return);
    EXPECT_TRUE(form.edTexto->hasFocus());
    QTest::keyClick(form.edTexto, Qt::Key_Enter); // the keypad's Enter as well; wraps to the first
    EXPECT_TRUE(form.edRomaneio->hasFocus());
    // The field is left once and then regains the focus by wrapping, so at most one exit entry is
    // accepted.
    EXPECT_TRUE(form.log.empty() || form.log == std::vector<std::string>{"edRomaneioExit"});
    EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "visualiza"), 0);
    EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "imprime"), 0);
}

TEST_F(PrintForm, EnterAfterAReportClickGoesToTheFirstField)
{
    TF_Teste form;
    showActive(&form);
    form.edTexto->setFocus(Qt::OtherFocusReason);
    form.B_Imprime->Click(); // takes the focus off the field
    // No widget holds the focus after the click, so the key below is sent to the form itself, and
    // Enter has no current field to start from.
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClick(&form, Qt::Key_Return);
    EXPECT_TRUE(form.edRomaneio->hasFocus());
}

// A grid with three columns and a memo, on either base.
template <class Form> struct GridWindow {
    // Declared first because the widgets below take it as parent while they are initialised in
    // order. It owns them through the Qt parent link, so the raw pointers are not deleted here.
    Form form;
    QTableView* grid = new QTableView(&form);
    QStandardItemModel* model = new QStandardItemModel(2, 3, &form);
    QPlainTextEdit* memo = new QPlainTextEdit(&form);
    // Created last and therefore last in Qt's default tab order; gives Enter a plain field to
    // start from.
    QLineEdit* after = new QLineEdit(&form);

    GridWindow()
    {
        grid->setModel(model);
        grid->setGeometry(5, 40, 300, 80);
        memo->setGeometry(5, 125, 200, 40);
        after->setGeometry(210, 125, 100, 21);
    }
};

TEST_F(PrintForm, EnterInADataGridSelectsTheNextColumnWrappingToTheFirst)
{
    GridWindow<TF_Print_Form5> w;
    showActive(&w.form);
    w.grid->setFocus(Qt::OtherFocusReason);
    // Starts in the second row so that a wrap which also changed the row would be noticed.
    w.grid->setCurrentIndex(w.model->index(1, 0));
    std::vector<int> columns;
    // Four presses from column 0 give 1, 2, 0, 1: the third wraps, and the fourth shows that the
    // cycle goes on from there.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(w.grid, Qt::Key_Return);
        columns.push_back(w.grid->currentIndex().column());
        EXPECT_EQ(w.grid->currentIndex().row(), 1);
    }
    EXPECT_EQ(columns, (std::vector<int>{1, 2, 0, 1}));
    EXPECT_TRUE(w.grid->hasFocus());
}

TEST_F(PrintForm, EnterInAMemoIsLeftAlone)
{
    GridWindow<TF_Print_Form5> w;
    showActive(&w.form);
    w.memo->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w.memo, "a");
    QTest::keyClick(w.memo, Qt::Key_Return);
    QTest::keyClicks(w.memo, "b");
    EXPECT_TRUE(w.memo->hasFocus());
    EXPECT_EQ(w.memo->toPlainText(), "a\nb");
}

// The same grid, marked by the same property, behaves differently on the two bases: Enter moves
// the focus on in the report window, while in the single window both focus and column stay put.
TEST_F(PrintForm, ComponentPackGridMovesOnInAReportWindowButNotInASingleWindow)
{
    GridWindow<TF_Print_Form5> report;
    // A dynamic property turns the plain QTableView into a pack grid for the Enter handling;
    // without it, Enter would step through the columns as in the data grid test.
    report.grid->setProperty(kPackGridProperty, true);
    showActive(&report.form);
    report.grid->setFocus(Qt::OtherFocusReason);
    report.grid->setCurrentIndex(report.model->index(0, 0));
    QTest::keyClick(report.grid, Qt::Key_Return);
    EXPECT_FALSE(report.grid->hasFocus());
    EXPECT_EQ(report.grid->currentIndex().column(), 0);
    report.form.close();

    GridWindow<TF_Single_Form5> single;
    single.grid->setProperty(kPackGridProperty, true);
    showActive(&single.form);
    single.grid->setFocus(Qt::OtherFocusReason);
    single.grid->setCurrentIndex(single.model->index(0, 0));
    QTest::keyClick(single.grid, Qt::Key_Return);
    EXPECT_TRUE(single.grid->hasFocus());
    EXPECT_EQ(single.grid->currentIndex().column(), 0);
}

TEST_F(PrintForm, SairClosesTheWindowAndEscDoesNot)
{
    TF_Teste form;
    showActive(&form);
    form.edTexto->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(form.edTexto, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    form.B_Sair->Click();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(PrintForm, ConfiguraRunsThePrinterDialogWithPageNumbers)
{
    TF_Print_Form5 form;
    bool seen = false;
    // Registered before the dialog opens, because B_ConfiguraClick blocks until it closes. The
    // callback returns false for a modal that is not the print dialog.
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        if (!dialog)
            return false;
        seen = dialog->objectName() == "PrintDialog1" && dialog->testOption(QAbstractPrintDialog::PrintPageRange);
        // Ends the dialog's modal loop without printing; otherwise the call under test would not
        // return.
        dialog->reject();
        return true;
    });
    form.B_ConfiguraClick(&form);
    EXPECT_TRUE(seen);
}

// --- Translation ----------------------------------------------------------------------------

struct Texts {
    const char* caption;
    const char* visualiza;
    const char* imprime;
    const char* sair;
    const char* hintVisualiza;
    const char* hintImprime;
    const char* hintSair;
};

// Compares each visible text of the form with one language row. The strings are UTF-8 and are
// decoded before comparing because of the accented letters.
void expectTexts(const TF_Print_Form5& form, const Texts& t)
{
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(t.caption));
    EXPECT_EQ(form.B_Visualiza->text(), QString::fromUtf8(t.visualiza));
    EXPECT_EQ(form.B_Imprime->text(), QString::fromUtf8(t.imprime));
    EXPECT_EQ(form.B_Sair->text(), QString::fromUtf8(t.sair));
    EXPECT_EQ(form.B_Visualiza->toolTip(), QString::fromUtf8(t.hintVisualiza));
    EXPECT_EQ(form.B_Imprime->toolTip(), QString::fromUtf8(t.hintImprime));
    EXPECT_EQ(form.B_Sair->toolTip(), QString::fromUtf8(t.hintSair));
}

TEST_F(PrintForm, FollowsTheDispatcherAtOnceMessageBoxesIncluded)
{
    // Declared before the form so that it is destroyed after it and the form can still unbind.
    i18n::LangDispatcher dispatcher;
    TF_Print_Form5 form;
    form.bindLanguage(&dispatcher);
    const Texts languages[] = {
        {"Relatorio", "&Visualiza", "&Imprime", "&Sair", "Exibir o relatório em vídeo", "Imprimir o relatório",
         "Fechar a janela"},
        {"Reporte", "&Ver", "&Imprime", "&Salir", "Vea el informe en video", "Imprimir el informe",
         "Cierre la ventana"},
        {"Report", "&View", "&Print", "E&xit", "View the report on video", "Print the report", "Close the window"},
    };
    struct Box {
        const char* caption;
        const char* yes;
        const char* no;
        const char* cancel;
    };
    // One row per language, in dispatcher order. The first row is English like the third, although
    // the form's own first language is Portuguese.
    const Box boxes[] = {{"Confirm", "&Yes", "&No", "Cancel"},
                         {"Confirmar", "&Sí", "&No", "Cancelar"},
                         {"Confirm", "&Yes", "&No", "Cancel"}};
    // Language numbers start at 1, so language 2 reads index 1. The first language is already
    // active after binding, so it comes last and proves the way back.
    for (int language : {2, 3, 1}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(dispatcher.setActiveLanguage(language));
        expectTexts(form, languages[language - 1]);
        // Drops the box of the previous round, so the size check below counts this round's box
        // alone.
        messages->clear();
        app::messageDlg("Continuar?", app::MessageKind::Confirmation,
                        app::MessageButton::Yes | app::MessageButton::No | app::MessageButton::Cancel);
        ASSERT_EQ(messages->shown().size(), 1u);
        const auto& box = messages->shown().front();
        EXPECT_EQ(box.caption, QString::fromUtf8(boxes[language - 1].caption));
        ASSERT_EQ(box.buttons.size(), 3u);
        EXPECT_EQ(box.buttons[0].text, QString::fromUtf8(boxes[language - 1].yes));
        EXPECT_EQ(box.buttons[1].text, QString::fromUtf8(boxes[language - 1].no));
        EXPECT_EQ(box.buttons[2].text, QString::fromUtf8(boxes[language - 1].cancel));
    }
    // The table carries every standard text, Spanish "Ignore" among them.
    EXPECT_EQ(form.siLang_F_Print_Form5->table().string("Ignore", 2), "&Pasar por alto");
    EXPECT_EQ(form.siLang_F_Print_Form5->table().string("YesToAll", 2), "Sí &a todo");
}

TEST_F(PrintForm, BindsToTheLibrarysDispatcherWhenCreated)
{
    QTemporaryDir hostDir;
    session::TDataModule_Library module(session::ModuleSettings{}, hostDir.path().toStdString());
    // The form finds the dispatcher through this global while it is being created, so it must be
    // set first; bindLanguage is not called here.
    session::DataModule_Library = &module;
    module.siLangDispatcher_Main.setActiveLanguage(3);
    {
        // The inner scope destroys the form while the module is still alive, which makes the
        // unbinding visible in boundCount().
        TF_Print_Form5 form;
        EXPECT_EQ(form.siLang_F_Print_Form5->dispatcher(), &module.siLangDispatcher_Main);
        EXPECT_EQ(form.windowTitle(), "Report");
        module.siLangDispatcher_Main.setActiveLanguage(2);
        EXPECT_EQ(form.B_Sair->text(), "&Salir");
    }
    // Cleared before module goes out of scope, or the global would dangle into the tests that
    // follow.
    session::DataModule_Library = nullptr;
    EXPECT_EQ(module.siLangDispatcher_Main.boundCount(), 0u);
}

TEST_F(PrintForm, DescendantKeepsItsOwnCaptionThroughTheTable)
{
    i18n::LangDispatcher dispatcher;
    TF_Teste form;
    // The empty component name addresses the form itself. The three texts stand in language order,
    // and setting them before binding lets the base's caption be replaced from the start.
    form.siLang_F_Print_Form5->setItem({}, "windowTitle", {"Teste", "Prueba", "Test"});
    form.bindLanguage(&dispatcher);
    EXPECT_EQ(form.windowTitle(), "Teste");
    dispatcher.setActiveLanguage(3);
    EXPECT_EQ(form.windowTitle(), "Test");
}

// --- Preview from the base ------------------------------------------------------------------

TEST_F(PrintForm, PreviewShowsTheReportModallyAndReleasesTheWindow)
{
    // Must outlive the report, which is built on the raw pointer; locals are destroyed in reverse
    // order.
    auto rows = shippingRows(60);
    auto report = shippingReport(rows.get());
    TF_Print_Form5 form;
    // Taken before the preview exists, so an equal count afterwards shows that the application has
    // let go of the preview window.
    const std::size_t owned = app::application().ownedCount();
    bool shown = false;
    whenModal([&](QWidget* modal) {
        auto* preview = dynamic_cast<TF_Preview*>(modal);
        // A preview that has not finished executing is turned down, since its viewer may not hold
        // the report yet.
        if (!preview || !preview->Executed())
            return false;
        shown = app::application().owns(preview) && preview->ppViewer1->report() == report.get()
                && preview->ppViewer1->absolutePageNo() == 1;
        preview->B_Sair->Click();
        return true;
    });
    form.Preview(form.B_Visualiza, report.get());
    EXPECT_TRUE(shown);
    EXPECT_EQ(app::application().ownedCount(), owned);
}

// --- Single-form base -----------------------------------------------------------------------

class SingleForm : public WindowTest {};

TEST_F(SingleForm, LookAndEscClosesThroughSair1)
{
    TF_Single_Form5 form;
    EXPECT_EQ(form.windowTitle(), "<Inserir um Título>");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_NE(form.minimumSize(), form.maximumSize()); // sizeable
    EXPECT_EQ(form.B_Sair->text(), "&Sair");
    EXPECT_EQ(form.B_Sair->toolTip(), "Fechar a tela");
    ASSERT_EQ(form.PopupMenu3->actions().size(), 1);
    EXPECT_EQ(form.PopupMenu3->actions().front(), form.Sair1);
    EXPECT_EQ(form.Sair1->text(), "&Sair");
    EXPECT_EQ(form.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(form.Panel_Separator_1->width(), 1);

    int clicks = 0;
    // Esc triggers Sair1, which must go through the button's current OnClick with the button as
    // sender. The replacement counts the call and then forwards it to B_SairClick, as nothing else
    // here would close the window.
    form.B_Sair->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, form.B_Sair);
        ++clicks;
        form.B_SairClick(sender);
    };
    auto* field = new QLineEdit(&form);
    field->setGeometry(10, 50, 100, 21);
    showActive(&form);
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(SingleForm, GlobalFormLook)
{
    TF_Global_Form5 form;
    EXPECT_EQ(form.windowTitle(), "<Inserir um Título>");
    EXPECT_EQ(form.size(), QSize(398, 210));
    EXPECT_EQ(form.Panel_ToolBar->height(), 37);
    EXPECT_EQ(form.Panel_Separator_1->palette().color(QPalette::Window), QColor(Qt::white));
}

TEST_F(SingleForm, EnterMovesOnAndDataGridColumnsWrap)
{
    GridWindow<TF_Single_Form5> w;
    showActive(&w.form);
    w.grid->setFocus(Qt::OtherFocusReason);
    // Starts in the last of the three columns, so a single Enter must wrap to column 0.
    w.grid->setCurrentIndex(w.model->index(0, 2));
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(w.grid->currentIndex().column(), 0);
    w.after->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.after, Qt::Key_Return);
    EXPECT_FALSE(w.after->hasFocus());
    EXPECT_TRUE(w.form.isVisible());
}

} // namespace
