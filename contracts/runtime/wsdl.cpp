/*
 * Builds the WSDL 1.1 description of a registered interface, with one XML Schema file per
 * namespace. BuildWsdl makes a Generator for the interface's message style, and its run method
 * writes the frame of the WSDL and then the messages of that style. A reference to a registered
 * type queues that type, and run drains the queue until no new type turns up. Schemas are created
 * on first use and gather prefixes and imports as references are made, so the import elements and
 * the files are written last, once nothing more can be added.
 */
#include "contracts/runtime/wsdl.h"

#include "contracts/runtime/messageparts.h"
#include "contracts/runtime/soap.h"

#include <pugixml.hpp>

#include <deque>
#include <map>
#include <memory>
#include <set>

namespace r206::ws {

namespace {

using internal::xmlNameOf;

constexpr std::string_view kWsdlNs = "http://schemas.xmlsoap.org/wsdl/";
constexpr std::string_view kWsdlSoapNs = "http://schemas.xmlsoap.org/wsdl/soap/";
constexpr std::string_view kWsdlHttpNs = "http://schemas.xmlsoap.org/wsdl/http/";
constexpr std::string_view kWsdlMimeNs = "http://schemas.xmlsoap.org/wsdl/mime/";
constexpr std::string_view kSoapHttpTransport = "http://schemas.xmlsoap.org/soap/http";

std::string str(std::string_view s)
{
    return std::string(s);
}

void attr(pugi::xml_node node, const char* name, std::string_view value)
{
    // The value goes through a std::string because set_value reads up to a null character, which a
    // string_view need not have at its end.
    node.append_attribute(name).set_value(str(value).c_str());
}

pugi::xml_node child(pugi::xml_node parent, const char* name)
{
    return parent.append_child(name);
}

/// One schema document: the definitions of one namespace.
struct Schema {
    std::string ns;
    std::string file;
    pugi::xml_document doc;
    // A handle into `doc`, which owns the nodes, so it is usable only as long as this Schema
    // lives.
    pugi::xml_node root;
    std::vector<std::pair<std::string, std::string>> prefixes; ///< namespace → prefix
    // Namespaces this schema refers to; run turns them into xs:import elements once the
    // definitions are complete.
    std::set<std::string> imports;
    // The pointer tells a repeated definition of one type from two types that claim the same name.
    std::map<std::string, const TypeInfo*> typeNames; ///< complexType/simpleType names defined
    // An operation's wrapper holds the text "(wrapper)" here, which equals no type reference,
    // since those consist of a prefix, a colon and a name.
    std::map<std::string, std::string> elements;      ///< global element → its type reference
};

// Holds the state of one description and serves for a single run: its tables only grow, and defs_
// points into a document that is local to run. The interface and its registry entry are kept by
// reference and must outlive it.
class Generator {
public:
    Generator(const InterfaceInfo& iface, const InterfaceEntry& entry, MessageStyle style)
        : iface_(iface), entry_(entry), style_(style), encoded_(style == MessageStyle::RpcEncoded)
    {
    }

    std::vector<WsdlFile> run(std::string_view address);

private:
    Schema& schema(std::string_view ns);
    std::string prefix(Schema& s, std::string_view uri);
    std::string qref(Schema& s, std::string_view uri, std::string_view local)
    {
        return prefix(s, uri) + ":" + str(local);
    }
    std::string typeRef(Schema& s, const TypeInfo& type, std::string_view itemName, const std::string& where);
    void element(Schema& s, pugi::xml_node seq, std::string_view name, const TypeInfo& type, ParamFlags flags,
                 std::string_view itemName, std::string_view itemNs, std::string_view ns, const std::string& where);
    void globalElement(Schema& s, std::string_view name, const std::string& typeQName, const std::string& where);
    void define(const TypeInfo& type);
    void defineClass(const TypeInfo& type, const XSEntry& e);
    void defineArray(const TypeInfo& type, const XSEntry& e);
    static const TypeInfo& canonical(const TypeInfo& type);
    std::string itemOf(const TypeInfo& array, std::string_view hint) const;
    pugi::xml_node newType(Schema& s, const char* kind, std::string_view name, const TypeInfo& type);

    void documentMessages(pugi::xml_node defs, pugi::xml_node portType, pugi::xml_node binding);
    void encodedMessages(pugi::xml_node defs, pugi::xml_node portType, pugi::xml_node binding);
    void httpMessages(pugi::xml_node defs, pugi::xml_node portType, pugi::xml_node binding, bool post);
    std::string wsdlRef(std::string_view uri, std::string_view local);

    const InterfaceInfo& iface_;
    const InterfaceEntry& entry_;
    MessageStyle style_;
    bool encoded_;
    // Held by pointer so that a Schema& stays valid when another schema is added; defineClass, for
    // one, keeps its reference across calls that may create schemas.
    std::vector<std::unique_ptr<Schema>> schemas_;
    // Filled by typeRef and read by defineArray, which works because an array's definition is
    // written after the reference that queued it.
    std::map<const TypeInfo*, std::string> arrayItems_; ///< array type → its item name
    std::set<const TypeInfo*> defined_;
    std::deque<const TypeInfo*> pending_;
    pugi::xml_node defs_;
    // Prefixes declared on the WSDL's root, kept apart from those of each Schema because a prefix
    // has meaning only in the document that declares it.
    std::vector<std::pair<std::string, std::string>> wsdlPrefixes_;
};

Schema& Generator::schema(std::string_view ns)
{
    for (auto& s : schemas_)
        if (s->ns == ns)
            return *s;
    auto s = std::make_unique<Schema>();
    s->ns = str(ns);
    // The number is the position in schemas_: for an interface ICargas the first namespace used
    // gets ICargas.0.xsd and the second ICargas.1.xsd.
    s->file = str(iface_.name) + "." + std::to_string(schemas_.size()) + ".xsd";
    s->root = s->doc.append_child("xs:schema");
    attr(s->root, "xmlns:xs", kXsdNs);
    if (!ns.empty()) {
        attr(s->root, "xmlns:tns", ns);
        attr(s->root, "targetNamespace", ns);
    }
    // Local elements are in the target namespace by default in literal style and in none in
    // encoded style. That is why element() writes an unqualified `form` for literal schemas only.
    attr(s->root, "elementFormDefault", encoded_ ? "unqualified" : "qualified");
    schemas_.push_back(std::move(s));
    return *schemas_.back();
}

std::string Generator::prefix(Schema& s, std::string_view uri)
{
    if (uri == kXsdNs)
        return "xs";
    if (uri == s.ns)
        return "tns";
    // Both prefixes are declared at most once. Only soapenc is also imported, because the schema
    // refers to its definitions; wsdl merely prefixes the arrayType attribute that defineArray
    // writes.
    if (uri == kSoapEncodingNs || uri == kWsdlNs) {
        const char* p = uri == kWsdlNs ? "wsdl" : "soapenc";
        if (!s.root.attribute((std::string("xmlns:") + p).c_str()))
            attr(s.root, (std::string("xmlns:") + p).c_str(), uri);
        if (uri == kSoapEncodingNs)
            s.imports.insert(str(uri));
        return p;
    }
    for (const auto& [u, p] : s.prefixes)
        if (u == uri)
            return p;
    // Numbered from the prefixes already taken: with q1 and q2 in use the next one is q3. The
    // namespace is recorded for import at the same time, since a name with this prefix refers to a
    // definition in another schema.
    std::string p = "q" + std::to_string(s.prefixes.size() + 1);
    attr(s.root, ("xmlns:" + p).c_str(), uri);
    s.prefixes.emplace_back(str(uri), p);
    s.imports.insert(str(uri));
    return p;
}

const TypeInfo& Generator::canonical(const TypeInfo& type)
{
    // An element class adds nothing to its type class and is written under the same XML type.
    const TypeInfo* t = &type;
    // The address of the result is the key in defined_, arrayItems_ and typeNames. A type has to
    // pass through here before it is looked up there, or an element class and its type class would
    // count as two types.
    while (t->kind == Kind::Object && t->elementClass && t->parent)
        t = &t->parent();
    return *t;
}

std::string Generator::itemOf(const TypeInfo& array, std::string_view hint) const
{
    return hint.empty() ? str(xmlNameOf(array.element())) : str(hint);
}

/// The reference to a type from schema `s`, defining it (later) where it is a registered one.
/// The XML Schema type of a built-in kind; empty for the registered kinds.
std::string builtinRef(const TypeInfo& type)
{
    switch (type.kind) {
    case Kind::Text:
        return "xs:string";
    case Kind::Int32:
        return "xs:int";
    case Kind::Int16:
        return "xs:short";
    case Kind::Int64:
        return "xs:long";
    case Kind::Byte:
        return "xs:unsignedByte";
    case Kind::Double:
        return "xs:double";
    case Kind::Boolean:
        return "xs:boolean";
    case Kind::DateTime:
        return "xs:dateTime";
    case Kind::Decimal:
        return "xs:decimal";
    case Kind::Variant:
        return "xs:anyType";
    case Kind::StreamBody:
        // A registered stream type gets a simpleType of its own, which run writes as a restriction
        // of the same built-in; the empty result sends the caller to the registry for its name.
        return RemClassRegistry().find(type) ? std::string() : "xs:base64Binary";
    default:
        return {};
    }
}

// Returns a name that is valid only inside `s`, whose prefixes and imports it may extend. Built-in
// kinds resolve at once; a registered type is queued through define and referred to by name, so
// its definition can follow later and types may refer to each other in circles. An unregistered
// type throws, with `where` giving the path that led to it.
std::string Generator::typeRef(Schema& s, const TypeInfo& type0, std::string_view itemName, const std::string& where)
{
    const TypeInfo& type = canonical(type0);
    if (type.kind == Kind::XmlDocument)
        throw SoapError(where, "an XML document has no named type");
    if (std::string b = builtinRef(type); !b.empty())
        return b;
    const XSEntry* e = RemClassRegistry().find(type);
    if (!e)
        throw SoapError(where, "the type " + str(type.name) + " is not registered");
    if (type.kind == Kind::Array) {
        const std::string item = itemOf(type, itemName);
        // An array type becomes one complexType with one item name, so the first reference settles
        // it. If one property asks for items named 'Row' and another for 'Line' with the same
        // array type, the second reference throws.
        const auto [it, fresh] = arrayItems_.emplace(&type, item);
        if (!fresh && it->second != item)
            throw SoapError(where, "the array type " + e->xmlName() + " is written with the items '" + it->second
                                       + "' and '" + item + "'");
    }
    define(type);
    return qref(s, e->uri, e->xmlName());
}

void Generator::define(const TypeInfo& type)
{
    // A type is queued at most once, even while it is still waiting, which lets the loop in run
    // end where classes refer to themselves or to each other.
    if (defined_.insert(&type).second)
        pending_.push_back(&type);
}

pugi::xml_node Generator::newType(Schema& s, const char* kind, std::string_view name, const TypeInfo& type)
{
    // Names of complex and simple types share one map because XML Schema gives them one symbol
    // space. A second call for the same type would pass this check and append a second node; it is
    // define that prevents such a call.
    const auto [it, fresh] = s.typeNames.emplace(str(name), &type);
    if (!fresh && it->second != &type)
        throw SoapError({}, "two types are registered as " + str(name) + " in " + s.ns);
    pugi::xml_node node = child(s.root, kind);
    attr(node, "name", name);
    return node;
}

void Generator::globalElement(Schema& s, std::string_view name, const std::string& typeQName, const std::string& where)
{
    const auto [it, fresh] = s.elements.emplace(str(name), typeQName);
    // Asking again for the same element with the same type adds nothing, which httpMessages relies
    // on. A different type under that name, or an operation's wrapper, is a conflict.
    if (!fresh) {
        if (it->second != typeQName)
            throw SoapError(where, "two elements are named " + str(name) + " in " + s.ns);
        return;
    }
    pugi::xml_node el = child(s.root, "xs:element");
    attr(el, "name", name);
    attr(el, "nillable", "true");
    attr(el, "type", typeQName);
}

/// A local element of a sequence, as the writer writes a property, parameter or result.
void Generator::element(Schema& s, pugi::xml_node seq, std::string_view name, const TypeInfo& type0, ParamFlags flags,
                        std::string_view itemName, std::string_view itemNs, std::string_view ns,
                        const std::string& where)
{
    const TypeInfo& type = canonical(type0);
    pugi::xml_node el = child(seq, "xs:element");
    attr(el, "name", name);
    if ((flags & IS_UNQL) && !encoded_)
        attr(el, "form", "unqualified");
    if (type.kind == Kind::Array && (flags & IS_UNBD)) {
        // Inline: one element per item under the property's own name, each nillable.
        attr(el, "minOccurs", "0");
        attr(el, "maxOccurs", "unbounded");
        attr(el, "nillable", "true");
        attr(el, "type", typeRef(s, type.element(), {}, where));
        // Returning here also keeps the flags below from adding minOccurs or nillable again:
        // append_attribute does not replace an attribute of the same name but adds another.
        return;
    }
    if (flags & IS_OPTN)
        attr(el, "minOccurs", "0");
    if (flags & IS_NLBL)
        attr(el, "nillable", "true");
    if (type.kind == Kind::XmlDocument) {
        // The document's root element is written inside the property's element.
        pugi::xml_node any = child(child(child(el, "xs:complexType"), "xs:sequence"), "xs:any");
        // With "skip" a validator accepts any well-formed content without needing a schema for it.
        // This branch has to come before the call of typeRef, which throws for this kind.
        attr(any, "processContents", "skip");
        return;
    }
    if (type.kind == Kind::Array && !RemClassRegistry().find(type)) {
        // An array type the registry does not know: its items in the wrapper's namespace (or
        // the namespace the hint names), described in place.
        const std::string_view inner = !itemNs.empty() ? itemNs : ns;
        // In XML Schema 1.0 a local element is either in its schema's target namespace or in none,
        // so items from a foreign namespace cannot be described in place: a wrapper in "urn:a"
        // with items in "urn:b" throws.
        if (inner != ns && !(inner.empty() && !encoded_))
            throw SoapError(where, "the items of " + str(type.name) + " are written in another namespace");
        pugi::xml_node item = child(child(child(el, "xs:complexType"), "xs:sequence"), "xs:element");
        attr(item, "name", itemOf(type, itemName));
        if (inner.empty() && !ns.empty())
            attr(item, "form", "unqualified");
        attr(item, "minOccurs", "0");
        attr(item, "maxOccurs", "unbounded");
        attr(item, "nillable", "true");
        attr(item, "type", typeRef(s, type.element(), {}, where));
        return;
    }
    attr(el, "type", typeRef(s, type, itemName, where));
}

// Writes a class as a complexType, a derived one as an extension whose sequence follows the
// content of its base. The reference to the base queues it too, so the chain is described up to
// its root, and a parent that is not registered makes typeRef throw.
void Generator::defineClass(const TypeInfo& type, const XSEntry& e)
{
    Schema& s = schema(e.uri);
    const std::string where = "/" + e.xmlName();
    pugi::xml_node ct = newType(s, "xs:complexType", e.xmlName(), type);
    pugi::xml_node seq;
    if (type.parent) {
        pugi::xml_node ext = child(child(ct, "xs:complexContent"), "xs:extension");
        attr(ext, "base", typeRef(s, type.parent(), {}, where));
        seq = child(ext, "xs:sequence");
    } else {
        seq = child(ct, "xs:sequence");
    }
    for (const PropInfo& p : type.props) {
        // The registered item name travels through element(): typeRef records it for a registered
        // array type, and an array type unknown to the registry uses it directly in the
        // description in place.
        const std::string item = p.kind == Kind::Array ? RemClassRegistry().itemName(type, p.name) : std::string();
        element(s, seq, p.name, p.type(), p.flags, item, {},
                (p.flags & IS_UNQL) ? std::string_view() : std::string_view(e.uri), where + "/" + str(p.name));
    }
    // The global elements of the element classes registered for this type, and the classes
    // derived from it (which a property of this type may hold, named by xsi:type).
    for (const XSEntry& x : RemClassRegistry().entries()) {
        if (!x.isClass || x.type == &type)
            continue;
        // The element goes into the schema of its own namespace, which may be created here or gain
        // an import. Derived classes spread in both directions: with B and C registered as derived
        // from A, reaching B queues A as its base, and A's turn then queues C.
        if (x.type->elementClass && &canonical(*x.type) == &type && !encoded_)
            globalElement(schema(x.uri), x.xmlName(), qref(schema(x.uri), e.uri, e.xmlName()), where);
        else if (!x.type->elementClass && x.type->isA(type))
            define(*x.type);
    }
}

void Generator::defineArray(const TypeInfo& type, const XSEntry& e)
{
    Schema& s = schema(e.uri);
    const std::string where = "/" + e.xmlName();
    const TypeInfo& element = type.element();
    // The item type is checked before newType, so nothing is added to the schema for a type that
    // is refused.
    if (element.kind == Kind::Array)
        throw SoapError(where, "arrays of arrays are not described");
    pugi::xml_node ct = newType(s, "xs:complexType", e.xmlName(), type);
    // An encoded array restricts soapenc:Array and states its item type in the wsdl:arrayType
    // attribute, so items of type xs:int give "xs:int[]". No item element is declared in this
    // form, which is why arrayItems_ is not consulted.
    if (encoded_) {
        pugi::xml_node restriction = child(child(ct, "xs:complexContent"), "xs:restriction");
        attr(restriction, "base", qref(s, kSoapEncodingNs, "Array"));
        pugi::xml_node a = child(restriction, "xs:attribute");
        attr(a, "ref", qref(s, kSoapEncodingNs, "arrayType"));
        attr(a, (prefix(s, kWsdlNs) + ":arrayType").c_str(), typeRef(s, element, {}, where) + "[]");
        return;
    }
    const auto it = arrayItems_.find(&type);
    pugi::xml_node item = child(child(ct, "xs:sequence"), "xs:element");
    attr(item, "name", it != arrayItems_.end() ? it->second : itemOf(type, {}));
    attr(item, "minOccurs", "0");
    attr(item, "maxOccurs", "unbounded");
    attr(item, "nillable", "true");
    // Only literal arrays get this far; in encoded style the call of typeRef above has already
    // thrown for XML documents.
    if (element.kind == Kind::XmlDocument) {
        attr(child(child(child(item, "xs:complexType"), "xs:sequence"), "xs:any"), "processContents", "skip");
        return;
    }
    attr(item, "type", typeRef(s, element, {}, where));
}

// The counterpart of prefix() for names used in the WSDL itself. The prefixes xs and tns are
// declared by run at the start; other namespaces get ns1, ns2 and so on, added to defs_, which
// therefore has to be set before the first call.
std::string Generator::wsdlRef(std::string_view uri, std::string_view local)
{
    if (uri == kXsdNs)
        return "xs:" + str(local);
    if (uri == entry_.ns)
        return "tns:" + str(local);
    for (const auto& [u, p] : wsdlPrefixes_)
        if (u == uri)
            return p + ":" + str(local);
    std::string p = "ns" + std::to_string(wsdlPrefixes_.size() + 1);
    attr(defs_, ("xmlns:" + p).c_str(), uri);
    wsdlPrefixes_.emplace_back(str(uri), p);
    return p + ":" + str(local);
}

/// A global element with its own complex type, e.g. an operation's wrapper; its sequence.
pugi::xml_node wrapperElement(Schema& s, std::string_view name, const std::string& where)
{
    // A wrapper is never shared, so a name already taken throws. Operations Get and GetResponse in
    // one interface clash, because the response wrapper of the first has the name of the second's
    // request wrapper.
    if (!s.elements.emplace(str(name), "(wrapper)").second)
        throw SoapError(where, "two elements are named " + str(name) + " in " + s.ns);
    pugi::xml_node el = child(s.root, "xs:element");
    attr(el, "name", name);
    return child(child(el, "xs:complexType"), "xs:sequence");
}

/// A WSDL operation in a portType and its binding, with its input and output messages.
struct OperationNodes {
    pugi::xml_node bindingOp, bindingIn, bindingOut;
};

// Adds the operation to the portType together with its messages, and an empty one of the same name
// to the binding. The caller fills in the latter, as its content depends on the style. The
// messages are named with tns because they belong to the WSDL's target namespace.
OperationNodes operation(pugi::xml_node portType, pugi::xml_node binding, std::string_view op, const std::string& in,
                         const std::string& out)
{
    pugi::xml_node pop = child(portType, "wsdl:operation");
    attr(pop, "name", op);
    attr(child(pop, "wsdl:input"), "message", "tns:" + in);
    attr(child(pop, "wsdl:output"), "message", "tns:" + out);
    OperationNodes n;
    n.bindingOp = child(binding, "wsdl:operation");
    attr(n.bindingOp, "name", op);
    return n;
}

pugi::xml_node message(pugi::xml_node defs, const std::string& name)
{
    // The portType must already exist, as it marks the place: each message goes directly before
    // it, so the messages keep the order of the calls and stand between the types and the
    // portType.
    pugi::xml_node m = defs.insert_child_before("wsdl:message", defs.child("wsdl:portType"));
    attr(m, "name", name);
    return m;
}

void Generator::documentMessages(pugi::xml_node defs, pugi::xml_node portType, pugi::xml_node binding)
{
    // Requested before anything else, so the service's own namespace gets schema file 0, and it
    // exists even if no registered type lives in that namespace.
    Schema& svc = schema(entry_.ns);
    for (const MethodDecl& m : iface_.methods) {
        const std::string op = str(m.name);
        const std::string where = "/" + op;
        pugi::xml_node seq = wrapperElement(svc, op, where);
        for (const ParamDecl& p : m.params) {
            // A parameter without a registry entry keeps its declared name and has no flags. With
            // an entry, the external name, if there is one, is what the schema shows, and the item
            // hints apply to arrays.
            const ParamEntry* info = InvRegistry().paramInfo(iface_, op, p.name);
            const ParamFlags flags = info ? info->flags : 0;
            const std::string_view name = info && !info->externalName.empty() ? std::string_view(info->externalName)
                                                                              : p.name;
            element(svc, seq, name, p.type(), flags, info ? std::string_view(info->itemName) : std::string_view(),
                    info ? std::string_view(info->ns) : std::string_view(),
                    (flags & IS_UNQL) ? std::string_view() : std::string_view(entry_.ns), where + "/" + str(name));
        }
        pugi::xml_node rseq = wrapperElement(svc, op + "Response", where);
        if (m.result) {
            const MethodEntry* mi = InvRegistry().methodInfo(iface_, op);
            // Without a registered return name, an operation Sum answers with an element SumResult
            // inside SumResponse. The same name is then the key under which the result's flags and
            // hints are looked up.
            const std::string name = mi && !mi->returnName.empty() ? mi->returnName : op + "Result";
            const ParamEntry* info = InvRegistry().paramInfo(iface_, op, name);
            // IS_OPTN is added whatever the registry says, so the result element gets minOccurs 0
            // and a response without it still fits the schema.
            const ParamFlags flags = static_cast<ParamFlags>((info ? info->flags : 0) | IS_OPTN);
            element(svc, rseq, name, m.result(), flags, info ? std::string_view(info->itemName) : std::string_view(),
                    info ? std::string_view(info->ns) : std::string_view(),
                    (flags & IS_UNQL) ? std::string_view() : std::string_view(entry_.ns), where + "/" + name);
        }
        const std::string in = str(iface_.name) + "_" + op + "_InputMessage";
        const std::string out = str(iface_.name) + "_" + op + "_OutputMessage";
        pugi::xml_node inPart = child(message(defs, in), "wsdl:part");
        attr(inPart, "name", "parameters");
        attr(inPart, "element", wsdlRef(entry_.ns, op));
        pugi::xml_node outPart = child(message(defs, out), "wsdl:part");
        attr(outPart, "name", "parameters");
        attr(outPart, "element", wsdlRef(entry_.ns, op + "Response"));
        OperationNodes n = operation(portType, binding, op, in, out);
        pugi::xml_node soapOp = child(n.bindingOp, "soap:operation");
        attr(soapOp, "soapAction", InvRegistry().soapAction(iface_, op));
        attr(soapOp, "style", "document");
        attr(child(child(n.bindingOp, "wsdl:input"), "soap:body"), "use", "literal");
        attr(child(child(n.bindingOp, "wsdl:output"), "soap:body"), "use", "literal");
    }
}

void Generator::encodedMessages(pugi::xml_node defs, pugi::xml_node portType, pugi::xml_node binding)
{
    // The part types live in the type schemas; the WSDL's own prefixes name them.
    for (const MethodDecl& m : iface_.methods) {
        const std::string op = str(m.name);
        const std::string where = "/" + op;
        const auto partType = [&](const TypeInfo& type, const std::string& path) {
            const TypeInfo& t = canonical(type);
            // Built-in names can be used as they are, because run binds xs on the WSDL's root to
            // the same namespace as in the schemas.
            if (std::string b = builtinRef(t); !b.empty())
                return b;
            const XSEntry* e = RemClassRegistry().find(t);
            if (!e)
                throw SoapError(path, "the type " + str(t.name) + " is not registered");
            // Called for its effect, which is to queue the type and settle an array's item name.
            // The returned name is dropped because its prefix belongs to the schema, while the
            // part stands in the WSDL and needs a prefix from wsdlRef.
            typeRef(schema(e->uri), t, {}, path);
            return wsdlRef(e->uri, e->xmlName());
        };
        const std::string in = op + "Request";
        const std::string out = op + "Response";
        pugi::xml_node inMsg = message(defs, in);
        for (const ParamDecl& p : m.params) {
            pugi::xml_node part = child(inMsg, "wsdl:part");
            attr(part, "name", p.name);
            attr(part, "type", partType(p.type(), where + "/" + str(p.name)));
        }
        pugi::xml_node outMsg = message(defs, out);
        if (m.result) {
            pugi::xml_node part = child(outMsg, "wsdl:part");
            attr(part, "name", "return");
            attr(part, "type", partType(m.result(), where + "/return"));
        }
        OperationNodes n = operation(portType, binding, op, in, out);
        pugi::xml_node soapOp = child(n.bindingOp, "soap:operation");
        attr(soapOp, "soapAction", InvRegistry().soapAction(iface_, op));
        attr(soapOp, "style", "rpc");
        // In rpc style no schema element describes the wrapper around the parts, so the namespace
        // attribute of soap:body supplies the wrapper's namespace, for request and response alike.
        for (const char* dir : {"wsdl:input", "wsdl:output"}) {
            pugi::xml_node body = child(child(n.bindingOp, dir), "soap:body");
            attr(body, "use", "encoded");
            attr(body, "encodingStyle", kSoapEncodingNs);
            attr(body, "namespace", entry_.ns);
        }
    }
}

void Generator::httpMessages(pugi::xml_node defs, pugi::xml_node portType, pugi::xml_node binding, bool post)
{
    const std::string suffix = post ? "HttpPost" : "HttpGet";
    Schema& svc = schema(entry_.ns);
    for (const MethodDecl& m : iface_.methods) {
        const std::string op = str(m.name);
        const std::string where = "/" + op;
        const std::string in = op + suffix + "In";
        const std::string out = op + suffix + "Out";
        pugi::xml_node inMsg = message(defs, in);
        for (const ParamDecl& p : m.params) {
            pugi::xml_node part = child(inMsg, "wsdl:part");
            attr(part, "name", p.name);
            attr(part, "type", typeRef(svc, p.type(), {}, where + "/" + str(p.name))); // scalars: xs:
        }
        pugi::xml_node outMsg = message(defs, out);
        if (m.result) {
            // The response is the result alone, under its type's XML name in the service's namespace.
            const TypeInfo& type = canonical(m.result());
            const std::string name = str(xmlNameOf(type));
            // The element is named after the type and not the operation, so two operations that
            // both return text share one element: name and type reference agree, and globalElement
            // adds nothing the second time.
            globalElement(svc, name, typeRef(svc, type, {}, where), where);
            pugi::xml_node part = child(outMsg, "wsdl:part");
            attr(part, "name", "Body");
            attr(part, "element", wsdlRef(entry_.ns, name));
        }
        OperationNodes n = operation(portType, binding, op, in, out);
        // The location is relative to the port's address. RequestFor joins the address, a slash
        // and the operation in the same way, so the two have to change together.
        attr(child(n.bindingOp, "http:operation"), "location", "/" + op);
        pugi::xml_node input = child(n.bindingOp, "wsdl:input");
        if (post)
            attr(child(input, "mime:content"), "type", "application/x-www-form-urlencoded");
        else
            child(input, "http:urlEncoded");
        pugi::xml_node output = child(n.bindingOp, "wsdl:output");
        // A method without a result keeps its output element and an output message without parts,
        // but no content is described for it.
        if (m.result)
            attr(child(output, "mime:mimeXml"), "part", "Body");
    }
}

std::string printed(const pugi::xml_document& doc)
{
    internal::StringWriter w;
    // The XML declaration is written by hand and pugixml's own is suppressed, because the default
    // one does not state the encoding.
    doc.save(w, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + w.out;
}

std::string serviceLocation(const InterfaceEntry& entry, std::string_view address)
{
    if (!address.empty())
        return str(address);
    if (entry.ns.rfind("http://", 0) == 0 || entry.ns.rfind("https://", 0) == 0) {
        // The Ravex namespace names the service's address; the WCF default one does not.
        if (entry.ns.find("tempuri.org") == std::string::npos) {
            std::string a = entry.ns;
            while (!a.empty() && a.back() == '/')
                a.pop_back();
            return a;
        }
    }
    return "http://localhost/" + str(entry.info->name);
}

// The order of the steps matters. The frame comes first because message() and wsdlRef work on its
// nodes, then the messages, which queue the types they use, then the types, which may queue more,
// and last the imports, since any definition before them can add to the list.
std::vector<WsdlFile> Generator::run(std::string_view address)
{
    pugi::xml_document wsdl;
    defs_ = wsdl.append_child("wsdl:definitions");
    pugi::xml_node defs = defs_;
    attr(defs, "name", iface_.name);
    attr(defs, "targetNamespace", entry_.ns);
    attr(defs, "xmlns:wsdl", kWsdlNs);
    attr(defs, "xmlns:xs", kXsdNs);
    attr(defs, "xmlns:tns", entry_.ns);
    const bool http = style_ == MessageStyle::HttpGet || style_ == MessageStyle::HttpPost;
    if (http) {
        attr(defs, "xmlns:http", kWsdlHttpNs);
        attr(defs, "xmlns:mime", kWsdlMimeNs);
    } else {
        attr(defs, "xmlns:soap", kWsdlSoapNs);
    }
    if (encoded_)
        attr(defs, "xmlns:soapenc", kSoapEncodingNs);
    pugi::xml_node types = child(defs, "wsdl:types");
    pugi::xml_node portType = child(defs, "wsdl:portType");
    attr(portType, "name", iface_.name);
    pugi::xml_node binding = child(defs, "wsdl:binding");
    const std::string bindingName = str(iface_.name) + "Binding";
    attr(binding, "name", bindingName);
    attr(binding, "type", "tns:" + str(iface_.name));
    switch (style_) {
    case MessageStyle::DocumentLiteral: {
        pugi::xml_node b = child(binding, "soap:binding");
        attr(b, "transport", kSoapHttpTransport);
        attr(b, "style", "document");
        documentMessages(defs, portType, binding);
        break;
    }
    case MessageStyle::RpcEncoded: {
        pugi::xml_node b = child(binding, "soap:binding");
        attr(b, "transport", kSoapHttpTransport);
        attr(b, "style", "rpc");
        encodedMessages(defs, portType, binding);
        break;
    }
    case MessageStyle::HttpGet:
    case MessageStyle::HttpPost:
        attr(child(binding, "http:binding"), "verb", style_ == MessageStyle::HttpPost ? "POST" : "GET");
        httpMessages(defs, portType, binding, style_ == MessageStyle::HttpPost);
        break;
    }
    // The types the messages reach, and the ones those reach in turn.
    while (!pending_.empty()) {
        const TypeInfo* t = pending_.front();
        pending_.pop_front();
        // Expected to be found: define is called only by typeRef, after a successful lookup, and
        // by defineClass, for types taken from the registry's entries. The branches below
        // dereference the entry without a check, so a new caller of define has to keep to this.
        const XSEntry* e = RemClassRegistry().find(*t);
        switch (t->kind) {
        case Kind::Object:
            defineClass(*t, *e);
            break;
        case Kind::Array:
            defineArray(*t, *e);
            break;
        case Kind::Enumeration: {
            Schema& s = schema(e->uri);
            pugi::xml_node r = child(newType(s, "xs:simpleType", e->xmlName(), *t), "xs:restriction");
            attr(r, "base", "xs:string");
            // The schema lists the values as strings in the order the type holds them.
            for (std::string_view v : t->enumValues)
                attr(child(r, "xs:enumeration"), "value", v);
            break;
        }
        case Kind::StreamBody: {
            Schema& s = schema(e->uri);
            attr(child(newType(s, "xs:simpleType", e->xmlName(), *t), "xs:restriction"), "base", "xs:base64Binary");
            break;
        }
        default:
            break;
        }
    }
    pugi::xml_node service = child(defs, "wsdl:service");
    attr(service, "name", str(iface_.name) + "Service");
    pugi::xml_node port = child(service, "wsdl:port");
    attr(port, "name", bindingName);
    attr(port, "binding", "tns:" + bindingName);
    attr(child(port, http ? "http:address" : "soap:address"), "location", serviceLocation(entry_, address));

    // Every schema imports the ones it refers to; the WSDL imports them all.
    std::vector<WsdlFile> files;
    files.push_back({str(iface_.name) + ".wsdl", {}});
    pugi::xml_node imports = child(types, "xs:schema");
    // This schema has no definitions and only imports the others. XML Schema does not let a schema
    // import its own target namespace, so it needs a name apart from theirs: "urn:x" gives
    // "urn:x/Imports", and a namespace that already ends in a slash gets no second one.
    attr(imports, "targetNamespace", entry_.ns + (entry_.ns.ends_with('/') ? "" : "/") + "Imports");
    const auto fileOf = [&](const std::string& ns) -> const Schema* {
        for (const auto& s : schemas_)
            if (s->ns == ns)
                return s.get();
        return nullptr;
    };
    for (const auto& s : schemas_) {
        pugi::xml_node i = child(imports, "xs:import");
        attr(i, "namespace", s->ns);
        attr(i, "schemaLocation", s->file);
        // Prepending in reverse leaves the imports in the order of the set and ahead of the
        // definitions, where XML Schema requires them: for the namespaces a and b, b is put in
        // front first and then a before it.
        for (auto it = s->imports.rbegin(); it != s->imports.rend(); ++it) {
            pugi::xml_node imp = s->root.prepend_child("xs:import");
            attr(imp, "namespace", *it);
            // Where no schema was generated for a namespace, as is usual for the SOAP encoding
            // one, the import names the namespace alone.
            if (const Schema* target = fileOf(*it))
                attr(imp, "schemaLocation", target->file);
        }
    }
    // The WSDL is printed only now because its imports were still being added above. It stays the
    // first file, and the schemas follow in the order of schemas_, which is also the order of the
    // numbers in their names.
    files.front().text = printed(wsdl);
    for (const auto& s : schemas_)
        files.push_back({s->file, printed(s->doc)});
    return files;
}

} // namespace

std::vector<WsdlFile> BuildWsdl(const InterfaceInfo& iface, std::string_view address)
{
    // The entry supplies the service's namespace, which becomes the target namespace of the WSDL
    // and, where the address is empty, may also supply the location.
    const InterfaceEntry& entry = internal::registeredInterface(iface);
    // Each call gets its own Generator, so types and prefixes gathered for one interface do not
    // show up in the description of another.
    Generator g(iface, entry, messageStyle(iface));
    return g.run(address);
}

} // namespace r206::ws
