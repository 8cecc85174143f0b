/*
 * Runs whole reports through the generator and examines the finished pages. Most tests fill a
 * MemoryDataSource, bind it to the two-group layout, hang beforePrint handlers on bands where they
 * need them, and call generatePages; the results are read back as page texts or as PageText and
 * PageRect items. The handlers run during generation and read the source's current row, so they
 * must be set before the pages are made, and the source and captured variables must live until
 * then. Positions, widths and text indexes in the checks mirror the layout resource and change
 * with it.
 */
#include "fixtures.h"

#include "common/errors.h"
#include "reportengine/generator.h"
#include "reportengine/layoutjson.h"

#include <gtest/gtest.h>

#include <map>

using namespace r206;
using namespace r206::report;
using namespace r206::report::test;

namespace {

// Numbers the product bars as report R206 does: the counter restarts with every
// generation and advances only at a product's first bar; a reprinted bar keeps its text.
struct ProductNumbering {
    int counter = 0;
    // The handlers capture this object, the report and the source by reference, so all three must
    // outlive the last generation. Any handler already set on the report or on the bar is
    // replaced.
    void attach(Report& report, MemoryDataSource& source)
    {
        report.setBeforePrint([this] { counter = 0; });
        Band& bar = report.band("bandProduto");
        bar.beforePrint = [this, &report, &source, &bar] {
            // Leaving early is enough to repeat the text, since the label still holds the caption
            // set at the product's first bar.
            if (bar.reprinting())
                return;
            ++counter;
            report.label("lbProduto")
                .setCaption("Produto " + std::to_string(counter) + ": "
                            + source.fieldValue("descricao_produto").toString());
        };
    }
};

TEST(Generator, EventsRunInOrderAndCount)
{
    auto source = makeRows(2, 2, 12); // 48 rows: several pages per region
    auto report = twoGroupReport(source.get());
    std::vector<std::string> events;
    report->setBeforePrint([&] { events.push_back("report"); });
    // Every band of the layout that the test follows records its name into one list, so that the
    // order between bands can be checked as well as the counts.
    for (const char* name : {"bandHeader", "bandRegiao", "bandProduto", "bandDetail", "bandFimProduto",
                             "bandTotalRegiao", "bandSummary", "bandFooter"}) {
        Band& band = report->band(name);
        // The name is captured by value because the loop variable is gone when the handler runs;
        // band refers to the object inside the report, which stays.
        band.beforePrint = [&events, &band, name] {
            // The star keeps reprinted headers apart, so the plain names count only first prints:
            // 2 regions and 4 products, however many pages there are.
            events.push_back(std::string(name) + (band.reprinting() ? "*" : ""));
        };
    }
    const auto pages = report->generatePages();
    ASSERT_GT(pages.size(), 4u);

    std::map<std::string, int> count;
    for (const auto& e : events)
        ++count[e];
    EXPECT_EQ(events.front(), "report");
    EXPECT_EQ(count["report"], 1);
    EXPECT_EQ(events[1], "bandHeader");
    EXPECT_EQ(count["bandDetail"], 48);
    EXPECT_EQ(count["bandRegiao"], 2);
    EXPECT_EQ(count["bandProduto"], 4);
    EXPECT_EQ(count["bandFimProduto"], 4);
    EXPECT_EQ(count["bandTotalRegiao"], 2);
    EXPECT_EQ(count["bandSummary"], 1);
    EXPECT_EQ(count["bandHeader"], static_cast<int>(pages.size()));
    EXPECT_EQ(count["bandFooter"], static_cast<int>(pages.size()));
    // Every page after the first that starts inside a region reprints its header.
    EXPECT_GT(count["bandRegiao*"], 0);
    EXPECT_GT(count["bandProduto*"], 0);
    EXPECT_EQ(events.back(), "bandFooter");
    // The last region's total, then the summary, then the last page footer.
    const auto summary = std::find(events.begin(), events.end(), "bandSummary");
    // Looks one entry back from the summary, which is valid because the list already holds earlier
    // events at this point.
    EXPECT_EQ(*(summary - 1), "bandTotalRegiao");
}

TEST(Generator, ReprintedHeadersAndProductNumbering)
{
    auto source = makeRows(2, 3, 7); // six products, several spilling over a page
    auto report = twoGroupReport(source.get());
    ProductNumbering numbering;
    numbering.attach(*report, *source);
    const auto pages = report->generatePages();
    ASSERT_GT(pages.size(), 2u);

    std::vector<QString> bars; // every bar as printed, first or reprinted
    for (const Page& page : pages) {
        const auto texts = page.texts();
        ASSERT_EQ(texts.front(), "Cabeçalho");
        for (const QString& t : texts)
            if (t.startsWith("Produto "))
                bars.push_back(t);
        if (page.number > 1) {
            // A page that does not begin with a new region repeats the region and the bar.
            const int region = indexOf(texts, "Região");
            // Text 0 is the page heading, so index 1 means the region header comes straight after
            // it; the product bar then follows at index 3.
            ASSERT_EQ(region, 1) << joined(page);
            EXPECT_TRUE(texts[3].startsWith("Produto ")) << joined(page);
        }
    }
    // Products are numbered 1..6 in order; reprinted bars repeat the text of the first.
    int expected = 0;
    for (const QString& bar : bars) {
        // In "Produto 3: Produto 103" the second word is "3:", and dropping its last character
        // leaves the number.
        const int n = bar.section(' ', 1, 1).chopped(1).toInt();
        // A bar either repeats the current number, being a reprint, or must go up by exactly one.
        // A skipped or restarted number fails here.
        if (n != expected) {
            EXPECT_EQ(n, expected + 1) << bar.toStdString();
            expected = n;
        }
        // Turns the running number back into the code made by makeRows with three products a
        // region: number 5 gives 4 / 3 * 100 + 100 + 4 % 3 + 1 = 202, the second product of region
        // 2.
        const int code = (expected - 1) / 3 * 100 + 100 + (expected - 1) % 3 + 1;
        EXPECT_EQ(bar, QString("Produto %1: Produto %2").arg(expected).arg(code));
    }
    EXPECT_EQ(expected, 6);
    EXPECT_GT(bars.size(), 6u);

    // A second generation starts the numbering again.
    const auto again = report->generatePages();
    // Without the reset in the report's own handler this bar would read "Produto 7".
    EXPECT_EQ(indexOf(again.front().texts(), "Produto 1: Produto 101"), 3);
}

TEST(Generator, RunningSumsEqualRowsAndResetPerGroup)
{
    auto source = makeRows(3, 2, 5);
    auto report = twoGroupReport(source.get());
    std::vector<QString> regionTotals, grand;
    // A handler that does nothing must leave the band printing its sums as before.
    report->band("bandTotalRegiao").beforePrint = [] {};
    const auto pages = report->generatePages();
    for (const Page& page : pages) {
        const auto texts = page.texts();
        // The match is on the whole text, so "Total geral" is not taken for a region total. The
        // two texts after each match are the PESO and QTD sums, which puts region r at 2r and 2r +
        // 1 in the list.
        for (int i = indexOf(texts, "Total"); i >= 0; i = indexOf(texts, "Total", i + 1)) {
            regionTotals.push_back(texts[static_cast<std::size_t>(i + 1)]);
            regionTotals.push_back(texts[static_cast<std::size_t>(i + 2)]);
        }
        const int g = indexOf(texts, "Total geral");
        if (g >= 0)
            grand.push_back(texts[static_cast<std::size_t>(g + 1)]);
    }
    // Region r holds rows 10r .. 10r+9: PESO = 1.125 (i + 1), QTD = i % 4 + 1.
    ASSERT_EQ(regionTotals.size(), 6u);
    const DisplayFormatter f(FormatSettings::brazilian());
    double all = 0;
    // Adds the rows up independently of the engine. Region 0 gives 1.125 * 55 = 61.875 and a QTD
    // of 23; the grand total is 1.125 * 465 = 523.125. As 1.125 is exact in binary, the order of
    // adding cannot change the result.
    for (int r = 0; r < 3; ++r) {
        double peso = 0;
        int qtd = 0;
        for (int i = 10 * r; i < 10 * r + 10; ++i) {
            peso += 1.125 * (i + 1);
            qtd += i % 4 + 1;
        }
        all += peso;
        EXPECT_EQ(regionTotals[static_cast<std::size_t>(2 * r)].toStdString(), f.formatFloat("#,##0.000", peso));
        EXPECT_EQ(regionTotals[static_cast<std::size_t>(2 * r + 1)].toStdString(), std::to_string(qtd));
    }
    ASSERT_EQ(grand.size(), 1u);
    EXPECT_EQ(grand[0].toStdString(), f.formatFloat("#,##0.000", all));
}

TEST(Generator, PageNumbersAndFormatsOnEveryPage)
{
    auto source = makeRows(1, 2, 20);
    auto report = twoGroupReport(source.get());
    const auto pages = report->generatePages();
    ASSERT_GT(pages.size(), 2u);
    for (const Page& page : pages) {
        const auto texts = page.texts();
        const int at = indexOf(texts, "Página");
        ASSERT_GE(at, 0);
        EXPECT_EQ(texts[static_cast<std::size_t>(at + 1)], QString::number(page.number));
        // The page's index comes from its address in the vector, so the loop must go over
        // references and not copies.
        EXPECT_EQ(page.number, &page - pages.data() + 1);
    }
    const auto first = pages.front().texts();
    EXPECT_GE(indexOf(first, "05/03/2025"), 0);
    EXPECT_GE(indexOf(first, "1,125"), 0);
    EXPECT_GE(indexOf(first, "2,250"), 0);
}

TEST(Generator, DetailBandStretchesWithWrappedTextAndCellsFollow)
{
    MemoryDataSource source({"REGIAO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "DESCRICAO", "DATA", "PESO", "QTD"});
    const std::string longText = "Uma descrição longa que não cabe numa linha da célula e precisa quebrar em várias "
                                 "linhas pelas palavras";
    source.addRow({"R", 1, "P", "curta", Variant(), 1.0, 1});
    source.addRow({"R", 1, "P", longText, Variant(), 2.0, 1});
    source.addRow({"R", 1, "P", "depois", Variant(), 3.0, 1});
    auto report = twoGroupReport(&source);
    const auto pages = report->generatePages();
    ASSERT_EQ(pages.size(), 1u);

    std::vector<PageRect> cells;
    std::vector<PageText> texts;
    for (const auto& item : pages[0].items) {
        // In this layout a rectangle of width 32000 is drawn once for each detail row, so these
        // cells stand for the rows in order.
        if (const auto* r = std::get_if<PageRect>(&item); r && r->width == 32000)
            cells.push_back(*r);
        if (const auto* t = std::get_if<PageText>(&item))
            texts.push_back(*t);
    }
    ASSERT_EQ(cells.size(), 3u);
    // A text that fits leaves the cell at the height given in the layout.
    EXPECT_EQ(cells[0].height, 5000);
    EXPECT_GT(cells[1].height, 5000);
    // The next row starts where the stretched one ends.
    EXPECT_EQ(cells[2].y, cells[1].y + cells[1].height);
    // The long text wrapped onto several lines inside its cell; joined they give it back.
    QString rebuilt;
    int lines = 0;
    // Picks the lines of the second row's description: between the tops of cells 1 and 2, and at
    // the left margin of 5000 plus the text's inset of 500. The texts of other columns on the same
    // row have another x.
    for (const auto& t : texts)
        if (t.y >= cells[1].y && t.y < cells[2].y && t.x == 5000 + 500) {
            // Wrapping drops the blank at which a line breaks, so one blank is put back between
            // lines before comparing.
            rebuilt += (rebuilt.isEmpty() ? "" : " ") + t.text;
            ++lines;
            EXPECT_LE(t.y + t.height, cells[1].y + cells[1].height);
        }
    EXPECT_GE(lines, 3);
    EXPECT_EQ(rebuilt.toStdString(), longText);
}

TEST(Generator, PageCacheGeneratesOnlyWhatIsAskedFor)
{
    auto source = makeRows(4, 10, 50); // 2000 rows
    auto report = twoGroupReport(source.get());
    // The cache takes over a fresh generation and draws pages from it on request, so no page
    // exists before the first call.
    PageCache cache(report->newGeneration());
    const std::shared_ptr<const Page> first = cache.page(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->number, 1);
    EXPECT_FALSE(cache.complete());
    EXPECT_LT(source->position(), 20u); // the source moved only over the first page's rows
    const std::shared_ptr<const Page> third = cache.page(3);
    ASSERT_NE(third, nullptr);
    // Compares the pointers and not the contents: the very same Page object must come back even
    // after later pages were made.
    EXPECT_EQ(cache.page(1), first); // kept in memory, not generated or read again
    cache.generateAll();
    EXPECT_TRUE(cache.complete());
    // Page numbers start at 1; both 0 and one past the last give a null pointer instead of an
    // error.
    EXPECT_EQ(cache.page(cache.available() + 1), nullptr);
    EXPECT_EQ(cache.page(0), nullptr);
}

TEST(Generator, EmptyDataPrintsOnePage)
{
    // The source has its fields but no rows. No group ever starts, so group headers stay away,
    // while the summary still prints with a sum of zero.
    MemoryDataSource source({"REGIAO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "DESCRICAO", "DATA", "PESO", "QTD"});
    auto report = twoGroupReport(&source);
    const auto pages = report->generatePages();
    ASSERT_EQ(pages.size(), 1u);
    const auto texts = pages[0].texts();
    EXPECT_EQ(indexOf(texts, "Região"), -1);
    EXPECT_GE(indexOf(texts, "Total geral"), 0);
    EXPECT_EQ(texts[static_cast<std::size_t>(indexOf(texts, "Total geral") + 1)], "0,000");
}

TEST(Generator, FailsClearlyOnClosedSourceAndUnknownField)
{
    auto source = makeRows(1, 1, 1);
    source->setOpen(false);
    auto report = twoGroupReport(source.get());
    // Caught by hand instead of with EXPECT_THROW because the wording of the message is part of
    // the check. The source is refused when generation starts, not when it is bound to the report.
    try {
        report->generatePages();
        FAIL() << "a closed source must not print";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("não estão abertos"), std::string::npos) << e.what();
    }

    // This source has no rows either, so the unknown field must be found without reaching a
    // record. The same report is used again, which also shows that a failed generation does not
    // block the next one.
    MemoryDataSource missing({"REGIAO", "CODIGO_PRODUTO"});
    report->setDataSource(&missing);
    try {
        report->generatePages();
        FAIL() << "a missing field must fail";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"descricao\""), std::string::npos) << e.what();
    }
}

TEST(Generator, MemoKeepsEmptyLinesAndLabelsSizeToTheirText)
{
    Report report(parseLayout(R"({"format": "r206-report-layout/1", "name": "m",
      "paper": {"width": 100000, "height": 100000}, "font": {"size": 8},
      "bands": {"summary": {"height": 20000, "stretch": true, "elements": [
        {"type": "memo", "left": 0, "top": 0, "width": 80000, "height": 1000, "stretch": true,
         "lines": ["primeira", "", "terceira"]},
        {"type": "label", "name": "lbDireita", "caption": "Texto", "autoSize": true, "alignment": "right",
         "left": 10000, "top": 15000, "width": 40000, "height": 4000}]}}})"));
    const auto pages = report.generatePages();
    ASSERT_EQ(pages.size(), 1u);
    std::vector<PageText> texts;
    for (const auto& item : pages[0].items)
        if (const auto* t = std::get_if<PageText>(&item))
            texts.push_back(*t);
    // Two memo lines and the label: the empty memo line yields no text item of its own, yet it
    // still takes up its height, as the distance below shows.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, "primeira");
    EXPECT_EQ(texts[1].text, "terceira");
    const Um line = texts[1].y - texts[0].y;
    // Half the distance is one line, and the tolerance lets it lie between 1.0 and 1.3 times the 8
    // point font size.
    EXPECT_NEAR(line / 2.0, 8 * kUmPerPoint * 1.15, 8 * kUmPerPoint * 0.15); // two line heights apart
    // The auto-sized label keeps its right edge and takes its text's width.
    EXPECT_EQ(texts[2].x + texts[2].width, 6350 + 10000 + 40000);
    EXPECT_LT(texts[2].width, 15000);
    EXPECT_GT(texts[2].width, 5000);
}

TEST(Generator, BandTallerThanThePageStillEnds)
{
    MemoryDataSource source({"REGIAO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "DESCRICAO", "DATA", "PESO", "QTD"});
    std::string huge;
    for (int i = 0; i < 400; ++i)
        huge += "palavra ";
    source.addRow({"R", 1, "P", huge, Variant(), 1.0, 1});
    source.addRow({"R", 1, "P", "seguinte", Variant(), 1.0, 1});
    auto report = twoGroupReport(&source);
    const auto pages = report->generatePages();
    ASSERT_GE(pages.size(), 2u);
    // Nothing of the clipped band is drawn over the page footer.
    const Um footerTop = 80000 - 5000 - 5000;
    for (const auto& item : pages[0].items) {
        if (const auto* t = std::get_if<PageText>(&item); t && t->text.startsWith("palavra")) {
            EXPECT_LT(t->y, footerTop);
        }
    }
    // The row after the oversized one must still be printed; a generator that kept retrying the
    // tall band on new pages would never get here.
    EXPECT_GE(indexOf(pages.back().texts(), "seguinte"), 0);
}

} // namespace

namespace {

TEST(GeneratorEvents, GroupFooterHandlerSeesTheGroupsLastRow)
{
    // 24 rows, 8 in each region.
    auto source = makeRows(3, 2, 4);
    auto report = twoGroupReport(source.get());
    std::vector<std::string> headers, footers;
    std::vector<double> footerPeso;
    Band& header = report->band("bandRegiao");
    // Reprints are left out so that the list holds one entry per region and can be compared
    // directly with the footers.
    header.beforePrint = [&] {
        if (!header.reprinting())
            headers.push_back(source->fieldValue("REGIAO").toString());
    };
    // The end of a group shows only once the next row is known, yet the handler must read the last
    // row of the group that ended. Otherwise the footers would name the following region. The
    // lower-case field name finds the same column.
    report->band("bandTotalRegiao").beforePrint = [&] {
        footers.push_back(source->fieldValue("regiao").toString());
        footerPeso.push_back(source->fieldValue("PESO").toDouble());
    };
    report->generatePages();
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(footers, headers);
    // The last row of each region: rows 8, 16 and 24 (PESO is 1.125 per row number).
    EXPECT_EQ(footerPeso, (std::vector<double>{1.125 * 8, 1.125 * 16, 1.125 * 24}));
    EXPECT_TRUE(source->eof());
}

TEST(GeneratorEvents, BandHiddenByItsHandlerShowsAgainForALaterRow)
{
    auto source = makeRows(1, 2, 10);
    auto report = twoGroupReport(source.get());
    Band& detail = report->band("bandDetail");
    int calls = 0;
    long shown = 0;
    // The handler has to run even while the band is hidden from the row before. If hidden bands
    // were skipped, the first row with QTD 1 would switch the band off for good and calls would
    // stay below 20.
    detail.beforePrint = [&] {
        ++calls;
        detail.setVisible(source->fieldValue("QTD").toInt() != 1);
        shown += detail.visible ? 1 : 0;
    };
    Band& footer = report->band("bandFooter");
    int footers = 0;
    // Hides the footer on the first page and on every second page after it; the handler must
    // nevertheless be called once for each page.
    footer.beforePrint = [&] { footer.setVisible(++footers % 2 == 0); };
    const auto pages = report->generatePages();
    EXPECT_EQ(calls, 20);
    long cells = 0;
    for (const Page& p : pages)
        for (const auto& item : p.items)
            if (const auto* r = std::get_if<PageRect>(&item); r && r->width == 32000)
                ++cells;
    EXPECT_EQ(shown, 15); // QTD runs 1, 2, 3, 4, 1, …: a quarter of the rows hide the band
    EXPECT_EQ(cells, shown);
    EXPECT_EQ(footers, static_cast<int>(pages.size()));
}

TEST(GeneratorEvents, GroupHeaderIsNotLeftAloneAboveAGrownFirstRow)
{
    // However many short rows come first, the second product's bar and its first row,
    // grown to many lines, start on the same page.
    std::string tall;
    for (int i = 0; i < 12; ++i)
        tall += "Texto longo que ocupa várias linhas da célula ";
    // Each extra short row pushes the second product further down, so the sweep tries its bar at
    // many heights, including those near the bottom of a page.
    for (int shortRows = 20; shortRows < 60; ++shortRows) {
        MemoryDataSource source({"REGIAO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "DESCRICAO", "DATA", "PESO", "QTD"});
        for (int i = 0; i < shortRows; ++i)
            source.addRow({"R", 1, "P1", "curta", Variant(), 1.0, 1});
        source.addRow({"R", 2, "P2", tall, Variant(), 1.0, 1});
        auto report = twoGroupReport(&source);
        // Puts the product's description into the bar so that the second product's bar can be told
        // apart by its text.
        report->band("bandProduto").beforePrint = [&] {
            report->label("lbProduto").setCaption("Produto " + source.fieldValue("DESCRICAO_PRODUTO").toString());
        };
        const auto pages = report->generatePages();
        int barPage = 0, rowPage = 0;
        for (const Page& p : pages)
            for (const QString& t : p.texts()) {
                if (t == QStringLiteral("Produto P2"))
                    barPage = p.number;
                // Keeps the first page that shows the tall row, whereas barPage keeps the last
                // page that shows the bar. The two agree only if the bar is neither left behind on
                // an earlier page nor printed again on a later one.
                if (t.startsWith(QStringLiteral("Texto longo")) && !rowPage)
                    rowPage = p.number;
            }
        ASSERT_GT(barPage, 0) << shortRows;
        EXPECT_EQ(barPage, rowPage) << "short rows: " << shortRows;
    }
}

} // namespace
