/*
 * Moves data between XML text, a tagged Value and the typed fields of contract objects. Date-times
 * and decimals are validated on entry and then kept as the text that came in, while an XML
 * document is parsed and kept as its re-serialised root element. A FieldAccess locates a field by
 * address, picks its C++ type from the kind, and either reads it into a Value or writes one back.
 * The fromValue overloads share one rule: an empty Value resets the target, and an alternative the
 * target cannot hold throws std::invalid_argument. Type descriptions are compared by address, so
 * the built-in ones live in one static table.
 */
#include "contracts/runtime/remotable.h"

#include "contracts/runtime/xmltext.h"

#include <cstring>
#include <new>

#include <pugixml.hpp>

#include <array>
#include <charconv>
#include <stdexcept>

namespace r206::ws {

// Indexes a table by the enumerator's value, so the names have to stay in the order of Kind. A new
// enumerator needs its name at the matching position, or every later kind gets the wrong one.
std::string_view kindName(Kind kind)
{
    static constexpr std::array<std::string_view, 15> names = {
        "text",         "int32",       "int16",           "int64",   "byte",
        "double",       "boolean",     "date-time",       "decimal", "variant",
        "XML document", "enumeration", "contract object", "array",   "StreamBody"};
    return names[static_cast<std::size_t>(kind)];
}

namespace {

// Checks the bounds first, so callers may pass a position past the end and simply get false.
bool digits(std::string_view s, std::size_t pos, std::size_t n)
{
    if (pos + n > s.size())
        return false;
    for (std::size_t i = pos; i < pos + n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Does no bounds or digit check: the range must already have passed digits(), otherwise from_chars
// may read past the view or leave v at 0.
int number(std::string_view s, std::size_t pos, std::size_t n)
{
    int v = 0;
    std::from_chars(s.data() + pos, s.data() + pos + n, v);
    return v;
}

// Days from 30/12/1899 of a civil date (proleptic Gregorian).
long long civilDays(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day at the end of the year; January and
    // February therefore belong to the year before. For 1970-01-01, y becomes 1969, era 4 and yoe
    // 369.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Counting March as month 0, (153 * month + 2) / 5 gives the days before that month: 0, 31,
    // 61, 92 and so on. January is month 10, so 1970-01-01 has doy 306 and doe 135080.
    const unsigned doy = (153u * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Each 400-year era has 146097 days. For 1970-01-01, 4 * 146097 + 135080 is 719468, which the
    // subtraction cancels, leaving 25569.
    return era * 146097 + static_cast<long long>(doe) - 719468 + 25569; // 1970-01-01 is day 25569
}

bool leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

// Validates the whole text before assigning it, so a refused value leaves the previous one in
// place. The accepted spelling is stored unchanged, including its fraction digits and zone suffix.
void TXSDateTime::XSToNative(std::string_view t)
{
    // YYYY-MM-DDThh:mm:ss[.f+][Z|(+|-)hh:mm]
    const auto bad = [&] {
        // Quotes at most 64 characters, so that a huge input does not end up whole in the error
        // message.
        return std::invalid_argument("'" + std::string(t.substr(0, 64)) + "' is not an XML date-time");
    };
    // The length test has to come first, because the fixed positions after it are indexed without
    // further checks. A year of more than four digits fails here, since position 4 must be a
    // hyphen.
    if (t.size() < 19 || !digits(t, 0, 4) || t[4] != '-' || !digits(t, 5, 2) || t[7] != '-' || !digits(t, 8, 2)
        || t[10] != 'T' || !digits(t, 11, 2) || t[13] != ':' || !digits(t, 14, 2) || t[16] != ':' || !digits(t, 17, 2))
        throw bad();
    const int y = number(t, 0, 4), mo = number(t, 5, 2), d = number(t, 8, 2);
    static constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month range is tested before monthDays is indexed with it. 1900-02-29 is refused and
    // 2000-02-29 accepted, as 1900 is no leap year; year 0000, hour 24 and second 60 are refused
    // too.
    if (y == 0 || mo < 1 || mo > 12 || d < 1 || d > monthDays[mo - 1] + (mo == 2 && leap(y) ? 1 : 0)
        || number(t, 11, 2) > 23 || number(t, 14, 2) > 59 || number(t, 17, 2) > 59)
        throw bad();
    std::size_t pos = 19;
    if (pos < t.size() && t[pos] == '.') {
        // A point needs at least one digit after it, so "12:00:00." is refused. For ".250" n is 3
        // and pos moves from 19 to 23.
        std::size_t n = 0;
        while (pos + 1 + n < t.size() && t[pos + 1 + n] >= '0' && t[pos + 1 + n] <= '9')
            ++n;
        if (n == 0)
            throw bad();
        pos += 1 + n;
    }
    if (pos < t.size()) {
        // The suffix is optional. An offset takes six characters, sign and hh:mm, and the digits()
        // calls and the size test keep a truncated one such as "+03:" from being read past its
        // end.
        if (t[pos] == 'Z')
            ++pos;
        else if ((t[pos] == '+' || t[pos] == '-') && digits(t, pos + 1, 2) && pos + 3 < t.size() && t[pos + 3] == ':'
                 && digits(t, pos + 4, 2) && number(t, pos + 1, 2) <= 14 && number(t, pos + 4, 2) <= 59)
            pos += 6;
        else
            throw bad();
    }
    // Catches anything left after the suffix, such as a second "Z".
    if (pos != t.size())
        throw bad();
    text_.assign(t);
}

// Gives days since 30/12/1899 with the time as a fraction of a day: 1899-12-31T12:00:00 becomes
// 1.5. The stored text must hold at least the 19 fixed characters, because number() does not check
// bounds. A zone suffix is not applied, so the result is the clock time as written.
double TXSDateTime::AsDateTime() const
{
    const std::string_view t = text_;
    double fraction = 0;
    if (t.size() > 19 && t[19] == '.') {
        // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01. The loop
        // ends at the zone suffix or the end of the text.
        double scale = 0.1;
        for (std::size_t i = 20; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, scale /= 10)
            fraction += (t[i] - '0') * scale;
    }
    const double seconds = number(t, 11, 2) * 3600.0 + number(t, 14, 2) * 60.0 + number(t, 17, 2) + fraction;
    return static_cast<double>(civilDays(number(t, 0, 4), number(t, 5, 2), number(t, 8, 2))) + seconds / 86400.0;
}

// Keeps the decimal as text, so no digits are lost to binary rounding. A failing input throws
// before the assignment and leaves the old text.
void TXSDecimal::XSToNative(std::string_view t)
{
    std::size_t pos = 0;
    if (pos < t.size() && (t[pos] == '+' || t[pos] == '-'))
        ++pos;
    std::size_t intDigits = 0, fracDigits = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9')
        ++pos, ++intDigits;
    if (pos < t.size() && t[pos] == '.') {
        ++pos;
        while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9')
            ++pos, ++fracDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "", "+", "." and
    // "1e3" are refused. Surrounding blanks are refused as well.
    if (pos != t.size() || intDigits + fracDigits == 0)
        throw std::invalid_argument("'" + std::string(t.substr(0, 64)) + "' is not an XML decimal");
    text_.assign(t);
}

// The checks run from the parse to the declared document type to the character-level scan, and
// xml_ is set only once all of them have passed.
IXMLDocument::IXMLDocument(std::string_view xml)
{
    pugi::xml_document doc;
    // pugixml never expands entities a document declares; a document type declaration is
    // refused outright.
    const auto result = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_doctype);
    // Text that parses but holds no element, such as a lone comment, is refused here too; the
    // message then cannot come from the parser's result, which reports success.
    if (!result || !doc.document_element())
        throw std::invalid_argument(std::string("not an XML document: ")
                                    + (result ? "no element" : result.description()));
    // parse_doctype makes the declaration appear as a child node of the document. Without that
    // flag pugixml would skip it silently and this loop would find nothing to refuse.
    for (auto node : doc.children())
        if (node.type() == pugi::node_doctype)
            throw std::invalid_argument("not an XML document: a document type declaration is not accepted");
    // Characters XML 1.0 forbids, bytes that are not UTF-8, undeclared entities: pugixml keeps
    // them, and the document would reach a message as text no reader accepts.
    if (const auto fault = internal::documentFault(xml))
        throw std::invalid_argument("not an XML document: byte " + std::to_string(fault->offset) + ": " + fault->what);
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* data, std::size_t size) override { out.append(static_cast<const char*>(data), size); }
    } writer;
    // Printing only the root element leaves out the XML declaration and anything beside the root,
    // so the result can be placed inside another document. format_raw adds no indentation or line
    // breaks.
    doc.document_element().print(writer, "", pugi::format_raw);
    xml_ = std::move(writer.out);
}

// Recurses to the topmost ancestor first, so inherited properties come before the type's own, each
// group in declaration order. The pointers refer to the props of the type descriptions themselves
// and are valid only as long as those are.
std::vector<const PropInfo*> TypeInfo::allProps() const
{
    std::vector<const PropInfo*> out;
    if (parent)
        out = parent().allProps();
    for (const auto& p : props)
        out.push_back(&p);
    return out;
}

// Compares addresses, not names, so a type must be described by one single TypeInfo object. A type
// counts as its own ancestor.
bool TypeInfo::isA(const TypeInfo& other) const
{
    for (const TypeInfo* t = this; t; t = t->parent ? &t->parent() : nullptr)
        if (t == &other)
            return true;
    return false;
}

const TypeInfo& builtinType(Kind kind)
{
    // Built once, on the first call, with each entry at the index of its kind. The references
    // handed out stay valid and keep the same address, which isA depends on.
    static const std::array<TypeInfo, 15> infos = [] {
        std::array<TypeInfo, 15> a{};
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i].kind = static_cast<Kind>(i);
            a[i].name = kindName(a[i].kind);
        }
        a[static_cast<std::size_t>(Kind::StreamBody)].name = "StreamBody";
        return a;
    }();
    return infos[static_cast<std::size_t>(kind)];
}

namespace detail {

Value toValue(const std::string& v)
{
    return Value{v};
}
Value toValue(std::int64_t v)
{
    return Value{v};
}
Value toValue(double v)
{
    return Value{v};
}
Value toValue(bool v)
{
    return Value{v};
}
// A null pointer becomes an empty Value, which is how an absent date-time stays distinct from one
// that has text.
Value toValue(const TXSDateTime* v)
{
    return v ? Value{v->NativeToXS()} : Value{};
}
Value toValue(const TXSDecimal* v)
{
    return v ? Value{v->NativeToXS()} : Value{};
}
Value toValue(const Variant& v)
{
    return std::visit(
        [](const auto& x) -> Value {
            using X = std::decay_t<decltype(x)>;
            // An empty variant has to become an empty Value, so that readers meet the same
            // "nothing" as for a null pointer.
            if constexpr (std::is_same_v<X, std::monostate>)
                return Value{};
            else
                return Value{x};
        },
        v);
}
Value toValue(const IXMLDocumentRef& v)
{
    return v ? Value{v} : Value{};
}
Value toValue(const StreamBody& v)
{
    return Value{std::vector<std::uint8_t>(v.begin(), v.end())};
}

namespace {
// Must not return: takeObject ends with this call and has no return statement after it.
[[noreturn]] void wrongValue(const char* what)
{
    throw std::invalid_argument(std::string("expected ") + what);
}
} // namespace

void fromValue(Value&& in, std::string& out)
{
    if (auto* s = std::get_if<std::string>(&in.v))
        out = std::move(*s);
    else if (std::holds_alternative<std::monostate>(in.v))
        out.clear();
    else
        wrongValue("text");
}
void fromValue(Value&& in, std::int64_t& out)
{
    if (auto* i = std::get_if<std::int64_t>(&in.v))
        out = *i;
    else if (std::holds_alternative<std::monostate>(in.v))
        out = 0;
    else
        wrongValue("an integer");
}
// Also takes an integer, so a Value holding 3 gives 3.0; the integer overload does not accept a
// double in return.
void fromValue(Value&& in, double& out)
{
    if (auto* d = std::get_if<double>(&in.v))
        out = *d;
    else if (auto* i = std::get_if<std::int64_t>(&in.v))
        out = static_cast<double>(*i);
    else if (std::holds_alternative<std::monostate>(in.v))
        out = 0;
    else
        wrongValue("a number");
}
void fromValue(Value&& in, bool& out)
{
    if (auto* b = std::get_if<bool>(&in.v))
        out = *b;
    else if (std::holds_alternative<std::monostate>(in.v))
        out = false;
    else
        wrongValue("a boolean");
}
// Hands a newly allocated object to the holder of out. The pointer out held before is overwritten,
// not freed here, so the caller has to deal with it first. If the text is refused, the throw comes
// before the assignment and out is unchanged.
void fromValue(Value&& in, TXSDateTime*& out)
{
    if (std::holds_alternative<std::monostate>(in.v)) {
        out = nullptr;
        return;
    }
    auto* s = std::get_if<std::string>(&in.v);
    if (!s)
        wrongValue("a date-time");
    out = new TXSDateTime(*s);
}
// Follows the same ownership rule as the date-time overload: a new object on success, null for an
// empty Value, and no release of the earlier pointer.
void fromValue(Value&& in, TXSDecimal*& out)
{
    if (std::holds_alternative<std::monostate>(in.v)) {
        out = nullptr;
        return;
    }
    auto* s = std::get_if<std::string>(&in.v);
    if (!s)
        wrongValue("a decimal");
    out = new TXSDecimal(*s);
}
void fromValue(Value&& in, Variant& out)
{
    // The test is made at compile time for each alternative of Value: the empty state and the four
    // simple ones are moved across, while objects, documents and bytes end in the throw.
    std::visit(
        [&](auto& x) {
            using X = std::decay_t<decltype(x)>;
            if constexpr (
                std::is_same_v<
                    X,
                    std::
                        monostate> || std::is_same_v<X, std::string> || std::is_same_v<X, std::int64_t> || std::is_same_v<X, double> || std::is_same_v<X, bool>)
                out = std::move(x);
            else
                wrongValue("a variant value");
        },
        in.v);
}
void fromValue(Value&& in, IXMLDocumentRef& out)
{
    if (auto* d = std::get_if<IXMLDocumentRef>(&in.v))
        out = std::move(*d);
    else if (std::holds_alternative<std::monostate>(in.v))
        out.reset();
    else
        wrongValue("an XML document");
}
void fromValue(Value&& in, StreamBody& out)
{
    if (auto* b = std::get_if<std::vector<std::uint8_t>>(&in.v))
        out = StreamBody(std::move(*b));
    else if (std::holds_alternative<std::monostate>(in.v))
        out = StreamBody();
    else
        wrongValue("bytes");
}
// Passes on the pointer itself without copying the object. An empty Value gives null, which the
// caller's storeObject then receives.
TRemotable* takeObject(Value&& in)
{
    if (auto* o = std::get_if<TRemotable*>(&in.v))
        return *o;
    if (std::holds_alternative<std::monostate>(in.v))
        return nullptr;
    wrongValue("a contract object");
}

} // namespace detail

// ─── Property accessors ─────────────────────────────────────────────────────────────────────

namespace {

const char* fieldAddress(const TRemotable& object, FieldAddress address, std::uint32_t index)
{
    // The accessor only computes an address; reading through it keeps the object const.
    return static_cast<const char*>(address(const_cast<TRemotable&>(object), index));
}

char* fieldAddress(TRemotable& object, FieldAddress address, std::uint32_t index)
{
    return static_cast<char*>(address(object, index));
}

// Nothing checks T against the real field: it must be exactly the member's type, which the
// switches on kind in FieldAccess take care of.
template <class T> const T& fieldAt(const TRemotable& object, FieldAddress address, std::uint32_t index)
{
    return *static_cast<const T*>(static_cast<const void*>(fieldAddress(object, address, index)));
}

template <class T> T& fieldAt(TRemotable& object, FieldAddress address, std::uint32_t index)
{
    return *static_cast<T*>(static_cast<void*>(fieldAddress(object, address, index)));
}

} // namespace

// The kind must match the declared type of the member behind address, since it alone decides how
// the bytes are read.
Value FieldAccess::operator()(const TRemotable& object) const
{
    switch (kind) {
    case Kind::Text:
        return detail::get(fieldAt<std::string>(object, address, index));
    case Kind::Int32:
        return detail::get(fieldAt<std::int32_t>(object, address, index));
    case Kind::Int16:
        return detail::get(fieldAt<std::int16_t>(object, address, index));
    case Kind::Int64:
        return detail::get(fieldAt<std::int64_t>(object, address, index));
    case Kind::Byte:
        return detail::get(fieldAt<std::uint8_t>(object, address, index));
    case Kind::Double:
        return detail::get(fieldAt<double>(object, address, index));
    case Kind::Boolean:
        return detail::get(fieldAt<bool>(object, address, index));
    case Kind::DateTime:
        return detail::get(fieldAt<TXSDateTime*>(object, address, index));
    case Kind::Decimal:
        return detail::get(fieldAt<TXSDecimal*>(object, address, index));
    case Kind::Variant:
        return detail::get(fieldAt<Variant>(object, address, index));
    case Kind::XmlDocument:
        return detail::get(fieldAt<IXMLDocumentRef>(object, address, index));
    case Kind::StreamBody:
        return detail::get(fieldAt<StreamBody>(object, address, index));
    case Kind::Enumeration: {
        // An enumeration field is a scoped enum over std::int32_t: its bytes are its ordinal.
        std::int32_t ordinal = 0;
        std::memcpy(&ordinal, fieldAddress(object, address, index), sizeof ordinal);
        return Value{std::int64_t{ordinal}};
    }
    case Kind::Object:
        // The concrete class or element type is not known here, so the type description's own
        // functions read the raw address.
        return Value{type().loadObject(fieldAddress(object, address, index))};
    case Kind::Array:
        return type().loadArray(fieldAddress(object, address, index));
    }
    // Reached only by a kind that none of the cases names; the result is an empty Value.
    return {};
}

// Mirrors the reading operator case by case, so a kind added to one needs its case in the other
// with the same C++ type.
void FieldAccess::operator()(TRemotable& object, Value&& value) const
{
    switch (kind) {
    case Kind::Text:
        detail::set(fieldAt<std::string>(object, address, index), std::move(value));
        return;
    case Kind::Int32:
        detail::set(fieldAt<std::int32_t>(object, address, index), std::move(value));
        return;
    case Kind::Int16:
        detail::set(fieldAt<std::int16_t>(object, address, index), std::move(value));
        return;
    case Kind::Int64:
        detail::set(fieldAt<std::int64_t>(object, address, index), std::move(value));
        return;
    case Kind::Byte:
        detail::set(fieldAt<std::uint8_t>(object, address, index), std::move(value));
        return;
    case Kind::Double:
        detail::set(fieldAt<double>(object, address, index), std::move(value));
        return;
    case Kind::Boolean:
        detail::set(fieldAt<bool>(object, address, index), std::move(value));
        return;
    case Kind::DateTime:
        detail::set(fieldAt<TXSDateTime*>(object, address, index), std::move(value));
        return;
    case Kind::Decimal:
        detail::set(fieldAt<TXSDecimal*>(object, address, index), std::move(value));
        return;
    case Kind::Variant:
        detail::set(fieldAt<Variant>(object, address, index), std::move(value));
        return;
    case Kind::XmlDocument:
        detail::set(fieldAt<IXMLDocumentRef>(object, address, index), std::move(value));
        return;
    case Kind::StreamBody:
        detail::set(fieldAt<StreamBody>(object, address, index), std::move(value));
        return;
    case Kind::Enumeration: {
        // Converts into a local first, so a value that is refused throws before any byte of the
        // field changes. The copy goes through memcpy because the field's actual type is some
        // enum, not std::int32_t.
        std::int32_t ordinal = 0;
        detail::set(ordinal, std::move(value));
        std::memcpy(fieldAddress(object, address, index), &ordinal, sizeof ordinal);
        return;
    }
    case Kind::Object:
        type().storeObject(fieldAddress(object, address, index), detail::takeObject(std::move(value)));
        return;
    case Kind::Array:
        type().storeArray(fieldAddress(object, address, index), std::move(value));
        return;
    }
}

// Without an address there is no flag to consult and the answer is true; otherwise the bool field
// at that address decides.
bool StorageTest::operator()(const TRemotable& object) const
{
    return !address || fieldAt<bool>(object, address, index);
}

// Sets the flag field to true and does nothing when there is no address, so callers need not test
// for one.
void SpecifiedMark::operator()(TRemotable& object) const
{
    if (address)
        fieldAt<bool>(object, address, index) = true;
}

} // namespace r206::ws
