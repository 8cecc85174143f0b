#pragma once
// Finding text in a generated report: the texts of the page model are searched, never a
// drawn picture. Accents and case are ignored ("acao" finds "AÇÃO"): both the query and the
// page's text lines are folded (canonical decomposition, combining marks dropped, case
// folded) and hits are mapped back onto the original characters. A hit lies within one
// text line.
//
// The search runs by slices over the pages generated so far, in page order, so a window can
// show the first hit at once and the count as it grows; pages generated later are searched
// by later slices.

#include "reportengine/pagemodel.h"

#include <QRectF>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace r206::report {

/// The text as the search compares it. With `origin`, origin[k] is the index in `text` of
/// the character that gave folded character k (one entry per folded UTF-16 unit).
QString foldForSearch(const QString& text, std::vector<int>* origin = nullptr);

/// One match: the page (1-based), the index of the text in Page::items, and the matched
/// part of that text line (UTF-16 units of the original text).
struct TextHit {
    int page = 0;
    int item = 0;
    int start = 0;
    int length = 0;
    friend bool operator==(const TextHit&, const TextHit&) = default;
};

/// Every match of an already folded query in one page, in drawing order.
std::vector<TextHit> findInPage(const Page& page, const QString& foldedQuery);

/// Where a hit lies on its page, in thousandths of a millimetre: from the start of the
/// matched characters to their end, measured with the font the page was measured with,
/// over the height of the text line.
QRectF hitRect(const Page& page, const TextHit& hit);

class TextFinder {
public:
    /// A new search; an empty query (or one that folds to nothing) finds nothing.
    void setQuery(const QString& query);
    const QString& query() const { return query_; }
    bool active() const { return !folded_.isEmpty(); }

    /// Forgets the pages searched (a new generation of the report); the query stays.
    void restart();

    /// Searches pages searchedPages()+1 .. pages.size() in order, until `budget` has run out
    /// (at least one page is searched) or the search's first hit is found. Returns the number
    /// of pages searched by this call.
    int searchMore(const std::deque<Page>& pages, std::chrono::milliseconds budget);
    /// The same over `available` pages that `pageAt` hands out by number (1-based), as a
    /// viewer reads them back from its page file; each page is let go once searched.
    int searchMore(int available, const std::function<std::shared_ptr<const Page>(int)>& pageAt,
                   std::chrono::milliseconds budget);
    int searchedPages() const { return searched_; }
    /// True once every page is searched and no page will come (`generationComplete`).
    bool complete(int availablePages, bool generationComplete) const
    {
        return !active() || (generationComplete && searched_ >= availablePages);
    }

    /// The hits found so far, in page order.
    const std::vector<TextHit>& hits() const { return hits_; }
    /// The index of the selected hit; -1 when none is.
    int current() const { return current_; }
    const TextHit* currentHit() const { return current_ >= 0 ? &hits_[static_cast<std::size_t>(current_)] : nullptr; }
    /// Selects the first hit on page `page` or after it; false (nothing changes) when no such
    /// hit has been found yet.
    bool selectFirstFrom(int page);
    /// The next hit; after the last one the first, but only when `wrap` (the search is
    /// complete, so the last hit is known). False when the selection did not move.
    bool next(bool wrap);
    /// The previous hit; before the first one the last, only when `wrap`.
    bool previous(bool wrap);

private:
    QString query_;
    QString folded_;
    int searched_ = 0;
    std::vector<TextHit> hits_;
    int current_ = -1;
};

/// What the find bar says about a search.
struct FindStatus {
    enum Kind { Idle, Searching, NotFound, Hit } kind = Idle;
    int ordinal = 0;    ///< 1-based, for Hit
    int total = 0;      ///< hits found so far
    bool final = false; ///< the total is complete
    friend bool operator==(const FindStatus&, const FindStatus&) = default;
};
FindStatus findStatus(const TextFinder& finder, bool complete);

} // namespace r206::report
