/*
 * Backs the contracts command: it prints what the registries hold and turns JSON into operation
 * arguments and results back into JSON. runContracts picks the subcommand, looks up the interface
 * and its method, and passes values between the JSON converters and the ws functions that build,
 * read or send messages. Object values are raw pointers, so the vector of owners filled while
 * arguments are read must outlive the values. Wrong usage returns 2 and a SOAP fault 4, while
 * other failures leave as exceptions, except inside a batch, where they become that entry's
 * result.
 */
#include "contracts/inspect.h"

#include "contracts/units.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <ostream>
#include <set>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace r206::contracts {

namespace {

// Keeps a field within one column and one line. The backslash is doubled as well, so that a
// backslash followed by t in the text stays distinct from an escaped tab.
std::string tsv(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One unit's row; writeStats starts a new one for each unit, so no count carries over.
struct Counts {
    std::size_t interfaces = 0, typeClasses = 0, elementClasses = 0, arrays = 0, enumerations = 0, operations = 0;
};

} // namespace

// The array is static, so the returned span stays valid after the call.
std::span<const std::string_view> platformUnits()
{
    static constexpr std::array<std::string_view, 4> units = {"WSCargas", "WSNFe", "WSCTe", "WSMDFe"};
    return units;
}

// Goes through both registries again for every unit name, which keeps the rows in the order of
// unitNames. A name without entries still gets a row, of zeros.
void writeStats(std::ostream& out, std::span<const std::string_view> unitNames,
                std::span<const std::string_view> platform)
{
    out << "UNIT\tINTERFACES\tTYPE_CLASSES\tELEMENT_CLASSES\tARRAYS\tENUMERATIONS\tOPERATIONS\n";
    const auto& types = ws::RemClassRegistry();
    const auto& inv = ws::InvRegistry();
    for (std::string_view unit : unitNames) {
        Counts c;
        for (const auto& e : inv.interfaces())
            if (e.unit == unit) {
                ++c.interfaces;
                c.operations += e.info->methods.size();
            }
        for (const auto& e : types.entries()) {
            if (e.unit != unit)
                continue;
            // A class counts as an element class or a type class, not both. Entries that are not
            // classes and have some other kind add to no column.
            if (e.isClass)
                ++(e.type->elementClass ? c.elementClasses : c.typeClasses);
            else if (e.type->kind == ws::Kind::Array || e.type->kind == ws::Kind::StreamBody)
                ++c.arrays; // StreamBody, the byte array of raw content, is one of the array types
            else if (e.type->kind == ws::Kind::Enumeration)
                ++c.enumerations;
        }
        out << tsv(unit) << '\t' << c.interfaces << '\t' << c.typeClasses << '\t' << c.elementClasses << '\t'
            << c.arrays << '\t' << c.enumerations << '\t' << c.operations << '\n';
    }
    // The sets are keyed by namespace and XML name, so a type registered alike by two platform
    // units adds 2 to the unit rows together but 1 here. Element classes are left out.
    std::set<std::pair<std::string, std::string>> complexTypes, arrays, enumerations;
    for (const auto& e : types.entries()) {
        bool inPlatform = false;
        for (std::string_view u : platform)
            inPlatform = inPlatform || e.unit == u;
        if (!inPlatform)
            continue;
        if (e.isClass && !e.type->elementClass)
            complexTypes.emplace(e.uri, e.xmlName());
        else if (!e.isClass && (e.type->kind == ws::Kind::Array || e.type->kind == ws::Kind::StreamBody))
            arrays.emplace(e.uri, e.xmlName());
        else if (!e.isClass && e.type->kind == ws::Kind::Enumeration)
            enumerations.emplace(e.uri, e.xmlName());
    }
    // The dashes hold the places of columns that have no distinct count, so this row keeps the
    // header's seven columns.
    out << "DISTINCT_PLATFORM\t-\t" << complexTypes.size() << "\t-\t" << arrays.size() << '\t' << enumerations.size()
        << "\t-\n";
}

// An empty unit selects the calls of every unit. Names are compared exactly.
void writeList(std::ostream& out, std::string_view unit)
{
    constexpr std::size_t argColumns = 6;
    for (const auto& call : ws::registrationLog()) {
        if (!unit.empty() && call.unit != unit)
            continue;
        out << call.sequence << '\t' << tsv(call.unit) << '\t' << call.call;
        // Short calls are padded to keep the column count fixed: two arguments are followed by
        // four empty columns. Arguments past the sixth would not be printed.
        for (std::size_t i = 0; i < argColumns; ++i)
            out << '\t' << (i < call.args.size() ? tsv(call.args[i]) : std::string());
        out << '\n';
    }
}

// Throws instead of returning null, so callers can use the reference without a test.
const ws::InterfaceInfo& findInterface(std::string_view name)
{
    const ws::InterfaceEntry* e = ws::InvRegistry().find(name);
    if (!e)
        throw std::runtime_error("unknown interface '" + std::string(name) + "'");
    return *e->info;
}

namespace {

using nlohmann::json;

// Builds values from JSON as the contract's type description directs. Objects it creates are held
// in the caller's vector until a parent object takes them over, so an exception midway leaves none
// without an owner.
class JsonArguments {
public:
    explicit JsonArguments(std::vector<std::unique_ptr<ws::TRemotable>>& owned) : owned_(owned) {}

    // Recurses through arrays and objects, extending path on the way, so that an error names the
    // exact spot, such as cargo.items[2].weight. A JSON null gives an empty value whatever the
    // kind.
    ws::Value value(const json& j, const ws::TypeInfo& type, const std::string& path)
    {
        if (j.is_null())
            return ws::Value{};
        // Only makes the exception; the callers throw it.
        const auto bad = [&](const char* expected) {
            return std::runtime_error(path + ": expected " + expected + ", got " + std::string(j.type_name()));
        };
        switch (type.kind) {
        case ws::Kind::Text:
            if (!j.is_string())
                throw bad("text");
            return ws::Value{j.get<std::string>()};
        case ws::Kind::Int32:
        case ws::Kind::Int16:
        case ws::Kind::Int64:
        case ws::Kind::Byte: {
            if (!j.is_number_integer())
                throw bad("an integer");
            const auto limits = integerRange(type.kind);
            // The parser stores non-negative integers as unsigned, and one above the int64 maximum
            // would turn negative if read as signed, so the two forms are compared separately. For
            // a Byte, 300 fails the first test (300 > 255) and -1 the second (-1 < 0).
            if (j.is_number_unsigned()
                    ? j.get<std::uint64_t>() > static_cast<std::uint64_t>(limits.second)
                    : (j.get<std::int64_t>() < limits.first || j.get<std::int64_t>() > limits.second))
                throw std::runtime_error(path + ": " + j.dump() + " is outside the range of "
                                         + std::string(ws::kindName(type.kind)));
            return ws::Value{j.get<std::int64_t>()};
        }
        case ws::Kind::Double:
            // Integers are accepted too, so 5 is read as 5.0.
            if (!j.is_number())
                throw bad("a number");
            return ws::Value{j.get<double>()};
        case ws::Kind::Boolean:
            if (!j.is_boolean())
                throw bad("true or false");
            return ws::Value{j.get<bool>()};
        case ws::Kind::DateTime:
        case ws::Kind::Decimal: {
            // A decimal may also be a JSON integer, whose digits are taken as they are: 12 becomes
            // "12". A number with a fraction is refused, since the parser has already made it a
            // binary double, which cannot hold most decimal fractions exactly.
            std::string text;
            if (j.is_string())
                text = j.get<std::string>();
            else if (type.kind == ws::Kind::Decimal && j.is_number_integer())
                text = j.dump();
            else
                throw bad(type.kind == ws::Kind::Decimal ? "a decimal as text" : "a date-time as text");
            // The temporary objects only check the text; the value passed on is the text itself.
            // The braces matter: with parentheses the statement would be read as declaring a new
            // variable named text. The catch adds the path to the message.
            try {
                if (type.kind == ws::Kind::DateTime)
                    ws::TXSDateTime{text};
                else
                    ws::TXSDecimal{text};
            } catch (const std::invalid_argument& e) {
                throw std::runtime_error(path + ": " + e.what());
            }
            return ws::Value{std::move(text)};
        }
        case ws::Kind::Variant:
            if (j.is_string())
                return ws::Value{j.get<std::string>()};
            if (j.is_boolean())
                return ws::Value{j.get<bool>()};
            // Integers must be tested before numbers in general, because is_number is also true
            // for them and 5 would become a double.
            if (j.is_number_integer())
                return ws::Value{j.get<std::int64_t>()};
            if (j.is_number())
                return ws::Value{j.get<double>()};
            throw bad("text, a number or a boolean");
        case ws::Kind::XmlDocument:
            if (!j.is_string())
                throw bad("XML text");
            try {
                return ws::Value{std::make_shared<const ws::IXMLDocument>(j.get<std::string>())};
            } catch (const std::invalid_argument& e) {
                throw std::runtime_error(path + ": " + e.what());
            }
        case ws::Kind::StreamBody: {
            if (!j.is_array())
                throw bad("an array of bytes");
            std::vector<std::uint8_t> bytes;
            for (std::size_t i = 0; i < j.size(); ++i) {
                // is_number_unsigned already refuses negative numbers and fractions, leaving only
                // the upper bound to test. Positions in messages count from 1, here and for
                // arrays.
                if (!j[i].is_number_unsigned() || j[i].get<std::uint64_t>() > 255)
                    throw std::runtime_error(path + "[" + std::to_string(i + 1) + "]: expected a byte (0-255)");
                bytes.push_back(static_cast<std::uint8_t>(j[i].get<std::uint64_t>()));
            }
            return ws::Value{std::move(bytes)};
        }
        case ws::Kind::Enumeration: {
            if (!j.is_string())
                throw bad("one of the enumeration's values");
            const std::string v = j.get<std::string>();
            // An enumeration travels as the position of its text in enumValues, which toJson turns
            // back: with the values "A" and "B", "B" is stored as 1. The match is exact, including
            // case.
            for (std::size_t i = 0; i < type.enumValues.size(); ++i)
                if (type.enumValues[i] == v)
                    return ws::Value{static_cast<std::int64_t>(i)};
            throw std::runtime_error(path + ": '" + v + "' is not a value of " + std::string(type.name));
        }
        case ws::Kind::Array: {
            if (!j.is_array())
                throw bad("an array");
            ws::ValueList items;
            for (std::size_t i = 0; i < j.size(); ++i)
                items.push_back(value(j[i], type.element(), path + "[" + std::to_string(i + 1) + "]"));
            return ws::Value{std::move(items)};
        }
        case ws::Kind::Object:
            return ws::Value{object(j, type, path)};
        }
        // Reached only by a kind that has no case above.
        throw bad("a value");
    }

private:
    static std::pair<std::int64_t, std::int64_t> integerRange(ws::Kind kind)
    {
        switch (kind) {
        case ws::Kind::Int16:
            return {INT16_MIN, INT16_MAX};
        case ws::Kind::Int32:
            return {INT32_MIN, INT32_MAX};
        case ws::Kind::Byte:
            return {0, 255};
        // Int64 is the kind that value sends here; its limits exclude only unsigned numbers above
        // the int64 maximum.
        default:
            return {INT64_MIN, INT64_MAX};
        }
    }

    // Creates the object and fills the properties named in the JSON; the others stay as create
    // left them. While it is being filled it belongs to the local pointer, so an error in a later
    // property frees it.
    ws::TRemotable* object(const json& j, const ws::TypeInfo& type, const std::string& path)
    {
        if (!j.is_object())
            throw std::runtime_error(path + ": expected an object, got " + std::string(j.type_name()));
        std::unique_ptr<ws::TRemotable> obj(type.create());
        const auto props = type.allProps();
        for (const auto& [key, item] : j.items()) {
            const ws::PropInfo* prop = nullptr;
            // The loop does not stop at a match, so if two properties have the same name the later
            // one is used.
            for (const ws::PropInfo* p : props)
                if (p->name == key)
                    prop = p;
            const std::string p_path = path + "." + key;
            if (!prop)
                throw std::runtime_error(p_path + ": " + std::string(type.name) + " has no such property");
            // Entries added past this mark were made for this property: an array of three objects
            // leaves three. Deeper objects are no longer among them, since each level hands over
            // its own children before it adds itself.
            const std::size_t mark = owned_.size();
            ws::Value v = value(item, prop->type(), p_path);
            prop->set(*obj, std::move(v));
            // The owners must let go before the resize, which would otherwise destroy objects that
            // obj now points to.
            for (std::size_t i = mark; i < owned_.size(); ++i)
                (void)owned_[i].release(); // now owned by obj
            owned_.resize(mark);
            // This also happens for an explicit null, so a key given as null counts as specified,
            // unlike a key left out.
            if (prop->markSpecified)
                prop->markSpecified(*obj); // as the property's setter does
        }
        // Added only once its properties are done, so that the caller's mark covers this object
        // and nothing below it.
        owned_.push_back(std::move(obj));
        return owned_.back().get();
    }

    // The caller's vector. At the end it owns the objects that no other object holds, and it must
    // live as long as the values returned.
    std::vector<std::unique_ptr<ws::TRemotable>>& owned_;
};

/// Stops at the first array or object nested deeper than the limit; builds nothing.
struct DepthCheck : nlohmann::json_sax<json> {
    // The limit is inclusive: with 2, [[1]] passes and the third bracket of [[[1]]] stops the
    // parse.
    explicit DepthCheck(std::size_t limit) : limit_(limit) {}
    // Tells a stop for depth from a syntax error, as sax_parse returns false for both.
    bool tooDeep = false;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    // A handler that returns false ends the parse at once, so deep input is not followed any
    // further.
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t) override { return enter(); }
    bool end_array() override { return leave(); }
    // Ends the parse without an exception; the callers parse again with json::parse, which reports
    // the syntax error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool enter()
    {
        // Counts before comparing, so the outermost bracket is level 1.
        tooDeep = ++depth_ > limit_;
        return !tooDeep;
    }
    bool leave()
    {
        --depth_;
        return true;
    }
    std::size_t limit_;
    std::size_t depth_ = 0;
};

} // namespace

namespace {

// The reverse of JsonArguments::value, using the same keys and texts. An empty value becomes null
// whatever its type.
json toJson(const ws::Value& v, const ws::TypeInfo& type)
{
    if (std::holds_alternative<std::monostate>(v.v))
        return nullptr;
    switch (type.kind) {
    case ws::Kind::Object: {
        const ws::TRemotable* obj = std::get<ws::TRemotable*>(v.v);
        if (!obj)
            return nullptr;
        // An object may be of a class derived from the declared one; if that class is registered,
        // its own property list is used so that the added properties are printed too. Otherwise
        // the declared type serves.
        const ws::TypeInfo* actual = &type;
        if (const ws::XSEntry* e = ws::RemClassRegistry().findClass(typeid(*obj)); e && e->type->isA(type))
            actual = e->type;
        json out = json::object();
        for (const ws::PropInfo* p : actual->allProps()) {
            // An optional property that was not specified is left out, while a required one is
            // printed even when it is null.
            if ((p->flags & ws::IS_OPTN) && !p->specified(*obj))
                continue;
            out[std::string(p->name)] = toJson(p->get(*obj), p->type());
        }
        return out;
    }
    case ws::Kind::Array: {
        json out = json::array();
        // A value that holds no list still gives an empty JSON array.
        if (const auto* items = std::get_if<ws::ValueList>(&v.v))
            for (const ws::Value& item : *items)
                out.push_back(toJson(item, type.element()));
        return out;
    }
    case ws::Kind::Enumeration: {
        const auto i = std::get<std::int64_t>(v.v);
        // A position outside the table is printed as a number, so an unknown value stays visible
        // instead of reading out of bounds.
        if (i >= 0 && static_cast<std::size_t>(i) < type.enumValues.size())
            return std::string(type.enumValues[static_cast<std::size_t>(i)]);
        return i;
    }
    case ws::Kind::XmlDocument:
        return std::get<ws::IXMLDocumentRef>(v.v)->XML();
    default:
        break;
    }
    // From here the alternative held decides, not the kind. That serves Variant, whose content may
    // be any of several, and gives decimals and date-times back as the text they are stored as.
    if (const auto* s = std::get_if<std::string>(&v.v))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v.v))
        return *i;
    if (const auto* d = std::get_if<double>(&v.v)) {
        // JSON has no such numbers and the library would write null for them, so they become text.
        if (std::isnan(*d))
            return "NaN";
        if (std::isinf(*d))
            return *d > 0 ? "INF" : "-INF";
        return *d;
    }
    if (const auto* b = std::get_if<bool>(&v.v))
        return *b;
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&v.v)) {
        // Written as an array of numbers, the form that a StreamBody argument takes.
        json out = json::array();
        for (std::uint8_t c : *bytes)
            out.push_back(c);
        return out;
    }
    return nullptr;
}

} // namespace

// A null type stands for an operation without a result and prints null. The replace handler puts a
// substitute character for invalid UTF-8, where the default would throw.
std::string resultToJson(const ws::TypeInfo* type, const ws::Value& value)
{
    const json j = type ? toJson(value, *type) : json(nullptr);
    return j.dump(2, ' ', false, json::error_handler_t::replace);
}

// Returns one value per parameter, in the order the method declares them and not that of the JSON;
// a missing parameter gives an empty value. Object values point into owned, which the caller must
// keep until the message is built.
std::vector<ws::Value> argumentsFromJson(const ws::MethodDecl& method, std::string_view text,
                                         std::vector<std::unique_ptr<ws::TRemotable>>& owned)
{
    // The bounds of the message reader: as large and as deep as a message may be.
    const ws::ReadLimits limits;
    if (text.size() > limits.maxBytes)
        throw std::runtime_error("the JSON has " + std::to_string(text.size()) + " bytes, more than the limit of "
                                 + std::to_string(limits.maxBytes));
    // A first pass builds nothing and measures the nesting. (The parser's callback would do it
    // in one pass, but its parser looks through an array's items at the end of each object in
    // it, quadratic in their number.)
    DepthCheck depth(limits.maxDepth);
    // A plain syntax error also returns false but leaves tooDeep unset; it is passed over here and
    // reported by the full parse below with its position.
    if (!json::sax_parse(text, &depth) && depth.tooDeep)
        throw std::runtime_error("the JSON nests arrays and objects deeper than " + std::to_string(limits.maxDepth)
                                 + " levels");
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        throw std::runtime_error(std::string("the JSON is not valid: ") + e.what());
    }
    if (!j.is_object())
        throw std::runtime_error("the JSON must be an object whose keys are the parameter names");
    // Unknown names are refused before any object is built, so a misspelt parameter is an error
    // instead of being sent empty.
    for (const auto& [key, item] : j.items()) {
        bool known = false;
        for (const auto& p : method.params)
            known = known || p.name == key;
        if (!known)
            throw std::runtime_error(key + ": the operation " + std::string(method.name) + " has no such parameter");
    }
    std::vector<ws::Value> args;
    JsonArguments reader(owned);
    for (const auto& p : method.params) {
        const auto it = j.find(std::string(p.name));
        args.push_back(it == j.end() ? ws::Value{} : reader.value(*it, p.type(), std::string(p.name)));
    }
    return args;
}

} // namespace r206::contracts

#include "common/atomicfile.h"
#include "contracts/runtime/transport.h"
#include "contracts/runtime/wsdl.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

namespace r206::contracts {

// Follows each usage error and is also handed to the command's registration. The options named
// here are those that runContracts compares by text, so the two must change together.
const char* const kContractsUsage =
    "Usage: r206 contracts stats\n"
    "       r206 contracts list [--unit NAME]\n"
    "       r206 contracts action INTERFACE OPERATION\n"
    "       r206 contracts envelope INTERFACE OPERATION [--json FILE]\n"
    "       r206 contracts envelope --batch FILE\n"
    "       r206 contracts wsdl INTERFACE|--all [--out DIR] [--address URL]\n"
    "       r206 contracts read INTERFACE OPERATION [--file F]\n"
    "       r206 contracts read --batch FILE\n"
    "       r206 contracts call INTERFACE OPERATION --url URL [--json FILE] [--timeout S] [--cacert FILE]\n"
    "\n"
    "The web-service contracts the plug-in registers when it loads (the runtime first, then the\n"
    "ten contract units in their order), read from the registries as the library holds them.\n"
    "\n"
    "  stats     one TSV line per unit in registration order, header\n"
    "            UNIT INTERFACES TYPE_CLASSES ELEMENT_CLASSES ARRAYS ENUMERATIONS OPERATIONS,\n"
    "            counted from the registry entries, then DISTINCT_PLATFORM with the complex\n"
    "            types, arrays and enumerations of the four cargo-platform units counted once\n"
    "            by namespace and XML name.\n"
    "  list      every registration call in order, TSV: sequence, unit, call, then its six\n"
    "            argument columns (empty where the call has fewer). --unit NAME: one unit's.\n"
    "  action    the SOAP action of an operation, alone on a line.\n"
    "  envelope  the request of an operation as its interface sends it: a SOAP 1.1\n"
    "            document/literal envelope (interfaces with the document option), a SOAP 1.1\n"
    "            RPC/encoded envelope (the other SOAP interfaces: ISDM, ISDMCep), or for the\n"
    "            HTTP GET and POST bindings the whole HTTP/1.1 request, parameters URL-encoded\n"
    "            (printed byte for byte, CRLF line ends, nothing after a POST body). With\n"
    "            --json FILE its parameters come from a JSON object whose keys are the\n"
    "            parameter names (nested objects keyed by property names, enumerations by\n"
    "            their XML values, decimals and date-times as text); otherwise they are empty.\n"
    "            A bad value is an error naming the parameter or property.\n"
    "            --batch FILE: many requests in one run, FILE a JSON array of objects\n"
    "            {\"interface\", \"operation\", \"arguments\"}; prints a JSON array of the\n"
    "            requests as text, {\"error\": TEXT} for one that cannot be built.\n"
    "  wsdl      the WSDL 1.1 of an interface (every interface with --all) and one XML schema\n"
    "            per namespace, written into DIR (default: the current folder) as\n"
    "            INTERFACE.wsdl and INTERFACE.N.xsd; prints the files written. --address URL:\n"
    "            the service location in the WSDL's port.\n"
    "  read      reads a response of an operation (a SOAP envelope, or the plain XML of the\n"
    "            HTTP bindings) from F or standard input and prints the result as JSON, with\n"
    "            the keys --json takes. A SOAP fault prints {\"faultcode\", \"faultstring\"}\n"
    "            and exits with 4. --batch FILE: many responses in one run, FILE a JSON array\n"
    "            of {\"interface\", \"operation\", \"file\"}; prints a JSON array of the\n"
    "            results (a fault as above, {\"error\": TEXT} for one that cannot be read).\n"
    "  call      sends the request to the service at URL over HTTP or HTTPS and prints the\n"
    "            result as read does (a fault: exit 4). TLS is always verified; --cacert adds\n"
    "            a CA file. --timeout S bounds the whole exchange (default 60). Proxies follow\n"
    "            http_proxy, https_proxy and no_proxy.\n"
    "\n"
    "Exit status: 0 on success, 1 on an error, 2 on a usage error, 4 on a SOAP fault.\n";

namespace {

// Returns the exit status, so that callers can report and leave in one statement.
int usage(std::ostream& err, const std::string& message)
{
    err << "r206 contracts: " << message << "\n\n" << kContractsUsage;
    return 2;
}

/// The file's content; a file longer than `maxBytes` is refused once that many bytes are read.
std::string readFile(const std::string& path, std::size_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read '" + path + "'");
    std::string text;
    char buffer[65536];
    // gcount is tested rather than the stream, because the last short read sets the fail state and
    // still delivers bytes: a file of 70000 bytes comes as 65536, then 4464, then 0.
    while (text.size() <= maxBytes && in.read(buffer, sizeof buffer).gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Only bad means a real read error; the fail and end-of-file states are how the loop normally
    // ends.
    if (in.bad())
        throw std::runtime_error("cannot read '" + path + "'");
    if (text.size() > maxBytes)
        throw std::runtime_error("'" + path + "' has more than " + std::to_string(maxBytes) + " bytes, the limit");
    return text;
}

/// A batch file (a JSON array of requests or responses): as the message reader bounds one
/// message, but room for many of them, and two levels more for the array and its objects.
/// `entry` names what each entry of the array holds, for the message when it is no array.
nlohmann::json readBatch(const std::string& path, const char* entry)
{
    const ws::ReadLimits limits;
    // The whole file may be 16 times the size of one message; argumentsFromJson or readBounded
    // still holds each entry to the single limit.
    const std::string text = readFile(path, 16 * limits.maxBytes);
    DepthCheck depth(limits.maxDepth + 2);
    if (!nlohmann::json::sax_parse(text, &depth) && depth.tooDeep)
        throw std::runtime_error("the JSON nests arrays and objects deeper than " + std::to_string(limits.maxDepth + 2)
                                 + " levels");
    nlohmann::json batch;
    try {
        batch = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(std::string("the JSON is not valid: ") + e.what());
    }
    if (!batch.is_array())
        throw std::runtime_error(std::string("--batch takes a JSON array of ") + entry);
    return batch;
}

/// At most `max` bytes of a stream; more is an error (the reader's bound on a message).
std::string readBounded(std::istream& in, const std::string& name, std::size_t max)
{
    std::string out;
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        out.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Tested after every chunk, so endless input stops at most one buffer past the limit.
        if (out.size() > max)
            throw std::runtime_error(name + " has more than " + std::to_string(max) + " bytes");
    }
    if (in.bad())
        throw std::runtime_error("cannot read " + name);
    return out;
}

/// OPTION VALUE pairs after the positional arguments; false on an unknown or incomplete one.
bool options(const std::vector<std::string>& args, std::size_t from, std::initializer_list<std::string_view> known,
             std::map<std::string, std::string>& out)
{
    // Steps by pairs, so args[i] is an option's name and args[i + 1] its value. For wsdl X --out
    // d, from is 2 and the single pair is --out and d.
    for (std::size_t i = from; i < args.size(); i += 2) {
        bool ok = false;
        for (std::string_view k : known)
            ok = ok || args[i] == k;
        // Also refuses an option given twice, so that no value silently replaces an earlier one.
        if (!ok || i + 1 >= args.size() || out.count(args[i]))
            return false;
        out[args[i]] = args[i + 1];
    }
    return true;
}

/// Prints a result, or a fault as {"faultcode", "faultstring"} with status 4.
int printResult(std::ostream& out, const ws::MethodDecl& method, const std::function<ws::ReadResult()>& read)
{
    // The reading runs inside the try, which is why it comes as a function: a fault thrown by it
    // becomes output and a status. Other exceptions go on to the caller.
    try {
        const ws::ReadResult r = read();
        // result is null for an operation that returns nothing, so it is tested before it is
        // called.
        out << resultToJson(method.result ? &method.result() : nullptr, r.value) << '\n';
        return 0;
    } catch (const ws::SoapFault& f) {
        nlohmann::json j = {{"faultcode", f.code()}, {"faultstring", f.text()}};
        out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return 4;
    }
}

// Like findInterface, throws for an unknown name, so the reference can be used directly.
const ws::MethodDecl& findMethod(const ws::InterfaceInfo& iface, std::string_view operation)
{
    const ws::MethodDecl* m = iface.method(operation);
    if (!m)
        throw std::runtime_error("the interface " + std::string(iface.name) + " has no operation '"
                                 + std::string(operation) + "'");
    return *m;
}

} // namespace

// Each subcommand checks its argument count before it uses an argument. Results go to out and
// usage errors to err; unknown names and unreadable files are thrown to the caller.
int runContracts(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
        return usage(err, "a subcommand is needed");
    const std::string& sub = args[0];
    if (sub == "stats") {
        if (args.size() != 1)
            return usage(err, "stats takes no arguments");
        std::vector<std::string_view> names;
        for (const auto& u : units())
            names.push_back(u.name);
        writeStats(out, names, platformUnits());
        return 0;
    }
    if (sub == "list") {
        std::string unit;
        if (args.size() == 3 && args[1] == "--unit")
            unit = args[2];
        else if (args.size() != 1)
            return usage(err, "list takes only --unit NAME");
        // An unknown unit is an error, since an empty list would look like a unit without calls.
        // The log is searched too, because a unit that registered calls need not be among units().
        if (!unit.empty()) {
            bool known = false;
            for (const auto& u : units())
                known = known || u.name == unit;
            for (const auto& c : ws::registrationLog())
                known = known || c.unit == unit;
            if (!known)
                throw std::runtime_error("unknown unit '" + unit + "'");
        }
        writeList(out, unit);
        return 0;
    }
    if (sub == "action") {
        if (args.size() != 3)
            return usage(err, "action takes INTERFACE OPERATION");
        const ws::InterfaceInfo& iface = findInterface(args[1]);
        // Called only for its exception when the operation is unknown; the result is not needed.
        findMethod(iface, args[2]);
        out << ws::SOAPAction(iface, args[2]) << '\n';
        return 0;
    }
    // Must come before the plain envelope branch, which also accepts three arguments and would
    // take --batch for an interface name.
    if (sub == "envelope" && args.size() == 3 && args[1] == "--batch") {
        // Many requests in one run: a JSON array of {"interface", "operation", "arguments"}
        // in, a JSON array of the requests (or {"error": TEXT}) out.
        const nlohmann::json batch = readBatch(args[2], "{\"interface\", \"operation\", \"arguments\"}");
        nlohmann::json results = nlohmann::json::array();
        for (const auto& item : batch) {
            // Each entry has its own try, so a failure fills its place with an error and the rest
            // go on. The output has as many entries as the input, in the same order.
            try {
                if (!item.is_object() || !item.contains("interface") || !item.contains("operation"))
                    throw std::runtime_error("each entry names its interface and operation");
                const std::string op = item.at("operation").get<std::string>();
                const ws::InterfaceInfo& iface = findInterface(item.at("interface").get<std::string>());
                const ws::MethodDecl& method = findMethod(iface, op);
                // Lives for one entry only, until its request has been built as text, so a long
                // batch does not gather objects.
                std::vector<std::unique_ptr<ws::TRemotable>> owned;
                std::vector<ws::Value> values;
                // Written back to text so that the arguments pass the same checks as those from a
                // file. Without this key the value list stays empty.
                if (item.contains("arguments"))
                    values = argumentsFromJson(method, item.at("arguments").dump(), owned);
                results.push_back(ws::BuildRequest(iface, op, values));
            } catch (const std::exception& e) {
                results.push_back({{"error", e.what()}});
            }
        }
        // An indent of -1 puts the whole array on one line. The status is 0 even if entries
        // failed, so a caller has to look for their error keys.
        out << results.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return 0;
    }
    if (sub == "envelope") {
        std::string jsonFile;
        if (args.size() == 5 && args[3] == "--json")
            jsonFile = args[4];
        else if (args.size() != 3)
            return usage(err, "envelope takes INTERFACE OPERATION [--json FILE]");
        const ws::InterfaceInfo& iface = findInterface(args[1]);
        const ws::MethodDecl& method = findMethod(iface, args[2]);
        std::vector<std::unique_ptr<ws::TRemotable>> owned;
        std::vector<ws::Value> values;
        if (!jsonFile.empty())
            values = argumentsFromJson(method, readFile(jsonFile, ws::ReadLimits{}.maxBytes), owned);
        const ws::MessageStyle style = ws::messageStyle(iface);
        out << ws::BuildRequest(iface, args[2], values);
        // An envelope ends with a newline for the terminal, but an HTTP request is exact to the
        // byte, and a newline after a POST body would not belong to it.
        if (style != ws::MessageStyle::HttpGet && style != ws::MessageStyle::HttpPost)
            out << '\n';
        return 0;
    }
    if (sub == "wsdl") {
        std::map<std::string, std::string> opts;
        if (args.size() < 2 || !options(args, 2, {"--out", "--address"}, opts))
            return usage(err, "wsdl takes INTERFACE or --all, then [--out DIR] [--address URL]");
        std::vector<const ws::InterfaceInfo*> ifaces;
        if (args[1] == "--all") {
            // One address cannot serve several interfaces, so it is refused with --all.
            if (opts.count("--address"))
                return usage(err, "--address names one interface's service");
            std::set<std::string_view> seen;
            // An interface that is registered more than once is written only once, at its first
            // place.
            for (const auto& e : ws::InvRegistry().interfaces())
                if (seen.insert(e.info->name).second)
                    ifaces.push_back(e.info);
        } else {
            ifaces.push_back(&findInterface(args[1]));
        }
        const std::filesystem::path dir = opts.count("--out") ? opts["--out"] : ".";
        std::filesystem::create_directories(dir);
        for (const ws::InterfaceInfo* iface : ifaces) {
            // Indexing the map adds an empty address when the option was not given.
            for (const ws::WsdlFile& f : ws::BuildWsdl(*iface, opts["--address"])) {
                const std::filesystem::path path = dir / f.name;
                AtomicFile file(path.string());
                file.write(f.text);
                file.commit();
                // Printed after the commit has returned, so a file whose writing threw is not
                // listed.
                out << path.string() << '\n';
            }
        }
        return 0;
    }
    // As with envelope, this must precede the plain form, which would read --batch as an
    // interface.
    if (sub == "read" && args.size() == 3 && args[1] == "--batch") {
        // Many responses in one run: a JSON array of {"interface", "operation", "file"} in, a
        // JSON array of the results (or {"faultcode", "faultstring"}, or {"error": TEXT}) out.
        const nlohmann::json batch = readBatch(args[2], "{\"interface\", \"operation\", \"file\"}");
        nlohmann::json results = nlohmann::json::array();
        const ws::ReadLimits limits;
        for (const auto& item : batch) {
            try {
                if (!item.is_object() || !item.contains("interface") || !item.contains("operation")
                    || !item.contains("file"))
                    throw std::runtime_error("each entry names its interface, operation and file");
                const std::string op = item.at("operation").get<std::string>();
                const ws::InterfaceInfo& iface = findInterface(item.at("interface").get<std::string>());
                const ws::MethodDecl& method = findMethod(iface, op);
                const std::string file = item.at("file").get<std::string>();
                std::ifstream in(file, std::ios::binary);
                if (!in)
                    throw std::runtime_error("cannot read '" + file + "'");
                const std::string xml = readBounded(in, "'" + file + "'", limits.maxBytes);
                // printResult writes to a string that is parsed back, so a batch entry has exactly
                // the form a single read prints. Its status is dropped: a fault shows in the
                // entry, not in the exit status.
                std::ostringstream one;
                printResult(one, method, [&] { return ws::ReadResponse(iface, op, xml, limits); });
                results.push_back(nlohmann::json::parse(one.str()));
            } catch (const std::exception& e) {
                results.push_back({{"error", e.what()}});
            }
        }
        out << results.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        return 0;
    }
    if (sub == "read") {
        std::map<std::string, std::string> opts;
        if (args.size() < 3 || !options(args, 3, {"--file"}, opts))
            return usage(err, "read takes INTERFACE OPERATION [--file F]");
        const ws::InterfaceInfo& iface = findInterface(args[1]);
        const ws::MethodDecl& method = findMethod(iface, args[2]);
        const ws::ReadLimits limits;
        std::string xml;
        // Without --file the response comes from the process's standard input, read here directly
        // and not through a parameter as the output is. Both sources have the same size limit.
        if (opts.count("--file")) {
            std::ifstream in(opts["--file"], std::ios::binary);
            if (!in)
                throw std::runtime_error("cannot read '" + opts["--file"] + "'");
            xml = readBounded(in, "'" + opts["--file"] + "'", limits.maxBytes);
        } else {
            xml = readBounded(std::cin, "the standard input", limits.maxBytes);
        }
        return printResult(out, method, [&] { return ws::ReadResponse(iface, args[2], xml, limits); });
    }
    if (sub == "call") {
        std::map<std::string, std::string> opts;
        if (args.size() < 3 || !options(args, 3, {"--url", "--json", "--timeout", "--cacert"}, opts)
            || !opts.count("--url"))
            return usage(err, "call takes INTERFACE OPERATION --url URL [--json FILE] [--timeout S] [--cacert FILE]");
        const ws::InterfaceInfo& iface = findInterface(args[1]);
        const ws::MethodDecl& method = findMethod(iface, args[2]);
        ws::CallOptions call;
        if (opts.count("--timeout")) {
            const std::string& t = opts["--timeout"];
            double seconds = 0;
            const auto r = std::from_chars(t.data(), t.data() + t.size(), seconds);
            // from_chars stops at the first character it cannot use, so the end pointer is
            // compared to refuse 60s. The form !(seconds > 0) also refuses nan, and inf fails the
            // upper bound.
            if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !(seconds > 0) || seconds > 86400)
                return usage(err, "--timeout takes seconds, more than 0 and at most 86400");
            call.timeoutSeconds = seconds;
        }
        // An option not given yields an empty string here.
        call.caFile = opts["--cacert"];
        // Declared outside the --json branch because the values point to these objects and are
        // used only later, when printResult runs the call.
        std::vector<std::unique_ptr<ws::TRemotable>> owned;
        std::vector<ws::Value> values;
        if (opts.count("--json"))
            values = argumentsFromJson(method, readFile(opts["--json"], ws::ReadLimits{}.maxBytes), owned);
        const auto transport = ws::makeHttpTransport();
        return printResult(out, method,
                           [&] { return ws::Call(*transport, iface, args[2], values, opts["--url"], call); });
    }
    return usage(err, "unknown subcommand '" + sub + "'");
}

} // namespace r206::contracts
