// Finding text in the page model: folding of accents and case, the hits of a page, the
// search by slices, next / previous with wrapping, and where a hit lies on the page.

#include "fixtures.h"

#include "reportengine/generator.h"
#include "reportengine/textfinder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>

using namespace r206::report;

namespace {

// Callers choose the text and its vertical position; the rest of the box is the same for each
// line. Advance and alignment keep their defaults, so these lines suit searches by character
// offset and not the geometry of hitRect, which is checked on a generated page.
PageText line(const QString& text, Um y = 0)
{
    PageText t;
    t.x = 10000;
    t.y = y;
    t.width = 100000;
    t.height = 4000;
    t.text = text;
    return t;
}

// Puts a rectangle before each text, so text k, counted from 0, becomes item 2k + 1: the second
// text is item 3. Lines are 5000 apart and 4000 high, so they do not overlap.
Page pageOf(int number, std::initializer_list<QString> texts)
{
    Page p;
    p.number = number;
    p.width = 210000;
    p.height = 297000;
    Um y = 10000;
    for (const QString& t : texts) {
        p.items.emplace_back(std::in_place_type<PageRect>); // items that are not text count too
        p.items.emplace_back(std::in_place_type<PageText>, line(t, y));
        y += 5000;
    }
    return p;
}

// One row of the table. A hit reads page, item, start, length, with start and length counted in
// QChars of the original text and not of the folded one.
struct Case {
    const char* name;
    std::vector<QString> lines;
    QString query;
    std::vector<TextHit> hits; // page 1; item = 2 × line + 1
};

TEST(TextFinderCases, HitsOfOnePage)
{
    // Offsets can be checked by counting: in "RELAÇÃO DE AÇÃO" the first match starts at the A
    // with index 3 and the second at 11, each four long. The decomposed word has six QChars but
    // folds to four letters, and its hit still covers all six. The clef takes two QChars, hence
    // length 2. "aaa aa" gives hits at 0 and 4 but none at 1, because the search resumes after the
    // end of a hit.
    const std::vector<Case> cases{
        {"accents and case ignored", {"RELAÇÃO DE AÇÃO"}, "acao", {{1, 1, 3, 4}, {1, 1, 11, 4}}},
        {"query with accents finds plain text", {"acao"}, "AÇÃO", {{1, 1, 0, 4}}},
        {"decomposed text", {QString::fromUtf8("ac\u0327a\u0303o")}, "ação", {{1, 1, 0, 6}}},
        {"multi-byte text", {"Carne 牛肉 e 牛肉"}, "牛肉", {{1, 1, 6, 2}, {1, 1, 11, 2}}},
        {"a character beyond 16 bits",
         {QString::fromUtf8("x 𝄞 y 𝄞")},
         QString::fromUtf8("𝄞"),
         {{1, 1, 2, 2}, {1, 1, 7, 2}}},
        {"several hits on one line", {"aaa aa"}, "aa", {{1, 1, 0, 2}, {1, 1, 4, 2}}},
        {"never across lines", {"São", "Paulo"}, "sãopaulo", {}},
        {"a hit ends after the accent of its last letter", {"Pão"}, "pa", {{1, 1, 0, 2}}},
        {"no hit", {"Embarque 1003"}, "1004", {}},
        {"empty query", {"Embarque"}, "", {}},
        {"a query equal to a whole line", {"Peso bruto", "Peso"}, "peso", {{1, 1, 0, 4}, {1, 3, 0, 4}}},
        {"case folding beyond ASCII", {"ÉCLAIR Ωmega"}, "éclair ωMEGA", {{1, 1, 0, 12}}},
    };
    for (const Case& c : cases) {
        Page page;
        page.number = 1;
        // A PageLine goes in front of each text so that an index counted over texts alone would
        // give the wrong item.
        for (const QString& t : c.lines) {
            page.items.emplace_back(std::in_place_type<PageLine>);
            page.items.emplace_back(std::in_place_type<PageText>, line(t));
        }
        // findInPage is given a query that is already folded; the page text is passed as it
        // stands.
        EXPECT_EQ(findInPage(page, foldForSearch(c.query)), c.hits) << c.name;
    }
}

TEST(TextFinderCases, FoldingMapsBackOntoTheText)
{
    // Holds, for each folded character, the index it came from. In the decomposed case the accent
    // at index 1 yields no character, so "ab" maps to 0 and 2. The second call reuses the vector
    // and must replace the six old entries, not append to them.
    std::vector<int> origin;
    EXPECT_EQ(foldForSearch(QStringLiteral("AÇÃO Ñ"), &origin), QStringLiteral("acao n"));
    EXPECT_EQ(origin, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(foldForSearch(QString::fromUtf8("a\u0301b"), &origin), QStringLiteral("ab"));
    EXPECT_EQ(origin, (std::vector<int>{0, 2}));
}

// The matching line is the second text of its page, so a hit there has item 3. hitsEvery is a
// divisor and must not be zero.
std::deque<Page> book(int pages, int hitsEvery)
{
    std::deque<Page> out;
    for (int n = 1; n <= pages; ++n)
        out.push_back(pageOf(n, {QStringLiteral("Página %1").arg(n),
                                 n % hitsEvery == 0 ? QStringLiteral("Manifesto EMBARCAÇÃO") : QStringLiteral("Carga"),
                                 QStringLiteral("Rodapé")}));
    return out;
}

TEST(TextFinder, SearchesBySlicesAndCountsWhenComplete)
{
    const std::deque<Page> pages = book(30, 3); // hits on pages 3, 6, … 30
    TextFinder f;
    f.setQuery(QStringLiteral("embarcacao"));
    // A zero budget still searches one page per call.
    EXPECT_EQ(f.searchMore(pages, std::chrono::milliseconds(0)), 1);
    EXPECT_EQ(f.searchedPages(), 1);
    EXPECT_FALSE(f.complete(30, true));
    EXPECT_EQ(findStatus(f, false).kind, FindStatus::Searching);
    // searchMore returns the number of pages it searched in this call, so 0 means that no held
    // page is left.
    while (f.searchMore(pages, std::chrono::milliseconds(0)) > 0) {}
    EXPECT_EQ(f.searchedPages(), 30);
    EXPECT_FALSE(f.complete(30, false)); // generation goes on: more pages may come
    EXPECT_TRUE(f.complete(30, true));
    ASSERT_EQ(f.hits().size(), 10u);
    // On page 3 the second text is item 3; "Manifesto " fills offsets 0 to 9, so the ten-letter
    // match starts at 10.
    EXPECT_EQ(f.hits().front(), (TextHit{3, 3, 10, 10}));
    EXPECT_EQ(f.hits().back().page, 30);
    // The kind depends on the selection and not on the total: ten hits are known, yet without a
    // current one the position is 0 and the kind NotFound.
    EXPECT_EQ(findStatus(f, true), (FindStatus{FindStatus::NotFound, 0, 10, true})) << "no hit selected yet";
    // A new generation forgets what was searched, and keeps the query.
    f.restart();
    EXPECT_TRUE(f.hits().empty());
    EXPECT_EQ(f.searchedPages(), 0);
    EXPECT_TRUE(f.active());
}

TEST(TextFinder, NextAndPreviousWrapOnlyOnceComplete)
{
    const std::deque<Page> pages = book(9, 3); // hits on pages 3, 6, 9
    TextFinder f;
    f.setQuery(QStringLiteral("EMBARCAÇÃO"));
    // The first hit ends its slice, however long the slice may be: the window shows it at once.
    EXPECT_EQ(f.searchMore(pages, std::chrono::hours(1)), 3);
    EXPECT_EQ(f.hits().size(), 1u);
    // Only the first hit cuts a slice short. This call resumes at page 4 and runs on through page
    // 9, past the hit on page 6.
    EXPECT_EQ(f.searchMore(pages, std::chrono::hours(1)), 6);
    ASSERT_EQ(f.hits().size(), 3u);
    // No hit lies on page 10 or later, so the call fails and leaves the selection empty, at -1.
    EXPECT_FALSE(f.selectFirstFrom(10));
    EXPECT_EQ(f.current(), -1);
    ASSERT_TRUE(f.selectFirstFrom(4));
    EXPECT_EQ(f.currentHit()->page, 6);
    // The status counts from 1 while current() counts from 0: index 1 is shown as hit 2 of 3.
    EXPECT_EQ(findStatus(f, false), (FindStatus{FindStatus::Hit, 2, 3, false}));
    EXPECT_TRUE(f.next(false));
    EXPECT_EQ(f.current(), 2);
    EXPECT_FALSE(f.next(false)) << "more hits may come after the last one found";
    EXPECT_EQ(f.current(), 2);
    EXPECT_TRUE(f.next(true));
    EXPECT_EQ(f.current(), 0) << "wraps to the first";
    // From the first hit, going back means going to the last one, which is not known until the
    // search is complete.
    EXPECT_FALSE(f.previous(false));
    EXPECT_TRUE(f.previous(true));
    EXPECT_EQ(f.current(), 2) << "wraps to the last";
    EXPECT_TRUE(f.previous(true));
    EXPECT_EQ(f.current(), 1);

    TextFinder none;
    none.setQuery(QStringLiteral("inexistente"));
    none.searchMore(pages, std::chrono::hours(1));
    EXPECT_FALSE(none.next(true));
    EXPECT_FALSE(none.previous(true));
    EXPECT_EQ(findStatus(none, true).kind, FindStatus::NotFound);
    TextFinder empty;
    // An empty query makes the finder inactive: the search returns 0 although nine pages are
    // waiting, and the status is Idle instead of NotFound.
    empty.setQuery(QStringLiteral("  ").trimmed());
    EXPECT_FALSE(empty.active());
    EXPECT_EQ(empty.searchMore(pages, std::chrono::hours(1)), 0);
    EXPECT_EQ(findStatus(empty, false).kind, FindStatus::Idle);
}

TEST(TextFinder, TheRectangleOfAHitLiesOnTheMeasuredText)
{
    // Texts measured by the layout: a generated page of the two-group report.
    auto rows = test::makeRows(2, 2, 3);
    auto report = test::twoGroupReport(rows.get());
    auto generator = report->newGeneration();
    const std::optional<Page> page = generator->nextPage();
    ASSERT_TRUE(page);
    int checked = 0;
    for (std::size_t i = 0; i < page->items.size(); ++i) {
        const auto* t = std::get_if<PageText>(&page->items[i]);
        // At least four characters are needed so that the head of two leaves a tail of two or
        // more, and a positive advance so that there is a measured width to compare.
        if (!t || t->text.size() < 4 || t->advance <= 0)
            continue;
        const int item = static_cast<int>(i);
        const int n = static_cast<int>(t->text.size());
        const QRectF whole = hitRect(*page, {1, item, 0, n});
        // The whole line spans the width the layout measured, where its alignment puts it.
        double left = t->x;
        // With x 10000, width 100000 and advance 30000, right alignment starts the text at 80000
        // and centring at 45000.
        if (t->alignment == HAlign::Right)
            left = t->x + t->width - t->advance;
        else if (t->alignment == HAlign::Center)
            left = t->x + (t->width - t->advance) / 2.0;
        EXPECT_NEAR(whole.left(), left, 1.0) << t->text.toStdString();
        EXPECT_NEAR(whole.width(), t->advance, 1.0) << t->text.toStdString();
        EXPECT_DOUBLE_EQ(whole.top(), t->y);
        EXPECT_DOUBLE_EQ(whole.height(), t->height);
        // A split line: the head ends where the tail starts, and both lie inside the whole.
        const QRectF head = hitRect(*page, {1, item, 0, 2});
        const QRectF tail = hitRect(*page, {1, item, 2, n - 2});
        EXPECT_NEAR(head.right(), tail.left(), 0.001);
        EXPECT_NEAR(tail.right(), whole.right(), 1.0);
        EXPECT_GT(head.width(), 0.0);
        ++checked;
    }
    // The loop skips unsuitable items, so without this count it could pass after checking nothing.
    EXPECT_GT(checked, 5);
    // Item -1 names no item and must give a null rectangle.
    EXPECT_TRUE(hitRect(*page, {1, -1, 0, 1}).isNull());
}

} // namespace
