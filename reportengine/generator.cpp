/*
 * Turns a layout and the rows of its source into finished pages, and keeps those pages in a file
 * for reading again. Generation is a state machine: a step starts the report, prints one row or
 * closes the report, and finished pages wait in ready_ until nextPage takes them. A band runs its
 * handler, is laid out relative to its own corner, breaks the page if it does not fit, and is then
 * moved to its place. These steps share the cursor, the body limit and the count of open groups,
 * so the order in which those change matters.
 */
#include "generator.h"

#include "reportengine/archive.h"

#include "common/errors.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace r206::report {

namespace {

// Qt's case mapping also matches accented letters in field names, which a byte-wise conversion of
// UTF-8 would miss.
std::string upper(const std::string& s)
{
    return QString::fromStdString(s).toUpper().toStdString();
}

// Rounds up to whole micrometres, but takes off a millionth first so that floating-point noise
// does not add one: 3000.0000004 gives 3000, while 3000.2 gives 3001.
Um ceilUm(double v)
{
    return static_cast<Um>(std::ceil(v - 1e-6));
}

} // namespace

Generator::Generator(Layout& layout, DataSource* source, std::function<void()> reportBeforePrint,
                     const FormatSettings& settings)
    : layout_(layout), source_(source), reportBeforePrint_(std::move(reportBeforePrint)), formatter_(settings)
{
    registerFontSubstitutions();
}

Generator::~Generator() = default;

std::optional<Page> Generator::nextPage()
{
    // One step may complete no page or several; the extra pages stay queued in order for later
    // calls.
    while (ready_.empty() && state_ != State::Done)
        step();
    if (ready_.empty())
        return std::nullopt;
    Page p = std::move(ready_.front());
    ready_.pop_front();
    return p;
}

std::vector<Page> Generator::generateAll()
{
    std::vector<Page> pages;
    while (auto p = nextPage())
        pages.push_back(std::move(*p));
    return pages;
}

void Generator::step()
{
    switch (state_) {
    case State::NotStarted:
        start();
        break;
    case State::Rows:
        if (source_ && !source_->eof()) {
            processRow();
        } else {
            // All groups close before the summary, so a page break caused by the summary reprints
            // no group header.
            closeGroups(0);
            if (layout_.summary)
                placeBand(*layout_.summary, false, true);
            finishPage();
            state_ = State::Done;
        }
        break;
    case State::Done:
        break;
    }
}

// Needs fieldIndex_ to be filled, and is called only when there is a source.
int Generator::resolveField(const std::string& name) const
{
    const auto it = fieldIndex_.find(upper(name));
    if (it == fieldIndex_.end())
        throw Error("Relatório \"" + layout_.name + "\": campo \"" + name + "\" não encontrado nos dados");
    return it->second;
}

void Generator::start()
{
    if (source_ && !source_->isOpen())
        throw Error("Relatório \"" + layout_.name + "\": os dados do relatório não estão abertos");
    // emplace keeps the first entry, so of two fields whose names differ only in case the one with
    // the lower index is found.
    if (source_)
        for (int i = 0; i < source_->fieldCount(); ++i)
            fieldIndex_.emplace(upper(source_->fieldName(i)), i);

    // Resolve every field the layout reads once, so that a wrong name fails at the start.
    std::unordered_map<std::string, int> groupIndex;
    for (std::size_t g = 0; g < layout_.groups.size(); ++g) {
        groupIndex[layout_.groups[g].name] = static_cast<int>(g);
        breakFields_.push_back(source_ ? resolveField(layout_.groups[g].breakName) : -1);
    }
    // The maps are keyed by element address, so the bands' element vectors must not change once
    // generation has started; elementText looks fields and calculations up with at(), which throws
    // for an element added later.
    for (const Band* band : layout_.bands()) {
        for (const Element& e : band->elements) {
            if (e.kind == ElementKind::DBText) {
                elementField_[&e] = source_ ? resolveField(e.field) : -1;
            } else if (e.kind == ElementKind::DBCalc) {
                // No group has index -1, so such a calculation is never reset and runs over the
                // whole report. The at() relies on the reset group existing, which validate()
                // checks.
                const int reset = e.resetGroup.empty() ? -1 : groupIndex.at(e.resetGroup);
                elementCalc_[&e] = calcs_.size();
                calcs_.push_back(Calc{&e, source_ ? resolveField(e.field) : -1, reset});
            }
        }
    }
    // Only DBText fields are gathered: DBCalc elements in a footer read calcs_, which still holds
    // the ended group's totals when the footer prints.
    for (const Group& group : layout_.groups)
        for (const Element& e : group.footer.elements)
            if (e.kind == ElementKind::DBText && source_)
                footerFields_.push_back(elementField_.at(&e));
    // The body ends where the page footer begins: a sheet 297000 high with a bottom margin of 6350
    // and a footer of 10000 gives 280650. The room stays reserved on pages where the footer is
    // hidden.
    limit_ = layout_.paper.pageHeight() - layout_.margins.bottom
             - (layout_.pageFooter ? layout_.pageFooter->height : 0);
    // Taken once, so that every page shows the same date and time.
    started_ = DateTime::now();

    if (reportBeforePrint_)
        reportBeforePrint_();
    // The source moves to its first row before the first page opens, so that fields in the page
    // header and the title have a row to read.
    if (source_)
        source_->first();
    startPage();
    if (layout_.title)
        placeBand(*layout_.title, false, true);
    state_ = State::Rows;
}

void Generator::processRow()
{
    // The level is the outermost group that changes with this row, and n means none. With three
    // groups of which the second changes, level is 1: the footers of groups 2 and 1 print, then
    // the headers of 1 and 2.
    const int n = static_cast<int>(layout_.groups.size());
    int level = n;
    if (firstRow_) {
        level = 0;
        breakValues_.resize(static_cast<std::size_t>(n));
    } else {
        for (int g = 0; g < n; ++g) {
            if (!(source_->value(breakFields_[static_cast<std::size_t>(g)])
                  == breakValues_[static_cast<std::size_t>(g)])) {
                level = g;
                break;
            }
        }
        closeGroups(level);
    }
    if (level < n) {
        // A group that starts on a new page, or whose headers and first row do not fit
        // what is left of this page, begins on the next page; the heights are those the
        // bands take with this row, grown text included.
        bool newPage = false;
        Um need = layout_.detail && layout_.detail->visible ? layoutBand(*layout_.detail).height : 0;
        for (int g = level; g < n; ++g) {
            const Group& group = layout_.groups[static_cast<std::size_t>(g)];
            if (group.newPage && !firstRow_)
                newPage = true;
            if (group.header.visible)
                need += layoutBand(group.header).height;
        }
        // On a page without a body band a break would gain no room and leave an empty page, so the
        // groups start here even when they need more than is left.
        if (pageHasBody_ && (newPage || cursor_ + need > limit_))
            breakPage();
        // Inner groups restart with the outer one even if their own fields kept their values. Sums
        // are cleared only now, after the old footers have printed, and before the header, which
        // therefore shows them at zero.
        for (int g = level; g < n; ++g) {
            breakValues_[static_cast<std::size_t>(g)] = source_->value(breakFields_[static_cast<std::size_t>(g)]);
            for (Calc& c : calcs_)
                if (c.resetGroup == g) {
                    c.sum = 0;
                    c.count = 0;
                }
            placeBand(layout_.groups[static_cast<std::size_t>(g)].header, false, true);
            // The count rises after the header is placed: if that header causes a page break,
            // breakPage reprints only the groups outside it, and the header is not printed twice.
            openGroups_ = g + 1;
        }
    }
    // The row is added before the detail prints, so a running sum includes the row it stands on.
    // Nulls are left out of both figures: 5, null and 7 give a sum of 12 and a count of 2.
    for (Calc& c : calcs_) {
        const Variant& v = source_->value(c.field);
        if (!v.isNull()) {
            c.sum += v.toDouble();
            ++c.count;
        }
    }
    if (layout_.detail)
        placeBand(*layout_.detail, false, true);
    ++rowsPrinted_;
    // Group footers print with the values of their group's last row: keep the fields they read.
    snapshot_.resize(static_cast<std::size_t>(source_->fieldCount()));
    // Saved before next() moves on, because the end of a group is noticed only once the following
    // row or the end of the data is reached.
    for (const int i : footerFields_)
        snapshot_[static_cast<std::size_t>(i)] = source_->value(i);
    firstRow_ = false;
    source_->next();
}

// Works from the innermost open group outwards and leaves `level` groups open.
void Generator::closeGroups(int level)
{
    if (openGroups_ <= level)
        return;
    // Footers print with the values of the group's last row; a source that can step back
    // stands on that row while they print, so that their handlers read it too.
    const bool back = source_ && !firstRow_ && source_->prior();
    // While this is set fieldValue reads the saved row, so the footers' fields do not depend on
    // the source being able to step back.
    useSnapshot_ = true;
    for (int g = openGroups_ - 1; g >= level; --g) {
        placeBand(layout_.groups[static_cast<std::size_t>(g)].footer, false, true);
        // The group counts as open until its footer is placed, so that a page break just before
        // the footer can still reprint the group's header.
        openGroups_ = g;
    }
    useSnapshot_ = false;
    // Undoes prior(), so that the row that ended the groups is current again and the last one is
    // not printed twice.
    if (back)
        source_->next();
}

void Generator::startPage()
{
    ++pageNo_;
    page_ = Page{};
    page_.items.reserve(itemsPerPage_);
    page_.number = pageNo_;
    page_.width = layout_.paper.pageWidth();
    page_.height = layout_.paper.pageHeight();
    pageOpen_ = true;
    pageHasBody_ = false;
    cursor_ = layout_.margins.top;
    // The page header is not a body band: it never asks for a page break, which would lead back
    // into this method without end.
    if (layout_.pageHeader)
        placeBand(*layout_.pageHeader, false, false);
}

void Generator::breakPage()
{
    finishPage();
    startPage();
    // These headers are not body bands either, so a page holding only them still counts as empty
    // and the next body band prints here whatever its height.
    for (int g = 0; g < openGroups_; ++g) {
        Group& group = layout_.groups[static_cast<std::size_t>(g)];
        if (group.reprintHeaderOnSubsequentPage)
            placeBand(group.header, true, false);
    }
}

void Generator::finishPage()
{
    if (!pageOpen_)
        return;
    if (layout_.pageFooter) {
        Band& footer = *layout_.pageFooter;
        if (footer.beforePrint)
            footer.beforePrint();
        if (footer.visible) {
            Laid laid = layoutBand(footer);
            // The footer's top is the same line as limit_, so put() keeps all of its items.
            put(std::move(laid), layout_.paper.pageHeight() - layout_.margins.bottom - footer.height);
        }
    }
    pageOpen_ = false;
    itemsPerPage_ = std::max(itemsPerPage_, page_.items.size());
    ready_.push_back(std::move(page_));
}

void Generator::placeBand(Band& band, bool reprint, bool body)
{
    // The handler runs for a hidden band too: it may show the band again for this row.
    band.reprinting_ = reprint;
    if (band.beforePrint)
        band.beforePrint();
    band.reprinting_ = false;
    if (!band.visible)
        return;
    // Laid out after the handler, to take in what it changed. When a page break follows, only the
    // layout is repeated; the handler does not run again.
    Laid laid = layoutBand(band);
    if (body && pageHasBody_ && cursor_ + laid.height > limit_) {
        breakPage();
        laid = layoutBand(band); // the page number may have changed
    }
    const Um y = cursor_;
    // The cursor moves before put() is called, because put() pulls it back to limit_ when the band
    // has run past it.
    cursor_ += laid.height;
    if (body)
        pageHasBody_ = true;
    put(std::move(laid), y);
}

// Moves the items from band to page coordinates. Only an item's top is tested: with a limit of
// 280650, one starting at 280000 is kept whole even if it ends lower, and one starting at 281000
// is dropped.
void Generator::put(Laid&& laid, Um y)
{
    // A band taller than the whole page prints what fits above the page footer; the page
    // footer itself sits below that limit.
    const Um x = layout_.margins.left;
    const bool all = y >= limit_;
    for (PageItem& item : laid.items) {
        Um top = 0;
        if (auto* l = std::get_if<PageLine>(&item)) {
            l->x1 += x;
            l->x2 += x;
            l->y1 += y;
            l->y2 += y;
            top = std::min(l->y1, l->y2);
        } else if (auto* r = std::get_if<PageRect>(&item)) {
            r->x += x;
            r->y += y;
            top = r->y;
        } else if (auto* t = std::get_if<PageText>(&item)) {
            t->x += x;
            t->y += y;
            top = t->y;
        }
        if (all || top < limit_)
            page_.items.push_back(std::move(item));
    }
    if (!all && cursor_ > limit_)
        cursor_ = limit_;
}

const Variant& Generator::fieldValue(int index) const
{
    // The result is a reference, so the null value is static and outlives the call. A negative
    // index marks an element set up without a source.
    static const Variant none;
    if (index < 0 || !source_)
        return none;
    if (useSnapshot_)
        return index < static_cast<int>(snapshot_.size()) ? snapshot_[static_cast<std::size_t>(index)] : none;
    return source_->value(index);
}

std::string Generator::elementText(const Element& e) const
{
    switch (e.kind) {
    case ElementKind::Label:
        return e.caption;
    case ElementKind::DBText:
        return formatter_.format(fieldValue(elementField_.at(&e)), e.displayFormat);
    case ElementKind::DBCalc: {
        const Calc& c = calcs_[elementCalc_.at(&e)];
        const double v = e.calcType == CalcType::Sum ? c.sum : static_cast<double>(c.count);
        return e.displayFormat.empty() ? floatToText(v, formatter_.settings())
                                       : formatter_.formatFloat(e.displayFormat, v);
    }
    case ElementKind::SystemVariable:
        switch (e.variable) {
        case SystemVariableKind::PageNo:
            return e.displayFormat.empty() ? std::to_string(pageNo_) : formatter_.formatFloat(e.displayFormat, pageNo_);
        case SystemVariableKind::Date:
            return formatter_.formatDateTime(
                e.displayFormat.empty() ? formatter_.settings().shortDateFormat : e.displayFormat, started_.date());
        case SystemVariableKind::Time:
            return formatter_.formatDateTime(
                e.displayFormat.empty() ? formatter_.settings().longTimeFormat : e.displayFormat, started_);
        case SystemVariableKind::DateTime:
            return formatter_.formatDateTime(e.displayFormat, started_);
        }
        return {};
    // The newlines are split again in layoutBand or wrap, so an empty memo line still takes up a
    // line.
    case ElementKind::Memo: {
        std::string s;
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            if (i)
                s += '\n';
            s += e.lines[i];
        }
        return s;
    }
    case ElementKind::Shape:
    case ElementKind::Line:
        break;
    }
    return {};
}

// Metrics are held by pointer so that their addresses survive the growth of fonts_; lastTexts_
// keeps those addresses between bands.
const Generator::Metrics& Generator::metricsFor(const FontSpec& spec)
{
    for (const auto& [s, m] : fonts_)
        if (s == spec)
            return *m;
    const FontFace& face = FontFace::of(spec);
    const double em = emSize(spec);
    // Micrometres per font unit: an em of 4000 with 2000 units per em gives 2, so an ascender of
    // 1800 becomes 3600.
    const double unit = em / face.unitsPerEm();
    fonts_.emplace_back(spec, std::make_unique<Metrics>(Metrics{&face, em, face.ascender() * unit,
                                                                (face.ascender() + face.descender()) * unit}));
    return *fonts_.back().second;
}

std::vector<Generator::Line> Generator::wrap(const QString& text, const Metrics& m, double width) const
{
    // Lines break after the blanks that end a word; a word wider than the line breaks
    // where the line is full. Blanks at the end of a line are dropped.
    std::vector<Line> lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        const double whole = para.isEmpty() ? 0.0 : m.width(para);
        // A paragraph that fits stays as it is, trailing blanks included, and an empty one still
        // takes a line.
        if (para.isEmpty() || whole <= width) {
            lines.push_back(Line{para, whole});
            continue;
        }
        const qsizetype n = para.size();
        qsizetype start = 0;
        while (start < n) {
            // Take words while they fit; `end` is the end of the last word that fits.
            qsizetype end = start;
            qsizetype pos = start;
            double lineWidth = 0;
            while (pos < n) {
                qsizetype wordEnd = pos;
                while (wordEnd < n && para[wordEnd] != QLatin1Char(' '))
                    ++wordEnd;
                // Measured from the start of the line each time, blanks between words included. At
                // 10 per character and a width of 70, "one two six" gives "one two" and then
                // "six", as all three would take 110.
                const double w = m.width(para.mid(start, wordEnd - start));
                if (w > width && end > start)
                    break;
                if (w > width) {
                    // A word longer than the line: as many characters as fit, at least one.
                    qsizetype cut = pos + 1;
                    // At 10 per character and a width of 50, "abcdefgh" becomes "abcde" and "fgh".
                    // Taking at least one character moves the line start on even in a box narrower
                    // than that character; otherwise the outer loop would not end.
                    while (cut < wordEnd && m.width(para.mid(start, cut + 1 - start)) <= width)
                        ++cut;
                    end = cut;
                    lineWidth = m.width(para.mid(start, cut - start));
                    pos = cut;
                    break;
                }
                end = wordEnd;
                lineWidth = w;
                pos = wordEnd;
                while (pos < n && para[pos] == QLatin1Char(' '))
                    ++pos;
            }
            lines.push_back(Line{para.mid(start, end - start), lineWidth});
            start = end;
            while (start < n && para[start] == QLatin1Char(' '))
                ++start;
        }
    }
    return lines;
}

// Works in two passes: the first measures the texts and so finds the band's height, the second
// emits the items in element order, with shapes and lines following the growth. It leaves the
// cursor and the page alone, so processRow can call it just to learn a height.
Generator::Laid Generator::layoutBand(const Band& band)
{
    struct TextBox {
        const Element* element;
        Um left, width, height;
        std::vector<Line> lines;
        double lineHeight;
        double ascent;
        bool clip;
    };
    std::vector<TextBox> boxes;
    boxes.reserve(band.elements.size());
    Um height = band.height;
    for (const Element& e : band.elements) {
        if (!e.visible || !e.isText())
            continue;
        const Metrics& m = metricsFor(e.font);
        std::string utf8 = elementText(e);
        LastText& last = lastTexts_[&e];
        // Each font has one Metrics, so a different pointer means a different font and the text
        // must be measured again.
        if (last.metrics != &m || last.utf8 != utf8) {
            last.text = QString::fromStdString(utf8);
            last.utf8 = std::move(utf8);
            last.metrics = &m;
            last.oneLine = !last.text.contains(QLatin1Char('\n'));
            last.width = last.oneLine ? m.width(last.text) : 0.0;
        }
        const QString text = last.text;
        TextBox box{&e, e.left, e.width, e.height, {}, m.height, m.ascent, false};
        const bool oneLine = last.oneLine;
        const double textWidth = last.width;
        // The box takes the text's width and keeps the edge its alignment names: with left 10000,
        // width 30000 and a text of 12000, left becomes 28000 for right and 19000 for centre.
        if (e.autoSize && !e.wordWrap && oneLine) {
            const Um w = ceilUm(textWidth);
            if (e.alignment == HAlign::Right)
                box.left = e.left + e.width - w;
            else if (e.alignment == HAlign::Center)
                box.left = e.left + (e.width - w) / 2;
            box.width = w;
        }
        if ((e.wordWrap || e.kind == ElementKind::Memo) && oneLine && textWidth <= box.width) {
            box.lines.push_back(Line{text, textWidth});
        } else if (e.wordWrap || e.kind == ElementKind::Memo) {
            box.lines = wrap(text, m, box.width);
        } else if (oneLine) {
            box.lines.push_back(Line{text, textWidth});
        } else {
            for (const QString& line : text.split(QLatin1Char('\n')))
                box.lines.push_back(Line{line, m.width(line)});
        }
        // The 1 µm of tolerance keeps rounding from clipping a text in a box sized to that text.
        if (!e.wordWrap && e.kind != ElementKind::Memo)
            for (const Line& line : box.lines)
                if (line.width > box.width + 1)
                    box.clip = true;
        // Rounded once over the total, not per line: three lines of 4130.4 need 12392, not 12393.
        const Um needed = ceilUm(box.lineHeight * static_cast<double>(box.lines.size()));
        if (e.stretch && needed > box.height) {
            box.height = needed;
            if (band.stretch) {
                // Keeps the space designed below the element. In a band of 5000, an element at 500
                // with height 4000 that needs 8000 has a gap of 500, so the band becomes 9000; the
                // largest such demand wins.
                const Um gap = std::max<Um>(0, band.height - (e.top + e.height));
                height = std::max(height, e.top + box.height + gap);
            }
        }
        boxes.push_back(std::move(box));
    }

    Laid laid;
    laid.items.reserve(band.elements.size() + boxes.size());
    laid.height = height;
    const Um grow = height - band.height;
    std::size_t next = 0;
    for (const Element& e : band.elements) {
        if (!e.visible)
            continue;
        if (e.kind == ElementKind::Shape) {
            PageRect r{e.left, e.top, e.width, e.height + (e.stretchWithParent ? grow : 0), e.pen, e.fill};
            laid.items.emplace_back(std::move(r));
        } else if (e.kind == ElementKind::Line) {
            const Um h = e.height + (e.stretchWithParent ? grow : 0);
            PageLine l{};
            l.pen = e.pen;
            switch (e.linePosition) {
            case LinePosition::Top:
                l = PageLine{e.left, e.top, e.left + e.width, e.top, e.pen};
                break;
            case LinePosition::Bottom:
                l = PageLine{e.left, e.top + h, e.left + e.width, e.top + h, e.pen};
                break;
            case LinePosition::Left:
                l = PageLine{e.left, e.top, e.left, e.top + h, e.pen};
                break;
            case LinePosition::Right:
                l = PageLine{e.left + e.width, e.top, e.left + e.width, e.top + h, e.pen};
                break;
            }
            laid.items.emplace_back(std::move(l));
        } else {
            // Boxes are taken in the order the first pass made them, so both loops must skip the
            // same elements, or texts would land in the wrong boxes.
            TextBox& box = boxes[next++];
            if (!e.transparent)
                laid.items.emplace_back(
                    PageRect{box.left, e.top, box.width, box.height, Pen{0, 0, false}, e.background});
            const Um lineH = ceilUm(box.lineHeight);
            for (std::size_t i = 0; i < box.lines.size(); ++i) {
                // Rounded from the exact height so that errors do not add up: 4130.4 puts the
                // third line at 8261. Empty lines emit nothing but keep their place, since the
                // index still counts them.
                const Um y = e.top + static_cast<Um>(std::lround(box.lineHeight * static_cast<double>(i)));
                if (i > 0 && y >= e.top + box.height)
                    break; // lines below a box that does not stretch are cut off
                if (box.lines[i].text.isEmpty())
                    continue;
                laid.items.emplace_back(PageText{
                    box.left, y, box.width, lineH, std::move(box.lines[i].text), e.font, e.alignment, box.clip,
                    static_cast<Um>(std::lround(box.lines[i].width)), static_cast<Um>(std::lround(box.ascent))});
            }
        }
    }
    return laid;
}

// ---- PageCache ------------------------------------------------------------------------

PageCache::PageCache(std::unique_ptr<Generator> generator, const std::string& documentName, int cachedPages)
    : generator_(std::move(generator)), file_(std::make_unique<PageFile>(documentName, cachedPages))
{
}

PageCache::PageCache(std::vector<Page> pages) : file_(std::make_unique<PageFile>())
{
    for (Page& page : pages)
        file_->append(std::move(page));
}

PageCache::PageCache(std::unique_ptr<PageFile> pages) : file_(std::move(pages))
{
}

// Defined here because generator.h only declares PageFile, and unique_ptr needs the complete type
// to delete it.
PageCache::~PageCache() = default;

int PageCache::available() const
{
    return file_->count();
}

bool PageCache::generateOne()
{
    if (!generator_ || generator_->finished())
        return false;
    std::optional<Page> p;
    try {
        p = generator_->nextPage();
        if (p)
            file_->append(std::move(*p));
    } catch (...) {
        // Without a generator complete() is true as well, so only failed() tells a broken report
        // from a finished one. An error while storing the page ends generation in the same way.
        failed_ = true;
        generator_.reset();
        throw;
    }
    return p.has_value();
}

std::shared_ptr<const Page> PageCache::page(int number)
{
    if (number < 1)
        return nullptr;
    // With 3 pages available, asking for page 5 generates two more; the loop also stops when the
    // report ends first.
    while (available() < number && generateOne()) {}
    return file_->page(number);
}

std::shared_ptr<const Page> PageCache::held(int number)
{
    return file_->page(number);
}

void PageCache::generateAll()
{
    while (generateOne()) {}
}

} // namespace r206::report
