/*
 * Turns a query and the text items of generated pages into an ordered list of hits, one of which
 * can be selected. setQuery() folds the query once; searchMore() passes further pages through
 * findInPage(), which folds each text the same way, maps matches back to original positions and
 * returns hits to append. Until restart(), hits_ only grows at its end, so the index in current_
 * stays valid between slices. hitRect() needs the same page the hit was found in.
 */
#include "reportengine/textfinder.h"

#include "common/errors.h"
#include "reportengine/fontface.h"

#include <QElapsedTimer>

#include <algorithm>

namespace r206::report {

namespace {

// The map takes one entry for each UTF-16 unit written, so a surrogate pair adds two with the same
// `from`; otherwise folded indexes would no longer match it.
void append(QString& out, std::vector<int>* origin, char32_t c, int from)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
        if (origin)
            origin->insert(origin->end(), 2, from);
    } else {
        out += QChar(static_cast<char16_t>(c));
        if (origin)
            origin->push_back(from);
    }
}

void foldChar(QString& out, std::vector<int>* origin, char32_t c, int from)
{
    if (c < 0x80) {
        append(out, origin, c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c, from);
        return;
    }
    // Parts go back through foldChar, since a part may itself decompose, and keep the original
    // index: "Ç" at index 1 becomes "C" and a cedilla mark, of which just "c" with origin 1 is
    // written.
    if (QChar::decompositionTag(c) == QChar::Canonical) {
        const QString parts = QChar::decomposition(c);
        for (qsizetype i = 0; i < parts.size(); ++i) {
            char32_t p = parts[i].unicode();
            if (parts[i].isHighSurrogate() && i + 1 < parts.size()) {
                p = QChar::surrogateToUcs4(parts[i], parts[i + 1]);
                ++i;
            }
            foldChar(out, origin, p, from);
        }
        return;
    }
    if (QChar::category(c) == QChar::Mark_NonSpacing)
        return; // the accent of a decomposed letter
    append(out, origin, QChar::toCaseFolded(c), from);
}

} // namespace

QString foldForSearch(const QString& text, std::vector<int>* origin)
{
    QString out;
    out.reserve(text.size());
    if (origin) {
        origin->clear();
        origin->reserve(static_cast<std::size_t>(text.size()));
    }
    const QChar* begin = text.constData();
    const QChar* end = begin + text.size();
    for (const QChar* p = begin; p < end;) {
        const int from = static_cast<int>(p - begin);
        char32_t c = p->unicode();
        if (p->isHighSurrogate() && p + 1 < end && (p + 1)->isLowSurrogate()) {
            c = QChar::surrogateToUcs4(*p, *(p + 1));
            ++p;
        }
        ++p;
        foldChar(out, origin, c, from);
    }
    return out;
}

std::vector<TextHit> findInPage(const Page& page, const QString& foldedQuery)
{
    std::vector<TextHit> hits;
    if (foldedQuery.isEmpty())
        return hits;
    std::vector<int> origin;
    for (std::size_t i = 0; i < page.items.size(); ++i) {
        const auto* t = std::get_if<PageText>(&page.items[i]);
        if (!t || t->text.size() < 1)
            continue;
        const QString folded = foldForSearch(t->text);
        qsizetype at = folded.indexOf(foldedQuery);
        if (at < 0)
            continue;
        foldForSearch(t->text, &origin); // the map back onto the text, for lines that match
        while (at >= 0) {
            // A text stored as a, c, cedilla mark, a, tilde mark, o folds to "acao" with origin 0,
            // 1, 3, 5. Query "ca" matches at 1, so last is 2 and start is 1; the first later
            // origin above 3 is 5, giving length 4 with both marks included.
            const auto last = static_cast<std::size_t>(at + foldedQuery.size() - 1);
            const int start = origin[static_cast<std::size_t>(at)];
            // The hit ends after the original character that gave its last folded one,
            // with any accents dropped from it.
            int stop = static_cast<int>(t->text.size());
            for (std::size_t k = last + 1; k < origin.size(); ++k)
                if (origin[k] > origin[last]) {
                    stop = origin[k];
                    break;
                }
            hits.push_back({page.number, static_cast<int>(i), start, stop - start});
            // Resuming after the whole match keeps hits from overlapping: "aa" in "aaaa" gives two
            // hits, not three.
            at = folded.indexOf(foldedQuery, at + foldedQuery.size());
        }
    }
    return hits;
}

QRectF hitRect(const Page& page, const TextHit& hit)
{
    if (hit.item < 0 || static_cast<std::size_t>(hit.item) >= page.items.size())
        return {};
    const auto* t = std::get_if<PageText>(&page.items[static_cast<std::size_t>(hit.item)]);
    if (!t)
        return {};
    const FontFace* face = nullptr;
    try {
        face = &FontFace::of(t->font);
    } catch (const Error&) {
        face = nullptr;
    }
    const double em = emSize(t->font);
    // A negative advance makes the text be measured here; with no face either, its width counts as
    // 0.
    const double whole = t->advance >= 0 ? t->advance : (face ? face->advance(t->text, em) : 0.0);
    // Without a face the width is shared out evenly: in 10 characters 20000 wide, a hit at 4 of
    // length 3 starts 8000 in and is 6000 wide.
    auto width = [&](const QString& part) {
        if (face)
            return face->advance(part, em);
        return t->text.isEmpty() ? 0.0 : whole * part.size() / t->text.size();
    };
    // In a box 50000 wide, a text 20000 wide starts 15000 in when centred and 30000 in when right
    // aligned.
    double x = t->x;
    if (t->alignment == HAlign::Center)
        x += (t->width - whole) / 2.0;
    else if (t->alignment == HAlign::Right)
        x += t->width - whole;
    const double left = x + width(t->text.left(hit.start));
    const double w = width(t->text.mid(hit.start, hit.length));
    return QRectF(left, t->y, w, t->height);
}

void TextFinder::setQuery(const QString& query)
{
    query_ = query;
    folded_ = foldForSearch(query);
    restart();
}

void TextFinder::restart()
{
    searched_ = 0;
    hits_.clear();
    current_ = -1;
}

int TextFinder::searchMore(const std::deque<Page>& pages, std::chrono::milliseconds budget)
{
    // The pages are the caller's: lent, never freed here.
    return searchMore(
        static_cast<int>(pages.size()),
        [&](int number) {
            return std::shared_ptr<const Page>(std::shared_ptr<void>(), &pages[static_cast<std::size_t>(number - 1)]);
        },
        budget);
}

int TextFinder::searchMore(int available, const std::function<std::shared_ptr<const Page>(int)>& pageAt,
                           std::chrono::milliseconds budget)
{
    if (!active())
        return 0;
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    // Noted before the loop, so the early stop applies just to a call that starts without hits;
    // later calls can use their whole budget.
    const bool firstWanted = hits_.empty();
    while (searched_ < available) {
        const std::shared_ptr<const Page> page = pageAt(searched_ + 1);
        // A page that is not handed out is not counted, so the next call asks for it again.
        if (!page)
            break;
        std::vector<TextHit> found = findInPage(*page, folded_);
        // Numbering by search position keeps hits_ in rising page order, which selectFirstFrom()
        // relies on.
        for (TextHit& h : found)
            h.page = searched_ + 1;
        hits_.insert(hits_.end(), found.begin(), found.end());
        ++searched_;
        ++done;
        // The first hit ends the slice: the window shows it at once.
        if (clock.elapsed() >= budget.count() || (firstWanted && !hits_.empty()))
            break;
    }
    return done;
}

bool TextFinder::selectFirstFrom(int page)
{
    const auto it = std::find_if(hits_.begin(), hits_.end(), [&](const TextHit& h) { return h.page >= page; });
    if (it == hits_.end())
        return false;
    current_ = static_cast<int>(it - hits_.begin());
    return true;
}

bool TextFinder::next(bool wrap)
{
    if (hits_.empty())
        return false;
    // With nothing selected, current_ is -1 and the step selects the first hit. A lone selected
    // hit has nowhere to go, so even wrapping returns false.
    const int last = static_cast<int>(hits_.size()) - 1;
    if (current_ < last) {
        ++current_;
        return true;
    }
    if (!wrap || current_ == 0)
        return false;
    current_ = 0;
    return true;
}

bool TextFinder::previous(bool wrap)
{
    if (hits_.empty())
        return false;
    if (current_ > 0) {
        --current_;
        return true;
    }
    const int last = static_cast<int>(hits_.size()) - 1;
    if (!wrap || current_ == last)
        return false;
    current_ = last;
    return true;
}

FindStatus findStatus(const TextFinder& finder, bool complete)
{
    FindStatus s;
    if (!finder.active())
        return s;
    s.total = static_cast<int>(finder.hits().size());
    s.final = complete;
    // The kind follows the selection, not the number of hits: with hits found but none selected,
    // an unfinished search still gives Searching.
    if (finder.current() >= 0) {
        s.kind = FindStatus::Hit;
        s.ordinal = finder.current() + 1;
    } else {
        s.kind = complete ? FindStatus::NotFound : FindStatus::Searching;
    }
    return s;
}

} // namespace r206::report
