#pragma once
// Generation of a banded report into pages, a page at a time. A plain class: it needs a
// font files (found through fontconfig) but no window or GUI application.
//
// Order of printing: the report's BeforePrint, the page header, the title; for every row
// the footers of the groups that end and the headers of the groups that start (each group
// breaks when its field changes value, and every inner group breaks with it), then the
// detail; after the last row the footers of the open groups and the summary. Every page
// starts with the page header and the headers of the open groups that reprint, and ends
// with the page footer at the foot of the page. Each band's BeforePrint runs every time
// the band is about to print.

#include "reportengine/datasource.h"
#include "reportengine/displayformat.h"
#include "reportengine/fontface.h"
#include "reportengine/layout.h"
#include "reportengine/pagemodel.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace r206::report {

class Generator {
public:
    /// `source` may be null (a report without data prints no detail). The layout, the
    /// source and the handler must outlive the generator.
    Generator(Layout& layout, DataSource* source, std::function<void()> reportBeforePrint = {},
              const FormatSettings& settings = FormatSettings::current());
    ~Generator();
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;

    /// Generates until the next page is complete and hands it over; nullopt at the end.
    /// The first call starts the generation (the report's BeforePrint, the source's first()).
    std::optional<Page> nextPage();
    bool finished() const { return state_ == State::Done && ready_.empty(); }
    /// Rows of the source printed so far.
    long rowsPrinted() const { return rowsPrinted_; }

    /// Every page at once.
    std::vector<Page> generateAll();

private:
    enum class State { NotStarted, Rows, Done };
    struct Laid {
        std::vector<PageItem> items;
        Um height = 0;
    };
    /// A font's measures at its size, from the face's width tables.
    struct Metrics {
        const FontFace* face;
        double em;     ///< size of the em, µm
        double ascent; ///< µm
        double height; ///< ascent + descent, µm
        double width(const QString& text) const { return face->advance(text, em); }
    };
    struct Line {
        QString text;
        double width; ///< as measured, µm
    };
    /// The text an element printed last, converted and measured: consecutive rows often
    /// print the same product, lot or date, which then costs neither again.
    struct LastText {
        std::string utf8;
        QString text;
        const Metrics* metrics = nullptr;
        bool oneLine = true;
        double width = 0; ///< µm, when one line
    };
    struct Calc {
        const Element* element;
        int field;
        int resetGroup;
        double sum = 0;
        long count = 0;
    };

    void step();
    void start();
    void processRow();
    void closeGroups(int level);
    void placeBand(Band& band, bool reprint, bool body);
    Laid layoutBand(const Band& band);
    void startPage();
    void breakPage();
    void finishPage();
    void put(Laid&& laid, Um y);

    int resolveField(const std::string& name) const;
    const r206::Variant& fieldValue(int index) const;
    std::string elementText(const Element& e) const;
    const Metrics& metricsFor(const FontSpec& spec);
    std::vector<Line> wrap(const QString& text, const Metrics& m, double width) const;

    Layout& layout_;
    DataSource* source_;
    std::function<void()> reportBeforePrint_;
    DisplayFormatter formatter_;
    State state_ = State::NotStarted;
    std::deque<Page> ready_;

    std::unordered_map<std::string, int> fieldIndex_; // upper-case name -> index
    std::unordered_map<const Element*, int> elementField_;
    std::unordered_map<const Element*, std::size_t> elementCalc_;
    std::vector<Calc> calcs_;
    std::vector<int> breakFields_;
    std::vector<r206::Variant> breakValues_;
    std::vector<r206::Variant> snapshot_;
    std::vector<int> footerFields_; ///< fields that group footers print
    bool useSnapshot_ = false;
    bool firstRow_ = true;
    int openGroups_ = 0;
    long rowsPrinted_ = 0;
    r206::DateTime started_;

    Page page_;
    bool pageOpen_ = false;
    std::size_t itemsPerPage_ = 0; ///< the most items a page has held: room made at once
    bool pageHasBody_ = false;
    int pageNo_ = 0;
    Um cursor_ = 0;
    Um limit_ = 0;

    std::vector<std::pair<FontSpec, std::unique_ptr<Metrics>>> fonts_;
    std::unordered_map<const Element*, LastText> lastTexts_;
};

class PageFile;

/// The pages of a generation, produced on demand and kept outside memory: asking for page n
/// generates only up to page n, and each page generated goes into a page file (the archive
/// format, a private temporary file removed with the cache) from which it is read back when
/// asked for again, a few recent pages kept in memory. The screen device and the viewer use
/// it, so that the first page of a long report is there at once and what is held does not
/// grow with the report.
class PageCache {
public:
    explicit PageCache(std::unique_ptr<Generator> generator, const std::string& documentName = {}, int cachedPages = 8);
    /// Pages generated before (an archive): complete from the start.
    explicit PageCache(std::vector<Page> pages);
    explicit PageCache(std::unique_ptr<PageFile> pages);
    ~PageCache();
    PageCache(const PageCache&) = delete;
    PageCache& operator=(const PageCache&) = delete;

    /// Page `number` (1-based), generating up to it; null past the last page. The page
    /// stays valid as long as the pointer is held.
    std::shared_ptr<const Page> page(int number);
    /// Page `number` if it has been generated, without generating it; else null.
    std::shared_ptr<const Page> held(int number);
    /// Generates one more page; false when the report is complete. An error of the
    /// generator passes on and ends generation: the pages before it stay, and the broken
    /// generator is never asked again.
    bool generateOne();
    void generateAll();
    int available() const;
    bool complete() const { return !generator_ || generator_->finished(); }
    /// True once generation stopped on an error.
    bool failed() const { return failed_; }
    /// Where the pages are kept.
    PageFile& file() { return *file_; }

private:
    std::unique_ptr<Generator> generator_;
    bool failed_ = false;
    std::unique_ptr<PageFile> file_;
};

} // namespace r206::report
