// RPC/encoded SOAP 1.1 messages (SOAP 1.1 sections 5 and 7): the operation element in the
// service namespace holds one accessor per parameter, unqualified and typed by xsi:type;
// structs are accessors per property, arrays are SOAP-ENC:Array with SOAP-ENC:arrayType. The
// writer writes every value in place (no multi-ref: the registrations keep the default
// option); the reader also follows href/id references, within bounds.

#include "contracts/runtime/soap_encoded.h"

#include "contracts/runtime/messageparts.h"

#include <deque>
#include <limits>
#include <typeinfo>
#include <unordered_map>

namespace r206::ws::internal {

namespace {

// Gives the local name used after xsd: for a kind. Streams and variants are fixed here; other
// kinds take the name of their built-in type. typeName, scalar and itemTypeName all go through it,
// so the xsi:type and arrayType the writer emits and the arrayType the reader expects stay in
// step.
std::string_view xsdName(Kind kind)
{
    switch (kind) {
    case Kind::StreamBody:
        return "base64Binary";
    case Kind::Variant:
        return "anyType";
    default:
        return xmlNameOf(builtinType(kind));
    }
}

// ─── Writer ─────────────────────────────────────────────────────────────────────────────────

class EncodedWriter {
public:
    /// Starts the envelope: SOAP-ENV, SOAP-ENC, xsd and xsi prefixes; the namespaces of the
    /// types written later get NS1, NS2, … declared on the envelope as they first occur.
    explicit EncodedWriter(pugi::xml_document& doc)
    {
        // The SOAP-ENV, SOAP-ENC, xsd and xsi prefixes are used as literal text throughout the
        // writer, so they must be declared here on the root before any other element relies on
        // them.
        envelope_ = doc.append_child("SOAP-ENV:Envelope");
        envelope_.append_attribute("xmlns:SOAP-ENV").set_value(std::string(kSoapEnvelopeNs).c_str());
        envelope_.append_attribute("xmlns:SOAP-ENC").set_value(std::string(kSoapEncodingNs).c_str());
        envelope_.append_attribute("xmlns:xsd").set_value(std::string(kXsdNs).c_str());
        envelope_.append_attribute("xmlns:xsi").set_value(std::string(kXsiNs).c_str());
        body_ = envelope_.append_child("SOAP-ENV:Body");
    }

    /// The operation (or response) element, in the service namespace, carrying the encoding style.
    pugi::xml_node operation(std::string_view ns, std::string_view name)
    {
        // prefix() runs first and declares the service namespace on the envelope. As this is the
        // writer's first request for a prefix, the service namespace normally becomes NS1, and
        // types from other namespaces follow as NS2 and up.
        pugi::xml_node node = body_.append_child((prefix(ns) + ":" + std::string(name)).c_str());
        node.append_attribute("SOAP-ENV:encodingStyle").set_value(std::string(kSoapEncodingNs).c_str());
        return node;
    }

    /// Writes `v` as the accessor `name` under `parent`.
    void accessor(pugi::xml_node parent, std::string_view name, const TypeInfo& type, const Value& v,
                  const std::string& path)
    {
        // The accessor's name is written without a prefix, and the envelope declares no default
        // namespace, so the element is in no namespace. EncodedReader::object relies on this, as
        // it matches only names whose namespace is empty.
        pugi::xml_node node = parent.append_child(std::string(name).c_str());
        const bool isNull = std::holds_alternative<std::monostate>(v.v);
        switch (type.kind) {
        case Kind::Object: {
            // get_if yields a pointer to the stored pointer, so there are two kinds of absence:
            // the value holds something other than an object, or it holds a null object pointer.
            // An empty value and a null pointer both become xsi:nil; a value of another type, such
            // as a string, is an error.
            auto* const* obj = std::get_if<TRemotable*>(&v.v);
            if (!obj || !*obj) {
                if (!obj && !isNull)
                    throw SoapError(path, "the value is not a " + std::string(type.name));
                nil(node);
                return;
            }
            object(node, **obj, type, path);
            return;
        }
        // A null array does not become xsi:nil: array() writes it as an array of zero items, so a
        // receiver cannot tell null from empty.
        case Kind::Array:
            array(node, type, v, path);
            return;
        // These kinds have no neutral text to stand for null, so an empty value becomes xsi:nil.
        // The other scalar kinds go on to scalar(), where null becomes an empty string, 0 or
        // false.
        case Kind::DateTime:
        case Kind::Decimal:
        case Kind::XmlDocument:
        case Kind::Variant:
            if (isNull) {
                nil(node);
                return;
            }
            break;
        default:
            break;
        }
        scalar(node, type, v, path);
    }

private:
    static void nil(pugi::xml_node node) { node.append_attribute("xsi:nil").set_value("true"); }

    // Returns the prefix for a namespace, declaring a new one on first use. New prefixes are
    // numbered by the count so far plus one: with NS1 and NS2 taken, the next unknown namespace
    // gets NS3, and later requests for it find NS3 again. The declaration goes on the envelope, so
    // it covers every element already or later written below it.
    std::string prefix(std::string_view uri)
    {
        if (uri == kXsdNs)
            return "xsd";
        if (uri == kSoapEncodingNs)
            return "SOAP-ENC";
        for (const auto& [u, p] : prefixes_)
            if (u == uri)
                return p;
        std::string p = "NS" + std::to_string(prefixes_.size() + 1);
        envelope_.append_attribute(("xmlns:" + p).c_str()).set_value(std::string(uri).c_str());
        prefixes_.emplace_back(std::string(uri), p);
        return p;
    }

    /// The qualified XML name of a type as xsi:type and arrayType give it.
    std::string typeName(const TypeInfo& type, const std::string& path)
    {
        switch (type.kind) {
        case Kind::Object:
        case Kind::Enumeration:
        case Kind::Array: {
            // Classes and enumerations are named by their registry entry, so a type must be
            // registered before a value of it can be written. The lookup may also add a namespace
            // declaration to the envelope through prefix().
            const XSEntry* e = RemClassRegistry().find(type);
            if (!e)
                throw SoapError(path, "the type " + std::string(type.name) + " is not registered");
            return prefix(e->uri) + ":" + e->xmlName();
        }
        default:
            return "xsd:" + std::string(xsdName(type.kind));
        }
    }

    // Fills an accessor with an object's properties. The xsi:type names the actual class, which
    // may be derived from the declared one, and the properties are taken from that class too, so
    // what a derived class adds is not lost. The recursion through accessor() has no depth limit
    // or cycle check, so the caller's objects must form a tree.
    void object(pugi::xml_node node, const TRemotable& obj, const TypeInfo& declared, const std::string& path)
    {
        const XSEntry* derived = derivedClass(obj, declared, path);
        const TypeInfo* actual = derived ? derived->type : &declared;
        node.append_attribute("xsi:type").set_value(typeName(*actual, path).c_str());
        // An optional property that was not specified is left out entirely, which differs from
        // xsi:nil: the reader then never calls its setter or markSpecified. A property that is not
        // optional is written even when null.
        for (const PropInfo* p : actual->allProps()) {
            if ((p->flags & IS_OPTN) && !p->specified(obj))
                continue;
            accessor(node, p->name, p->type(), p->get(obj), childPath(path, p->name));
        }
    }

    void array(pugi::xml_node node, const TypeInfo& type, const Value& v, const std::string& path)
    {
        static const ValueList none;
        const auto* items = std::get_if<ValueList>(&v.v);
        if (!items) {
            if (!std::holds_alternative<std::monostate>(v.v))
                throw SoapError(path, "the value is not an array");
            // The shared empty list lets a null array take the same path as a real one, giving an
            // arrayType that ends in [0] and no items.
            items = &none;
        }
        const TypeInfo& element = type.element();
        if (element.kind == Kind::Array)
            throw SoapError(path, "arrays of arrays are not written");
        node.append_attribute("xsi:type").set_value("SOAP-ENC:Array");
        // The size is written from the list itself and one item element follows per entry, so the
        // two agree, as the reader demands. Two streams, for example, give xsd:base64Binary[2].
        // Null entries are still written as items and counted.
        node.append_attribute("SOAP-ENC:arrayType")
            .set_value((typeName(element, path) + "[" + std::to_string(items->size()) + "]").c_str());
        for (std::size_t i = 0; i < items->size(); ++i)
            accessor(node, "item", element, (*items)[i], itemPath(path, "item", i));
    }

    void scalar(pugi::xml_node node, const TypeInfo& type, const Value& v, const std::string& path)
    {
        const auto wrong = [&] { return SoapError(path, "the value is not a " + std::string(kindName(type.kind))); };
        // Shared ending of most scalar cases. The text is checked for characters XML cannot carry
        // before anything is set on the node. Empty text leaves the element with its xsi:type and
        // no text child, which is how a null or empty string looks on the wire.
        const auto typed = [&](std::string_view xsd, const std::string& text) {
            if (const auto fault = xmlTextFault(text))
                throw textError(path, *fault);
            node.append_attribute("xsi:type").set_value(("xsd:" + std::string(xsd)).c_str());
            if (!text.empty())
                node.text().set(text.c_str());
        };
        const bool isNull = std::holds_alternative<std::monostate>(v.v);
        switch (type.kind) {
        case Kind::Text:
        case Kind::DateTime:
        case Kind::Decimal: {
            const auto* s = std::get_if<std::string>(&v.v);
            if (!s && !isNull)
                throw wrong();
            typed(xsdName(type.kind), s ? *s : std::string());
            return;
        }
        case Kind::Int32:
        case Kind::Int16:
        case Kind::Int64:
        case Kind::Byte: {
            // The integer kinds all travel in the value as a 64-bit integer; only the xsd name
            // differs between them. Null is written as 0.
            const auto* i = std::get_if<std::int64_t>(&v.v);
            if (!i && !isNull)
                throw wrong();
            typed(xsdName(type.kind), std::to_string(i ? *i : 0));
            return;
        }
        case Kind::Double: {
            // Integers are accepted for a double property and converted, so 3 is written as the
            // double 3. Integers beyond 2^53 may be rounded by this conversion.
            double d = 0;
            if (const auto* x = std::get_if<double>(&v.v))
                d = *x;
            else if (const auto* i = std::get_if<std::int64_t>(&v.v))
                d = static_cast<double>(*i);
            else if (!isNull)
                throw wrong();
            typed("double", doubleText(d));
            return;
        }
        case Kind::Boolean: {
            const auto* b = std::get_if<bool>(&v.v);
            if (!b && !isNull)
                throw wrong();
            typed("boolean", b && *b ? "true" : "false");
            return;
        }
        case Kind::Enumeration: {
            const auto* i = std::get_if<std::int64_t>(&v.v);
            // Enumerations are held as ordinals but sent by name. With three names the ordinals 0
            // to 2 are accepted, 1 writes the second name, and 3 or -1 is refused before it could
            // index past the list. The order of enumValues must therefore match the ordinals.
            const std::int64_t ordinal = i ? *i : 0;
            if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= type.enumValues.size())
                throw SoapError(path, "the value " + std::to_string(ordinal) + " is outside the enumeration "
                                          + std::string(type.name));
            node.append_attribute("xsi:type").set_value(typeName(type, path).c_str());
            node.text().set(std::string(type.enumValues[static_cast<std::size_t>(ordinal)]).c_str());
            return;
        }
        case Kind::Variant:
            // A variant has no declared type, so the xsi:type comes from what the value holds: a
            // string, a long, a double or a boolean. Null never arrives here, as accessor() has
            // already written xsi:nil; objects, lists and byte arrays are refused.
            if (const auto* s = std::get_if<std::string>(&v.v))
                typed("string", *s);
            else if (const auto* n = std::get_if<std::int64_t>(&v.v))
                typed("long", std::to_string(*n));
            else if (const auto* d = std::get_if<double>(&v.v))
                typed("double", doubleText(*d));
            else if (const auto* b = std::get_if<bool>(&v.v))
                typed("boolean", *b ? "true" : "false");
            else
                throw wrong();
            return;
        case Kind::XmlDocument: {
            const auto* d = std::get_if<IXMLDocumentRef>(&v.v);
            if (!d || !*d)
                throw wrong();
            // The text is parsed again because its root element has to become a child of the
            // accessor rather than escaped text. append_copy makes a deep copy, so the temporary
            // document may go at the end of the case. The accessor itself gets no xsi:type.
            pugi::xml_document inner;
            if (!inner.load_buffer((*d)->XML().data(), (*d)->XML().size()))
                throw SoapError(path, "the XML document cannot be written");
            node.append_copy(inner.document_element());
            return;
        }
        case Kind::StreamBody: {
            static const std::vector<std::uint8_t> empty;
            const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&v.v);
            if (!bytes && !isNull)
                throw wrong();
            typed("base64Binary", base64(bytes ? *bytes : empty));
            return;
        }
        case Kind::Object:
        case Kind::Array:
            break;
        }
        throw wrong();
    }

    pugi::xml_node envelope_;
    pugi::xml_node body_;
    // Pairs of namespace and prefix, in the order of declaration. Entries are not removed, since
    // the numbering in prefix() depends on the count.
    std::vector<std::pair<std::string, std::string>> prefixes_;
};

// ─── Reader ─────────────────────────────────────────────────────────────────────────────────

/// The namespace scopes of an element and its ancestors (outermost first): what a referenced
/// element needs, as it lies elsewhere in the message than the reference.
class AncestorScopes {
public:
    explicit AncestorScopes(pugi::xml_node node)
    {
        std::vector<pugi::xml_node> chain;
        // The walk goes upwards and so collects the innermost element first; it stops at the
        // document node, which is not an element. The second loop runs backwards because each
        // Scope needs its outer one to exist already.
        for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent())
            chain.push_back(n);
        const Scope* outer = nullptr;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            scopes_.emplace_back(outer, *it);
            outer = &scopes_.back();
        }
    }
    const Scope* innermost() const { return scopes_.empty() ? nullptr : &scopes_.back(); }

private:
    // A deque rather than a vector: each Scope keeps a pointer to the one before it, and appending
    // to a deque does not move existing elements, whereas a growing vector would leave those
    // pointers dangling.
    std::deque<Scope> scopes_;
};

/// Whether an xsi:type names a type a value of `kind` can be read from.
bool xsdTypeFits(Kind kind, const QName& q)
{
    // SOAP encoding defines its own elements and types that mirror the XML Schema ones, so
    // SOAP-ENC:string is accepted just like xsd:string.
    if (q.ns != kXsdNs && q.ns != kSoapEncodingNs)
        return false;
    const std::string_view n = q.local;
    switch (kind) {
    case Kind::Text:
        return n == "string";
    case Kind::Int32:
    case Kind::Int16:
    case Kind::Int64:
    case Kind::Byte:
        // Any integer type is accepted for any integer kind, whatever its width, so a service that
        // declares a long for an Int32 property is not refused on the name alone.
        return n == "int" || n == "long" || n == "short" || n == "byte" || n == "unsignedByte" || n == "unsignedShort"
               || n == "unsignedInt" || n == "unsignedLong" || n == "integer";
    case Kind::Double:
        return n == "double" || n == "float";
    case Kind::Boolean:
        return n == "boolean";
    case Kind::DateTime:
        return n == "dateTime";
    case Kind::Decimal:
        return n == "decimal";
    case Kind::StreamBody:
        return n == "base64Binary" || n == "base64";
    default:
        return false;
    }
}

// Turns accessors into values by recursion: value() dispatches to object(), array() or
// reference(), and each of these calls value() again for what it contains. indexIds() must run
// first, because the budget starts at 0 and the first call of value() would otherwise be refused.
// One reader serves one message, as its counters are not reset.
class EncodedReader {
public:
    EncodedReader(const ReadLimits& limits, std::vector<std::unique_ptr<TRemotable>>& created)
        : limits_(limits), created_(created)
    {
    }

    /// Indexes the elements of the Body that carry an id (the targets of href references),
    /// and sets the budget of elements read from their number.
    void indexIds(pugi::xml_node body)
    {
        std::size_t elements = 0;
        // An explicit stack replaces recursion, so a deeply nested message cannot exhaust the call
        // stack here, before maxDepth has been applied. The visiting order does not matter: the
        // loop only counts elements and records ids, and a repeated id is refused because a
        // reference to it would be ambiguous.
        std::vector<pugi::xml_node> pending{body};
        while (!pending.empty()) {
            const pugi::xml_node n = pending.back();
            pending.pop_back();
            for (pugi::xml_node c : n.children()) {
                if (c.type() != pugi::node_element)
                    continue;
                if (const pugi::xml_attribute id = c.attribute("id")) {
                    if (!ids_.emplace(id.value(), c).second)
                        throw SoapError("/Envelope/Body",
                                        "the id '" + std::string(id.value()).substr(0, 64) + "' is given twice");
                }
                ++elements;
                pending.push_back(c);
            }
        }
        elements_ = elements;
        // The product saturates at the largest size_t instead of wrapping round to a small budget.
        // With 10 elements below the Body and maxExpansion 4, value() may be entered 40 times.
        budget_ = limits_.maxExpansion != 0 && elements > std::numeric_limits<std::size_t>::max() / limits_.maxExpansion
                      ? std::numeric_limits<std::size_t>::max()
                      : elements * limits_.maxExpansion;
    }

    // Reads one element as a value of the declared type. Objects in the result are raw pointers
    // whose ownership lies in created_ until a parent object takes them over. The outermost value
    // has depth 0, so a maxDepth of 2 admits depths 0, 1 and 2.
    Value value(const Scope& outer, pugi::xml_node node, const TypeInfo& type, const std::string& path,
                std::size_t depth)
    {
        if (depth > limits_.maxDepth)
            throw SoapError(path, "values nested deeper than " + std::to_string(limits_.maxDepth));
        // Every entry counts, including a reference and then its target, so a leaf read through
        // href costs 2. This bounds copies that multiply without any cycle: ten levels that each
        // refer twice to the next would give 2^10 = 1024 copies of the last from a very short
        // message.
        if (++read_ > budget_)
            throw SoapError(path, "the references expand the message beyond " + std::to_string(budget_)
                                      + " elements read (" + std::to_string(limits_.maxExpansion) + " times its "
                                      + std::to_string(elements_) + ")");
        // References are resolved before xsi:type and xsi:nil are looked at, since those are read
        // from the target element when value() is called for it.
        if (const pugi::xml_attribute href = node.attribute("href"))
            return reference(node, href.value(), type, path, depth);
        const Scope scope(&outer, node);
        const XsiAttrs xsi = xsiAttrs(scope, node, path);
        if (xsi.nil)
            return Value{};
        switch (type.kind) {
        case Kind::Object:
            return Value{object(scope, node, type, xsi, path, depth)};
        case Kind::Array:
            return array(scope, node, type, xsi, path, depth);
        case Kind::Enumeration:
            if (xsi.type) {
                const QName q = qname(scope, xsi.type, path);
                // The name is looked up in the registry and must lead to the very same TypeInfo,
                // so another enumeration with identical value names is still refused. Without an
                // xsi:type the declared type is trusted.
                const XSEntry* e = RemClassRegistry().find(q.ns, q.local);
                if (!e || e->type != &type)
                    throw SoapError(path, "xsi:type '" + std::string(xsi.type) + "' is not the enumeration "
                                              + std::string(xmlNameOf(type)));
            }
            return readScalar(scope, node, type, xsi, path);
        case Kind::Variant:
        case Kind::XmlDocument:
            return readScalar(scope, node, type, xsi, path);
        default:
            // The type name has been checked here, so readScalar gets empty attributes and goes by
            // the declared kind alone. Variants and XML documents above pass theirs on instead, as
            // the declared kind does not say what they contain.
            if (xsi.type && !xsdTypeFits(type.kind, qname(scope, xsi.type, path)))
                throw SoapError(path, "xsi:type '" + std::string(xsi.type) + "' cannot be read as "
                                          + std::string(kindName(type.kind)));
            return readScalar(scope, node, type, XsiAttrs{}, path);
        }
    }

private:
    /// A value given as href="#id": read from the element with that id, as a copy.
    Value reference(pugi::xml_node node, std::string_view href, const TypeInfo& type, const std::string& path,
                    std::size_t depth)
    {
        for (pugi::xml_node c : node.children()) {
            if (c.type() == pugi::node_element)
                throw SoapError(path, "a reference has no content of its own");
            noText(c, path);
        }
        if (href.empty() || href.front() != '#')
            throw SoapError(path, "only references inside the message (href=\"#id\") are followed");
        const auto it = ids_.find(std::string(href.substr(1)));
        if (it == ids_.end())
            throw SoapError(path, "no element has the id '" + std::string(href.substr(1, 64)) + "'");
        // Each use of a reference counts, not each distinct id: two hrefs to one element count as
        // 2, because each produces its own copy.
        if (++references_ > limits_.maxReferences)
            throw SoapError(path, "more than " + std::to_string(limits_.maxReferences) + " references");
        const pugi::xml_node target = it->second;
        // Only targets still being read are compared. Two sibling properties may therefore refer
        // to the same element, while an element whose content refers back to it, directly or
        // through others, is refused instead of recursing.
        for (const pugi::xml_node& active : following_)
            if (active == target)
                throw SoapError(path, "the reference '" + std::string(href.substr(0, 64)) + "' leads back to itself");
        following_.push_back(target);
        // The target's prefixes are resolved by its own ancestors, not by those of the reference.
        // These scopes must live until value() returns, as the Scope of the target points to them.
        const AncestorScopes scopes(target.parent());
        static const Scope none(nullptr, pugi::xml_node());
        Value v = value(scopes.innermost() ? *scopes.innermost() : none, target, type, path, depth + 1);
        // Not reached when value() throws, which is harmless because the exception ends the whole
        // read and the reader is discarded with it.
        following_.pop_back();
        return v;
    }

    // Builds an object from its child elements. They may come in any order, but each must be an
    // unqualified, known property and appear once. A property whose element is absent raises no
    // error and keeps what create() gave it.
    TRemotable* object(const Scope& scope, pugi::xml_node node, const TypeInfo& declared, const XsiAttrs& xsi,
                       const std::string& path, std::size_t depth)
    {
        const TypeInfo* type = &objectClass(scope, declared, xsi, path);
        // Held locally until all properties are read, so an error in any child destroys the
        // unfinished object as the exception passes.
        std::unique_ptr<TRemotable> obj(type->create());
        const std::vector<const PropInfo*> props = type->allProps();
        std::vector<bool> seen(props.size(), false);
        for (pugi::xml_node c : node.children()) {
            if (c.type() != pugi::node_element) {
                noText(c, path);
                continue;
            }
            const Scope childScope(&scope, c);
            const QName q = qname(childScope, c.name(), path);
            std::size_t k = 0;
            while (k < props.size() && !(q.ns.empty() && props[k]->name == q.local))
                ++k;
            const std::string p_path = childPath(path, q.local);
            if (k == props.size())
                throw SoapError(p_path, "unknown element '" + std::string(q.local) + "' in namespace '"
                                            + std::string(q.ns) + "'");
            if (seen[k])
                throw SoapError(p_path, "the element appears more than once");
            seen[k] = true;
            const PropInfo& p = *props[k];
            // Remembers where this property's objects will start in created_. If item 0 of an
            // array is already there, mark is 1; reading a property with two objects adds entries
            // 1 and 2, and only those are handed over below, leaving item 0 alone.
            const std::size_t mark = created_.size();
            // The parent's scope is passed, not childScope, because value() opens the scope of the
            // child itself.
            Value v = value(scope, c, p.type(), p_path, depth + 1);
            try {
                // Ownership moves only after the setter has returned. Until then created_ holds
                // the new objects, so a value the setter rejects is freed with it. The setter's
                // invalid_argument is turned into a SoapError that carries the path of the
                // element.
                p.set(*obj, std::move(v));
            } catch (const std::invalid_argument& e) {
                throw SoapError(p_path, e.what());
            }
            // release() must come before the resize: shrinking the vector with the pointers still
            // in place would delete objects that obj now refers to.
            for (std::size_t i = mark; i < created_.size(); ++i)
                (void)created_[i].release(); // now owned by obj
            created_.resize(mark);
            if (p.markSpecified)
                p.markSpecified(*obj);
        }
        // Only the finished object stays in created_, its children having been handed to it, so
        // the enclosing property or the final result finds just the topmost objects there.
        created_.push_back(std::move(obj));
        return created_.back().get();
    }

    /// The qualified name the array's items are declared with.
    static std::pair<std::string_view, std::string_view> itemTypeName(const TypeInfo& element)
    {
        if (element.kind == Kind::Object || element.kind == Kind::Enumeration) {
            if (const XSEntry* e = RemClassRegistry().find(element))
                return {e->uri, e->xmlName()};
            return {{}, element.name};
        }
        // Built-in items are expected under their XML Schema name, so for streams the pair is the
        // xsd namespace with base64Binary.
        return {kXsdNs, xsdName(element.kind)};
    }

    Value array(const Scope& scope, pugi::xml_node node, const TypeInfo& type, const XsiAttrs& xsi,
                const std::string& path, std::size_t depth)
    {
        const TypeInfo& element = type.element();
        if (xsi.type) {
            const QName q = qname(scope, xsi.type, path);
            const XSEntry* e = RemClassRegistry().find(q.ns, q.local);
            // Two names are accepted: the generic SOAP-ENC:Array, which the writer uses, and the
            // registered name of exactly this array type. The attribute may also be missing.
            if (!(q.ns == kSoapEncodingNs && q.local == "Array") && !(e && e->type == &type))
                throw SoapError(path, "xsi:type '" + std::string(xsi.type) + "' is not an array");
        }
        // SOAP-ENC:arrayType="p:T[n]": the items' type and their number. Partial and sparse
        // arrays (offset, position) and arrays of arrays are not read.
        bool counted = false;
        std::size_t count = 0;
        for (pugi::xml_attribute a : node.attributes()) {
            const std::string_view n = a.name();
            // Attributes are recognised by namespace, since a sender may bind any prefix to
            // SOAP-ENC. Unprefixed attributes and xmlns declarations cannot be in that namespace
            // and are skipped.
            const std::size_t colon = n.find(':');
            if (colon == std::string_view::npos || n.substr(0, colon) == "xmlns")
                continue;
            const auto uri = scope.resolve(n.substr(0, colon));
            if (!uri || *uri != kSoapEncodingNs)
                continue;
            const std::string_view local = n.substr(colon + 1);
            if (local == "offset")
                throw SoapError(path, "partially transmitted arrays (SOAP-ENC:offset) are not read");
            if (local != "arrayType")
                continue;
            const std::string_view text = a.value();
            // The last bracket separates the type from the size: NS1:Item[2] gives the name
            // NS1:Item and the size 2. As the text must end in ], the bracket is at least one
            // place before the end and the length computed for dims cannot fall below zero.
            const std::size_t open = text.rfind('[');
            if (open == std::string_view::npos || text.back() != ']')
                throw SoapError(path, "SOAP-ENC:arrayType '" + std::string(text.substr(0, 64)) + "' has no size");
            const std::string_view dims = text.substr(open + 1, text.size() - open - 2);
            const std::string_view name = text.substr(0, open);
            // Refuses T[][2] by the bracket left in the name, T[] by the empty size and T[2,3] by
            // the comma. At most nine digits are allowed, so the largest size is 999999999 and
            // stoul cannot overflow.
            if (name.find('[') != std::string_view::npos || dims.empty()
                || dims.find_first_not_of("0123456789") != std::string_view::npos || dims.size() > 9)
                throw SoapError(path, "SOAP-ENC:arrayType '" + std::string(text.substr(0, 64))
                                          + "': only one-dimensional arrays of a given size are read");
            const QName q = qname(scope, name, path);
            const auto expected = itemTypeName(element);
            // An array declared as anyType fits whatever item type is expected; each item is still
            // checked against that type when value() reads it.
            const bool any = q.ns == kXsdNs && (q.local == "anyType" || q.local == "ur-type");
            if (!any && (q.ns != expected.first || q.local != expected.second))
                throw SoapError(path, "SOAP-ENC:arrayType '" + std::string(text.substr(0, 64)) + "' is not an array of "
                                          + std::string(expected.second));
            counted = true;
            count = static_cast<std::size_t>(std::stoul(std::string(dims)));
        }
        ValueList items;
        std::size_t index = 0;
        for (pugi::xml_node c : node.children()) {
            if (c.type() != pugi::node_element) {
                noText(c, path);
                continue;
            }
            const std::string p = itemPath(path, c.name(), index);
            // The declared size is used only for comparison, never to reserve memory, so a large
            // number costs nothing. Surplus items are refused before they are read; missing ones
            // show only after the loop. Without an arrayType, any number of items is accepted.
            if (counted && index >= count)
                throw SoapError(p, "the array has more items than its arrayType's " + std::to_string(count));
            for (pugi::xml_attribute a : c.attributes()) {
                const std::string_view n = a.name();
                const std::size_t colon = n.find(':');
                // The name is compared as text first, and a scope is built only for a likely
                // match. It has to be the item's own scope, as the prefix may be declared on the
                // item itself.
                if (colon != std::string_view::npos && n.substr(colon + 1) == "position"
                    && n.substr(0, colon) != "xmlns") {
                    const Scope itemScope(&scope, c);
                    const auto uri = itemScope.resolve(n.substr(0, colon));
                    if (uri && *uri == kSoapEncodingNs)
                        throw SoapError(p, "sparse arrays (SOAP-ENC:position) are not read");
                }
            }
            items.push_back(value(scope, c, element, p, depth + 1));
            ++index;
        }
        if (counted && index != count)
            throw SoapError(path, "the array has " + std::to_string(index) + " items; its arrayType says "
                                      + std::to_string(count));
        return Value{std::move(items)};
    }

    const ReadLimits& limits_;
    // Belongs to the caller and outlives the reader. It holds the objects that have no parent yet,
    // so an exception at any point frees everything read so far.
    std::vector<std::unique_ptr<TRemotable>>& created_;
    // The nodes are handles into the parsed document, which must stay alive and unchanged while
    // the reader is in use.
    std::unordered_map<std::string, pugi::xml_node> ids_;
    // The targets now being read, outermost first; reference() uses it as a stack to detect
    // cycles.
    std::vector<pugi::xml_node> following_;
    std::size_t references_ = 0;
    std::size_t elements_ = 0; ///< elements of the Body
    std::size_t budget_ = 0;   ///< elements that may be read
    std::size_t read_ = 0;
};

} // namespace

std::string buildEncodedRequest(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    checkArgumentCount(m, args);
    pugi::xml_document doc;
    EncodedWriter writer(doc);
    pugi::xml_node op = writer.operation(entry.ns, operation);
    const std::string path = "/Envelope/Body/" + std::string(operation);
    // Stands in for arguments the caller did not give. Such a parameter is still written, in its
    // null form: xsi:nil for objects and dates, 0 for integers, an empty array for arrays.
    static const Value empty;
    for (std::size_t i = 0; i < m.params.size(); ++i)
        writer.accessor(op, m.params[i].name, m.params[i].type(), i < args.size() ? args[i] : empty,
                        childPath(path, m.params[i].name));
    return print(doc);
}

std::string buildEncodedResponse(const InterfaceInfo& iface, std::string_view operation, const Value& result)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    pugi::xml_document doc;
    EncodedWriter writer(doc);
    const std::string name = std::string(operation) + "Response";
    pugi::xml_node response = writer.operation(entry.ns, name);
    // m.result is a function giving the result type, and is null when the operation returns
    // nothing; the response element is then left empty and the value passed in is ignored.
    if (m.result)
        writer.accessor(response, "return", m.result(), result, "/Envelope/Body/" + name + "/return");
    return print(doc);
}

ReadResult readEncodedResponse(const InterfaceInfo& iface, std::string_view operation, std::string_view xml,
                               const ReadLimits& limits)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    pugi::xml_document doc;
    parse(doc, xml, limits);
    const ResponseEnvelope envelope(doc, entry.ns, std::string(operation) + "Response");
    // Declared before the reader, which keeps a reference to it. If reading fails, its destructor
    // frees the objects already made.
    std::vector<std::unique_ptr<TRemotable>> created;
    EncodedReader reader(limits, created);
    // The whole Body is indexed, not just the response element, because multi-ref elements usually
    // stand beside the response as its siblings.
    reader.indexIds(envelope.body);
    // The first accessor is the return value, whatever its name; the operations declare no
    // output parameters, so nothing may follow it.
    pugi::xml_node ret;
    for (pugi::xml_node c : envelope.response.children()) {
        if (c.type() != pugi::node_element) {
            noText(c, envelope.responsePath);
            continue;
        }
        const std::string path = childPath(envelope.responsePath, c.name());
        if (!m.result)
            throw SoapError(path, "the operation " + std::string(operation) + " returns nothing");
        if (ret)
            throw SoapError(path, "unexpected element after the return value");
        ret = c;
    }
    ReadResult out;
    if (!m.result)
        return out;
    // A missing return element is an error, whereas one with xsi:nil is a valid response that
    // yields an empty value.
    if (!ret)
        throw SoapError(envelope.responsePath, "the response carries no return value");
    out.value = reader.value(envelope.responseScope(), ret, m.result(), childPath(envelope.responsePath, ret.name()),
                             0);
    // By now created holds only objects without a parent: one for an object result, one per
    // non-null item for an array of objects. The pointers in out.value refer to them, so they stay
    // valid only as long as out.owned keeps them.
    for (auto& o : created)
        out.owned.push_back(std::move(o));
    return out;
}

} // namespace r206::ws::internal
