/*
 * Turns interface calls into wire messages and reads the answers back, for document-style SOAP and
 * for the URL-encoded HTTP bindings; RPC-encoded calls are handed to buildEncodedRequest and its
 * siblings. The entry points near the end ask messageStyle which form applies and pass on to the
 * matching builder or reader. Writer walks a Value together with its TypeInfo and adds pugixml
 * nodes, while Reader walks the nodes with the same TypeInfo and gives back Values. Names and
 * namespaces are worked out separately on both sides, so a change in one needs the same change in
 * the other. Objects made while reading are owned by a shared `created` vector until a parent
 * object or the result takes them.
 */
#include "contracts/runtime/soap.h"

#include "contracts/runtime/messageparts.h"
#include "contracts/runtime/soap_encoded.h"
#include "contracts/runtime/xmltext.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

namespace r206::ws {

namespace {

using namespace internal;

// ─── Writer ─────────────────────────────────────────────────────────────────────────────────

/// Where the writer is, rendered only for an error message: the chain of element names up to
/// the root, items with their position.
struct WritePath {
    // Not owned. The links are temporaries in the frames of the calling methods, so a path is good
    // only while the call it was passed to is running and must not be stored.
    const WritePath* parent = nullptr;
    std::string_view name;
    std::size_t index = 0; ///< 1-based position of an array item; 0 for a plain element

    // Renders from the root down by asking the parent first. A root named "/Envelope/Body/Add",
    // then "list" with index 0, then "item" with index 3 gives "/Envelope/Body/Add/list/item[3]".
    std::string str() const
    {
        std::string out = parent ? parent->str() : std::string();
        // A root gets no slash put before it, so callers give it a name that already starts with
        // one.
        if (parent)
            out += '/';
        out += name;
        if (index)
            out += '[' + std::to_string(index) + ']';
        return out;
    }
};

// Holds no state of its own: value() picks the layout, object() and properties() go through
// contract objects, and nested properties come back to value(). The namespace of the enclosing
// element travels along as an argument, because that alone decides where xmlns has to be declared.
class Writer {
public:
    /// Appends an element named `name` in namespace `ns` under `parent` (whose default
    /// namespace is `parentNs`), declaring the default namespace where it changes.
    static pugi::xml_node element(pugi::xml_node parent, std::string_view parentNs, std::string_view name,
                                  std::string_view ns)
    {
        pugi::xml_node node = parent.append_child(pugi::node_element);
        // pugixml wants a terminated string and a string_view need not be one. Names of up to 127
        // characters are terminated in this stack buffer, longer ones in a heap string; set_name
        // copies the text, so the buffer may go away afterwards.
        char buffer[128];
        if (name.size() < sizeof buffer) {
            name.copy(buffer, name.size());
            buffer[name.size()] = '\0';
            node.set_name(buffer);
        } else {
            node.set_name(std::string(name).c_str());
        }
        // The comparison also covers leaving a namespace: with parentNs "urn:a" and an empty ns an
        // empty xmlns is written, which takes the element out of "urn:a". Passing a wrong parentNs
        // would put the element into the wrong namespace.
        if (ns != parentNs)
            node.append_attribute("xmlns").set_value(std::string(ns).c_str());
        return node;
    }

    // Relies on the xsi prefix being declared further up, which rootElement and the envelope
    // builders do.
    static void nil(pugi::xml_node node) { node.append_attribute("xsi:nil").set_value("true"); }

    /// Writes one value of `type` as the element `name` (or, for an inline array, as one
    /// element per item). `itemName`/`itemNs` override the item name and namespace of arrays.
    void value(pugi::xml_node parent, std::string_view parentNs, std::string_view name, std::string_view ns,
               const TypeInfo& type, ParamFlags flags, const Value& v, std::string_view itemName,
               std::string_view itemNs, const WritePath& path)
    {
        const bool isNull = std::holds_alternative<std::monostate>(v.v);
        switch (type.kind) {
        case Kind::Object: {
            auto* const* obj = std::get_if<TRemotable*>(&v.v);
            // A missing object and a null pointer are treated alike: a nullable element is written
            // as nil, any other is left out altogether.
            if (!obj || !*obj) {
                if (flags & IS_NLBL)
                    nil(element(parent, parentNs, name, ns));
                return;
            }
            pugi::xml_node node = element(parent, parentNs, name, ns);
            object(node, ns, **obj, type, path);
            return;
        }
        case Kind::Array:
            array(parent, parentNs, name, ns, type, flags, v, itemName, itemNs, path);
            return;
        case Kind::DateTime:
        case Kind::Decimal:
        case Kind::XmlDocument:
        case Kind::Variant:
            // Null has to be settled here for these kinds, since scalar() has no text for a null
            // variant or XML document and throws. Kinds in the default branch go on to scalar()
            // even when null and get an element with a default: 0, false, the first enumeration
            // name or no content.
            if (isNull) {
                if (flags & IS_NLBL)
                    nil(element(parent, parentNs, name, ns));
                return;
            }
            break;
        default:
            break;
        }
        pugi::xml_node node = element(parent, parentNs, name, ns);
        scalar(node, type, v, path);
    }

    void object(pugi::xml_node node, std::string_view nodeNs, const TRemotable& obj, const TypeInfo& declared,
                const WritePath& path)
    {
        // The declared type is only the starting point. When derivedClass yields an entry, the
        // properties are taken from that entry's type, so members added by a derived class are
        // written too.
        const TypeInfo* actual = &declared;
        if (const XSEntry* e = derivedClass(obj, declared, path.str())) {
            actual = e->type;
            // An element class shares its type class's XML name; the reader resolves that
            // name to the type class, so no xsi:type is written when it names the declared one.
            const XSEntry* named = RemClassRegistry().find(e->uri, e->xmlName());
            if (!named || named->type != &declared) {
                // The value of xsi:type is a qualified name, so its prefix must be bound.
                // Declaring t on the same element keeps this independent of whatever the ancestors
                // declare.
                node.append_attribute("xmlns:t").set_value(e->uri.c_str());
                node.append_attribute("xsi:type").set_value(("t:" + e->xmlName()).c_str());
            }
        }
        properties(node, nodeNs, obj, *actual, path);
    }

    void properties(pugi::xml_node node, std::string_view nodeNs, const TRemotable& obj, const TypeInfo& cls,
                    const WritePath& path)
    {
        // Base class first, so inherited elements come before those of the derived class. nodeNs
        // is passed on unchanged, because the elements of all classes in the chain sit under the
        // same node, while each class works out its own namespace for them.
        if (cls.parent)
            properties(node, nodeNs, obj, cls.parent(), path);
        const std::string_view ns = classNs(cls, nodeNs);
        for (const PropInfo& p : cls.props) {
            // An optional property that was not set leaves no element at all, which differs from a
            // nil or empty one. Reader::object keeps the difference by calling markSpecified only
            // for elements that were present.
            if ((p.flags & IS_OPTN) && !p.specified(obj))
                continue;
            const std::string_view propNs = (p.flags & IS_UNQL) ? std::string_view() : ns;
            std::string item;
            if (p.kind == Kind::Array)
                item = RemClassRegistry().itemName(cls, p.name);
            // nodeNs, not ns, is the parent namespace here: an inherited or unqualified property
            // whose namespace differs from that of the enclosing element then gets its own xmlns.
            // `item` is a local string because value() takes only a view of it.
            value(node, nodeNs, p.name, propNs, p.type(), p.flags, p.get(obj), item, {}, WritePath{&path, p.name, 0});
        }
    }

    void array(pugi::xml_node parent, std::string_view parentNs, std::string_view name, std::string_view ns,
               const TypeInfo& type, ParamFlags flags, const Value& v, std::string_view itemName,
               std::string_view itemNs, const WritePath& path)
    {
        // Stands in for a null value, so that null and an empty list take the same path below.
        static const ValueList none;
        const auto* items = std::get_if<ValueList>(&v.v);
        if (!items)
            items = &none;
        const TypeInfo& itemType = type.element();
        // With no wrapper an empty list leaves no trace in the message. Items are passed as
        // nullable so that a null object among them still gives an element and the later items
        // keep their positions.
        if (flags & IS_UNBD) { // inline: one element per item, named after the property
            for (std::size_t i = 0; i < items->size(); ++i)
                value(parent, parentNs, name, ns, itemType, IS_NLBL, (*items)[i], {}, {},
                      WritePath{&path, name, i + 1});
            return;
        }
        pugi::xml_node wrapper = element(parent, parentNs, name, ns);
        // An empty or null array is written as nil when the parameter is nullable, otherwise as an
        // empty wrapper. The wrapper is made before the test because both cases need it.
        if (items->empty()) {
            if (flags & IS_NLBL)
                nil(wrapper);
            return;
        }
        arrayItems(wrapper, ns, type, v, itemName, itemNs, path);
    }

    /// The items of an array inside its wrapper element (in namespace `ns`).
    void arrayItems(pugi::xml_node wrapper, std::string_view ns, const TypeInfo& type, const Value& v,
                    std::string_view itemName, std::string_view itemNs, const WritePath& path)
    {
        static const ValueList none;
        const auto* items = std::get_if<ValueList>(&v.v);
        if (!items)
            items = &none;
        const TypeInfo& itemType = type.element();
        const std::string_view item = itemName.empty() ? xmlNameOf(itemType) : itemName;
        // The namespace of the items comes from the first source that has one: the registration of
        // the array type, then itemNs, then the wrapper itself. Reader::value tests in the same
        // order; if the two differ, the reader refuses the writer's own arrays.
        std::string_view inner = ns;
        if (const XSEntry* e = RemClassRegistry().find(type))
            inner = e->uri;
        else if (!itemNs.empty())
            inner = itemNs;
        // No item name or namespace is passed down, so an array nested in this one names its items
        // after its own element type. Positions in the path count from 1.
        for (std::size_t i = 0; i < items->size(); ++i)
            value(wrapper, ns, item, inner, itemType, IS_NLBL, (*items)[i], {}, {}, WritePath{&path, item, i + 1});
    }

    /// Refuses a text no XML 1.0 document can carry (pugixml would write it all the same,
    /// or cut it at a NUL).
    static void checkText(std::string_view text, const WritePath& path)
    {
        if (const auto fault = xmlTextFault(text))
            throw textError(path.str(), *fault);
    }

    void scalar(pugi::xml_node node, const TypeInfo& type, const Value& v, const WritePath& path)
    {
        // Builds the exception only when called, so the path is not rendered for values that are
        // fine.
        const auto wrong = [&] {
            return SoapError(path.str(), "the value is not a " + std::string(kindName(type.kind)));
        };
        switch (type.kind) {
        case Kind::Text:
        case Kind::DateTime:
        case Kind::Decimal: {
            // value() has already dealt with null dates and decimals, but buildHttpResponse calls
            // this method directly, so null can still arrive here; it leaves the element empty.
            if (std::holds_alternative<std::monostate>(v.v))
                return;
            const auto* s = std::get_if<std::string>(&v.v);
            if (!s)
                throw wrong();
            checkText(*s, path);
            // For an empty string no text node is added, so it looks the same on the wire as a
            // null Kind::Text value.
            if (!s->empty())
                node.text().set(s->c_str());
            return;
        }
        case Kind::Int32:
        case Kind::Int16:
        case Kind::Int64:
        case Kind::Byte: {
            // The four integer kinds share one int64 representation in Value. Null is written as
            // 0, and a value of another alternative is refused.
            const auto* i = std::get_if<std::int64_t>(&v.v);
            if (!i && !std::holds_alternative<std::monostate>(v.v))
                throw wrong();
            node.text().set(std::to_string(i ? *i : 0).c_str());
            return;
        }
        case Kind::Double: {
            // An integer is accepted as well and widened, so an int64 of 3 is written as
            // doubleText(3.0). Null gives the text for 0.
            double d = 0;
            if (const auto* x = std::get_if<double>(&v.v))
                d = *x;
            else if (const auto* i = std::get_if<std::int64_t>(&v.v))
                d = static_cast<double>(*i);
            else if (!std::holds_alternative<std::monostate>(v.v))
                throw wrong();
            node.text().set(doubleText(d).c_str());
            return;
        }
        case Kind::Boolean: {
            const auto* b = std::get_if<bool>(&v.v);
            if (!b && !std::holds_alternative<std::monostate>(v.v))
                throw wrong();
            node.text().set(b && *b ? "true" : "false");
            return;
        }
        case Kind::Enumeration: {
            const auto* i = std::get_if<std::int64_t>(&v.v);
            // Null counts as ordinal 0 and so writes the first name. Valid ordinals run from 0 to
            // one below the number of names: with three names, 2 is the last one accepted and 3
            // throws.
            const std::int64_t ordinal = i ? *i : 0;
            if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= type.enumValues.size())
                throw SoapError(path.str(), "the value " + std::to_string(ordinal) + " is outside the enumeration "
                                                + std::string(type.name));
            node.text().set(std::string(type.enumValues[static_cast<std::size_t>(ordinal)]).c_str());
            return;
        }
        // A variant has no declared type the receiver could go by, so the element states the type
        // of its content in xsi:type. Integers go out as xsd:long whatever their size. Null has no
        // form here and throws.
        case Kind::Variant:
            if (const auto* s = std::get_if<std::string>(&v.v)) {
                checkText(*s, path);
                node.append_attribute("xsi:type").set_value("xsd:string");
                node.text().set(s->c_str());
            } else if (const auto* i = std::get_if<std::int64_t>(&v.v)) {
                node.append_attribute("xsi:type").set_value("xsd:long");
                node.text().set(std::to_string(*i).c_str());
            } else if (const auto* d = std::get_if<double>(&v.v)) {
                node.append_attribute("xsi:type").set_value("xsd:double");
                node.text().set(doubleText(*d).c_str());
            } else if (const auto* b = std::get_if<bool>(&v.v)) {
                node.append_attribute("xsi:type").set_value("xsd:boolean");
                node.text().set(*b ? "true" : "false");
            } else {
                throw wrong();
            }
            return;
        case Kind::XmlDocument: {
            const auto* d = std::get_if<IXMLDocumentRef>(&v.v);
            if (!d || !*d)
                throw wrong();
            // The document is parsed into a temporary tree and its root copied, since a node
            // belongs to the document that allocated it and `inner` is gone at the end of the
            // case. Only the document element is carried over; a declaration or comments around it
            // are dropped.
            pugi::xml_document inner;
            if (!inner.load_buffer((*d)->XML().data(), (*d)->XML().size()))
                throw SoapError(path.str(), "the XML document cannot be written");
            node.append_copy(inner.document_element());
            return;
        }
        case Kind::StreamBody: {
            static const std::vector<std::uint8_t> empty;
            // Null is written as the base64 text of no bytes.
            const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&v.v);
            if (!bytes && !std::holds_alternative<std::monostate>(v.v))
                throw wrong();
            node.text().set(base64(bytes ? *bytes : empty).c_str());
            return;
        }
        // Objects and arrays have no single text. value() sends them to object() and array()
        // before it gets here, so arriving with one is an error.
        case Kind::Object:
        case Kind::Array:
            break;
        }
        throw wrong();
    }
};

// Makes the document element. The parent namespace is given as empty, so xmlns is written unless
// ns is empty too. xsi and xsd are declared here once because nil() and variant values use these
// prefixes at any depth below.
pugi::xml_node rootElement(pugi::xml_document& doc, std::string_view name, std::string_view ns)
{
    pugi::xml_node root = Writer::element(doc, {}, name, ns);
    root.append_attribute("xmlns:xsi").set_value(std::string(kXsiNs).c_str());
    root.append_attribute("xmlns:xsd").set_value(std::string(kXsdNs).c_str());
    return root;
}

// ─── Reader ─────────────────────────────────────────────────────────────────────────────────

class Reader {
public:
    // Keeps a reference, so the vector must outlive the reader. If a read throws, the objects
    // still in it are freed by the caller's vector.
    explicit Reader(std::vector<std::unique_ptr<TRemotable>>& created) : created_(created) {}

    /// Reads the value of one element of `type`.
    Value value(const Scope& outer, pugi::xml_node node, const TypeInfo& type, std::string_view itemName,
                std::string_view itemNs, const std::string& path)
    {
        // `outer` is the scope of the parent. The scope of the element itself is opened here, so
        // that xmlns declarations on it already apply to its own name and xsi attributes; callers
        // must not look names up for it in the outer scope.
        const Scope scope(&outer, node);
        const XsiAttrs xsi = xsiAttrs(scope, node, path);
        // A nil element gives null whatever its type, before the kind is looked at. An empty array
        // wrapper without nil gives an empty list instead.
        if (xsi.nil)
            return Value{};
        switch (type.kind) {
        case Kind::Object:
            return Value{object(scope, node, type, xsi, path)};
        case Kind::Array: {
            ValueList items;
            const TypeInfo& element = type.element();
            // The expected item name and namespace are derived as in Writer::arrayItems, with the
            // namespace of the element just read in place of the wrapper's.
            const std::string_view item = itemName.empty() ? xmlNameOf(element) : itemName;
            std::string_view inner = qname(scope, node.name(), path).ns;
            if (const XSEntry* e = RemClassRegistry().find(type))
                inner = e->uri;
            else if (!itemNs.empty())
                inner = itemNs;
            std::size_t index = 0;
            for (pugi::xml_node c : node.children()) {
                // Nodes that are not elements go to noText and do not advance the index, so a
                // comment between two items does not shift the positions shown in error messages.
                if (c.type() != pugi::node_element) {
                    noText(c, path);
                    continue;
                }
                const std::string p = itemPath(path, item, index++);
                // Needed only to check the item's name. The recursive call gets `scope`, not this
                // one, because value() opens the item's scope itself.
                const Scope itemScope(&scope, c);
                const QName q = qname(itemScope, c.name(), p);
                if (q.local != item || q.ns != inner)
                    throw SoapError(p, "unknown element '" + std::string(q.local) + "' in namespace '"
                                           + std::string(q.ns) + "'; expected '" + std::string(item) + "'");
                items.push_back(value(scope, c, element, {}, {}, p));
            }
            return Value{std::move(items)};
        }
        default:
            return readScalar(scope, node, type, xsi, path);
        }
    }

    /// Reads a contract object; the new object is kept in created_ until its owner takes it.
    TRemotable* object(const Scope& scope, pugi::xml_node node, const TypeInfo& declared, const XsiAttrs& xsi,
                       const std::string& path)
    {
        // The class to create may be a derived one named by xsi:type; from here on its whole chain
        // counts, not just the declared type.
        const TypeInfo* type = &objectClass(scope, declared, xsi, path);
        // Held locally until it is complete. If any step below throws, the half-filled object is
        // freed here and its children not yet handed over are freed through created_.
        std::unique_ptr<TRemotable> obj(type->create());
        const std::string_view nodeNs = qname(scope, node.name(), path).ns;

        // The properties of the chain with the namespace of the class that declares each.
        struct Slot {
            // One entry for each property, with the elements found for it. Names are matched in a
            // first pass over the children and values read in a second, so elements may come in
            // any order, while setters run in declaration order and only after every element name
            // has been accepted.
            const PropInfo* prop;
            const TypeInfo* owner;
            std::string_view ns;
            std::vector<pugi::xml_node> nodes;
        };
        std::vector<Slot> slots;
        std::vector<const TypeInfo*> chain;
        // Climbs from the concrete class to its root and inserts at the front, so the chain ends
        // up base first: for C derived from B derived from A it is A, B, C. This is the order
        // Writer::properties writes in.
        for (const TypeInfo* t = type; t; t = t->parent ? &t->parent() : nullptr)
            chain.insert(chain.begin(), t);
        for (const TypeInfo* t : chain) {
            const std::string_view ns = classNs(*t, nodeNs);
            for (const PropInfo& p : t->props)
                slots.push_back(Slot{&p, t, (p.flags & IS_UNQL) ? std::string_view() : ns, {}});
        }
        for (pugi::xml_node c : node.children()) {
            if (c.type() != pugi::node_element) {
                noText(c, path);
                continue;
            }
            const Scope childScope(&scope, c);
            const QName q = qname(childScope, c.name(), path);
            Slot* slot = nullptr;
            // The first match wins. As the slots start with the base class, a property there is
            // preferred to one of the same name and namespace in a derived class.
            for (Slot& s : slots)
                if (s.prop->name == q.local && s.ns == q.ns) {
                    slot = &s;
                    break;
                }
            if (!slot)
                throw SoapError(childPath(path, q.local), "unknown element '" + std::string(q.local)
                                                              + "' in namespace '" + std::string(q.ns) + "'");
            // Only inline arrays may occur repeatedly, since there each element is one item. A
            // wrapped array has a single wrapper, so a second one is an error like any other
            // duplicate.
            const bool repeats = slot->prop->kind == Kind::Array && (slot->prop->flags & IS_UNBD);
            if (!slot->nodes.empty() && !repeats)
                throw SoapError(childPath(path, q.local), "the element appears more than once");
            slot->nodes.push_back(c);
        }
        for (Slot& s : slots) {
            // An absent element is no error: the property keeps the value it had after create()
            // and is not marked as specified.
            if (s.nodes.empty())
                continue;
            const PropInfo& p = *s.prop;
            const std::string p_path = childPath(path, p.name);
            // Entries below this position belong to objects read earlier, such as previous items
            // of an enclosing array; whatever is added above it while reading the value was made
            // for this property.
            const std::size_t mark = created_.size();
            Value v;
            if (p.kind == Kind::Array && (p.flags & IS_UNBD)) {
                ValueList items;
                const TypeInfo& element = p.type().element();
                // Each element is read as one item of the element type, not as an array. itemPath
                // gets the position counted from 0.
                for (std::size_t i = 0; i < s.nodes.size(); ++i)
                    items.push_back(value(scope, s.nodes[i], element, {}, {}, itemPath(path, p.name, i)));
                v.v = std::move(items);
            } else {
                // The item name is looked up under the class that declares the property, not the
                // class of the object, just as the writer does while it walks up the chain.
                const std::string item = p.kind == Kind::Array ? RemClassRegistry().itemName(*s.owner, p.name)
                                                               : std::string();
                v = value(scope, s.nodes.front(), p.type(), item, {}, p_path);
            }
            try {
                // A setter refuses a value with std::invalid_argument; it is turned into a
                // SoapError so that the caller learns which element was at fault. On a throw the
                // release below is not reached, so created_ still owns the children.
                p.set(*obj, std::move(v));
            } catch (const std::invalid_argument& e) {
                throw SoapError(p_path, e.what());
            }
            // The objects made for this property now belong to obj.
            for (std::size_t i = mark; i < created_.size(); ++i)
                (void)created_[i].release();
            created_.resize(mark);
            // Called for a nil element too, as it was present in the message. Properties without
            // the callback have nothing to record.
            if (p.markSpecified)
                p.markSpecified(*obj);
        }
        // Added last, after the children have been taken out, so each object read adds exactly one
        // entry. The returned pointer stays valid when the vector grows, because only the
        // unique_ptrs move and not the objects.
        created_.push_back(std::move(obj));
        return created_.back().get();
    }

private:
    std::vector<std::unique_ptr<TRemotable>>& created_;
};

} // namespace

namespace {

void takeOwnership(const Value& v, std::vector<std::unique_ptr<TRemotable>>& created, ReadResult& out)
{
    // `created` holds exactly the roots of the trees in v (each nested object already belongs
    // to its parent); they move to the result.
    (void)v;
    // The raw pointers inside the value stay valid, since moving a unique_ptr does not move its
    // object. From here on they live as long as the result's `owned` list.
    for (auto& o : created)
        out.owned.push_back(std::move(o));
    created.clear();
}

} // namespace

std::string SOAPAction(const InterfaceInfo& iface, std::string_view operation)
{
    return InvRegistry().soapAction(iface, operation);
}

MessageStyle messageStyle(const InterfaceInfo& iface)
{
    // Called for its check alone; the entry it returns is not needed here.
    registeredInterface(iface);
    switch (iface.transport) {
    case Transport::HttpGet:
        return MessageStyle::HttpGet;
    case Transport::HttpPost:
        return MessageStyle::HttpPost;
    case Transport::Soap:
        break;
    }
    // The ioDocument option matters only for the SOAP transport; the HTTP transports have returned
    // above without looking at it.
    return (InvRegistry().options(iface) & ioDocument) ? MessageStyle::DocumentLiteral : MessageStyle::RpcEncoded;
}

namespace {

std::string buildDocumentRequest(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    checkArgumentCount(m, args);
    pugi::xml_document doc;
    pugi::xml_node envelope = doc.append_child("s:Envelope");
    envelope.append_attribute("xmlns:s").set_value(std::string(kSoapEnvelopeNs).c_str());
    envelope.append_attribute("xmlns:xsi").set_value(std::string(kXsiNs).c_str());
    envelope.append_attribute("xmlns:xsd").set_value(std::string(kXsdNs).c_str());
    pugi::xml_node body = envelope.append_child("s:Body");
    const std::string path = "/Envelope/Body/" + std::string(operation);
    // Envelope and Body are prefixed and leave the default namespace empty, hence the empty parent
    // namespace. The wrapper makes the interface namespace the default, so qualified parameters
    // need no xmlns of their own.
    pugi::xml_node wrapper = Writer::element(body, {}, operation, entry.ns);
    Writer writer;
    static const Value empty;
    for (std::size_t i = 0; i < m.params.size(); ++i) {
        const ParamDecl& p = m.params[i];
        // Registration is optional. Without it the parameter has no flags, keeps its declared name
        // and is written in the namespace of the interface.
        const ParamEntry* info = InvRegistry().paramInfo(iface, operation, p.name);
        const ParamFlags flags = info ? info->flags : 0;
        const std::string_view name = info && !info->externalName.empty() ? std::string_view(info->externalName)
                                                                          : p.name;
        const std::string_view ns = (flags & IS_UNQL) ? std::string_view() : std::string_view(entry.ns);
        const TypeInfo& type = p.type();
        // A parameter's contract object lives in its type's namespace (the hint names it).
        const std::string itemNs = info ? info->ns : std::string();
        // A parameter with no argument at its position is written as null, so its kind and flags
        // decide what appears.
        const Value& v = i < args.size() ? args[i] : empty;
        // The path up to the operation serves as one root name. The string behind it has to stay
        // alive while the writer runs, as WritePath holds only views.
        const WritePath root{nullptr, path, 0};
        writer.value(wrapper, entry.ns, name, ns, type, flags, v,
                     info ? std::string_view(info->itemName) : std::string_view(), itemNs, WritePath{&root, name, 0});
    }
    return print(doc);
}

/// The name, namespace and registration of a document-style operation's result element.
struct ResultElement {
    // Owned, because the default name is put together on the fly. The namespace view and the info
    // pointer refer to registry entries instead and rely on those staying in place.
    std::string name;
    std::string_view ns;
    const ParamEntry* info = nullptr;
    ParamFlags flags = 0;
};

ResultElement resultElement(const InterfaceInfo& iface, const InterfaceEntry& entry, std::string_view operation)
{
    ResultElement r;
    const MethodEntry* mi = InvRegistry().methodInfo(iface, operation);
    // A registered return name wins, otherwise "Add" gives "AddResult". The name must be settled
    // before the next step, as the registration of the result is looked up under it like that of a
    // parameter.
    r.name = mi && !mi->returnName.empty() ? mi->returnName : std::string(operation) + "Result";
    r.info = InvRegistry().paramInfo(iface, operation, r.name);
    r.flags = r.info ? r.info->flags : 0;
    r.ns = (r.flags & IS_UNQL) ? std::string_view() : std::string_view(entry.ns);
    return r;
}

ReadResult readDocumentResponse(const InterfaceInfo& iface, std::string_view operation, std::string_view xml,
                                const ReadLimits& limits)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    pugi::xml_document doc;
    parse(doc, xml, limits);
    // The reply to "Add" must carry an element "AddResponse" in the namespace of the interface;
    // its children are then checked one by one.
    const ResponseEnvelope envelope(doc, entry.ns, std::string(operation) + "Response");
    const std::string& responsePath = envelope.responsePath;

    ReadResult out;
    const ResultElement result = resultElement(iface, entry, operation);
    std::vector<std::unique_ptr<TRemotable>> created;
    // At most one result element is accepted. If none comes, the loop ends without an error and
    // out.value keeps its default.
    bool seen = false;
    for (pugi::xml_node c : envelope.response.children()) {
        if (c.type() != pugi::node_element) {
            noText(c, responsePath);
            continue;
        }
        const Scope s(&envelope.responseScope(), c);
        const QName q = qname(s, c.name(), responsePath);
        const std::string path = childPath(responsePath, q.local);
        // For an operation without a result the first test already holds, so any element inside
        // the response is refused.
        if (!m.result || q.local != result.name || q.ns != result.ns)
            throw SoapError(path,
                            "unknown element '" + std::string(q.local) + "' in namespace '" + std::string(q.ns) + "'");
        if (seen)
            throw SoapError(path, "the element appears more than once");
        seen = true;
        Reader reader(created);
        // Gets the scope of the response rather than `s`, since the reader opens the scope of the
        // result element itself.
        out.value = reader.value(envelope.responseScope(), c, m.result(),
                                 result.info ? std::string_view(result.info->itemName) : std::string_view(),
                                 result.info ? std::string_view(result.info->ns) : std::string_view(), path);
    }
    takeOwnership(out.value, created, out);
    return out;
}

std::string buildDocumentResponse(const InterfaceInfo& iface, std::string_view operation, const Value& value)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    pugi::xml_document doc;
    pugi::xml_node envelope = doc.append_child("s:Envelope");
    envelope.append_attribute("xmlns:s").set_value(std::string(kSoapEnvelopeNs).c_str());
    envelope.append_attribute("xmlns:xsi").set_value(std::string(kXsiNs).c_str());
    envelope.append_attribute("xmlns:xsd").set_value(std::string(kXsdNs).c_str());
    pugi::xml_node body = envelope.append_child("s:Body");
    const std::string name = std::string(operation) + "Response";
    pugi::xml_node response = Writer::element(body, {}, name, entry.ns);
    // An operation without a result still sends its response element, just empty;
    // readDocumentResponse accepts that.
    if (m.result) {
        const ResultElement result = resultElement(iface, entry, operation);
        const std::string rootPath = "/Envelope/Body/" + name;
        const WritePath root{nullptr, rootPath, 0};
        Writer writer;
        writer.value(response, entry.ns, result.name, result.ns, m.result(), result.flags, value,
                     result.info ? std::string_view(result.info->itemName) : std::string_view(),
                     result.info ? std::string_view(result.info->ns) : std::string_view(),
                     WritePath{&root, result.name, 0});
    }
    return print(doc);
}

// ─── HTTP GET and POST bindings ─────────────────────────────────────────────────────────────

/// Host and path of the service, from the interface's namespace (its address).
struct ServiceAddress {
    std::string host;
    std::string path;
};

ServiceAddress serviceAddress(const InterfaceEntry& entry)
{
    const std::string& ns = entry.ns;
    const std::size_t scheme = ns.find("://");
    // The second test catches a namespace that ends right after "://", where no host can follow.
    if (scheme == std::string::npos || scheme + 3 >= ns.size())
        throw SoapError({}, "the namespace of " + std::string(entry.info->name) + " ('" + ns
                                + "') gives no service address");
    const std::size_t slash = ns.find('/', scheme + 3);
    ServiceAddress a;
    // With "host/a/b/" after the "://", the host is "host" and the path "/a/b/", cut to "/a/b"
    // below. Without a slash the rest is all host and the path stays empty.
    a.host = ns.substr(scheme + 3, slash == std::string::npos ? std::string::npos : slash - scheme - 3);
    a.path = slash == std::string::npos ? std::string() : ns.substr(slash);
    // Trailing slashes go because buildHttpRequest puts its own before the operation; keeping them
    // would double it.
    while (!a.path.empty() && a.path.back() == '/')
        a.path.pop_back();
    // Reached when a slash follows "://" directly.
    if (a.host.empty())
        throw SoapError({}, "the namespace of " + std::string(entry.info->name) + " ('" + ns + "') names no host");
    return a;
}

/// application/x-www-form-urlencoded: letters, digits and "*-._" as they are, space as '+',
/// every other byte of the UTF-8 text as %XX.
void formEncode(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    // The bytes are taken as unsigned: with a signed char, those from 0x80 up would be negative
    // and the shift below would index outside the table.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
            || c == '.' || c == '_') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            // The high half of the byte comes first: "é" is the bytes C3 A9 and becomes "%C3%A9".
            // An '&' or '=' within a value becomes %26 or %3D and so cannot be taken for a
            // separator.
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

/// A parameter's value as the text of a form field.
std::string formValue(const TypeInfo& type, const Value& v, const std::string& path)
{
    // Null becomes an empty field for every kind, even those refused below, because this test
    // comes first.
    if (std::holds_alternative<std::monostate>(v.v))
        return {};
    const auto wrong = [&] {
        return SoapError(path, "a " + std::string(kindName(type.kind)) + " cannot travel as a URL-encoded field");
    };
    // There are two ways to fail: a kind with no form as a field throws in the default branch,
    // while a value that does not fit its kind breaks out to the throw at the end.
    switch (type.kind) {
    case Kind::Text:
    case Kind::DateTime:
    case Kind::Decimal:
        if (const auto* s = std::get_if<std::string>(&v.v))
            return *s;
        break;
    case Kind::Int32:
    case Kind::Int16:
    case Kind::Int64:
    case Kind::Byte:
        if (const auto* i = std::get_if<std::int64_t>(&v.v))
            return std::to_string(*i);
        break;
    case Kind::Double:
        if (const auto* d = std::get_if<double>(&v.v))
            return doubleText(*d);
        break;
    case Kind::Boolean:
        if (const auto* b = std::get_if<bool>(&v.v))
            return *b ? "true" : "false";
        break;
    case Kind::Enumeration:
        // An ordinal outside the list of names is not converted; it falls through to the error at
        // the end.
        if (const auto* i = std::get_if<std::int64_t>(&v.v);
            i && *i >= 0 && static_cast<std::size_t>(*i) < type.enumValues.size())
            return std::string(type.enumValues[static_cast<std::size_t>(*i)]);
        break;
    case Kind::Variant:
        if (const auto* s = std::get_if<std::string>(&v.v))
            return *s;
        if (const auto* i = std::get_if<std::int64_t>(&v.v))
            return std::to_string(*i);
        if (const auto* d = std::get_if<double>(&v.v))
            return doubleText(*d);
        if (const auto* b = std::get_if<bool>(&v.v))
            return *b ? "true" : "false";
        break;
    default:
        throw wrong();
    }
    throw SoapError(path, "the value is not a " + std::string(kindName(type.kind)));
}

std::string buildHttpRequest(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args,
                             bool post)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    checkArgumentCount(m, args);
    const ServiceAddress address = serviceAddress(entry);
    std::string form;
    static const Value empty;
    // Every parameter is sent, a null one with nothing after the '='. With a = 1 and b null the
    // form reads "a=1&b=".
    for (std::size_t i = 0; i < m.params.size(); ++i) {
        const ParamDecl& p = m.params[i];
        if (i)
            form += '&';
        formEncode(form, p.name);
        form += '=';
        formEncode(form, formValue(p.type(), i < args.size() ? args[i] : empty,
                                   "/" + std::string(operation) + "/" + std::string(p.name)));
    }
    // A path of "/a/b" and the operation "Add" give "/a/b/Add"; an empty path gives "/Add".
    std::string target = address.path + "/";
    formEncode(target, operation);
    std::string out;
    if (post) {
        // POST carries the form as the body. The encoded form is plain ASCII, so its size is the
        // byte count that Content-Length needs.
        out = "POST " + target + " HTTP/1.1\r\nHost: " + address.host
              + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size())
              + "\r\n\r\n" + form;
    } else {
        // The question mark is left out when there are no parameters.
        out = "GET " + target + (form.empty() ? "" : "?") + form + " HTTP/1.1\r\nHost: " + address.host + "\r\n\r\n";
    }
    return out;
}

// True for empty text too, so a response with no body at all counts as blank.
bool blank(std::string_view text)
{
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            return false;
    return true;
}

/// The HTTP bindings answer with the result as the document element: a contract object under
/// its type's XML name, an array under the array type's name with one element per item.
ReadResult readHttpResponse(const InterfaceInfo& iface, std::string_view operation, std::string_view xml,
                            const ReadLimits& limits)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    ReadResult out;
    // Decided before parsing, because an empty body is no XML document and the parser is not
    // needed for it.
    if (!m.result) {
        if (!blank(xml))
            throw SoapError({}, "the operation " + std::string(operation)
                                    + " returns nothing, but the response has a body");
        return out;
    }
    pugi::xml_document doc;
    parse(doc, xml, limits);
    const TypeInfo& type = m.result();
    const std::string_view name = xmlNameOf(type);
    // An outermost scope without a node, to which the root's own scope is linked. rootScope serves
    // only to resolve the root's name; the reader is given `top` and opens its own.
    const Scope top(nullptr, pugi::xml_node());
    const pugi::xml_node root = doc.document_element();
    const Scope rootScope(&top, root);
    const QName q = qname(rootScope, root.name(), "/");
    const std::string path = "/" + std::string(q.local);
    if (q.local != name || q.ns != entry.ns)
        throw SoapError(path, "unknown element '" + std::string(q.local) + "' in namespace '" + std::string(q.ns)
                                  + "'; expected '" + std::string(name) + "'");
    std::vector<std::unique_ptr<TRemotable>> created;
    Reader reader(created);
    // With no item name or namespace given, array items are expected under their type's XML name,
    // in the namespace of the registered array type or else of the root.
    out.value = reader.value(top, root, type, {}, {}, path);
    takeOwnership(out.value, created, out);
    return out;
}

std::string buildHttpResponse(const InterfaceInfo& iface, std::string_view operation, const Value& value)
{
    const InterfaceEntry& entry = registeredInterface(iface);
    const MethodDecl& m = methodOf(iface, operation);
    // An empty string and not an empty document, which is what readHttpResponse expects of an
    // operation without a result.
    if (!m.result)
        return {};
    const TypeInfo& type = m.result();
    const std::string_view name = xmlNameOf(type);
    pugi::xml_document doc;
    pugi::xml_node root = rootElement(doc, name, entry.ns);
    const std::string rootPath = "/" + std::string(name);
    const WritePath path{nullptr, rootPath, 0};
    Writer writer;
    // The root already stands for the value, so the writer's inner methods are called directly;
    // value() would add a second element inside it.
    switch (type.kind) {
    case Kind::Object: {
        const auto* obj = std::get_if<TRemotable*>(&value.v);
        if (!obj || !*obj)
            Writer::nil(root);
        else
            writer.object(root, entry.ns, **obj, type, path);
        break;
    }
    case Kind::Array:
        // Items go straight into the root. A null or empty array therefore gives an empty root and
        // not a nil one.
        writer.arrayItems(root, entry.ns, type, value, {}, {}, path);
        break;
    default:
        writer.scalar(root, type, value, path);
        break;
    }
    return print(doc);
}

} // namespace

std::string BuildRequest(const InterfaceInfo& iface, std::string_view operation, const std::vector<Value>& args)
{
    switch (messageStyle(iface)) {
    case MessageStyle::DocumentLiteral:
        return buildDocumentRequest(iface, operation, args);
    case MessageStyle::RpcEncoded:
        return buildEncodedRequest(iface, operation, args);
    case MessageStyle::HttpGet:
        return buildHttpRequest(iface, operation, args, false);
    case MessageStyle::HttpPost:
        return buildHttpRequest(iface, operation, args, true);
    }
    // The switch returns for each style messageStyle can yield; this only gives the function a
    // value on every path.
    return {};
}

ReadResult ReadResponse(const InterfaceInfo& iface, std::string_view operation, std::string_view xml,
                        const ReadLimits& limits)
{
    switch (messageStyle(iface)) {
    case MessageStyle::DocumentLiteral:
        return readDocumentResponse(iface, operation, xml, limits);
    case MessageStyle::RpcEncoded:
        return readEncodedResponse(iface, operation, xml, limits);
    // GET and POST differ only in how the request is sent, so their answers are read the same way.
    case MessageStyle::HttpGet:
    case MessageStyle::HttpPost:
        return readHttpResponse(iface, operation, xml, limits);
    }
    return {};
}

std::string BuildResponse(const InterfaceInfo& iface, std::string_view operation, const Value& result)
{
    switch (messageStyle(iface)) {
    case MessageStyle::DocumentLiteral:
        return buildDocumentResponse(iface, operation, result);
    case MessageStyle::RpcEncoded:
        return buildEncodedResponse(iface, operation, result);
    case MessageStyle::HttpGet:
    case MessageStyle::HttpPost:
        return buildHttpResponse(iface, operation, result);
    }
    return {};
}

std::string WriteObject(const TRemotable& object, const TypeInfo& type, std::string_view name, std::string_view ns)
{
    pugi::xml_document doc;
    pugi::xml_node root = rootElement(doc, name, ns);
    Writer writer;
    const std::string rootName = "/" + std::string(name);
    // `type` is the declared type: an object of a derived class gets an xsi:type on the root, from
    // which ReadObject can create the right class again.
    writer.object(root, ns, object, type, WritePath{nullptr, rootName, 0});
    return print(doc);
}

std::unique_ptr<TRemotable> ReadObject(const TypeInfo& type, std::string_view xml, const ReadLimits& limits)
{
    if (type.kind != Kind::Object)
        throw SoapError({}, "ReadObject reads contract objects");
    pugi::xml_document doc;
    parse(doc, xml, limits);
    const Scope top(nullptr, pugi::xml_node());
    const pugi::xml_node root = doc.document_element();
    std::vector<std::unique_ptr<TRemotable>> created;
    Reader reader(created);
    // The root's name is resolved here only to label errors; the class to create comes from `type`
    // and xsi:type.
    const std::string path = "/" + std::string(qname(Scope(&top, root), root.name(), "/").local);
    Value v = reader.value(top, root, type, {}, {}, path);
    // A nil root creates no object, so the size test fails first and std::get is not evaluated; on
    // a null value it would throw std::bad_variant_access in place of the SoapError.
    if (created.size() != 1 || std::get<TRemotable*>(v.v) != created.front().get())
        throw SoapError(path, "the root element is nil");
    return std::move(created.front());
}

} // namespace r206::ws
