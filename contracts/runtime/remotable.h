#pragma once
// The web-service runtime's contract model: the remotable base class `TRemotable`, the XML
// value classes, the dynamic arrays, and the description every contract class gives the
// serialiser (its properties in XML-sequence order). Plain C++, no Qt.
//
// ─── What a contract unit contains ──────────────────────────────────────────────────────────
// Generated (or hand-written) contract code follows this example exactly. One unit is one
// C++ namespace; class names need only be unique inside it.
//
//   // ---- header (contracts/<unit>.h) --------------------------------------------------
//   #include "contracts/runtime/remotable.h"
//   namespace r206::contracts::ExemploUnit {
//
//   class Motorista;                 // every class is declared by name first
//   class Veiculo2;
//
//   // Enumeration: identifiers are the XML values, ordinals from 0 in declared order.
//   // An XML value that is a C++ keyword gets a trailing '_' as identifier; the value list
//   // keeps the XML text. Always `: std::int32_t`.
//   enum class TipoVeiculo : std::int32_t { Truck, Carreta };
//   const ws::TypeInfo& wsTypeInfo(const TipoVeiculo*);
//
//   // Named array type: a struct deriving from ws::DynArray<T> and adding only this.
//   struct ArrayOfMotorista : ws::DynArray<Motorista*> {
//       using DynArray::DynArray;
//   };
//   const ws::TypeInfo& wsTypeInfo(const ArrayOfMotorista*);
//
//   class Veiculo2 : public ws::TRemotable {           // type class (XML type "Veiculo")
//   public:
//       Veiculo2() = default;
//       ~Veiculo2() override;                            // only where it owns objects
//       // not optional: plain read and write on the field
//       const std::string& getPlaca() const { return FPlaca; }
//       void setPlaca(const std::string& v) { FPlaca = v; }
//       // optional: the setter marks specified whatever the value; reads never touch it
//       std::int32_t getEixos() const { return FEixos; }
//       void setEixos(std::int32_t v) { FEixos = v; FEixos_Specified = true; }
//       bool Eixos_Specified() const { return FEixos_Specified; }   // storage test
//       TipoVeiculo getTipo() const { return FTipo; }
//       void setTipo(TipoVeiculo v) { FTipo = v; FTipo_Specified = true; }
//       bool Tipo_Specified() const { return FTipo_Specified; }
//       const ArrayOfMotorista& getMotoristas() const { return FMotoristas; }
//       void setMotoristas(const ArrayOfMotorista& v) { FMotoristas = v; FMotoristas_Specified = true; }
//       bool Motoristas_Specified() const { return FMotoristas_Specified; }
//       Motorista* getTitular() const { return FTitular; }
//       void setTitular(Motorista* v) { FTitular = v; FTitular_Specified = true; }  // takes ownership,
//       bool Titular_Specified() const { return FTitular_Specified; }            // never frees the old
//       ws::TXSDateTime* getLicenciamento() const { return FLicenciamento; }
//       void setLicenciamento(ws::TXSDateTime* v) { FLicenciamento = v; FLicenciamento_Specified = true; }
//       bool Licenciamento_Specified() const { return FLicenciamento_Specified; }
//   private:
//       friend const ws::TypeInfo& wsTypeInfo(const Veiculo2*);
//       std::string FPlaca;
//       std::int32_t FEixos = 0;              bool FEixos_Specified = false;
//       TipoVeiculo FTipo = TipoVeiculo::Truck; bool FTipo_Specified = false;
//       ArrayOfMotorista FMotoristas;         bool FMotoristas_Specified = false;
//       Motorista* FTitular = nullptr;        bool FTitular_Specified = false;
//       ws::TXSDateTime* FLicenciamento = nullptr; bool FLicenciamento_Specified = false;
//   };
//   const ws::TypeInfo& wsTypeInfo(const Veiculo2*);
//
//   class Veiculo : public Veiculo2 {};       // element class (element "Veiculo"): adds nothing
//   const ws::TypeInfo& wsTypeInfo(const Veiculo*);
//
//   void register_ExemploUnit();              // the unit's registration (see contracts/units.h)
//   }
//
//   // ---- source (contracts/<unit>.cpp) -------------------------------------------------
//   namespace r206::contracts::ExemploUnit {
//   Veiculo2::~Veiculo2()
//   {
//       ws::destroyElements(FMotoristas);       // 1. object arrays, declaration order
//       ws::destroyObject(FTitular);            // 2. single objects, date-times, decimals,
//       ws::destroyObject(FLicenciamento);      //    declaration order
//   }                                           // 3. the inherited destructor runs
//
//   const ws::TypeInfo& wsTypeInfo(const TipoVeiculo*)
//   {
//       static constexpr std::string_view values[] = {"Truck", "Carreta"};
//       static constexpr ws::TypeInfo info = ws::enumType("TipoVeiculo", values);
//       return info;
//   }
//   const ws::TypeInfo& wsTypeInfo(const ArrayOfMotorista*)
//   {
//       static constexpr ws::TypeInfo info = ws::arrayType<ArrayOfMotorista>("ArrayOfMotorista");
//       return info;
//   }
//   const ws::TypeInfo& wsTypeInfo(const Veiculo2*)
//   {
//       using C = Veiculo2;
//       // The class's fields by number: each value field, then its _Specified boolean.
//       static constexpr ws::FieldAddress fields = [](ws::TRemotable& object, std::uint32_t index) -> void* {
//           auto& o = static_cast<C&>(object);
//           switch (index) {
//           case 0: return &o.FPlaca;
//           case 1: return &o.FEixos;
//           case 2: return &o.FEixos_Specified;
//           case 3: return &o.FTipo;
//           case 4: return &o.FTipo_Specified;
//           // … Motoristas 5, 6; Titular 7, 8; Licenciamento 9, 10
//           }
//           return nullptr;
//       };
//       static constexpr ws::PropInfo props[] = {   // XML sequence order; inherited ones excluded
//           // name, kind, flags, value type, accessor, number of the field[, of its _Specified]
//           ws::field("Placa", ws::Kind::Text, ws::IS_NLBL, &ws::typeInfoOf<std::string>, fields, 0),
//           ws::field("Eixos", ws::Kind::Int32, ws::IS_OPTN, &ws::typeInfoOf<std::int32_t>, fields, 1, 2),
//           ws::field("Tipo", ws::Kind::Enumeration, ws::IS_OPTN, &ws::typeInfoOf<TipoVeiculo>, fields, 3, 4),
//           ws::field("Motoristas", ws::Kind::Array, ws::IS_OPTN | ws::IS_NLBL, &ws::typeInfoOf<ArrayOfMotorista>,
//                     fields, 5, 6),
//           ws::field("Titular", ws::Kind::Object, ws::IS_OPTN | ws::IS_NLBL, &ws::typeInfoOf<Motorista>,
//                     fields, 7, 8),
//           ws::field("Licenciamento", ws::Kind::DateTime, ws::IS_OPTN, &ws::typeInfoOf<ws::TXSDateTime>,
//                     fields, 9, 10),
//       };
//       static constexpr ws::TypeInfo info = ws::classType<C>("Veiculo2", props);
//       // a derived contract class passes its parent: ws::classType<C, Parent>("Name", props)
//       return info;
//   }
//   // (hand-written code may list ws::prop<&C::FPlaca>("Placa", ws::IS_NLBL) instead: the
//   //  accessor and the kind are then taken from the member pointers)
//   const ws::TypeInfo& wsTypeInfo(const Veiculo*)
//   {
//       static constexpr ws::TypeInfo info = ws::elementType<Veiculo, Veiculo2>("Veiculo");
//       return info;
//   }
//
//   void register_ExemploUnit()
//   {
//       auto& types = ws::RemClassRegistry();   // contracts/runtime/registry.h
//       types.RegisterXSInfo(ws::typeInfoOf<TipoVeiculo>(), kNs, "TipoVeiculo");
//       types.RegisterXSInfo(ws::typeInfoOf<ArrayOfMotorista>(), kNs, "ArrayOfMotorista");
//       types.RegisterXSClass(ws::typeInfoOf<Veiculo2>(), kNs, "Veiculo2", "Veiculo");
//       types.RegisterExternalPropName(ws::typeInfoOf<Veiculo2>(), "Motoristas",
//                                      "[ArrayItemName=\"Motorista\"]");
//       types.RegisterXSClass(ws::typeInfoOf<Veiculo>(), kNs, "Veiculo", "Veiculo");
//   }
//   }
//
// Rules the example shows:
// - value field F<Name> for every property; F<Name>_Specified (false in a new object) only for
//   optional ones; getters get<Name>() (never a bare <Name>(), which could clash with a class
//   name), setters set<Name>(v), storage tests <Name>_Specified().
// - field types by kind: text std::string; int32/16/64 std::int32_t/int16_t/int64_t; byte
//   std::uint8_t; double; boolean bool; date-time ws::TXSDateTime*; decimal ws::TXSDecimal*;
//   variant ws::Variant; XML document ws::IXMLDocumentRef; enumeration the enum; contract
//   object a pointer to its class; array of T the named array struct; ws::StreamBody.
// - a contract owns its objects (nested contracts, date-times, decimals, object-array
//   elements); the destructor order is the one in the example; element classes never have one.
// - wsTypeInfo(const T*) is declared in the unit's namespace for every enumeration, named
//   array and class; ws::typeInfoOf<T>() finds it by argument-dependent lookup. Types are
//   resolved lazily, so classes may refer to each other in both directions.
// ─────────────────────────────────────────────────────────────────────────────────────────────

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace r206::ws {

/// Occurrence flags of a property or of an operation's parameter or result element.
enum ParamFlag : std::uint8_t {
    IS_OPTN = 1, ///< may be absent: written only when marked specified
    IS_UNBD = 2, ///< may repeat: an array written inline, one element per item
    IS_NLBL = 4, ///< written with xsi:nil="true" when the value is empty
    IS_UNQL = 8, ///< the element name is written without a namespace
    IS_REF = 16, ///< a reference to a schema element rather than a local element
};
using ParamFlags = std::uint8_t;

/// What a property, parameter or array element holds.
enum class Kind : std::uint8_t {
    Text,
    Int32,
    Int16,
    Int64,
    Byte,
    Double,
    Boolean,
    DateTime,
    Decimal,
    Variant,
    XmlDocument,
    Enumeration,
    Object,
    Array,
    StreamBody,
};
std::string_view kindName(Kind kind);

class TRemotable;
struct TypeInfo;

/// The remotable base class: construction, ownership of the tree below it (in the derived
/// classes' destructors), no copying.
class TRemotable {
public:
    TRemotable() = default;
    virtual ~TRemotable() = default;
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;
};

/// A dynamic array with reference semantics: copying shares the elements (no deep copy), as
/// an array assigned to a contract property is shared with the caller. An empty array is
/// "nil". setLength and append copy the elements first when they are shared.
template <class T> class DynArray {
public:
    using value_type = T;
    DynArray() = default;
    DynArray(std::initializer_list<T> items) : data_(std::make_shared<std::vector<T>>(items)) {}
    explicit DynArray(std::vector<T> items)
        : data_(items.empty() ? nullptr : std::make_shared<std::vector<T>>(std::move(items)))
    {
    }

    std::size_t size() const { return data_ ? data_->size() : 0; }
    bool empty() const { return size() == 0; }
    /// The element at `i`; throws std::out_of_range past the end (as a checked array would).
    T& operator[](std::size_t i) const
    {
        if (i >= size())
            throw std::out_of_range("array index " + std::to_string(i) + " out of range (length "
                                    + std::to_string(size()) + ")");
        return (*data_)[i];
    }
    T* begin() const { return data_ ? data_->data() : nullptr; }
    T* end() const { return data_ ? data_->data() + data_->size() : nullptr; }
    /// Whether two arrays share their elements.
    bool sharesWith(const DynArray& other) const { return data_ && data_ == other.data_; }

    void setLength(std::size_t n)
    {
        if (n == 0) {
            data_.reset();
            return;
        }
        unshare();
        data_->resize(n);
    }
    void append(T value)
    {
        unshare();
        data_->push_back(std::move(value));
    }
    /// Empties this reference (other references keep the elements).
    void clear() { data_.reset(); }

private:
    void unshare()
    {
        if (!data_)
            data_ = std::make_shared<std::vector<T>>();
        else if (data_.use_count() > 1)
            data_ = std::make_shared<std::vector<T>>(*data_);
    }
    std::shared_ptr<std::vector<T>> data_;
};

/// Raw message content (bytes), written base64-encoded.
struct StreamBody : DynArray<std::uint8_t> {
    using DynArray::DynArray;
};

/// A variant value: null, text, integer, floating point or boolean.
using Variant = std::variant<std::monostate, std::string, std::int64_t, double, bool>;

/// XML date-time value (xs:dateTime). Keeps the lexical text exactly as given once it has
/// been checked: YYYY-MM-DDThh:mm:ss[.f…][Z|±hh:mm].
class TXSDateTime : public TRemotable {
public:
    TXSDateTime() = default;
    explicit TXSDateTime(std::string_view text) { XSToNative(text); }
    /// Sets the value from its XML text; throws std::invalid_argument when it is not one.
    void XSToNative(std::string_view text);
    const std::string& NativeToXS() const { return text_; }
    /// The day count from 30/12/1899 with the time as fraction (time zone ignored).
    double AsDateTime() const;

private:
    std::string text_ = "0001-01-01T00:00:00";
};

/// XML decimal value (xs:decimal) as exact decimal text; no binary floating point is involved.
class TXSDecimal : public TRemotable {
public:
    TXSDecimal() = default;
    explicit TXSDecimal(std::string_view text) { XSToNative(text); }
    /// Sets the value from its XML text: [+-]digits[.digits]; throws std::invalid_argument.
    void XSToNative(std::string_view text);
    const std::string& NativeToXS() const { return text_; }
    const std::string& DecimalString() const { return text_; }

private:
    std::string text_ = "0";
};

/// An XML document held by reference: one element with its subtree.
class IXMLDocument {
public:
    /// Parses well-formed XML (one root element; no DTD, no entity declarations).
    explicit IXMLDocument(std::string_view xml);
    /// The document element, written without declaration or indentation.
    const std::string& XML() const { return xml_; }

private:
    std::string xml_;
};
using IXMLDocumentRef = std::shared_ptr<const IXMLDocument>;

// ─── The description given to the serialiser ───────────────────────────────────────────────

/// A value in neutral form, as the serialiser moves it between fields and XML. Objects are
/// raw pointers: borrowed when read from a field, handed over when stored into one.
struct Value;
using ValueList = std::vector<Value>;
struct Value {
    std::variant<std::monostate, std::string, std::int64_t, double, bool, TRemotable*, IXMLDocumentRef, ValueList,
                 std::vector<std::uint8_t>>
        v;
};

using TypeInfoFn = const TypeInfo& (*)();

/// The address of field number `index` of a contract object: the class's own accessor (a
/// switch over its members, or one member pointer), so no offsets are taken of polymorphic
/// classes.
using FieldAddress = void* (*)(TRemotable& object, std::uint32_t index);

/// Reads and writes a property's value field, found by its class's accessor, by the
/// property's kind: PropInfo::get(object) and PropInfo::set(object, value). Objects and arrays
/// go through their type's description (TypeInfo::loadObject, loadArray, …), so one generic
/// accessor serves every property of the catalogue.
struct FieldAccess {
    Kind kind = Kind::Text;
    FieldAddress address = nullptr;
    std::uint32_t index = 0;
    TypeInfoFn type = nullptr;
    /// The value of the field (objects borrowed).
    Value operator()(const TRemotable& object) const;
    /// Stores a value into the field (objects handed over).
    void operator()(TRemotable& object, Value&& value) const;
};

/// The storage test of a property: its _Specified boolean; always true when not optional.
struct StorageTest {
    FieldAddress address = nullptr; ///< null when not optional
    std::uint32_t index = 0;        ///< of the _Specified boolean
    bool operator()(const TRemotable& object) const;
};

/// Marks a property specified, as its setter does; equal to nullptr when not optional.
struct SpecifiedMark {
    FieldAddress address = nullptr;
    std::uint32_t index = 0;
    void operator()(TRemotable& object) const;
    explicit operator bool() const { return address != nullptr; }
    friend bool operator==(const SpecifiedMark& mark, std::nullptr_t) { return mark.address == nullptr; }
};

/// One published property: its XML name, what it holds, its flags, and the accessors of its
/// value field and _Specified boolean.
struct PropInfo {
    std::string_view name;
    Kind kind;
    ParamFlags flags;
    TypeInfoFn type;             ///< the value's type (enumeration, class, named array; scalars built in)
    FieldAccess get;             ///< get(object): reads the value field
    FieldAccess set;             ///< set(object, value): writes the value field (objects handed over)
    StorageTest specified;       ///< specified(object): the storage test
    SpecifiedMark markSpecified; ///< markSpecified(object); null when not optional
};

/// A property described by data: its class's field accessor with the numbers of its value
/// field and of its _Specified boolean (none, -1: not optional).
constexpr PropInfo field(std::string_view name, Kind kind, ParamFlags flags, TypeInfoFn type, FieldAddress address,
                         std::uint32_t index, std::int32_t specifiedIndex = -1)
{
    const FieldAccess access{kind, address, index, type};
    const FieldAddress specified = specifiedIndex < 0 ? nullptr : address;
    const auto at = static_cast<std::uint32_t>(specifiedIndex < 0 ? 0 : specifiedIndex);
    return PropInfo{name, kind, flags, type, access, access, StorageTest{specified, at}, SpecifiedMark{specified, at}};
}

/// Description of a type: a built-in scalar, an enumeration (its XML values), a named array
/// (its element type) or a contract class (its parent, its own properties, its factory).
struct TypeInfo {
    Kind kind;
    std::string_view name;                        ///< the C++ name (class, enum, array type)
    std::span<const std::string_view> enumValues; ///< Enumeration
    TypeInfoFn element = nullptr;                 ///< Array: the element type
    TypeInfoFn parent = nullptr;                  ///< Object: the parent contract class
    std::span<const PropInfo> props;              ///< Object: own properties, sequence order
    TRemotable* (*create)() = nullptr;            ///< Object: a new instance
    const std::type_info* cppType = nullptr;      ///< Object: the C++ class
    bool elementClass = false;                    ///< Object: an element class (adds nothing)
    /// Object: the object a field pointing to this class holds, and storing one into it.
    TRemotable* (*loadObject)(const void* field) = nullptr;
    void (*storeObject)(void* field, TRemotable* object) = nullptr;
    /// Array: the items of a field of this array type, and replacing them.
    Value (*loadArray)(const void* field) = nullptr;
    void (*storeArray)(void* field, Value&& items) = nullptr;

    /// For an object: the properties of the whole chain, inherited ones first.
    std::vector<const PropInfo*> allProps() const;
    /// Whether this class is `other` or derives from it.
    bool isA(const TypeInfo& other) const;
};

// Built-in type descriptions of the scalar kinds.
const TypeInfo& builtinType(Kind kind);

namespace detail {

template <class T> struct IsDynArray {
    static constexpr bool value = false;
};
template <class T> struct IsDynArray<DynArray<T>> {
    static constexpr bool value = true;
    using element = T;
};
template <class T> auto dynArrayBase(const DynArray<T>*) -> DynArray<T>;
template <class T>
concept NamedArray = requires(const T* p)
{
    dynArrayBase(p);
}
&&!std::is_same_v<T, StreamBody>;
template <class T> using ArrayElement = typename decltype(dynArrayBase(static_cast<const T*>(nullptr)))::value_type;

template <class T> constexpr Kind kindOf()
{
    if constexpr (std::is_same_v<T, std::string>)
        return Kind::Text;
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return Kind::Int32;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return Kind::Int16;
    else if constexpr (std::is_same_v<T, std::int64_t>)
        return Kind::Int64;
    else if constexpr (std::is_same_v<T, std::uint8_t>)
        return Kind::Byte;
    else if constexpr (std::is_same_v<T, double>)
        return Kind::Double;
    else if constexpr (std::is_same_v<T, bool>)
        return Kind::Boolean;
    else if constexpr (std::is_same_v<T, TXSDateTime*>)
        return Kind::DateTime;
    else if constexpr (std::is_same_v<T, TXSDecimal*>)
        return Kind::Decimal;
    else if constexpr (std::is_same_v<T, Variant>)
        return Kind::Variant;
    else if constexpr (std::is_same_v<T, IXMLDocumentRef>)
        return Kind::XmlDocument;
    else if constexpr (std::is_same_v<T, StreamBody>)
        return Kind::StreamBody;
    else if constexpr (std::is_enum_v<T>) {
        static_assert(std::is_same_v<std::underlying_type_t<T>, std::int32_t>, "enumerations are std::int32_t");
        return Kind::Enumeration;
    } else if constexpr (std::is_pointer_v<T>)
        return Kind::Object;
    else if constexpr (NamedArray<T>)
        return Kind::Array;
    else
        static_assert(sizeof(T) == 0, "not a contract property type");
}

// Conversion of one field (or array element) to and from the neutral form.
Value toValue(const std::string& v);
Value toValue(std::int64_t v);
Value toValue(double v);
Value toValue(bool v);
Value toValue(const TXSDateTime* v);
Value toValue(const TXSDecimal* v);
Value toValue(const Variant& v);
Value toValue(const IXMLDocumentRef& v);
Value toValue(const StreamBody& v);
void fromValue(Value&& in, std::string& out);
void fromValue(Value&& in, std::int64_t& out);
void fromValue(Value&& in, double& out);
void fromValue(Value&& in, bool& out);
void fromValue(Value&& in, TXSDateTime*& out);
void fromValue(Value&& in, TXSDecimal*& out);
void fromValue(Value&& in, Variant& out);
void fromValue(Value&& in, IXMLDocumentRef& out);
void fromValue(Value&& in, StreamBody& out);
TRemotable* takeObject(Value&& in);

template <class T> Value get(const T& field)
{
    if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint8_t>)
        return toValue(static_cast<std::int64_t>(field));
    else if constexpr (std::is_enum_v<T>)
        return toValue(static_cast<std::int64_t>(field));
    else if constexpr (std::is_same_v<T, TXSDateTime*> || std::is_same_v<T, TXSDecimal*>)
        return toValue(static_cast<std::add_const_t<std::remove_pointer_t<T>>*>(field));
    else if constexpr (std::is_pointer_v<T>)
        return Value{static_cast<TRemotable*>(field)};
    else if constexpr (NamedArray<T>) {
        ValueList items;
        items.reserve(field.size());
        for (const auto& item : field)
            items.push_back(get(item));
        return Value{std::move(items)};
    } else
        return toValue(field);
}

template <class T> void set(T& field, Value&& in)
{
    if constexpr (
        std::is_same_v<
            T,
            std::int32_t> || std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint8_t> || std::is_enum_v<T>) {
        std::int64_t wide = 0;
        fromValue(std::move(in), wide);
        field = static_cast<T>(wide);
    } else if constexpr (std::is_same_v<T, TXSDateTime*> || std::is_same_v<T, TXSDecimal*>)
        fromValue(std::move(in), field);
    else if constexpr (std::is_pointer_v<T>)
        field = static_cast<T>(takeObject(std::move(in))); // the reader made an instance of T
    else if constexpr (NamedArray<T>) {
        auto* items = std::get_if<ValueList>(&in.v);
        T result;
        if (items) {
            for (auto& item : *items) {
                ArrayElement<T> element{};
                set(element, std::move(item));
                result.append(std::move(element));
            }
        }
        field = std::move(result);
    } else
        fromValue(std::move(in), field);
}

template <auto Member> struct MemberOf;
template <class C, class T, T C::*Member> struct MemberOf<Member> {
    using Class = C;
    using Type = T;
};

} // namespace detail

/// The description of T: built in for scalars, else the wsTypeInfo(const T*) declared beside
/// T and found by argument-dependent lookup.
template <class T> const TypeInfo& typeInfoOf()
{
    if constexpr (std::is_pointer_v<T>)
        return typeInfoOf<std::remove_cv_t<std::remove_pointer_t<T>>>();
    else if constexpr (std::is_same_v<T, TXSDateTime>)
        return builtinType(Kind::DateTime);
    else if constexpr (std::is_same_v<T, TXSDecimal>)
        return builtinType(Kind::Decimal);
    else if constexpr (
        std::is_class_v<
            T> && !std::is_same_v<T, std::string> && !std::is_same_v<T, Variant> && !std::is_same_v<T, IXMLDocumentRef> && !std::is_same_v<T, StreamBody>)
        return wsTypeInfo(static_cast<const T*>(nullptr));
    else if constexpr (std::is_enum_v<T>)
        return wsTypeInfo(static_cast<const T*>(nullptr));
    else
        return builtinType(detail::kindOf<T>());
}

namespace detail {
/// The accessor of a property over member pointers: field 0 is `Field`, 1 its `Specified`.
template <auto Field, auto Specified> void* memberAddress(TRemotable& object, std::uint32_t index)
{
    auto& o = static_cast<typename MemberOf<Field>::Class&>(object);
    if constexpr (!std::is_same_v<decltype(Specified), std::nullptr_t>)
        if (index == 1)
            return &(o.*Specified);
    return &(o.*Field);
}
} // namespace detail

/// A property over the value field `Field` and, for an optional property, its _Specified
/// boolean `Specified` (hand-written contract code; generated code gives field() one accessor
/// per class). The kind and the value's type follow from the field's C++ type.
template <auto Field, auto Specified = nullptr> constexpr PropInfo prop(std::string_view name, ParamFlags flags)
{
    using T = typename detail::MemberOf<Field>::Type;
    const std::int32_t specified = std::is_same_v<decltype(Specified), std::nullptr_t> ? -1 : 1;
    return field(name, detail::kindOf<T>(), flags, &typeInfoOf<T>, &detail::memberAddress<Field, Specified>, 0,
                 specified);
}

/// Description of an enumeration; `values` are its XML values in ordinal order.
constexpr TypeInfo enumType(std::string_view name, std::span<const std::string_view> values)
{
    TypeInfo t{};
    t.kind = Kind::Enumeration;
    t.name = name;
    t.enumValues = values;
    return t;
}

/// Description of a named array type A (a struct deriving from DynArray<T>).
template <class A> constexpr TypeInfo arrayType(std::string_view name)
{
    TypeInfo t{};
    t.kind = Kind::Array;
    t.name = name;
    t.element = &typeInfoOf<detail::ArrayElement<A>>;
    t.loadArray = [](const void* field) { return detail::get(*static_cast<const A*>(field)); };
    t.storeArray = [](void* field, Value&& items) { detail::set(*static_cast<A*>(field), std::move(items)); };
    return t;
}

/// Description of a contract class C with its own properties; Parent when C derives from
/// another contract class.
template <class C, class Parent = void>
constexpr TypeInfo classType(std::string_view name, std::span<const PropInfo> props)
{
    TypeInfo t{};
    t.kind = Kind::Object;
    t.name = name;
    if constexpr (!std::is_void_v<Parent>)
        t.parent = &typeInfoOf<Parent>;
    t.props = props;
    t.create = []() -> TRemotable* { return new C(); };
    t.cppType = &typeid(C);
    t.loadObject = [](const void* field) -> TRemotable* { return *static_cast<C* const*>(field); };
    t.storeObject = [](void* field, TRemotable* object) { *static_cast<C**>(field) = static_cast<C*>(object); };
    return t;
}

/// Description of an element class C, which derives from the type class Parent and adds
/// nothing.
template <class C, class Parent> constexpr TypeInfo elementType(std::string_view name)
{
    static_assert(std::is_base_of_v<Parent, C> && sizeof(C) == sizeof(Parent), "an element class adds nothing");
    TypeInfo t = classType<C, Parent>(name, {});
    t.elementClass = true;
    return t;
}

// ─── Destructor helpers ─────────────────────────────────────────────────────────────────────

/// Clears the field, then destroys the object it held.
template <class T> void destroyObject(T*& field)
{
    T* held = field;
    field = nullptr;
    delete held;
}

/// Takes each element out of its slot (the slot cleared first) and destroys it, in index
/// order; then empties the array.
template <class A> void destroyElements(A& array)
{
    for (std::size_t i = 0; i < array.size(); ++i) {
        auto* held = array[i];
        array[i] = nullptr;
        delete held;
    }
    array.clear();
}

} // namespace r206::ws
