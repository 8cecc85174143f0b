// The contract pattern: specified marks, reads that never mark, ownership and the destructor
// order, element classes, and registries that keep a second registration.

#include "testunit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace r206;
using namespace r206::contracts::TestUnit;

// ─── Specified marks ────────────────────────────────────────────────────────────────────────

struct SetterCase {
    // gtest appends this text to the test's name through the name generator below, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
    // Makes a single setter call with an empty, null or zero value.
    std::function<void(Frota&)> set;
    // Reads the mark that belongs to the same property as the setter.
    std::function<bool(const Frota&)> specified;
};

class SetterMarks : public testing::TestWithParam<SetterCase> {};

// Each case starts from a new Frota. The first check shows the mark is clear, so the second can
// pass only if the setter itself set it; a mark derived from the value would stay false for these
// inputs.
TEST_P(SetterMarks, EmptyValueStillMarksSpecified)
{
    Frota f;
    const auto& c = GetParam();
    EXPECT_FALSE(c.specified(f)) << "a new object has nothing specified";
    c.set(f);
    EXPECT_TRUE(c.specified(f));
}

// Each row pairs a setter with the specified test of the same property, one row per kind of
// storage. The values passed are the ones easily mistaken for "not set", such as a null pointer, 0
// or an array with no items. A new kind of property needs a row here, because the body names no
// property itself.
INSTANTIATE_TEST_SUITE_P(EveryKind, SetterMarks,
                         testing::Values(SetterCase{"EmptyText", [](Frota& f) { f.setNome(""); },
                                                    [](const Frota& f) { return f.Nome_Specified(); }},
                                         SetterCase{"EmptyTextArray", [](Frota& f) { f.setRotas({}); },
                                                    [](const Frota& f) { return f.Rotas_Specified(); }},
                                         SetterCase{"EmptyObjectArray", [](Frota& f) { f.setVeiculos({}); },
                                                    [](const Frota& f) { return f.Veiculos_Specified(); }},
                                         SetterCase{"NoObject", [](Frota& f) { f.setReserva(nullptr); },
                                                    [](const Frota& f) { return f.Reserva_Specified(); }},
                                         SetterCase{"NoDecimal", [](Frota& f) { f.setValor(nullptr); },
                                                    [](const Frota& f) { return f.Valor_Specified(); }},
                                         SetterCase{"ZeroDouble", [](Frota& f) { f.setPeso(0); },
                                                    [](const Frota& f) { return f.Peso_Specified(); }},
                                         SetterCase{"NullVariant", [](Frota& f) { f.setExtra({}); },
                                                    [](const Frota& f) { return f.Extra_Specified(); }},
                                         SetterCase{"NoDocument", [](Frota& f) { f.setAnexo(nullptr); },
                                                    [](const Frota& f) { return f.Anexo_Specified(); }},
                                         SetterCase{"EmptyStream", [](Frota& f) { f.setConteudo({}); },
                                                    [](const Frota& f) { return f.Conteudo_Specified(); }}),
                         [](const auto& c) { return std::string(c.param.name); });

// The same rule for scalar kinds of the other classes: 0, false and an enumerator are marked
// because the setter ran, whatever the value was.
TEST(ContractPattern, ZeroFalseAndFirstEnumValueMarkSpecified)
{
    Motorista m;
    m.setCPF(0);
    m.setAtivo(false);
    EXPECT_TRUE(m.CPF_Specified());
    EXPECT_TRUE(m.Ativo_Specified());
    Veiculo2 v;
    v.setTipo(TipoVeiculo::Truck);
    v.setEixos(0);
    EXPECT_TRUE(v.Tipo_Specified());
    EXPECT_TRUE(v.Eixos_Specified());
    // Two setters have run on v by now, so a mark shared between properties would show up here.
    EXPECT_FALSE(v.Titular_Specified()) << "one setter marks its own property only";
}

TEST(ContractPattern, ReadsNeverMark)
{
    Veiculo2 v;
    (void)v.getEixos();
    (void)v.getTipo();
    (void)v.getMotoristas();
    (void)v.getTitular();
    (void)v.getLicenciamento();
    // The serialiser's reads (the property table's accessors and storage tests) neither.
    const ws::TypeInfo& info = ws::typeInfoOf<Veiculo2>();
    // Walks the whole table, so a property added to Veiculo2 later has its accessors exercised
    // too. The results are discarded because just the side effect on the marks matters.
    for (const ws::PropInfo& p : info.props) {
        (void)p.get(v);
        (void)p.specified(v);
    }
    EXPECT_FALSE(v.Eixos_Specified());
    EXPECT_FALSE(v.Tipo_Specified());
    EXPECT_FALSE(v.Motoristas_Specified());
    EXPECT_FALSE(v.Titular_Specified());
    EXPECT_FALSE(v.Licenciamento_Specified());
}

// setRotas keeps a handle to the caller's storage. Writing an item through one handle is therefore
// visible through the other, until one of them grows.
TEST(ContractPattern, ArraysAreSharedNotCopied)
{
    ArrayOfstring rotas{"A", "B"};
    Frota f;
    f.setRotas(rotas);
    // An item write does not detach the array: the Frota sees "Z" although its setter ran earlier.
    rotas[0] = "Z";
    EXPECT_EQ(f.getRotas()[0], "Z");
    EXPECT_TRUE(f.getRotas().sharesWith(rotas));
    rotas.append("C"); // growing a shared array copies it first
    // After the append the caller has three items in storage of its own and the Frota still has
    // two, so index 2 is out of range for the Frota.
    EXPECT_EQ(f.getRotas().size(), 2u);
    EXPECT_THROW((void)f.getRotas()[2], std::out_of_range);
    EXPECT_THROW((void)ArrayOfstring()[0], std::out_of_range);
}

TEST(ContractPattern, PropertyTableFollowsTheFields)
{
    const ws::TypeInfo& info = ws::typeInfoOf<Veiculo2>();
    // A fatal check, because the loop below indexes props by the expected rows and would run past
    // the end of a shorter table.
    ASSERT_EQ(info.props.size(), 6u);
    // The order matters as well as the content, since rows are compared by index.
    const std::vector<std::pair<std::string_view, ws::Kind>> expected = {
        {"Placa", ws::Kind::Text},       {"Eixos", ws::Kind::Int32},    {"Tipo", ws::Kind::Enumeration},
        {"Motoristas", ws::Kind::Array}, {"Titular", ws::Kind::Object}, {"Licenciamento", ws::Kind::DateTime}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(info.props[i].name, expected[i].first);
        EXPECT_EQ(info.props[i].kind, expected[i].second) << expected[i].first;
    }
    EXPECT_EQ(info.props[0].markSpecified, nullptr) << "Placa is not optional";
    // Type descriptions are compared by address, which works because typeInfoOf gives the same
    // object for a class each time.
    EXPECT_EQ(&info.props[3].type().element(), &ws::typeInfoOf<Motorista>());
    ASSERT_EQ(info.props[2].type().enumValues.size(), 3u);
    EXPECT_EQ(info.props[2].type().enumValues[2], "default") << "the XML value, not the C++ identifier";
}

// ─── Ownership and destructor order ────────────────────────────────────────────────────────

std::vector<std::string>& events()
{
    // The log outlives a single test, so a test that reads it has to clear it first.
    static std::vector<std::string> log;
    return log;
}

class Probe;
struct ArrayOfProbe : ws::DynArray<Probe*> {
    using DynArray::DynArray;
};

class Arvore;

/// Records its destruction, and whether the slot that held it was cleared first.
class Probe : public ws::TRemotable {
public:
    // The callback is kept and not called here. Whatever it captures must still be alive when the
    // probe is destroyed.
    Probe(std::string name, std::function<bool()> slotCleared)
        : name_(std::move(name)), cleared_(std::move(slotCleared))
    {
    }
    // The callback runs while the owner's destructor body is still executing, so it can still look
    // at the owner's fields. A slot that was not cleared first adds a suffix to the record, which
    // makes the comparison of the whole log fail.
    ~Probe() override { events().push_back(name_ + (cleared_() ? "" : " (slot still set)")); }

private:
    std::string name_;
    std::function<bool()> cleared_;
};

// A base destructor runs after the derived body and the derived members are done, so this record
// must come last in the log.
class ProbeBase : public ws::TRemotable {
public:
    ~ProbeBase() override { events().push_back("inherited"); }
};

/// A contract owning an object array, two single objects and a date-time, written as the
/// pattern writes destructors.
class Arvore : public ProbeBase {
public:
    // The fields are raw pointers, so nothing they point to is freed unless it is named here. The
    // calls follow the order of declaration, whereas C++ destroys members in reverse.
    ~Arvore() override
    {
        ws::destroyElements(FGalhos);
        ws::destroyObject(FRaiz);
        ws::destroyObject(FData);
        ws::destroyObject(FCopa);
    }
    ArrayOfProbe FGalhos;
    Probe* FRaiz = nullptr;
    ws::TXSDateTime* FData = nullptr;
    Probe* FCopa = nullptr;
};

TEST(ContractPattern, DestructorOrder)
{
    events().clear();
    // The tree is created before its probes because their callbacks capture its address.
    auto* tree = new Arvore;
    ArrayOfProbe galhos;
    for (int i = 0; i < 3; ++i)
        galhos.append(new Probe("galho " + std::to_string(i),
                                [tree, i] { return tree->FGalhos[static_cast<std::size_t>(i)] == nullptr; }));
    // Both handles now share one storage, which lets the test look at the slots after the tree is
    // gone. The assignment must come before the delete, since the callbacks index FGalhos.
    tree->FGalhos = galhos;
    tree->FRaiz = new Probe("raiz", [tree] { return tree->FRaiz == nullptr; });
    // The date-time writes no record, so its place between raiz and copa cannot be seen in the
    // log.
    tree->FData = new ws::TXSDateTime("2026-12-15T07:00:00");
    tree->FCopa = new Probe("copa", [tree] { return tree->FCopa == nullptr; });
    delete tree;
    EXPECT_EQ(events(), (std::vector<std::string>{"galho 0", "galho 1", "galho 2", "raiz", "copa", "inherited"}));
    EXPECT_TRUE(galhos.empty() || galhos[0] == nullptr) << "the shared array's slots were cleared";
}

TEST(ContractPattern, DestroyingTheRootDestroysTheTree)
{
    // Under LeakSanitizer a leak here fails the run; the counts below check the same directly.
    auto* frota = new Frota;
    // This handle stays outside the tree so that the slots can be inspected after the delete.
    ArrayOfVeiculo veiculos;
    for (int i = 0; i < 3; ++i) {
        auto* v = new Veiculo;
        ArrayOfMotorista ms{new Motorista, new Motorista};
        v->setMotoristas(ms);
        v->setTitular(new Motorista);
        v->setLicenciamento(new ws::TXSDateTime("2026-01-01T00:00:00"));
        // The array is filled before it is given to the Frota. An append after that would copy it,
        // and the last check would look at different storage.
        veiculos.append(v);
    }
    frota->setVeiculos(veiculos);
    // A derived object in the single-object slot, with a decimal of its own that must be freed as
    // well.
    auto* carreta = new Carreta2;
    carreta->setCapacidade(new ws::TXSDecimal("12.50"));
    frota->setReserva(carreta);
    frota->setValor(new ws::TXSDecimal("-0.001"));
    delete frota;
    // Destroying the elements nulls the slots but does not shorten the array. The size check also
    // keeps the loop from passing on an empty one.
    ASSERT_EQ(veiculos.size(), 3u) << "the caller's reference keeps the shared array";
    for (auto* v : veiculos)
        EXPECT_EQ(v, nullptr) << "every element slot was cleared before its element was destroyed";
}

// ─── Element classes ────────────────────────────────────────────────────────────────────────

TEST(ContractPattern, ElementClassAddsNothing)
{
    // Veiculo has no rows of its own and reaches those of Veiculo2 through parent(), so allProps()
    // has the same length as the parent's own table.
    const ws::TypeInfo& element = ws::typeInfoOf<Veiculo>();
    EXPECT_TRUE(element.elementClass);
    EXPECT_TRUE(element.props.empty());
    EXPECT_EQ(&element.parent(), &ws::typeInfoOf<Veiculo2>());
    EXPECT_EQ(element.allProps().size(), ws::typeInfoOf<Veiculo2>().props.size());
    // Equal sizes mean the element class adds no data member; one that did would stop the build
    // here.
    static_assert(sizeof(Veiculo) == sizeof(Veiculo2));
    Veiculo v;
    v.setPlaca("ABC1D23");
    EXPECT_EQ(v.getPlaca(), "ABC1D23");
}

TEST(ContractPattern, DerivedClassPropertiesFollowTheInheritedOnes)
{
    const auto props = ws::typeInfoOf<Carreta2>().allProps();
    // Six rows inherited from Veiculo2 plus Capacidade. Inherited rows come first.
    ASSERT_EQ(props.size(), 7u);
    EXPECT_EQ(props.front()->name, "Placa");
    EXPECT_EQ(props.back()->name, "Capacidade");
    EXPECT_TRUE(ws::typeInfoOf<Carreta2>().isA(ws::typeInfoOf<Veiculo2>()));
    EXPECT_FALSE(ws::typeInfoOf<Veiculo2>().isA(ws::typeInfoOf<Carreta2>()));
}

// ─── Registries ─────────────────────────────────────────────────────────────────────────────

class Registries : public testing::Test {
protected:
    // Registers the same unit twice under different unit names, so a test can tell the two
    // registrations apart.
    void SetUp() override
    {
        ws::resetRegistriesForTesting();
        {
            // The inner block ends this scope before the second one opens, so the first
            // registration is recorded under "Primeira" alone.
            ws::UnitScope first("Primeira");
            register_TestUnit();
        }
        ws::UnitScope second("Segunda");
        register_TestUnitAgain();
    }
    // The registries are shared by the whole process, so they are emptied for the next test.
    void TearDown() override { ws::resetRegistriesForTesting(); }
};

TEST_F(Registries, RegisteredTwiceKeepsBothAndResolvesToTheFirst)
{
    auto& types = ws::RemClassRegistry();
    // Holds addresses of registry entries, so nothing may be registered while they are in use.
    std::vector<const ws::XSEntry*> veiculos;
    for (const auto& e : types.entries())
        if (e.type == &ws::typeInfoOf<Veiculo2>())
            veiculos.push_back(&e);
    ASSERT_EQ(veiculos.size(), 2u);
    EXPECT_EQ(veiculos[0]->unit, "Primeira");
    EXPECT_EQ(veiculos[1]->unit, "Segunda");
    // Compares addresses: the lookup must return the first entry itself, not one that merely looks
    // equal.
    EXPECT_EQ(types.find(ws::typeInfoOf<Veiculo2>()), veiculos[0]);
    // Both the type class and its element class answer to this XML name, so the order of
    // registration decides a lookup by name. A lookup by C++ class, as in the next line, is not
    // ambiguous.
    EXPECT_EQ(types.find(kNs, "Veiculo")->type, &ws::typeInfoOf<Veiculo2>()) << "the type class came first";
    EXPECT_EQ(types.findClass(typeid(Veiculo))->type, &ws::typeInfoOf<Veiculo>());

    auto& inv = ws::InvRegistry();
    ASSERT_EQ(inv.interfaces().size(), 2u);
    EXPECT_EQ(inv.find("IFrota")->unit, "Primeira");
    EXPECT_EQ(inv.soapAction(IFrota_info, "BuscarVeiculo"), "http://tempuri.org/IFrota/BuscarVeiculo");
}

TEST_F(Registries, EveryCallIsRecordedInOrder)
{
    const auto& log = ws::registrationLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.size() % 2, 0u);
    // Both registrations make the same number of calls, so the second one starts exactly at the
    // middle of the log. Sequence numbers start at 1 and run on across the two.
    const std::size_t half = log.size() / 2;
    for (std::size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(log[i].sequence, i + 1);
    EXPECT_EQ(log.front().call, "RegisterInterface");
    EXPECT_EQ(log.front().args, (std::vector<std::string>{"IFrota", "http://tempuri.org/", "utf-8"}));
    EXPECT_EQ(log[half].unit, "Segunda");
    EXPECT_EQ(log[half].call, "RegisterInterface");
}

TEST_F(Registries, HintsAreParsed)
{
    auto& inv = ws::InvRegistry();
    const ws::ParamEntry* codigos = inv.paramInfo(IFrota_info, "CadastrarFrota", "codigos");
    ASSERT_NE(codigos, nullptr);
    EXPECT_EQ(codigos->ns, kArraysNs);
    EXPECT_EQ(codigos->itemName, "int");
    EXPECT_EQ(inv.methodInfo(IFrota_info, "CadastrarFrota")->returnName, "CadastrarFrotaResult");
    // Motoristas is declared in Veiculo2, so the lookup has to climb from Carreta2 to its parent.
    EXPECT_EQ(ws::RemClassRegistry().itemName(ws::typeInfoOf<Carreta2>(), "Motoristas"), "Motorista")
        << "a derived class finds its parent's item names";
    EXPECT_EQ(ws::RemClassRegistry().itemName(ws::typeInfoOf<Frota>(), "Codigos"), "");
}

struct HintCase {
    const char* hint;
    const char* key;
    // No value means the key was not found or its text could not be read.
    std::optional<std::string> value;
};

TEST(Hints, Values)
{
    // The rows cover a key in first and in second place, a key that is absent beside another one,
    // and a value without its closing quote, which counts as absent instead of giving the partial
    // text.
    const HintCase cases[] = {
        {R"([ArrayItemName="Motorista"])", "ArrayItemName", "Motorista"},
        {R"([Namespace="urn:a", ArrayItemName="int"])", "Namespace", "urn:a"},
        {R"([Namespace="urn:a", ArrayItemName="int"])", "ArrayItemName", "int"},
        {R"([ReturnName="XResult"])", "Name", std::nullopt},
        {"", "Namespace", std::nullopt},
        {R"([Namespace="unterminated])", "Namespace", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ws::hintValue(c.hint, c.key), c.value) << c.hint << " " << c.key;
}

} // namespace
