#pragma once
// The layout model of a banded report. Every length is in thousandths of a millimetre,
// positions relative to the top left of the band that holds the element. Layouts are data
// (see LAYOUT_FORMAT.md); code reaches their components by name through Report.

#include "reportengine/fonts.h"
#include "reportengine/units.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace r206::report {

enum class HAlign { Left, Center, Right };

struct Pen {
    std::uint32_t color = 0x000000;
    Um width = 0; ///< 0 draws the thinnest line the device can show
    bool visible = true;
    friend bool operator==(const Pen&, const Pen&) = default;
};

enum class ElementKind {
    Label,          ///< static text, caption settable by code
    DBText,         ///< a field of the current row through a display format
    DBCalc,         ///< running sum or count of a field, reset per group
    SystemVariable, ///< page number, current date or time
    Memo,           ///< static multi-line text
    Shape,          ///< rectangle (optionally filled)
    Line,           ///< a line along one side of its box
};

enum class CalcType { Sum, Count };
enum class SystemVariableKind { PageNo, Date, Time, DateTime };
enum class LinePosition { Top, Bottom, Left, Right };

class Element {
public:
    ElementKind kind = ElementKind::Label;
    std::string name;
    Um left = 0, top = 0, width = 0, height = 0;
    bool visible = true;

    // Text elements (Label, DBText, DBCalc, SystemVariable, Memo).
    FontSpec font;
    HAlign alignment = HAlign::Left;
    bool autoSize = false;   ///< the box takes the width of its text
    bool wordWrap = false;   ///< lines wrap at word boundaries within the width
    bool stretch = false;    ///< the box grows downwards to hold every line
    bool transparent = true; ///< false paints `background` behind the text
    std::uint32_t background = 0xFFFFFF;
    std::string caption;               ///< Label
    std::string field;                 ///< DBText, DBCalc
    std::string displayFormat;         ///< DBText, DBCalc, SystemVariable
    CalcType calcType = CalcType::Sum; ///< DBCalc
    std::string resetGroup;            ///< DBCalc: group whose start resets it; "" = never
    SystemVariableKind variable = SystemVariableKind::PageNo;
    std::vector<std::string> lines; ///< Memo

    // Shapes and lines.
    Pen pen;
    std::optional<std::uint32_t> fill; ///< Shape: none = not filled
    bool stretchWithParent = false;    ///< Shape, Line: grows with its band
    LinePosition linePosition = LinePosition::Top;

    void setCaption(std::string text) { caption = std::move(text); }
    void setVisible(bool v) { visible = v; }
    bool isText() const { return kind != ElementKind::Shape && kind != ElementKind::Line; }
};

enum class BandKind { Title, PageHeader, GroupHeader, GroupFooter, Detail, Summary, PageFooter };

class Band {
public:
    BandKind kind = BandKind::Detail;
    std::string name;
    Um height = 0;
    bool stretch = false; ///< grows with its stretching elements
    bool visible = true;
    std::vector<Element> elements;

    /// Runs each time the band is about to print (a reprinted group header too).
    std::function<void()> beforePrint;

    /// True while a group header prints again at the top of a following page.
    bool reprinting() const { return reprinting_; }
    void setVisible(bool v) { visible = v; }

private:
    friend class Generator;
    bool reprinting_ = false;
};

struct Group {
    std::string name;
    std::string breakName; ///< field whose change starts a new group
    bool reprintHeaderOnSubsequentPage = true;
    bool newPage = false; ///< each group (but the first) starts a page
    Band header;
    Band footer;
};

struct Paper {
    Um width = 210000; ///< of the sheet as designed (portrait)
    Um height = 297000;
    bool landscape = false;
    std::string printerName = "Default";
    std::string bin = "Default";
    bool duplex = false;
    Um pageWidth() const { return landscape ? height : width; }
    Um pageHeight() const { return landscape ? width : height; }
};

struct Margins {
    Um left = 6350, top = 6350, right = 6350, bottom = 6350;
};

struct Columns {
    int count = 1;
    Um width = 0; ///< 0 = the width between the margins
};

struct OutputSettings {
    bool allowPrintToFile = false;
    std::string defaultFileType = "PDF";
    std::string defaultFileName;
    bool allowArchive = false;
    std::string archiveFileName;
    bool cachePages = true;
};

class SigningKey;

/// Signing of the PDF files written with these settings (reportengine/pdfsign.h).
struct PdfSigning {
    std::string keyFile;                   ///< PKCS#12 file; empty: the files are not signed
    std::string reason;                    ///< the signature's reason ("" for none)
    std::string location;                  ///< the signature's location ("" for none)
    bool allowExpired = false;             ///< sign also with an expired certificate
    std::shared_ptr<const SigningKey> key; ///< loaded already: used instead of keyFile
};

struct PdfSettings {
    bool embedFontSubsets = true;
    int imageCompressionLevel = 25;
    bool encrypt = false;
    /// PDF/A-2b (metadata, sRGB output intent, font character sets, file identifier); false
    /// writes a plain PDF.
    bool pdfa = true;
    PdfSigning signing;
};

struct Layout {
    std::string name;
    std::string documentName = "Report";
    Paper paper;
    Margins margins;
    Columns columns;
    OutputSettings output;
    PdfSettings pdf;
    std::optional<Band> title;
    std::optional<Band> pageHeader;
    std::vector<Group> groups; ///< outermost first
    std::optional<Band> detail;
    std::optional<Band> summary;
    std::optional<Band> pageFooter;

    /// Every band, in printing order of the layout (title, page header, group headers
    /// outer to inner, detail, group footers inner to outer, summary, page footer).
    std::vector<Band*> bands();
    std::vector<const Band*> bands() const;

    Um printableWidth() const { return paper.pageWidth() - margins.left - margins.right; }
};

/// Checks names (unique, non-empty where code reaches them), group break fields and calc
/// reset groups; throws r206::Error naming the first fault.
void validate(const Layout& layout);

} // namespace r206::report
