#pragma once
// The page model: what generation produces and every device draws. A page is a list of
// positioned text lines, rectangles and lines in drawing order, in thousandths of a
// millimetre from the top left corner of the sheet.

#include "reportengine/fonts.h"
#include "reportengine/layout.h"
#include "reportengine/units.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace r206::report {

/// One line of text, already wrapped; drawn top-aligned in its box with its alignment.
struct PageText {
    Um x = 0, y = 0, width = 0, height = 0;
    QString text;
    FontSpec font;
    HAlign alignment = HAlign::Left;
    bool clip = false; ///< the text is wider than its box: draw only what fits
    Um advance = -1;   ///< the text's width as the layout measured it (-1: not measured)
    Um ascent = -1;    ///< from the top of the box to the baseline (-1: not measured)
    friend bool operator==(const PageText&, const PageText&) = default;
};

struct PageRect {
    Um x = 0, y = 0, width = 0, height = 0;
    Pen pen; ///< pen.visible false: no border
    std::optional<std::uint32_t> fill;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

struct PageLine {
    Um x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Pen pen;
    friend bool operator==(const PageLine&, const PageLine&) = default;
};

using PageItem = std::variant<PageText, PageRect, PageLine>;

/// Counts the pages alive in the process and the most alive at once since the last
/// resetPeak(): what a device or a viewer holds at a time, for tests and benchmarks. Every
/// Page is one (a base without data: it takes no part in comparing or storing pages).
class PageTally {
public:
    PageTally() noexcept { up(); }
    PageTally(const PageTally&) noexcept { up(); }
    PageTally& operator=(const PageTally&) noexcept = default;
    ~PageTally() { live_.fetch_sub(1, std::memory_order_relaxed); }
    friend bool operator==(const PageTally&, const PageTally&) { return true; }

    static long live() { return live_.load(std::memory_order_relaxed); }
    static long peak() { return peak_.load(std::memory_order_relaxed); }
    /// Starts a new peak from the pages alive now.
    static void resetPeak() { peak_.store(live(), std::memory_order_relaxed); }

private:
    static void up() noexcept
    {
        const long now = live_.fetch_add(1, std::memory_order_relaxed) + 1;
        long seen = peak_.load(std::memory_order_relaxed);
        while (now > seen && !peak_.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {}
    }
    inline static std::atomic<long> live_{0};
    inline static std::atomic<long> peak_{0};
};

struct Page : PageTally {
    int number = 0; ///< 1-based
    Um width = 0, height = 0;
    std::vector<PageItem> items;
    friend bool operator==(const Page&, const Page&) = default;

    /// The page's texts in drawing order, one entry per text line (for tests and search).
    std::vector<QString> texts() const
    {
        std::vector<QString> out;
        for (const auto& item : items)
            if (const auto* t = std::get_if<PageText>(&item))
                out.push_back(t->text);
        return out;
    }
};

} // namespace r206::report
