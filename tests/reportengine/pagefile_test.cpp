// Page files: the pages a viewer spills its generation into and the archives it opens page by
// page. Each page read back equals the page written, at and around the number kept in memory;
// the temporary file is the user's alone and goes with its object.

#include "fixtures.h"

#include "common/errors.h"
#include "reportengine/archive.h"
#include "reportengine/generator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>

using namespace r206;
using namespace r206::report;
using namespace r206::report::test;

namespace {

/// A page of its own for every number: accents, text beyond the BMP, lengths far from zero.
Page numbered(int number)
{
    Page page;
    page.number = number;
    page.width = 210000;
    page.height = 297000;
    // The page number goes into both the y position and the text: page 3 has y 2003 and a text
    // starting "Página 3". A page returned in place of another therefore never compares equal. The
    // emoji takes two UTF-16 units, so a store that splits or drops surrogates shows up here.
    page.items.emplace_back(
        PageText{1000, 2000 + number, 90000, 4000, QStringLiteral("Página %1 — AÇÃO São João 日本 😀").arg(number),
                 FontSpec{"Liberation Sans", 8.0, true, false, false, 0x102030}, HAlign::Center, false, 41234, 3100});
    // 2147483000 is 647 short of the largest signed 32-bit value, and the line below starts as far
    // out on the negative side, so a field stored in fewer bits comes back changed.
    page.items.emplace_back(PageRect{5, 6, 2147483000, 8, Pen{0xABCDEF, 265, true}, 0xD4D4D4u});
    page.items.emplace_back(PageLine{-2147483000, 20, 30, number, Pen{}});
    return page;
}

TEST(PageFile, PagesComeBackEqualAroundTheNumberKeptInMemory)
{
    constexpr int kKept = 3;
    // With three pages kept the counts are 0, 1, 2, 3, 4 and 10: empty, below the limit, at it,
    // one past it and several times over.
    for (const int count : {0, 1, kKept - 1, kKept, kKept + 1, 3 * kKept + 1}) {
        SCOPED_TRACE(count);
        PageFile pages("Relatório de Embarque — São Paulo", kKept);
        for (int n = 1; n <= count; ++n)
            pages.append(numbered(n));
        EXPECT_EQ(pages.count(), count);
        EXPECT_EQ(pages.cached(), std::min(count, kKept));
        EXPECT_EQ(pages.documentName(), "Relatório de Embarque — São Paulo");
        // Pages are numbered from 1; a number outside 1 to count gives null instead of an error.
        EXPECT_EQ(pages.page(0), nullptr);
        EXPECT_EQ(pages.page(count + 1), nullptr);
        // An empty file has no page to dereference: oldestKept would still come out as 1, and
        // page(1) is null.
        if (count == 0)
            continue;
        // The last pages written are in memory; the one before them is read back.
        const int oldestKept = std::max(1, count - kKept + 1);
        // For 10 pages oldestKept is 10 - 3 + 1 = 8, so pages 8 to 10 need no read and page 7 is
        // the first that does. These checks come before any older page is asked for, while the
        // read count must still be 0.
        EXPECT_EQ(*pages.page(oldestKept), numbered(oldestKept));
        EXPECT_EQ(*pages.page(count), numbered(count));
        EXPECT_EQ(pages.reads(), 0);
        if (oldestKept > 1) {
            EXPECT_EQ(*pages.page(oldestKept - 1), numbered(oldestKept - 1));
            EXPECT_EQ(pages.reads(), 1);
        }
        // Going from the first page to the last asks for pages that have left memory, and what is
        // read back must not push the cache over its limit.
        for (int n = 1; n <= count; ++n)
            EXPECT_EQ(*pages.page(n), numbered(n)) << n;
        EXPECT_LE(pages.cached(), kKept);
    }
}

TEST(PageFile, APageHeldStaysValidWhenItLeavesMemory)
{
    // With room for one page, each append pushes out the page before it.
    PageFile pages({}, 1);
    pages.append(numbered(1));
    const std::shared_ptr<const Page> first = pages.page(1);
    pages.append(numbered(2));
    pages.append(numbered(3));
    EXPECT_EQ(pages.cached(), 1);
    EXPECT_EQ(*first, numbered(1));
    // The first object is still held, so its address cannot be reused: a different pointer proves
    // a second object was made from the file.
    EXPECT_EQ(pages.page(1).get() == first.get(), false) << "read back again, not kept";
}

TEST(PageFile, TheTemporaryFileIsTheUsersAloneAndGoesWithIt)
{
    // Declared outside the block so that the name is still known after the page file is destroyed.
    QString path;
    {
        PageFile pages;
        pages.append(numbered(1));
        path = pages.path();
        ASSERT_TRUE(QFileInfo::exists(path));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        EXPECT_EQ(QFile::permissions(path) & others, QFileDevice::Permissions{});
        // The open and the page request share one expression, so the error may come from either.
        EXPECT_THROW(PageFile::open(path)->page(1), Error) << "no end record while it is written";
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(PageFile, AnArchiveIsReadAPageWhenItIsAskedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("relatório ç.raf"));
    {
        // The block ends the writer's life, after finish(), before the archive is opened for
        // reading.
        ArchiveWriter writer(path, "Embarque");
        for (int n = 1; n <= 5; ++n)
            writer.addPage(numbered(n));
        writer.finish();
    }
    const std::unique_ptr<PageFile> pages = PageFile::open(path, 2);
    EXPECT_EQ(pages->count(), 5);
    EXPECT_EQ(pages->documentName(), "Embarque");
    // Opening gives the count and the name without reading a page; the first request for page 4
    // makes one read and the second is served from memory.
    EXPECT_EQ(pages->reads(), 0);
    EXPECT_EQ(*pages->page(4), numbered(4));
    EXPECT_EQ(pages->reads(), 1);
    EXPECT_EQ(*pages->page(4), numbered(4));
    EXPECT_EQ(pages->reads(), 1);
    // An opened archive takes no more pages.
    EXPECT_THROW(pages->append(numbered(6)), Error);
}

TEST(PageCache, AGenerationIsSpilledAndReadBackAsGenerated)
{
    auto source = makeRows(3, 4, 40);
    auto report = twoGroupReport(source.get());
    const std::vector<Page> generated = report->generatePages();
    ASSERT_GT(generated.size(), 4u);
    // The first generation has run through the rows, so the source goes back to its start before
    // the second.
    source->first();
    PageCache cache(report->newGeneration(), "r", 2);
    // Asked before generateAll(), so page 1 has to be there without the caller finishing the
    // generation.
    ASSERT_NE(cache.page(1), nullptr);
    cache.generateAll();
    EXPECT_TRUE(cache.complete());
    EXPECT_EQ(cache.available(), static_cast<int>(generated.size()));
    EXPECT_LE(cache.file().cached(), 2);
    for (std::size_t i = 0; i < generated.size(); ++i)
        EXPECT_EQ(*cache.page(static_cast<int>(i + 1)), generated[i]) << i + 1;
    // More than four pages with at most two in memory: the comparison above cannot have been
    // served without reading the file.
    EXPECT_GT(cache.file().reads(), 0);
}

} // namespace
