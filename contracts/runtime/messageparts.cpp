// Pieces the message writers and readers share: names and paths, XML text, namespace scopes,
// the xsi attributes, the variant and subclass helpers, scalar values, the limits a message is
// read within and the response envelope. Both message styles (soap.cpp: document/literal and
// the HTTP bindings; soap_encoded.cpp: RPC/encoded) build on this file; neither needs the other.

#include "contracts/runtime/messageparts.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace r206::ws::internal {

// ─── Shared helpers ─────────────────────────────────────────────────────────────────────────

/// The namespace a class's own properties are written in: the one it is registered with.
std::string_view classNs(const TypeInfo& cls, std::string_view fallback)
{
    // The lookup goes by the descriptor's address and returns the first registration, so a class
    // registered by two units is written in the first unit's namespace. `fallback` serves classes
    // with no entry at all.
    if (const XSEntry* e = RemClassRegistry().find(cls))
        return e->uri;
    return fallback;
}

/// The XML name of a type: the registered one, the built-in XSD name of a scalar, else its
/// C++ name.
std::string_view xmlNameOf(const TypeInfo& type)
{
    // Scalars and variants are answered before the registry is asked, so registering such a type
    // under another name does not change what is returned here. Enumerations, objects, arrays, XML
    // documents and stream bodies go on to the lookup below.
    switch (type.kind) {
    case Kind::Text:
        return "string";
    case Kind::Int32:
        return "int";
    case Kind::Int16:
        return "short";
    case Kind::Int64:
        return "long";
    case Kind::Byte:
        return "unsignedByte";
    case Kind::Double:
        return "double";
    case Kind::Boolean:
        return "boolean";
    case Kind::DateTime:
        return "dateTime";
    case Kind::Decimal:
        return "decimal";
    case Kind::Variant:
        return "anyType";
    default:
        break;
    }
    if (const XSEntry* e = RemClassRegistry().find(type))
        return e->xmlName();
    return type.name;
}

// Builds on a copy, so sibling elements can extend the same parent path: "/Envelope" and "Body"
// give "/Envelope/Body".
std::string childPath(const std::string& path, std::string_view name)
{
    std::string out = path;
    out += '/';
    out += name;
    return out;
}

// `index` counts from zero while the path counts from one: index 0 of "item" under "/list" gives
// "/list/item[1]".
std::string itemPath(const std::string& path, std::string_view name, std::size_t index)
{
    return childPath(path, name) + '[' + std::to_string(index + 1) + ']';
}

// A character's position is its six-bit value; base64() indexes the table and unbase64() searches
// it, so both depend on this order.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and writes them as four characters of six bits: "Man" becomes
// "TWFu". No bytes give an empty string.
std::string base64(const std::vector<std::uint8_t>& bytes)
{
    std::string out;
    // The exact output length, counting a partial group as a whole one: 4 bytes give (4 + 2) / 3 *
    // 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round to a huge unsigned number for
    // fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += kBase64[(n >> 6) & 63];
        out += kBase64[n & 63];
    }
    // One or two bytes remain; the missing ones count as zero bits and their characters become
    // '='. "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        const unsigned n = (bytes[i] << 16) | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        out += kBase64[(n >> 18) & 63];
        out += kBase64[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Shifts six bits in per character and takes a byte out whenever eight are there. Bytes are
// appended to `out`, which is not cleared first, and after a false result it may hold what was
// decoded before the bad character, so the caller has to discard it.
bool unbase64(std::string_view text, std::vector<std::uint8_t>& out)
{
    unsigned buffer = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (char c : text) {
        // Line breaks and indentation inside the element are skipped, so wrapped base64 text
        // decodes like unwrapped text.
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding)
            return false; // data after padding
        // strchr also finds the terminating NUL of the table, so a NUL character needs its own
        // test or it would decode as value 64.
        const char* p = std::strchr(kBase64, c);
        if (!p || c == '\0')
            return false;
        // Old bits falling off the top of the unsigned buffer do no harm: at most 12 pending bits
        // matter. For "TQ==", 19 and 16 give 19 * 64 + 16 = 1232; with 12 bits pending, 1232 >> 4
        // = 77, the byte 'M', and the four bits left are dropped.
        buffer = (buffer << 6) | static_cast<unsigned>(p - kBase64);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return padding <= 2;
}

std::string doubleText(double d)
{
    // XML Schema spells these values NaN, INF and -INF, whereas to_chars would write "nan" and
    // "inf"; real() reads the same three spellings back.
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d > 0 ? "INF" : "-INF";
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 0.1 stays "0.1". The longest results, such as -2.2250738585072014e-308,
    // take 24 characters, so the buffer suffices. No NUL is written, hence the length from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// Offset 0 is reported as byte 1, and the count runs within the value, not within the whole
// message.
SoapError textError(std::string path, const TextFault& fault)
{
    return SoapError(std::move(path), "the text cannot be written in XML: " + fault.what + " (byte "
                                          + std::to_string(fault.offset + 1) + " of the text)");
}

std::string print(const pugi::xml_document& doc)
{
    StringWriter w;
    w.out.reserve(4096);
    // The declaration is suppressed because a fixed one is put in front below; pugixml would
    // otherwise add its own. Raw format matters too: indentation would add whitespace to the
    // message.
    doc.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // A carriage return in a value would reach the reader as a line feed (XML end-of-line
    // handling): it is written as a character reference. Raw output holds no other CR.
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // Sizes the string for the usual case without carriage returns; each one replaced adds four
    // characters and may make the string grow.
    out.reserve(w.out.size() + out.size());
    for (char c : w.out) {
        if (c == '\r')
            out += "&#13;";
        else
            out += c;
    }
    return out;
}

// ─── Reading ────────────────────────────────────────────────────────────────────────────────

QName qname(const Scope& scope, std::string_view raw, const std::string& path)
{
    // The first colon splits the name, so "a:b" has prefix "a" and local name "b". The parts are
    // views: `local` points into `raw` and `ns` into what the scope refers to, so the result must
    // not outlive the document.
    const std::size_t colon = raw.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : raw.substr(0, colon);
    const std::string_view local = colon == std::string_view::npos ? raw : raw.substr(colon + 1);
    // An empty prefix resolves even when no default namespace is declared, to the empty URI, so
    // the error below concerns named prefixes alone.
    const auto uri = scope.resolve(prefix);
    if (!uri)
        throw SoapError(path, "undeclared namespace prefix '" + std::string(prefix) + "'");
    return {*uri, local};
}

XsiAttrs xsiAttrs(const Scope& scope, pugi::xml_node node, const std::string& path)
{
    XsiAttrs out;
    for (pugi::xml_attribute a : node.attributes()) {
        const std::string_view n = a.name();
        const std::size_t colon = n.find(':');
        // A default namespace does not apply to attributes, so one without a prefix cannot be an
        // xsi attribute; names starting with "xmlns:" are declarations, not data.
        if (colon == std::string_view::npos || n.substr(0, colon) == "xmlns")
            continue;
        const auto uri = scope.resolve(n.substr(0, colon));
        // An undeclared prefix on an attribute is passed over here, while qname() makes it an
        // error for element names and xsi:type values.
        if (!uri || *uri != kXsiNs)
            continue;
        if (n.substr(colon + 1) == "nil") {
            const std::string_view v = a.value();
            if (v == "true" || v == "1")
                out.nil = true;
            else if (v != "false" && v != "0")
                throw SoapError(path, "xsi:nil must be true or false");
        } else if (n.substr(colon + 1) == "type") {
            // Kept as written, pointing into the document. The prefix is resolved later by
            // objectClass() or readScalar(), which need the scope of this same element.
            out.type = a.value();
        }
    }
    return out;
}

const XSEntry* derivedClass(const TRemotable& obj, const TypeInfo& declared, const std::string& path)
{
    // With no C++ type recorded there is nothing to compare with, so the object is taken as
    // `declared`, just as when its class matches exactly.
    if (!declared.cppType || typeid(obj) == *declared.cppType)
        return nullptr;
    const XSEntry* e = RemClassRegistry().findClass(typeid(obj));
    // Having an entry is not enough: a registered class from another branch of the hierarchy is
    // refused as well, since the element promises a `declared`.
    if (!e || !e->type->isA(declared))
        throw SoapError(path, "the object is not a registered " + std::string(declared.name));
    return e;
}

const TypeInfo& objectClass(const Scope& scope, const TypeInfo& declared, const XsiAttrs& xsi, const std::string& path)
{
    const TypeInfo* type = &declared;
    // Without xsi:type the declared class stands. An unprefixed type name resolves to the default
    // namespace in scope, as qname() does for elements.
    if (xsi.type) {
        const QName q = qname(scope, xsi.type, path);
        const XSEntry* e = RemClassRegistry().find(q.ns, q.local);
        // The message chooses the class here, so the name must belong to a class entry and that
        // class must descend from `declared`; without the isA test the caller could be handed an
        // object of an unrelated class.
        if (!e || !e->isClass || !e->type->isA(declared))
            throw SoapError(path, "xsi:type '" + std::string(xsi.type) + "' is not a registered "
                                      + std::string(xmlNameOf(declared)));
        type = e->type;
    }
    // Applies to the declared class as well as to one named by xsi:type, so a caller may use
    // `create` on the result without testing it.
    if (!type->create)
        throw SoapError(path, "the type " + std::string(type->name) + " cannot be created");
    return *type;
}

namespace {

// `Int` sets the accepted range, since from_chars reports overflow for that type: "300" fails for
// std::uint8_t and passes for std::int16_t. The result is widened to the 64 bits that a Value
// holds for integers of every width.
template <class Int> std::int64_t integer(const std::string& s, const std::string& path, const char* what)
{
    std::string_view t = s;
    // from_chars skips no whitespace, so the four XML blank characters are trimmed by hand at both
    // ends.
    while (!t.empty() && (t.front() == ' ' || t.front() == '\n' || t.front() == '\t' || t.front() == '\r'))
        t.remove_prefix(1);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\n' || t.back() == '\t' || t.back() == '\r'))
        t.remove_suffix(1);
    // A leading plus is valid in XML Schema integers, but from_chars refuses it.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    Int v{};
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // Three failures meet here: nothing left after trimming, no number or one out of range, and
    // trailing characters as in "12abc". The message quotes at most 64 characters, so a huge value
    // does not swell the error.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw SoapError(path, "'" + s.substr(0, 64) + "' is not " + what);
    return static_cast<std::int64_t>(v);
}

double real(const std::string& s, const std::string& path)
{
    if (s == "INF")
        return std::numeric_limits<double>::infinity();
    if (s == "-INF")
        return -std::numeric_limits<double>::infinity();
    if (s == "NaN")
        return std::numeric_limits<double>::quiet_NaN();
    double v = 0;
    // Steps over a leading plus, which from_chars refuses; the emptiness test comes first so that
    // s[0] is read for non-empty text alone.
    const char* begin = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(begin, s.data() + s.size(), v);
    // The whole text must be consumed, so "1.5x" fails, and a number outside the range of a
    // double, such as "1e999", fails through r.ec.
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
        throw SoapError(path, "'" + s.substr(0, 64) + "' is not a double");
    return v;
}

} // namespace

/// The text content of a simple element; an element child is an error.
std::string elementText(pugi::xml_node node, const std::string& path)
{
    // Text can arrive in several nodes, split by a CDATA section or a comment, so the pieces are
    // joined: "ab<![CDATA[c]]>" gives "abc". An element without content gives the empty string.
    std::string out;
    for (pugi::xml_node c : node.children()) {
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            out += c.value();
        else if (c.type() == pugi::node_element)
            throw SoapError(path, "unexpected element '" + std::string(c.name()) + "' in a simple value");
    }
    return out;
}

// Blank text has to pass because parse() keeps whitespace-only nodes, so the indentation between
// elements turns up here. Nodes other than text and CDATA are ignored.
void noText(pugi::xml_node c, const std::string& path)
{
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
        for (const char* p = c.value(); *p; ++p)
            if (*p != ' ' && *p != '\n' && *p != '\r' && *p != '\t')
                throw SoapError(path, "unexpected text in a structured element");
    }
}

// `xsi.type` matters for variants alone, and `xsi.nil` is not looked at, so a caller that honours
// nil must do so before calling. Each failure carries `path`.
Value readScalar(const Scope& scope, pugi::xml_node node, const TypeInfo& type, const XsiAttrs& xsi,
                 const std::string& path)
{
    switch (type.kind) {
    case Kind::Text:
        return Value{elementText(node, path)};
    case Kind::Int32:
        return Value{integer<std::int32_t>(elementText(node, path), path, "an int32")};
    case Kind::Int16:
        return Value{integer<std::int16_t>(elementText(node, path), path, "an int16")};
    case Kind::Int64:
        return Value{integer<std::int64_t>(elementText(node, path), path, "an int64")};
    case Kind::Byte:
        return Value{integer<std::uint8_t>(elementText(node, path), path, "a byte")};
    case Kind::Double:
        return Value{real(elementText(node, path), path)};
    case Kind::Boolean: {
        const std::string t = elementText(node, path);
        if (t == "true" || t == "1")
            return Value{true};
        if (t == "false" || t == "0")
            return Value{false};
        throw SoapError(path, "'" + t.substr(0, 64) + "' is not a boolean");
    }
    case Kind::DateTime:
    case Kind::Decimal: {
        std::string t = elementText(node, path);
        // The temporaries are built just to validate the text: their constructors throw on a bad
        // value, which becomes a SoapError naming the element. The Value keeps the text as sent.
        try {
            if (type.kind == Kind::DateTime)
                TXSDateTime{t};
            else
                TXSDecimal{t};
        } catch (const std::invalid_argument& e) {
            throw SoapError(path, e.what());
        }
        return Value{std::move(t)};
    }
    case Kind::Enumeration: {
        const std::string t = elementText(node, path);
        // The value is the position in enumValues, not the name: with the names "Red" and "Green",
        // "Green" reads as 1. The match is exact, case and blanks included.
        for (std::size_t i = 0; i < type.enumValues.size(); ++i)
            if (type.enumValues[i] == t)
                return Value{static_cast<std::int64_t>(i)};
        throw SoapError(path, "'" + t.substr(0, 64) + "' is not a value of the enumeration " + std::string(type.name));
    }
    case Kind::Variant: {
        std::string t = elementText(node, path);
        // A variant that states no type is taken as a string, whatever its text looks like.
        if (!xsi.type)
            return Value{std::move(t)};
        const QName q = qname(scope, xsi.type, path);
        if (q.ns != kXsdNs)
            throw SoapError(path, "unknown variant type '" + std::string(xsi.type) + "'");
        if (q.local == "string")
            return Value{std::move(t)};
        // The integer types share one 64-bit signed result, so an unsignedLong above
        // 9223372036854775807 is refused as out of range.
        if (q.local == "long" || q.local == "int" || q.local == "short" || q.local == "byte"
            || q.local == "unsignedByte" || q.local == "unsignedShort" || q.local == "unsignedInt"
            || q.local == "unsignedLong" || q.local == "integer")
            return Value{integer<std::int64_t>(t, path, "an integer of 64 bits")};
        if (q.local == "double" || q.local == "float")
            return Value{real(t, path)};
        // A decimal or a date-time (what a .NET service sends for an object member holding
        // one) is kept as its text, exactly as sent, once it is known to be one.
        if (q.local == "decimal" || q.local == "dateTime") {
            try {
                if (q.local == "decimal")
                    TXSDecimal{t};
                else
                    TXSDateTime{t};
            } catch (const std::invalid_argument& e) {
                throw SoapError(path, e.what());
            }
            return Value{std::move(t)};
        }
        if (q.local == "boolean") {
            if (t == "true" || t == "1")
                return Value{true};
            if (t == "false" || t == "0")
                return Value{false};
            throw SoapError(path, "'" + t.substr(0, 64) + "' is not a boolean");
        }
        throw SoapError(path, "unknown variant type '" + std::string(xsi.type) + "'");
    }
    case Kind::XmlDocument: {
        pugi::xml_node child;
        for (pugi::xml_node c : node.children()) {
            // Blank text around the root element is tolerated; other text makes noText() throw.
            if (c.type() != pugi::node_element) {
                noText(c, path);
                continue;
            }
            if (child)
                throw SoapError(path, "an XML document has one root element");
            child = c;
        }
        if (!child)
            throw SoapError(path, "the XML document is empty");
        StringWriter w;
        // Serialises the one child element back to text and lets IXMLDocument parse that; what it
        // rejects is reported with this element's path.
        child.print(w, "", pugi::format_raw);
        try {
            return Value{std::make_shared<const IXMLDocument>(w.out)};
        } catch (const std::invalid_argument& e) {
            throw SoapError(path, e.what());
        }
    }
    case Kind::StreamBody: {
        // An empty element is valid and gives an empty byte vector.
        std::vector<std::uint8_t> bytes;
        if (!unbase64(elementText(node, path), bytes))
            throw SoapError(path, "the content is not base64");
        return Value{std::move(bytes)};
    }
    case Kind::Object:
    case Kind::Array:
        break;
    }
    // Objects and arrays end here: they have structure of their own and must be read by the
    // caller, not as a scalar.
    throw SoapError(path, "unexpected type");
}

void parse(pugi::xml_document& doc, std::string_view xml, const ReadLimits& limits)
{
    // The size is tested before anything else, so an oversized message costs no scan and no parse.
    if (xml.size() > limits.maxBytes)
        throw SoapError({}, "the message has " + std::to_string(xml.size()) + " bytes, more than the limit of "
                                + std::to_string(limits.maxBytes));
    // What pugixml lets through: characters XML 1.0 forbids and bytes that are not UTF-8 (a
    // NUL would end the text pugixml reads).
    if (const auto fault = xmlTextFault(xml))
        throw SoapError({}, "malformed XML at byte " + std::to_string(fault->offset) + ": " + fault->what);
    // parse_doctype keeps the DTD as a node, which pugixml would otherwise skip silently, so the
    // loop below can refuse it. parse_ws_pcdata keeps text made of blanks alone, so a string value
    // of two spaces is not lost. load_buffer copies the input, so `xml` need not outlive `doc`.
    const pugi::xml_parse_result r = doc.load_buffer(
        xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!r)
        throw SoapError({}, std::string("malformed XML at byte ") + std::to_string(r.offset) + ": " + r.description());
    for (pugi::xml_node n : doc.children())
        if (n.type() == pugi::node_doctype)
            throw SoapError({}, "a document type declaration is not accepted (entities are never expanded)");
    if (!doc.document_element())
        throw SoapError({}, "the message has no element");
    // References to entities nothing declares (pugixml leaves them as text) and character
    // references to characters XML 1.0 forbids.
    if (const auto fault = documentReferenceFault(xml))
        throw SoapError({}, "malformed XML at byte " + std::to_string(fault->offset) + ": " + fault->what);
    // Depth, without recursion (pugixml walks the tree iteratively).
    struct DepthWalker : pugi::xml_tree_walker {
        std::size_t limit = 0;
        bool tooDeep = false;
        bool for_each(pugi::xml_node&) override
        {
            // depth() is 0 for the children of the document element. With a limit of 64, the root
            // may have 64 levels of nodes beneath it, text nodes included, and a node on the 65th
            // stops the walk.
            if (static_cast<std::size_t>(depth()) >= limit) {
                tooDeep = true;
                // Returning false ends the traversal at once; the flag is what tells the code
                // after it why.
                return false;
            }
            return true;
        }
    } walker;
    walker.limit = limits.maxDepth;
    doc.document_element().traverse(walker);
    if (walker.tooDeep)
        throw SoapError({}, "elements nested deeper than " + std::to_string(limits.maxDepth));
}

const InterfaceEntry& registeredInterface(const InterfaceInfo& iface)
{
    // The registry matches by address or by GUID, so the entry found may refer to another
    // declaration of the same interface.
    const InterfaceEntry* entry = InvRegistry().find(iface);
    if (!entry)
        throw SoapError({}, "the interface " + std::string(iface.name) + " is not registered");
    return *entry;
}

const MethodDecl& methodOf(const InterfaceInfo& iface, std::string_view operation)
{
    const MethodDecl* m = iface.method(operation);
    if (!m)
        throw SoapError({}, "the interface " + std::string(iface.name) + " has no operation " + std::string(operation));
    return *m;
}

void checkArgumentCount(const MethodDecl& m, const std::vector<Value>& args)
{
    if (args.size() > m.params.size())
        throw SoapError({}, "the operation " + std::string(m.name) + " takes " + std::to_string(m.params.size())
                                + " parameters");
}

// Finds Envelope, Body and the first body element in turn, building a chain of scopes in which
// each points to the one outside it. `top_` has no declarations and ends the chain. The scopes
// hold addresses of sibling members, which is why copying is deleted, and views into `doc`, which
// must outlive this object.
ResponseEnvelope::ResponseEnvelope(const pugi::xml_document& doc, std::string_view ns, const std::string& expected)
    : top_(nullptr, pugi::xml_node()), envelope_(&top_, doc.document_element())
{
    const pugi::xml_node envelope = doc.document_element();
    const QName e = qname(envelope_, envelope.name(), "/");
    if (e.ns != kSoapEnvelopeNs || e.local != "Envelope")
        throw SoapError("/" + std::string(e.local), "not a SOAP 1.1 envelope");
    for (pugi::xml_node c : envelope.children()) {
        if (c.type() != pugi::node_element)
            continue;
        // Each child gets a scope of its own because a prefix may be declared on the very element
        // that uses it, as in <s:Body xmlns:s="…">.
        const Scope s(&envelope_, c);
        const QName q = qname(s, c.name(), "/Envelope");
        if (q.ns == kSoapEnvelopeNs && q.local == "Body") {
            body = c;
            break;
        }
    }
    if (!body)
        throw SoapError("/Envelope", "the envelope has no Body");
    // Built in place once the Body is known; `response_` will point to it, so it must not be
    // replaced afterwards.
    body_.emplace(&envelope_, body);
    // Takes the first element and skips text; any further elements of the Body remain reachable
    // through `body`.
    for (pugi::xml_node c : body.children())
        if (c.type() == pugi::node_element) {
            response = c;
            break;
        }
    if (!response)
        throw SoapError("/Envelope/Body", "the body is empty");
    response_.emplace(&*body_, response);
    const QName r = qname(*response_, response.name(), "/Envelope/Body");
    responsePath = "/Envelope/Body/" + std::string(r.local);
    // A Fault is recognised before the name is compared with `expected`, so the caller gets a
    // SoapFault with the service's code and text instead of an unknown-element error.
    if (r.ns == kSoapEnvelopeNs && r.local == "Fault") {
        // SOAP 1.1 leaves faultstring and faultcode unqualified, so a lookup by plain name finds
        // them. A missing code becomes an empty string and a missing text "(no text)".
        const pugi::xml_node fault = response.child("faultstring");
        const pugi::xml_node code = response.child("faultcode");
        throw SoapFault(responsePath, code ? code.text().get() : "", fault ? fault.text().get() : "(no text)");
    }
    // Both the local name and the namespace must match; a response with the right name in another
    // namespace is refused too.
    if (r.local != expected || r.ns != ns)
        throw SoapError(responsePath, "unknown element '" + std::string(r.local) + "'; expected '" + expected + "'");
}

} // namespace r206::ws::internal
