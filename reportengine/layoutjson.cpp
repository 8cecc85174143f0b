/*
 * Turns a JSON layout document into a Layout. loadLayout reads the bytes and hands them to
 * parseLayout, which parses them, walks the tree with a Reader and then runs validate on the
 * result. The Reader descends from the document through bands and groups to elements, carrying
 * down the path of the current key, for error messages, and the font that inner levels inherit.
 * Reading is strict: an unknown key or a value of the wrong type throws an Error, so no half-read
 * Layout reaches the caller.
 */
#include "layoutjson.h"

#include "common/errors.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>

namespace r206::report {

namespace {

using json = nlohmann::json;

// Keeps no state but the document's name, so its methods can be called in any order. The small
// readers check one value and throw through fail(); font, pen, element, band and layout are built
// from them. An optional key that is absent leaves the member at the default its struct gives it.
class Reader {
public:
    explicit Reader(std::string origin) : origin_(std::move(origin)) {}

    // Because it never returns, callers can carry on as if their check had passed, and choice()
    // can end without a return statement.
    [[noreturn]] void fail(const std::string& path, const std::string& what) const
    {
        // An empty path means the root: a document that is an array gives "Layout x: document:
        // expected an object", while a nested fault gives "Layout x: bands.detail.height: must not
        // be negative".
        throw Error("Layout " + origin_ + ": " + (path.empty() ? std::string("document") : path) + ": " + what);
    }

    // Hands back its own argument, not a copy, so a caller can check a value and bind it in one
    // step; the reference holds as long as the parsed document lives. Keys are compared exactly,
    // so "Width" is refused where "width" is allowed, and a misspelt key is an error instead of a
    // setting that silently has no effect.
    const json& object(const json& j, const std::string& path, std::initializer_list<std::string_view> allowed) const
    {
        if (!j.is_object())
            fail(path, "expected an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (auto a : allowed)
                if (it.key() == a)
                    ok = true;
            if (!ok)
                fail(path, "unknown key \"" + it.key() + "\"");
        }
        return j;
    }

    Um length(const json& j, const std::string& path) const
    {
        // A number written with a fraction or an exponent is a float to the parser, so 10.0 is
        // refused just like 10.5.
        if (!j.is_number_integer())
            fail(path, "expected an integer (thousandths of a millimetre)");
        const auto v = j.get<std::int64_t>();
        // Both bounds are allowed: 100000000, which is 100 metres, passes and 100000001 fails.
        // Negative lengths pass as well; element() and band() test their own sizes afterwards.
        if (v < -100000000 || v > 100000000)
            fail(path, "length out of range");
        return static_cast<Um>(v);
    }

    bool boolean(const json& j, const std::string& path) const
    {
        if (!j.is_boolean())
            fail(path, "expected true or false");
        return j.get<bool>();
    }

    std::string text(const json& j, const std::string& path) const
    {
        if (!j.is_string())
            fail(path, "expected a string");
        return j.get<std::string>();
    }

    // Takes integers as well as fractions, so a font size can be written as 10 or as 10.5.
    double number(const json& j, const std::string& path) const
    {
        if (!j.is_number())
            fail(path, "expected a number");
        return j.get<double>();
    }

    // Packs the digits as 0xRRGGBB, with red in the highest of the three bytes and the top byte
    // zero.
    std::uint32_t color(const json& j, const std::string& path) const
    {
        const std::string s = text(j, path);
        // The length test comes first, so s[0] and the six digits below are there to be read.
        // Short forms such as "#fff" and forms with an alpha part fail here.
        if (s.size() != 7 || s[0] != '#')
            fail(path, "expected a colour as \"#RRGGBB\"");
        std::uint32_t v = 0;
        for (std::size_t i = 1; i < 7; ++i) {
            const char c = s[i];
            // Moves the digits read so far up by four bits to make room for the next one:
            // "#1A2b3C" goes through 0x1, 0x1A and 0x1A2 and ends as 0x1A2B3C. Either case of
            // letter gives the same value.
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                fail(path, "expected a colour as \"#RRGGBB\"");
        }
        return v;
    }

    // Maps a word to its enum value, or to any other T, by exact, case-sensitive comparison.
    // Callers have to name T, since it can't be deduced from a nested braced list.
    template <typename T>
    T choice(const json& j, const std::string& path,
             std::initializer_list<std::pair<std::string_view, T>> options) const
    {
        const std::string s = text(j, path);
        std::string names;
        for (const auto& [name, value] : options) {
            if (s == name)
                return value;
            // Collects the words passed over, so that when nothing matches the message lists every
            // option: "middle" as an alignment gives "middle" is not one of left, center, right.
            names += (names.empty() ? "" : ", ") + std::string(name);
        }
        fail(path, "\"" + s + "\" is not one of " + names);
    }

    // Takes the inherited font by value and overwrites just the attributes the JSON names. With a
    // base of size 10 and bold, {"size": 8} gives size 8, still bold; {"bold": false} is needed to
    // switch bold off.
    FontSpec font(const json& j, const std::string& path, FontSpec base) const
    {
        object(j, path, {"family", "size", "bold", "italic", "underline", "color"});
        // The document is const, and operator[] on a const json must not be given a missing key,
        // so lookups here and in the other readers come after a contains() test.
        if (j.contains("family"))
            base.family = text(j["family"], path + ".family");
        if (j.contains("size")) {
            base.size = number(j["size"], path + ".size");
            // Zero is refused and 500 is still allowed.
            if (base.size <= 0 || base.size > 500)
                fail(path + ".size", "font size out of range");
        }
        if (j.contains("bold"))
            base.bold = boolean(j["bold"], path + ".bold");
        if (j.contains("italic"))
            base.italic = boolean(j["italic"], path + ".italic");
        if (j.contains("underline"))
            base.underline = boolean(j["underline"], path + ".underline");
        if (j.contains("color"))
            base.color = color(j["color"], path + ".color");
        return base;
    }

    // Unlike font(), this inherits nothing: keys left out take the defaults of Pen.
    Pen pen(const json& j, const std::string& path) const
    {
        object(j, path, {"color", "width", "visible"});
        Pen p;
        if (j.contains("color"))
            p.color = color(j["color"], path + ".color");
        if (j.contains("width"))
            p.width = length(j["width"], path + ".width");
        if (j.contains("visible"))
            p.visible = boolean(j["visible"], path + ".visible");
        return p;
    }

    // Reads one element of whatever kind. defaultFont is the font of the enclosing band, already
    // merged with the document's.
    Element element(const json& j, const std::string& path, const FontSpec& defaultFont) const
    {
        // One list serves all kinds, so a key that means nothing to the element's kind, such as
        // "calc" on a label, is still read and stored.
        object(j, path, {"type",        "name",       "left",      "top",      "width",         "height",
                         "visible",     "font",       "alignment", "autoSize", "wordWrap",      "stretch",
                         "transparent", "background", "caption",   "field",    "displayFormat", "calc",
                         "resetGroup",  "variable",   "lines",     "pen",      "fill",          "stretchWithParent",
                         "position"});
        Element e;
        if (!j.contains("type"))
            fail(path, "missing \"type\"");
        e.kind = choice<ElementKind>(j["type"], path + ".type",
                                     {{"label", ElementKind::Label},
                                      {"dbText", ElementKind::DBText},
                                      {"dbCalc", ElementKind::DBCalc},
                                      {"systemVariable", ElementKind::SystemVariable},
                                      {"memo", ElementKind::Memo},
                                      {"shape", ElementKind::Shape},
                                      {"line", ElementKind::Line}});
        // A memo wraps unless told otherwise. This has to come before the "wordWrap" key is read,
        // or it would overwrite an explicit false.
        if (e.kind == ElementKind::Memo)
            e.wordWrap = true;
        if (j.contains("name"))
            e.name = text(j["name"], path + ".name");
        // Position and size have no defaults. Testing for all four first means that a missing key
        // is reported before a bad value in another one.
        for (const char* key : {"left", "top", "width", "height"}) {
            if (!j.contains(key))
                fail(path, std::string("missing \"") + key + "\"");
        }
        e.left = length(j["left"], path + ".left");
        e.top = length(j["top"], path + ".top");
        e.width = length(j["width"], path + ".width");
        e.height = length(j["height"], path + ".height");
        // Zero is allowed for both, and left and top may be negative.
        if (e.width < 0 || e.height < 0)
            fail(path, "width and height must not be negative");
        if (j.contains("visible"))
            e.visible = boolean(j["visible"], path + ".visible");
        // The element ends up with a complete font of its own, so nobody has to look up the band's
        // font later.
        e.font = j.contains("font") ? font(j["font"], path + ".font", defaultFont) : defaultFont;
        if (j.contains("alignment"))
            e.alignment = choice<HAlign>(
                j["alignment"], path + ".alignment",
                {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}});
        if (j.contains("autoSize"))
            e.autoSize = boolean(j["autoSize"], path + ".autoSize");
        if (j.contains("wordWrap"))
            e.wordWrap = boolean(j["wordWrap"], path + ".wordWrap");
        if (j.contains("stretch"))
            e.stretch = boolean(j["stretch"], path + ".stretch");
        if (j.contains("transparent"))
            e.transparent = boolean(j["transparent"], path + ".transparent");
        if (j.contains("background"))
            e.background = color(j["background"], path + ".background");
        if (j.contains("caption"))
            e.caption = text(j["caption"], path + ".caption");
        if (j.contains("field"))
            e.field = text(j["field"], path + ".field");
        if (j.contains("displayFormat"))
            e.displayFormat = text(j["displayFormat"], path + ".displayFormat");
        if (j.contains("calc"))
            e.calcType = choice<CalcType>(j["calc"], path + ".calc",
                                          {{"sum", CalcType::Sum}, {"count", CalcType::Count}});
        if (j.contains("resetGroup"))
            e.resetGroup = text(j["resetGroup"], path + ".resetGroup");
        if (j.contains("variable"))
            e.variable = choice<SystemVariableKind>(j["variable"], path + ".variable",
                                                    {{"pageNo", SystemVariableKind::PageNo},
                                                     {"date", SystemVariableKind::Date},
                                                     {"time", SystemVariableKind::Time},
                                                     {"dateTime", SystemVariableKind::DateTime}});
        if (j.contains("lines")) {
            const json& lines = j["lines"];
            if (!lines.is_array())
                fail(path + ".lines", "expected an array of strings");
            // Each string becomes one entry, in array order and with empty strings kept. The index
            // goes into the path, so a number in third place is reported at "lines[2]".
            for (std::size_t i = 0; i < lines.size(); ++i)
                e.lines.push_back(text(lines[i], path + ".lines[" + std::to_string(i) + "]"));
        }
        if (j.contains("pen"))
            e.pen = pen(j["pen"], path + ".pen");
        // null counts as absent here, so a document can state "no fill" openly. The other keys
        // refuse null as a wrong type.
        if (j.contains("fill") && !j["fill"].is_null())
            e.fill = color(j["fill"], path + ".fill");
        if (j.contains("stretchWithParent"))
            e.stretchWithParent = boolean(j["stretchWithParent"], path + ".stretchWithParent");
        if (j.contains("position"))
            e.linePosition = choice<LinePosition>(j["position"], path + ".position",
                                                  {{"top", LinePosition::Top},
                                                   {"bottom", LinePosition::Bottom},
                                                   {"left", LinePosition::Left},
                                                   {"right", LinePosition::Right}});
        // Checked at the end, when both kind and field are known. An empty string counts as
        // missing, and a "count" calculation needs a field just as a "sum" does.
        const bool needsField = e.kind == ElementKind::DBText || e.kind == ElementKind::DBCalc;
        if (needsField && e.field.empty())
            fail(path, "missing \"field\"");
        return e;
    }

    // The kind comes from the caller, which knows it from the key the band was found under; the
    // JSON has no key for it.
    Band band(const json& j, const std::string& path, BandKind kind, const FontSpec& defaultFont) const
    {
        object(j, path, {"name", "height", "stretch", "visible", "font", "elements"});
        Band b;
        b.kind = kind;
        if (j.contains("name"))
            b.name = text(j["name"], path + ".name");
        if (!j.contains("height"))
            fail(path, "missing \"height\"");
        b.height = length(j["height"], path + ".height");
        if (b.height < 0)
            fail(path + ".height", "must not be negative");
        if (j.contains("stretch"))
            b.stretch = boolean(j["stretch"], path + ".stretch");
        if (j.contains("visible"))
            b.visible = boolean(j["visible"], path + ".visible");
        // Not stored in the Band: it is just passed on to the elements. With a document font of
        // size 10, a band font of {"bold": true} and an element font of {"size": 8}, the element
        // gets size 8, bold.
        const FontSpec bandFont = j.contains("font") ? font(j["font"], path + ".font", defaultFont) : defaultFont;
        if (j.contains("elements")) {
            const json& els = j["elements"];
            if (!els.is_array())
                fail(path + ".elements", "expected an array");
            for (std::size_t i = 0; i < els.size(); ++i)
                b.elements.push_back(element(els[i], path + ".elements[" + std::to_string(i) + "]", bandFont));
        }
        return b;
    }

    // Looks keys up by name, so their order in the document doesn't matter; the order of the code
    // decides which of several faults is reported.
    Layout layout(const json& j) const
    {
        // Runs before the format test, so a document with a foreign top-level key fails on that
        // key first, whatever its format says.
        object(j, "",
               {"format", "name", "documentName", "paper", "margins", "columns", "output", "pdf", "font", "bands",
                "groups"});
        // The whole string has to match, with the version at its end, so a document marked with
        // another version is refused.
        if (!j.contains("format") || !j["format"].is_string() || j["format"] != "r206-report-layout/1")
            fail("format", "expected \"r206-report-layout/1\"");
        Layout l;
        if (j.contains("name"))
            l.name = text(j["name"], "name");
        if (j.contains("documentName"))
            l.documentName = text(j["documentName"], "documentName");
        if (j.contains("paper")) {
            const json& p = object(j["paper"], "paper",
                                   {"width", "height", "orientation", "printerName", "bin", "duplex"});
            if (p.contains("width"))
                l.paper.width = length(p["width"], "paper.width");
            if (p.contains("height"))
                l.paper.height = length(p["height"], "paper.height");
            // The layout keeps a flag, not a word: "landscape" gives true and "portrait" false.
            if (p.contains("orientation"))
                l.paper.landscape = choice<bool>(p["orientation"], "paper.orientation",
                                                 {{"portrait", false}, {"landscape", true}});
            if (p.contains("printerName"))
                l.paper.printerName = text(p["printerName"], "paper.printerName");
            if (p.contains("bin"))
                l.paper.bin = text(p["bin"], "paper.bin");
            if (p.contains("duplex"))
                l.paper.duplex = boolean(p["duplex"], "paper.duplex");
        }
        if (j.contains("margins")) {
            const json& m = object(j["margins"], "margins", {"left", "top", "right", "bottom"});
            if (m.contains("left"))
                l.margins.left = length(m["left"], "margins.left");
            if (m.contains("top"))
                l.margins.top = length(m["top"], "margins.top");
            if (m.contains("right"))
                l.margins.right = length(m["right"], "margins.right");
            if (m.contains("bottom"))
                l.margins.bottom = length(m["bottom"], "margins.bottom");
        }
        if (j.contains("columns")) {
            const json& c = object(j["columns"], "columns", {"count", "width"});
            if (c.contains("count")) {
                // A plain count, not a length, so it doesn't go through length() and its range
                // test.
                if (!c["count"].is_number_integer())
                    fail("columns.count", "expected an integer");
                l.columns.count = c["count"].get<int>();
            }
            if (c.contains("width"))
                l.columns.width = length(c["width"], "columns.width");
        }
        if (j.contains("output")) {
            const json& o = object(j["output"], "output",
                                   {"allowPrintToFile", "defaultFileType", "defaultFileName", "allowArchive",
                                    "archiveFileName", "cachePages"});
            if (o.contains("allowPrintToFile"))
                l.output.allowPrintToFile = boolean(o["allowPrintToFile"], "output.allowPrintToFile");
            if (o.contains("defaultFileType"))
                l.output.defaultFileType = text(o["defaultFileType"], "output.defaultFileType");
            if (o.contains("defaultFileName"))
                l.output.defaultFileName = text(o["defaultFileName"], "output.defaultFileName");
            if (o.contains("allowArchive"))
                l.output.allowArchive = boolean(o["allowArchive"], "output.allowArchive");
            if (o.contains("archiveFileName"))
                l.output.archiveFileName = text(o["archiveFileName"], "output.archiveFileName");
            if (o.contains("cachePages"))
                l.output.cachePages = boolean(o["cachePages"], "output.cachePages");
        }
        if (j.contains("pdf")) {
            const json& p = object(j["pdf"], "pdf", {"embedFontSubsets", "imageCompressionLevel", "encrypt"});
            if (p.contains("embedFontSubsets"))
                l.pdf.embedFontSubsets = boolean(p["embedFontSubsets"], "pdf.embedFontSubsets");
            if (p.contains("imageCompressionLevel")) {
                if (!p["imageCompressionLevel"].is_number_integer())
                    fail("pdf.imageCompressionLevel", "expected an integer");
                l.pdf.imageCompressionLevel = p["imageCompressionLevel"].get<int>();
            }
            if (p.contains("encrypt"))
                l.pdf.encrypt = boolean(p["encrypt"], "pdf.encrypt");
        }
        // Has to be ready before bands and groups are read, as both hand it down. Starting from
        // FontSpec{} means that attributes the document leaves out take the built-in defaults.
        const FontSpec defaultFont = j.contains("font") ? font(j["font"], "font", FontSpec{}) : FontSpec{};
        // A band that isn't named here keeps the state Layout gives it.
        if (j.contains("bands")) {
            const json& b = object(j["bands"], "bands", {"title", "pageHeader", "detail", "summary", "pageFooter"});
            if (b.contains("title"))
                l.title = band(b["title"], "bands.title", BandKind::Title, defaultFont);
            if (b.contains("pageHeader"))
                l.pageHeader = band(b["pageHeader"], "bands.pageHeader", BandKind::PageHeader, defaultFont);
            if (b.contains("detail"))
                l.detail = band(b["detail"], "bands.detail", BandKind::Detail, defaultFont);
            if (b.contains("summary"))
                l.summary = band(b["summary"], "bands.summary", BandKind::Summary, defaultFont);
            if (b.contains("pageFooter"))
                l.pageFooter = band(b["pageFooter"], "bands.pageFooter", BandKind::PageFooter, defaultFont);
        }
        if (j.contains("groups")) {
            const json& gs = j["groups"];
            if (!gs.is_array())
                fail("groups", "expected an array");
            // Groups keep the order they have in the array.
            for (std::size_t i = 0; i < gs.size(); ++i) {
                const std::string path = "groups[" + std::to_string(i) + "]";
                const json& g = object(gs[i], path,
                                       {"name", "breakName", "reprintHeader", "newPage", "header", "footer"});
                Group group;
                if (g.contains("name"))
                    group.name = text(g["name"], path + ".name");
                // The one key a group can't do without; name, header and footer may all be left
                // out.
                if (!g.contains("breakName"))
                    fail(path, "missing \"breakName\"");
                group.breakName = text(g["breakName"], path + ".breakName");
                if (g.contains("reprintHeader"))
                    group.reprintHeaderOnSubsequentPage = boolean(g["reprintHeader"], path + ".reprintHeader");
                if (g.contains("newPage"))
                    group.newPage = boolean(g["newPage"], path + ".newPage");
                group.header = g.contains("header")
                                   ? band(g["header"], path + ".header", BandKind::GroupHeader, defaultFont)
                                   : Band{};
                // Needed for the Band{} case, which knows nothing of its role; band() has already
                // set the kind of a header that was read. The footer is treated the same way
                // below.
                group.header.kind = BandKind::GroupHeader;
                group.footer = g.contains("footer")
                                   ? band(g["footer"], path + ".footer", BandKind::GroupFooter, defaultFont)
                                   : Band{};
                group.footer.kind = BandKind::GroupFooter;
                l.groups.push_back(std::move(group));
            }
        }
        return l;
    }

private:
    std::string origin_;
};

} // namespace

Layout parseLayout(std::string_view text, const std::string& origin)
{
    json j;
    try {
        // Works on the range, so the text needs no terminating zero. Empty text is a parse error
        // too, not an empty layout.
        j = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        throw Error("Layout " + origin + ": not valid JSON (" + e.what() + ")");
    }
    // Stays outside both try blocks: errors from the Reader already begin with "Layout" and the
    // origin, and catching them below would add that prefix twice.
    Layout layout = Reader(origin).layout(j);
    try {
        // Sees the finished Layout, after the single values have passed their checks. Its errors
        // don't come from the Reader, so the document's name is added here.
        validate(layout);
    } catch (const Error& e) {
        throw Error("Layout " + origin + ": " + e.what());
    }
    return layout;
}

Layout loadLayout(const QString& path)
{
    // QFile opens resource paths beginning with ":/" in the same way as paths on disk, so both
    // need no separate handling.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error("Layout " + path.toStdString() + ": cannot be read (" + file.errorString().toStdString() + ")");
    // Must stay alive during the call below, because the string_view points into it without
    // copying.
    const QByteArray data = file.readAll();
    return parseLayout(std::string_view(data.constData(), static_cast<std::size_t>(data.size())), path.toStdString());
}

} // namespace r206::report
