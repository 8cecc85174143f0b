// The preview window on the offscreen platform: its parts, generation as it opens, page
// tracking, zoom, the keyboard of the page-number field, the context menu and printing.

#include "fixture.h"

#include "common/errors.h"
#include "reportengine/archive.h"
#include "reportengine/pagemodel.h"
#include "reportengine/viewer.h"
#include "reportframework/preview.h"
#include "reportframework/viewcommand.h"

#include <QAbstractPrintDialog>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace r206;
using namespace r206::reportframework;
using namespace r206::reportframework::test;

namespace {

// Drives a real TF_Preview over a generated shipping report and checks what the window shows after
// clicks and keys. SetUp builds the rows and the report, and execute runs the window modally while
// the test's body works on it from inside. The before-print hook counts generations, which tells
// whether shown pages are reused or the rows are read again. A click that opens a dialog returns
// after the dialog has closed, so whenModal must be armed before it. Its callback returns false
// for a window it does not want and true once it has dealt with the right one.
class Preview : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        rows = shippingRows(200);
        // The report gets a plain pointer, so ownership of the rows stays with the fixture.
        report = shippingReport(rows.get());
        // Runs once for a generation, not once for a page: the tests expect 1 after reports of
        // many pages.
        report->setBeforePrint([this] { ++generations; });
    }

    /// Runs Execute; `body` gets the window once the report has been generated into it and
    /// closes it when done (or the helper closes it).
    void execute(const std::function<void(TF_Preview&)>& body) { executePreview(report.get(), body); }

    // The range of this bar covers the page shown, not the whole report, so value and maximum must
    // be read again after a page turn.
    static QScrollBar* vbar(TF_Preview& p) { return p.ppViewer1->scrollBox()->verticalScrollBar(); }

    // Declared before report so that it is destroyed after it: members go in reverse order, and
    // the report was built on this pointer.
    std::unique_ptr<report::MemoryDataSource> rows;
    std::unique_ptr<report::Report> report;
    int generations = 0;
};

TEST_F(Preview, PartsOfTheWindow)
{
    // The window is built but not executed, so these are its values before it has a report.
    TF_Preview p;
    EXPECT_EQ(p.windowTitle(), "Visualização");
    EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(p.ToolBar1->height(), 55);
    EXPECT_EQ(p.B_Sair->text(), "&Sair");
    EXPECT_EQ(p.B_Sair->toolTip(), "Fechar a janela");
    EXPECT_EQ(p.B_Imprime->text(), "&Imprime");
    EXPECT_EQ(p.B_Imprime->toolTip(), "Imprimir o relatório");
    EXPECT_EQ(p.B_Sair->height(), 50);
    EXPECT_EQ(p.GroupPaginacao->title(), "Paginação");
    EXPECT_EQ(p.GroupZoom->title(), "Zoom");
    const std::vector<std::pair<TSpeedButton*, QString>> navigation{{p.SpeedButton3, "Primeira página"},
                                                                    {p.SpeedButton4, "Página anterior"},
                                                                    {p.SpeedButton5, "Próxima página"},
                                                                    {p.SpeedButton6, "Última página"}};
    for (const auto& [button, hint] : navigation) {
        EXPECT_EQ(button->toolTip(), hint);
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->icon().isNull());
    }
    EXPECT_EQ(p.NumEdit1->Decimals(), 0);
    EXPECT_EQ(p.NumEdit1->Alignment(), NumAlignment::Center);
    EXPECT_TRUE(p.NumEdit1->ShowSeparator());
    EXPECT_EQ(p.NumEdit1->Value(), 1);
    EXPECT_EQ(p.NumEdit1->toolTip(), "Ir para a página ...");
    // The page field comes first in tab order, then the zoom list.
    std::vector<QWidget*> tabOrder;
    // The focus chain is a ring, so the walk starts after the window and ends on coming back to
    // it. Widgets that Tab cannot reach are left out; a button that became reachable by Tab would
    // add an entry and fail the comparison.
    for (QWidget* w = p.nextInFocusChain(); w != &p; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            tabOrder.push_back(w);
    EXPECT_EQ(tabOrder, (std::vector<QWidget*>{p.NumEdit1, p.AdrockComboBox1}));
    EXPECT_FALSE(p.AdrockComboBox1->isEditable());
    EXPECT_EQ(p.AdrockComboBox1->toolTip(), "Zoom");
    ASSERT_EQ(p.AdrockComboBox1->count(), 9);
    EXPECT_EQ(p.AdrockComboBox1->itemText(0), "Largura da Página");
    EXPECT_EQ(p.AdrockComboBox1->itemText(8), "150%");
    EXPECT_EQ(p.ppViewer1->deadSpace(), 30);
    // Matches entry 0 of the zoom list, which is the current one when the window opens.
    EXPECT_EQ(p.ppViewer1->zoomSetting(), report::ReportViewer::zsPageWidth);
    EXPECT_EQ(p.Panel1->height(), 15);
    EXPECT_EQ(p.L_Status->text(), "...");
    EXPECT_TRUE(p.L_Status->font().bold());

    struct Item {
        QAction* action;
        const char* name;
        // An empty caption marks a separator; the loop below derives the expected isSeparator()
        // from it.
        QString caption;
        QKeySequence shortcut;
    };
    const std::vector<Item> items{
        {p.Imprime1, "Imprime1", "Imprime", QKeySequence("Ctrl+P")},
        {p.N1, "N1", "", QKeySequence()},
        {p.Irparapgina1, "Irparapgina1", "Ir para página ...", QKeySequence("Ctrl+G")},
        {p.Zoom1, "Zoom1", "Zoom", QKeySequence("Ctrl+Z")},
        {p.N3, "N3", "", QKeySequence()},
        {p.Sair1, "Sair1", "Sair", QKeySequence(Qt::Key_Escape)},
    };
    const auto actions = p.PopupMenu1->actions();
    // The sizes must agree before the loop, which uses the positions of items to index actions.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].name);
        EXPECT_EQ(actions[static_cast<qsizetype>(i)], items[i].action);
        EXPECT_EQ(items[i].action->objectName(), items[i].name);
        EXPECT_EQ(items[i].action->text(), items[i].caption);
        EXPECT_EQ(items[i].action->isSeparator(), items[i].caption.isEmpty());
        EXPECT_EQ(items[i].action->shortcut(), items[i].shortcut);
    }
}

TEST_F(Preview, OpeningGeneratesOnceAndAZoomChoiceDoesNotAgain)
{
    execute([&](TF_Preview& p) {
        EXPECT_EQ(generations, 1);
        EXPECT_TRUE(p.NumEdit1->hasFocus());
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        EXPECT_EQ(p.NumEdit1->Value(), 1);
        EXPECT_EQ(p.AdrockComboBox1->currentIndex(), 0);
        // Generation may still be going on when the body starts, and the status is compared once
        // the total is settled.
        QTRY_VERIFY_WITH_TIMEOUT(p.ppViewer1->generationComplete(), 20000);
        EXPECT_EQ(p.L_Status->text(), p.ppViewer1->status());
        EXPECT_TRUE(p.L_Status->text().startsWith("Página 1 de ")) << p.L_Status->text().toStdString();

        struct ZoomCase {
            int item;
            report::ReportViewer::ZoomSetting setting;
            int percent; // 0: follows the window
        };
        // Item 0 comes last because the window opens with it: chosen after 150% it is a real
        // change back to page width.
        const std::vector<ZoomCase> cases{
            {1, report::ReportViewer::zsWholePage, 0},    {2, report::ReportViewer::zsPercentage, 100},
            {3, report::ReportViewer::zsPercentage, 10},  {4, report::ReportViewer::zsPercentage, 25},
            {5, report::ReportViewer::zsPercentage, 50},  {6, report::ReportViewer::zsPercentage, 75},
            {7, report::ReportViewer::zsPercentage, 100}, {8, report::ReportViewer::zsPercentage, 150},
            {0, report::ReportViewer::zsPageWidth, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(p.AdrockComboBox1->itemText(c.item).toStdString());
            // The focus is moved away first; otherwise the check at the end of the loop would pass
            // even if nothing gave it back.
            p.AdrockComboBox1->setFocus(Qt::OtherFocusReason);
            EXPECT_FALSE(p.NumEdit1->hasFocus());
            // Setting the index from code does not make Qt emit activated, which reports a choice
            // by the user, so the signal is sent by hand.
            p.AdrockComboBox1->setCurrentIndex(c.item);
            emit p.AdrockComboBox1->activated(c.item);
            EXPECT_EQ(p.ppViewer1->zoomSetting(), c.setting);
            if (c.percent) {
                EXPECT_EQ(p.ppViewer1->zoomPercentage(), c.percent);
            }
            EXPECT_TRUE(p.NumEdit1->hasFocus()); // the focus goes back to the page field
        }
        EXPECT_EQ(generations, 1);
        EXPECT_TRUE(errors.empty());
    });
}

TEST_F(Preview, TypedPageAndNavigationButtonsAreTrackedBothWays)
{
    execute([&](TF_Preview& p) {
        QTest::keyClicks(p.NumEdit1, "3"); // replaces the selected text
        // Return submits the number without moving the focus, so further keys still go to the page
        // field.
        QTest::keyClick(p.NumEdit1, Qt::Key_Return);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 3);
        EXPECT_EQ(p.NumEdit1->Value(), 3);
        EXPECT_TRUE(p.NumEdit1->hasFocus());

        p.SpeedButton5->Click();
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 4);
        EXPECT_EQ(p.NumEdit1->Value(), 4);
        p.SpeedButton4->Click();
        EXPECT_EQ(p.NumEdit1->Value(), 3);
        p.SpeedButton6->Click();
        // Read after the click, because going to the last page makes the viewer generate all the
        // pages first; an earlier count could be too low.
        const int last = p.ppViewer1->pageCount();
        EXPECT_GT(last, 3);
        EXPECT_EQ(p.NumEdit1->Value(), last);
        // arg replaces both places marked %1, so a report of 5 pages expects "Página 5 de 5".
        EXPECT_EQ(p.L_Status->text(), QString("Página %1 de %1").arg(last));
        p.SpeedButton3->Click();
        EXPECT_EQ(p.NumEdit1->Value(), 1);

        // Leaving the field also goes to the typed page; a page past the end shows the last.
        p.NumEdit1->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(p.NumEdit1, "999");
        // No key confirms the number here; the change of focus submits it. The field is then
        // rewritten with the page really shown, so 999 does not stay in it.
        p.AdrockComboBox1->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), last);
        EXPECT_EQ(p.NumEdit1->Value(), last);
        EXPECT_EQ(generations, 1);
    });
}

TEST_F(Preview, PageKeysCrossPageBoundsAndCtrlAloneJumps)
{
    execute([&](TF_Preview& p) {
        QScrollBar* v = vbar(p);
        // Without a scroll range Page Down would turn the page at once, and the steps below would
        // follow another path.
        ASSERT_GT(v->maximum(), 0) << "the page must be taller than the window";
        // Page Down inside the page scrolls by ten increments.
        QTest::keyClick(p.NumEdit1, Qt::Key_PageDown);
        // With an increment of 20 the step is 200, or less when the page has less than that left
        // to scroll.
        EXPECT_EQ(v->value(), std::min(v->maximum(), 10 * v->singleStep()));
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        // At the bottom: the next page, at its top.
        v->setValue(v->maximum());
        QTest::keyClick(p.NumEdit1, Qt::Key_PageDown);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(v->value(), 0);
        EXPECT_EQ(p.NumEdit1->Value(), 2);
        // At the top: the previous page, at its bottom.
        QTest::keyClick(p.NumEdit1, Qt::Key_PageUp);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        // maximum() is read after the turn, so it is the range of the page now shown.
        EXPECT_EQ(v->value(), v->maximum());
        // Ctrl+Shift+Home is not Ctrl alone: the top of the current page.
        p.SpeedButton5->Click();
        // Starting half-way on page 2 makes the outcomes differ: plain Home must move the bar to
        // 0, while a wrong jump to the first page would show in the page number.
        v->setValue(v->maximum() / 2);
        QTest::keyClick(p.NumEdit1, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(v->value(), 0);
        QTest::keyClick(p.NumEdit1, Qt::Key_End);
        EXPECT_EQ(v->value(), v->maximum());
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
        QTest::keyClick(p.NumEdit1, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(p.NumEdit1, Qt::Key_End, Qt::ControlModifier);
        // As with the last-page button, Ctrl+End completes the generation, so the count is final
        // from here on.
        const int last = p.ppViewer1->pageCount();
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), last);
        EXPECT_TRUE(p.ppViewer1->generationComplete());
        // Page Down at the bottom of the last page: still the last page, at its top.
        v->setValue(v->maximum());
        QTest::keyClick(p.NumEdit1, Qt::Key_PageDown);
        // The key effect is "next page, at its top" whether or not there is a next page. The
        // viewer stays on the last one, and the move to the top still takes place.
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), last);
        EXPECT_EQ(v->value(), 0);
        // Arrows move by one increment.
        QTest::keyClick(p.NumEdit1, Qt::Key_Down);
        EXPECT_EQ(v->value(), v->singleStep());
        QTest::keyClick(p.NumEdit1, Qt::Key_Up);
        EXPECT_EQ(v->value(), 0);
        EXPECT_TRUE(p.NumEdit1->hasFocus());
    });
}

TEST_F(Preview, ContextMenuShortcuts)
{
    bool printDialog = false;
    execute([&](TF_Preview& p) {
        // The shortcuts belong to the actions of the context menu and work without opening it.
        // Each one is sent to the field that has the focus at that moment, so the focus goes to
        // the zoom list and back.
        QTest::keyClick(p.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(p.AdrockComboBox1->hasFocus());
        QTest::keyClick(p.AdrockComboBox1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(p.NumEdit1->hasFocus());
        // Ctrl+P clicks the print button: the print dialog comes up; cancelled here.
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            // Another modal window, such as the preview itself, is turned down here.
            if (!dialog)
                return false;
            printDialog = true;
            dialog->reject();
            return true;
        });
        // The dialog runs inside this key press, so by the next line it has been opened and
        // rejected.
        QTest::keyClick(p.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(printDialog);
        EXPECT_TRUE(p.isVisible());
        // The dialog took the activation with it. Window shortcuts need an active window, so Esc
        // has to wait until the preview is active again.
        p.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&p));
        // Esc closes the window, which ends Execute.
        QTest::keyClick(p.NumEdit1, Qt::Key_Escape);
        EXPECT_FALSE(p.isVisible());
    });
    // Checked again outside, since the checks in the body say nothing if the body did not run.
    EXPECT_TRUE(printDialog);
}

TEST_F(Preview, PrintingReadsThePagesBackAndKeepsThePage)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("impresso.pdf");
    execute([&](TF_Preview& p) {
        // Moves to page 2 first, so that keeping the page can be told from going back to page 1.
        p.SpeedButton5->Click();
        whenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintDialog*>(modal);
            if (!dialog)
                return false;
            EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintToFile));
            // Print to a PDF file: the dialog's own file field.
            if (auto* file = dialog->findChild<QLineEdit*>("filename"))
                file->setText(pdf);
            // The name is set on the printer too, because the field is looked up by its object
            // name and may not be found.
            dialog->printer()->setOutputFileName(pdf);
            dialog->accept();
            return true;
        });
        p.B_Imprime->Click();
        EXPECT_EQ(generations, 1) << "the pages printed are the ones shown, not a new run of the rows";
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
        EXPECT_TRUE(p.isVisible());
    });
    // size() is 0 for a missing file as well, so this covers both no file and an empty one.
    EXPECT_TRUE(QFileInfo(pdf).size() > 0) << "nothing printed to " << pdf.toStdString();
}

/// The text of each page of a PDF file, by a reader of its own (pdftotext).
QStringList pdfPages(const QString& path)
{
    QProcess process;
    // The final "-" sends the text to standard output, so no second file is needed.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), path, QStringLiteral("-")});
    // A program that does not start, runs out of time or reports failure gives an empty list,
    // which the caller sees as a wrong number of pages.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so the split leaves an empty piece at the end,
    // which is dropped. A page without text would be dropped too; the pages here carry a footer.
    return QString::fromUtf8(process.readAllStandardOutput()).split(QChar('\f'), Qt::SkipEmptyParts);
}

// A report far longer than the pages the viewer keeps in memory, printed from the preview
// with every page and with a range, each in two copies (a file makes no copies itself, so
// each copy is drawn): the pages come back from the page file one at a time and in order.
TEST_F(Preview, PrintingALongReportHoldsAFewPagesWhateverTheRange)
{
    rows = shippingRows(6000); // about 130 pages
    report = shippingReport(rows.get());
    // The hook from SetUp belonged to the report just replaced, so the new one needs its own.
    report->setBeforePrint([this] { ++generations; });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* file;
        int from, to; // 0: every page
    };
    // A -1 stands for the last page, whose number is known only after generation. The file names
    // also take spaces, accents and Chinese characters through the dialog and the reader.
    const Case cases[] = {{"todas as páginas.pdf", 0, 0}, {"intervalo 牛肉.pdf", 9, 10}, {"última.pdf", -1, -1}};
    int pages = 0;
    // One entry for each case: the pages alive at the peak of printing less those alive before it,
    // or -1 if the print dialog did not come up.
    std::vector<long> held;
    execute([&](TF_Preview& p) {
        p.SpeedButton6->Click(); // every page generated, spilled to the page file
        pages = p.ppViewer1->pageCount();
        ASSERT_GT(pages, 100);
        for (const Case& c : cases) {
            // Turns -1 into the page count and leaves 0 as it is, so the range fields below stay
            // untouched when the whole report is printed.
            const int from = c.from < 0 ? pages : c.from, to = c.to < 0 ? pages : c.to;
            long before = -1;
            whenModal([&](QWidget* modal) {
                auto* dialog = qobject_cast<QPrintDialog*>(modal);
                if (!dialog)
                    return false;
                const QString pdf = dir.filePath(QString::fromUtf8(c.file));
                if (auto* file = dialog->findChild<QLineEdit*>("filename"))
                    file->setText(pdf);
                if (auto* copies = dialog->findChild<QSpinBox*>("copies"))
                    copies->setValue(2);
                QPrinter* printer = dialog->printer();
                printer->setOutputFileName(pdf);
                printer->setCopyCount(2);
                if (from > 0) { // the dialog's own range fields
                    auto* range = dialog->findChild<QRadioButton*>("printRange");
                    auto* first = dialog->findChild<QSpinBox*>("from");
                    auto* last = dialog->findChild<QSpinBox*>("to");
                    EXPECT_TRUE(range && first && last);
                    if (range && first && last) {
                        range->setChecked(true);
                        // Setting the end before the start keeps the range in order: a start of 9
                        // against an end of 1 would be reversed. The end is set again afterwards,
                        // so that it holds whatever the change of the start did to it.
                        last->setValue(to);
                        first->setValue(from);
                        last->setValue(to);
                    }
                }
                // Peak and live count are taken just before the dialog is accepted, which leaves
                // out the pages held during generation. With 12 pages alive before and a peak of
                // 14, the case records 2.
                report::PageTally::resetPeak();
                before = report::PageTally::live();
                dialog->accept();
                return true;
            });
            p.B_Imprime->Click();
            held.push_back(before < 0 ? -1 : report::PageTally::peak() - before);
        }
    });
    EXPECT_EQ(generations, 1) << "printing reads the page file, not the rows again";
    // A failed ASSERT inside the lambda leaves only the lambda, so this catches a loop that did
    // not run to its end.
    ASSERT_EQ(held.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        // Pages held beyond the viewer's own while printing: the page drawn and the one the
        // page file reads in, never the report.
        EXPECT_GE(held[i], 0);
        EXPECT_LE(held[i], 3);
        // Works out the printed range again from the table: 0, 0 becomes 1 to pages, -1, -1
        // becomes the last page alone, and 9, 10 stays.
        const int from = c.from == 0 ? 1 : c.from < 0 ? pages : c.from;
        const int to = c.to == 0 ? pages : c.to < 0 ? pages : c.to;
        const int count = to - from + 1;
        const QStringList printed = pdfPages(dir.filePath(QString::fromUtf8(c.file)));
        // Two copies of the range: pages 9 to 10 make a count of 2 and so 4 sheets.
        ASSERT_EQ(printed.size(), 2 * count);
        for (int sheet = 0; sheet < printed.size(); ++sheet) {
            // The remainder starts the range again for the second copy, so the sheets of 9 to 10
            // must read 9, 10, 9, 10. Copies printed page by page, as 9, 9, 10, 10, would fail.
            const int page = from + sheet % count;
            // The word boundary keeps "Página 1" from matching "Página 10" or "Página 130".
            EXPECT_TRUE(printed[sheet].contains(QRegularExpression(QStringLiteral("Página %1\\b").arg(page))))
                << "sheet " << sheet + 1 << " is not page " << page << ": " << printed[sheet].left(200).toStdString();
        }
    }
}

TEST_F(Preview, AGenerationErrorReachesTheErrorEventAndTheWindowStaysOpen)
{
    // Replaces the counting hook. The count goes up before the throw, so the callback below can
    // tell that generation was tried.
    report->setBeforePrint([this] {
        ++generations;
        throw Error("ORA-01476: divisor is equal to zero");
    });
    // Built here and not through execute, whose body waits for a generated report; this generation
    // fails.
    TF_Preview preview;
    bool checked = false;
    whenModal([&](QWidget* modal) {
        // The window can be modal before generation starts, so it is turned down until the hook
        // has run.
        if (modal != &preview || generations == 0)
            return false;
        checked = true;
        // The message arrives in the fixture's error list; the exception does not come out of
        // Execute.
        EXPECT_EQ(errors, (std::vector<std::string>{"ORA-01476: divisor is equal to zero"}));
        EXPECT_FALSE(preview.Executed());
        EXPECT_TRUE(preview.isVisible());
        // Closing the window is what lets Execute return.
        preview.close();
        return true;
    });
    preview.Execute(report.get());
    EXPECT_TRUE(checked);
}

TEST_F(Preview, ViewCommandShowsAnArchiveReadAPageAtATime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("embarque ção.raf"));
    report->layout().output.allowArchive = true;
    const std::vector<report::Page> generated = report->generatePages();
    // More than two pages, so the first and the last are different pages and the jumps below
    // really move.
    ASSERT_GT(generated.size(), 2u);
    // writeArchive returns the number of pages written, which must match the pages kept in memory
    // for comparison.
    ASSERT_EQ(report->writeArchive(archive), static_cast<int>(generated.size()));
    bool ran = false;
    whenModal([&](QWidget* modal) {
        // runView makes its own window, so it is recognised by its type; the test has no address
        // to compare.
        auto* p = dynamic_cast<TF_Preview*>(modal);
        if (!p)
            return false;
        ran = true;
        EXPECT_EQ(p->ppViewer1->pageFilePath(), archive) << "the archive itself, not a copy";
        EXPECT_EQ(p->ppViewer1->pageCount(), static_cast<int>(generated.size()));
        EXPECT_TRUE(p->ppViewer1->generationComplete());
        p->SpeedButton6->Click();
        const report::Page* last = p->ppViewer1->currentPage();
        // The pointer is tested before it is used, and then the whole page is compared: what was
        // written and read back must equal the generated page.
        EXPECT_TRUE(last && *last == generated.back());
        p->SpeedButton3->Click();
        const report::Page* first = p->ppViewer1->currentPage();
        EXPECT_TRUE(first && *first == generated.front());
        // Ends the modal window, without which runView below would not return.
        p->B_Sair->Click();
        return true;
    });
    std::ostringstream out, err;
    EXPECT_EQ(runView(parseViewArguments({archive.toStdString()}), out, err), 0) << err.str();
    // runView could return 0 without showing the window, so the callback's own flag is checked as
    // well.
    EXPECT_TRUE(ran);
}

} // namespace
