// The archive reader's memory: what a crafted archive makes it ask for, and how many pages it
// holds while writing an archive as PDF. Every allocation through operator new in this
// program is counted while `Counting` is in scope (their own executable, so that no other
// test runs with the counting allocator).

#include "common/errors.h"
#include "reportengine/archive.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> counting{false};
std::atomic<std::int64_t> live{0}; // bytes allocated less bytes freed since counting began
std::atomic<std::int64_t> peak{0};
std::atomic<std::size_t> largest{0}; // the largest single request, granted or not

void* allocate(std::size_t n)
{
    if (counting.load(std::memory_order_relaxed)) {
        std::size_t seen = largest.load();
        while (n > seen && !largest.compare_exchange_weak(seen, n)) {}
    }
    void* p = std::malloc(n ? n : 1);
    if (p && counting.load(std::memory_order_relaxed)) {
        const std::int64_t now = live += static_cast<std::int64_t>(malloc_usable_size(p));
        std::int64_t high = peak.load();
        while (now > high && !peak.compare_exchange_weak(high, now)) {}
    }
    return p;
}

void release(void* p) noexcept
{
    if (p && counting.load(std::memory_order_relaxed))
        live -= static_cast<std::int64_t>(malloc_usable_size(p));
    std::free(p);
}

/// Counts allocations while it lives.
struct Counting {
    Counting()
    {
        live = 0;
        peak = 0;
        largest = 0;
        counting = true;
    }
    ~Counting() { counting = false; }
    std::int64_t peakBytes() const { return peak; }
    std::size_t largestRequest() const { return largest; }
};

} // namespace

void* operator new(std::size_t n)
{
    if (void* p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n)
{
    return operator new(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n);
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p);
}

namespace {

using namespace r206;
using namespace r206::report;

std::string readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

/// A page of `lines` lines, the smallest item there is.
Page linesPage(int number, int lines)
{
    Page page;
    page.number = number;
    page.width = 210000;
    page.height = 297000;
    for (int i = 0; i < lines; ++i)
        page.items.emplace_back(PageLine{i % 210000, 1000, i % 210000, 2000, Pen{0x101010, 100, true}});
    return page;
}

/// What decoding one page record takes at its peak.
std::int64_t decodedSize(const Page& page)
{
    const std::string record = encodePage(page);
    Counting count;
    const Page decoded = decodePage(record);
    return count.peakBytes();
}

TEST(ArchiveMemory, ItemCountBeyondWhatTheRecordHoldsIsRefusedBeforeRoomIsMade)
{
    // A 10 KB archive whose one page record (10 MB of zeros before compression) counts
    // items only the record's bytes bound, at one byte each.
    const std::string file = readAll(QStringLiteral(R206_ARCHIVE_CORPUS "/archive-item-count-reserve.raf"));
    ASSERT_EQ(file.substr(8, 7), std::string("\x01\x00\x00\x00\x00\x00P", 7)); // version 1, no name, a page
    std::uint32_t rawSize = 0;
    for (int i = 0; i < 4; ++i)
        rawSize |= static_cast<std::uint32_t>(static_cast<unsigned char>(file[15 + i])) << (8 * i);
    ASSERT_GT(rawSize, 10'000'000u);

    Counting count;
    try {
        readArchive(QStringLiteral(R206_ARCHIVE_CORPUS "/archive-item-count-reserve.raf"));
        ADD_FAILURE() << "read";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("danificado"), std::string::npos) << e.what();
    }
    // The record itself, and no more than its bytes can hold as items (26 bytes or more
    // each, about 112 in memory): nowhere near the 1.2 GB that one byte an item asks for.
    EXPECT_LT(count.largestRequest(), std::size_t{5} * rawSize);
}

TEST(ArchiveMemory, ArchiveAsPdfHoldsAFewPagesAtATime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        int pages, lines;
        int held; // pages held at most, with what the PDF device holds of one
    } cases[] = {
        {"small pages", 16, 30000, 8}, // read while the device writes: a few wait in between
        {"large pages", 4, 180000, 3}, // records above 4 MiB: one page at a time, its record
                                       // and what the device makes of it
    };
    for (const auto& c : cases) {
        const QString raf = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".raf"));
        {
            ArchiveWriter writer(raf, "Memória");
            for (int i = 1; i <= c.pages; ++i)
                writer.addPage(linesPage(i, c.lines));
            writer.finish();
        }
        const std::int64_t page = decodedSize(linesPage(1, c.lines));
        Counting count;
        ArchiveReader reader(raf);
        EXPECT_EQ(writeArchivePdf(reader, dir.filePath(QStringLiteral("out.pdf"))), c.pages) << c.name;
        EXPECT_LT(count.peakBytes(), c.held * page) << c.name << ": one page " << page;
    }
}

} // namespace
