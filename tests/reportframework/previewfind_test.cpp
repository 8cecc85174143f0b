// The preview's find bar and page thumbnails on the offscreen platform: Ctrl+F, typing, F3 /
// Shift+F3 and Enter / Shift+Enter across pages, Esc, the status in the three languages, the
// marks over the hits, and thumbnails drawn only when shown.

#include "fixture.h"

#include "i18n/langcomponent.h"
#include "reportengine/archive.h"
#include "reportengine/pagethumbnails.h"
#include "reportengine/textfinder.h"
#include "reportengine/viewer.h"
#include "reportframework/preview.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace r206;
using namespace r206::reportframework;
using namespace r206::reportframework::test;

namespace {

class PreviewFind : public WindowTest {
protected:
    /// A report of `rows` shipping rows (about 47 a page), every page footed by "Página".
    void open(int rows, const std::function<void(TF_Preview&)>& body)
    {
        source = shippingRows(rows);
        report = shippingReport(source.get());
        executePreview(report.get(), body);
    }

    /// Types the text in the find field (text beyond ASCII is inserted: the test keyboard
    /// knows ASCII only) and waits until the search is complete.
    static void type(TF_Preview& p, const QString& text)
    {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(p.E_Busca, text);
        else
            p.E_Busca->insert(text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.findComplete(); }, 10000));
    }

    std::unique_ptr<report::MemoryDataSource> source;
    std::unique_ptr<report::Report> report;
};

TEST_F(PreviewFind, CtrlFTypingAndF3GoAcrossPagesWrappingAndEscClosesTheBarFirst)
{
    open(200, [](TF_Preview& p) {
        EXPECT_FALSE(p.Panel_Busca->isVisible());
        EXPECT_FALSE(p.LV_Miniaturas->isVisible());
        QTest::keyClick(p.NumEdit1, Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(p.Panel_Busca->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), p.E_Busca);
        type(p, QStringLiteral("PAGINA")); // the footer's "Página", once a page
        const int pages = p.ppViewer1->pageCount();
        ASSERT_EQ(pages, 5);
        EXPECT_EQ(p.finder().hits().size(), 5u);
        EXPECT_EQ(p.L_Busca->text(), "Ocorrência 1 de 5");
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        QTest::keyClick(p.E_Busca, Qt::Key_F3);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
        EXPECT_EQ(p.NumEdit1->Value(), 2) << "the page field follows";
        EXPECT_EQ(p.L_Busca->text(), "Ocorrência 2 de 5");
        QTest::keyClick(p.E_Busca, Qt::Key_F3, Qt::ShiftModifier);
        QTest::keyClick(p.E_Busca, Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 5) << "Shift+F3 wraps to the last hit";
        EXPECT_EQ(p.L_Busca->text(), "Ocorrência 5 de 5");
        QTest::keyClick(p.E_Busca, Qt::Key_Return);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1) << "Enter wraps to the first hit";
        QTest::keyClick(p.E_Busca, Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(p.L_Busca->text(), "Ocorrência 5 de 5");
        p.B_Proxima->click();
        p.B_Proxima->click();
        EXPECT_EQ(p.L_Busca->text(), "Ocorrência 2 de 5");
        p.B_Anterior->click();
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 1);
        // F3 with the focus back in the page field still finds.
        p.NumEdit1->setFocus();
        QTest::keyClick(p.NumEdit1, Qt::Key_F3);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 2);
        // Esc in the find field closes the bar only; Esc in the page field closes the window.
        p.E_Busca->setFocus();
        QTest::keyClick(p.E_Busca, Qt::Key_Escape);
        EXPECT_FALSE(p.Panel_Busca->isVisible());
        EXPECT_TRUE(p.isVisible());
        EXPECT_EQ(QApplication::focusWidget(), p.NumEdit1);
        EXPECT_FALSE(p.finder().active()) << "the marks go with the bar";
        QTest::keyClick(p.NumEdit1, Qt::Key_Escape);
        EXPECT_FALSE(p.isVisible());
    });
}

TEST_F(PreviewFind, TheFirstHitIsAtOrAfterThePageShownAndAHitSpansOnlyItsLine)
{
    open(200, [](TF_Preview& p) {
        p.ppViewer1->gotoPage(3);
        p.ShowFindBar();
        // Rows 20 (page 1) and 200 (page 5): the search starts from page 3.
        type(p, QStringLiteral("musculo traseiro 20"));
        ASSERT_EQ(p.finder().hits().size(), 2u);
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 5);
        EXPECT_EQ(p.L_Busca->text(), "Ocorrência 2 de 2");
        p.E_Busca->clear();
        type(p, QStringLiteral("Peso líquidoTotal"));
        EXPECT_EQ(p.L_Busca->text(), "Texto não encontrado");
        p.E_Busca->clear();
        EXPECT_TRUE(p.L_Busca->text().isEmpty()) << "an empty query says nothing";
    });
}

TEST_F(PreviewFind, TheStatusSpeaksTheUsersLanguage)
{
    struct Expected {
        int language;
        QString hit, none, label;
    };
    const std::vector<Expected> table{{1, "Ocorrência 1 de 5", "Texto não encontrado", "Localizar:"},
                                      {2, "Coincidencia 1 de 5", "Texto no encontrado", "Buscar:"},
                                      {3, "Match 1 of 5", "Text not found", "Find:"}};
    for (const Expected& e : table) {
        open(200, [&](TF_Preview& p) {
            ASSERT_TRUE(p.siLang_F_Preview->setLanguage(e.language));
            p.ShowFindBar();
            EXPECT_EQ(p.L_Localizar->text(), e.label);
            type(p, QStringLiteral("página"));
            EXPECT_EQ(p.L_Busca->text(), e.hit);
            p.E_Busca->setText(QStringLiteral("牛肉"));
            ASSERT_TRUE(QTest::qWaitFor([&] { return p.findComplete(); }, 10000));
            EXPECT_EQ(p.L_Busca->text(), e.none);
        });
    }
}

/// Share of the pixels of `area` (widget coordinates) tinted yellow or orange.
double tinted(const QImage& image, const QRect& area)
{
    int hits = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QColor c = image.pixelColor(x, y);
            ++all;
            if (c.red() > 200 && c.green() > 120 && c.blue() < 170)
                ++hits;
        }
    return all ? static_cast<double>(hits) / all : 0.0;
}

TEST_F(PreviewFind, TheMarkLiesOverTheMatchedTextAsMeasured)
{
    open(200, [](TF_Preview& p) {
        p.ShowFindBar();
        type(p, QStringLiteral("líquido")); // the header's right-aligned "Peso líquido"
        const report::TextHit* hit = p.finder().currentHit();
        ASSERT_TRUE(hit);
        const report::Page* page = p.ppViewer1->currentPage();
        ASSERT_TRUE(page);
        const auto& text = std::get<report::PageText>(page->items[static_cast<std::size_t>(hit->item)]);
        ASSERT_EQ(text.text, "Peso líquido");
        EXPECT_EQ(hit->start, 5);
        EXPECT_EQ(hit->length, 7);
        ASSERT_GT(text.advance, 0);
        const QRectF mark = report::hitRect(*page, *hit);
        // Right-aligned: the mark ends where the measured text ends and starts after "Peso ".
        EXPECT_NEAR(mark.right(), text.x + text.width, 1.0);
        EXPECT_GT(mark.left(), text.x + text.width - text.advance + 1000);
        EXPECT_LT(mark.width(), text.advance * 0.75);
        // On screen: the mark is drawn tinted where it lies and nowhere beside it.
        p.ppViewer1->setZoomPercentage(150);
        p.ppViewer1->showRect(mark);
        QApplication::processEvents();
        const QImage shot = p.ppViewer1->pageWidget()->grab().toImage();
        const QRect on = p.ppViewer1->pageToWidget(mark).toAlignedRect().adjusted(1, 1, -1, -1);
        EXPECT_GT(tinted(shot, on), 0.4);
        EXPECT_LT(tinted(shot, on.translated(0, on.height() * 3)), 0.05);
        // Without the find bar the page carries no mark.
        p.HideFindBar();
        QApplication::processEvents();
        EXPECT_LT(tinted(p.ppViewer1->pageWidget()->grab().toImage(), on), 0.05);
    });
}

TEST_F(PreviewFind, ThumbnailsAreDrawnWhenShownAndAClickGoesToThePage)
{
    open(1000, [](TF_Preview& p) {
        p.ppViewer1->finishGeneration();
        const int pages = p.ppViewer1->pageCount();
        ASSERT_GE(pages, 20);
        QApplication::processEvents();
        EXPECT_EQ(p.thumbnails()->rowCount(), pages) << "a row for every page generated";
        EXPECT_EQ(p.thumbnails()->renders(), 0) << "nothing drawn while the panel is hidden";
        p.B_Miniaturas->click();
        ASSERT_TRUE(p.LV_Miniaturas->isVisible());
        EXPECT_GT(p.B_Miniaturas->x(), p.GroupZoom->geometry().right()) << "after the existing buttons";
        QTest::qWait(50);
        const int shown = p.thumbnails()->renders();
        EXPECT_GE(shown, 1);
        EXPECT_LE(shown, p.LV_Miniaturas->viewport()->height() / 150 + 2) << "only the rows in view";
        const QModelIndex fourth = p.thumbnails()->index(3);
        p.LV_Miniaturas->scrollTo(fourth);
        QApplication::processEvents();
        QTest::mouseClick(p.LV_Miniaturas->viewport(), Qt::LeftButton, {},
                          p.LV_Miniaturas->visualRect(fourth).center());
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), 4);
        EXPECT_EQ(p.NumEdit1->Value(), 4);
        EXPECT_LT(p.thumbnails()->renders(), pages);
        p.LV_Miniaturas->verticalScrollBar()->setValue(p.LV_Miniaturas->verticalScrollBar()->maximum());
        QTest::qWait(50);
        const QModelIndex last = p.thumbnails()->index(pages - 1);
        QTest::mouseClick(p.LV_Miniaturas->viewport(), Qt::LeftButton, {}, p.LV_Miniaturas->visualRect(last).center());
        EXPECT_EQ(p.ppViewer1->absolutePageNo(), pages);
        EXPECT_LT(p.thumbnails()->renders(), pages) << "the pages scrolled past are not drawn";
        p.B_Miniaturas->click();
        EXPECT_FALSE(p.LV_Miniaturas->isVisible());
    });
}

TEST_F(PreviewFind, PagesKeptInThePageFileAreSearchedAndDrawnSmallAndTheFileGoesWithTheWindow)
{
    QString pageFile;
    open(1000, [&](TF_Preview& p) {
        p.ppViewer1->finishGeneration();
        const int pages = p.ppViewer1->pageCount();
        ASSERT_GE(pages, 2 * report::PageFile::kCachedPages);
        pageFile = p.ppViewer1->pageFilePath();
        EXPECT_TRUE(QFileInfo::exists(pageFile));
        p.ppViewer1->lastPage();
        p.ShowFindBar();
        type(p, QStringLiteral("página")); // the footer's "Página", once a page
        EXPECT_EQ(static_cast<int>(p.finder().hits().size()), pages) << "every page searched, read back or not";
        p.FindNext(); // from the last page's hit to the first page's, read back
        ASSERT_EQ(p.ppViewer1->absolutePageNo(), 1);
        const report::Page* first = p.ppViewer1->currentPage();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->number, 1);
        const report::TextHit* hit = p.finder().currentHit();
        ASSERT_TRUE(hit);
        EXPECT_TRUE(std::get<report::PageText>(first->items[static_cast<std::size_t>(hit->item)])
                        .text.startsWith(QStringLiteral("Página")));
        // A thumbnail of a page that is no longer in memory.
        const QVariant picture = p.thumbnails()->data(p.thumbnails()->index(2), Qt::DecorationRole);
        ASSERT_TRUE(picture.canConvert<QPixmap>());
        EXPECT_EQ(picture.value<QPixmap>().width(), p.thumbnails()->thumbnailWidth());
    });
    ASSERT_FALSE(pageFile.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(pageFile)) << "the page file goes with the window";
}

TEST_F(PreviewFind, ThumbnailRowsAndTheSearchFollowGeneration)
{
    open(1000, [](TF_Preview& p) {
        // Generation goes on in the background: rows and hits arrive as pages do.
        p.ShowFindBar();
        p.E_Busca->insert(QStringLiteral("página"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.findComplete(); }, 20000));
        const int pages = p.ppViewer1->pageCount();
        EXPECT_EQ(static_cast<int>(p.finder().hits().size()), pages);
        EXPECT_EQ(p.thumbnails()->rowCount(), pages);
        EXPECT_EQ(p.L_Busca->text(), QStringLiteral("Ocorrência 1 de %1").arg(pages));
        // A new generation (as printing makes) starts the search again.
        p.ppViewer1->regenerate();
        EXPECT_EQ(p.thumbnails()->rowCount(), p.ppViewer1->pageCount());
        ASSERT_TRUE(QTest::qWaitFor([&] { return p.findComplete(); }, 20000));
        EXPECT_EQ(static_cast<int>(p.finder().hits().size()), pages);
    });
}

} // namespace
