// The whole contract catalogue as the ten units register it at load: the counts per unit,
// and the catalogue checked against itself through the registries (every type a class, an
// operation or an array names is registered in the same unit, shared types are one type).

#include "contracts/inspect.h"
#include "contracts/runtime/registry.h"
#include "contracts/units.h"
#include "tests/contracts/catalogue/unittable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace r206;
using namespace r206::contracts::table;

/// Splits a tab-separated line.
std::vector<std::string> fields(const std::string& line)
{
    // Empty fields in the middle are kept but a trailing empty one is lost: "a\t\tb" gives three
    // fields, "a\tb\t" gives two and an empty line gives none. A caller that expects seven columns
    // therefore also fails on a row whose last column is blank.
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, '\t');)
        out.push_back(f);
    return out;
}

// The helpers keep no state of their own; they read the shared registries that registration fills.
// They identify a type by the address of its TypeInfo, not by its name, with one exception for
// enumerations in registeredIn.
class Catalogue : public testing::Test {
protected:
    // gtest runs this once, before the first test of the suite. The tests compare exact counts and
    // call sequences, so they rely on registration having filled the registries and the log
    // without duplicates.
    static void SetUpTestSuite() { contracts::registerContracts(); }

    static std::vector<std::string_view> unitNames()
    {
        // The views do not own their text, so they are valid only while the storage behind the
        // unit names lives. They keep the order of units(), and the statistics test expects its
        // rows in the order of kUnitTable.
        std::vector<std::string_view> names;
        for (const auto& u : contracts::units())
            names.push_back(u.name);
        return names;
    }

    /// The entries a unit registered with RegisterXSClass / RegisterXSInfo.
    static std::vector<const ws::XSEntry*> entriesOf(std::string_view unit)
    {
        // The pointers refer into the registry's own entries and own nothing. They must not be
        // kept across a further registration, which could move the entries.
        std::vector<const ws::XSEntry*> out;
        for (const auto& e : ws::RemClassRegistry().entries())
            if (e.unit == unit)
                out.push_back(&e);
        return out;
    }

    /// Whether `type` (a class, enumeration, named array or StreamBody) is registered by
    /// `unit`. A unit that declares an enumeration under another name with the same values
    /// in the same namespace holds it under that name.
    static bool registeredIn(const ws::TypeInfo& type, std::string_view unit)
    {
        for (const auto* e : entriesOf(unit)) {
            // The usual case: a type has one TypeInfo, which the units share, so equal addresses
            // mean the same type.
            if (e->type == &type)
                return true;
            // The fallback for a renamed enumeration. WSCargas registers UnidadeMedida2 with the
            // same seven values that WSNFe registers as UnidadeMedida, so a reference to one must
            // be accepted where the unit holds the other. The four-iterator std::equal also
            // returns false when the lengths differ.
            if (type.kind == ws::Kind::Enumeration && e->type->kind == ws::Kind::Enumeration
                && std::equal(type.enumValues.begin(), type.enumValues.end(), e->type->enumValues.begin(),
                              e->type->enumValues.end())) {
                const auto* declared = ws::RemClassRegistry().find(type);
                // Equal values are not enough, since two unrelated enumerations may share them.
                // The namespace under which the registry knows the referenced type must also be
                // that of the unit's entry.
                if (declared && declared->uri == e->uri)
                    return true;
            }
        }
        return false;
    }

    /// Whether the unit registers a named array type whose element is `element`.
    static bool arrayOfIn(const ws::TypeInfo& element, std::string_view unit)
    {
        // Array types are matched through their element because the reference and the unit's named
        // array need not share a TypeInfo. An array of the same element under a different name
        // satisfies the check.
        for (const auto* e : entriesOf(unit))
            if (e->type->kind == ws::Kind::Array && &e->type->element() == &element)
                return true;
        return false;
    }

    static bool isScalar(const ws::TypeInfo& t)
    {
        // StreamBody counts as scalar here, although units do register it. Code that needs it
        // registered has to test for that kind itself, as checkReference does before it comes to
        // its scalar branch.
        return t.kind != ws::Kind::Object && t.kind != ws::Kind::Enumeration && t.kind != ws::Kind::Array;
    }

    /// Problems with one type reference made in `unit`.
    static void checkReference(const ws::TypeInfo& t, std::string_view unit, const std::string& where,
                               std::vector<std::string>& problems)
    {
        // An array reference needs two registrations: its element, unless that is scalar, and a
        // named array type of that element. An array of int needs just the second. Problems are
        // collected instead of asserted, so one run reports the whole list.
        if (t.kind == ws::Kind::Array) {
            const auto& el = t.element();
            if (!isScalar(el) && !registeredIn(el, unit))
                problems.push_back(where + ": array element " + std::string(el.name) + " not in " + std::string(unit));
            if (!arrayOfIn(el, unit))
                problems.push_back(where + ": no array type of " + std::string(el.name) + " in " + std::string(unit));
        } else if (t.kind == ws::Kind::StreamBody) {
            if (!registeredIn(t, unit))
                problems.push_back(where + ": StreamBody not in " + std::string(unit));
        } else if (!isScalar(t) && !registeredIn(t, unit)) {
            problems.push_back(where + ": " + std::string(t.name) + " not in " + std::string(unit));
        }
    }
};

TEST_F(Catalogue, StatsPerUnitAndDistinctPlatformTypes)
{
    const auto names = unitNames();
    std::ostringstream out;
    // The catalogue is read back through its printed statistics, so this test covers the text
    // format as well as the numbers behind it.
    contracts::writeStats(out, names, contracts::platformUnits());
    std::istringstream in(out.str());
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "UNIT\tINTERFACES\tTYPE_CLASSES\tELEMENT_CLASSES\tARRAYS\tENUMERATIONS\tOPERATIONS");
    std::vector<std::string> units;
    while (std::getline(in, line)) {
        const auto f = fields(line);
        // Fatal on purpose: the code below indexes f[0] to f[6] and would read past the end of a
        // shorter row.
        ASSERT_EQ(f.size(), 7u) << line;
        // The summary row has totals for type classes, arrays and enumerations alone. Its other
        // three columns hold a dash each, which joined together read "---". It is not a unit, so
        // it must stay out of the units list compared at the end.
        if (f[0] == "DISTINCT_PLATFORM") {
            EXPECT_EQ(f[2], std::to_string(kDistinctPlatformTypeClasses));
            EXPECT_EQ(f[4], std::to_string(kDistinctPlatformArrays));
            EXPECT_EQ(f[5], std::to_string(kDistinctPlatformEnumerations));
            EXPECT_EQ(f[1] + f[3] + f[6], "---");
            continue;
        }
        units.push_back(f[0]);
        const UnitRow& row = rowOf(f[0]);
        const std::vector<std::string> expected = {std::to_string(row.interfaces),     std::to_string(row.typeClasses),
                                                   std::to_string(row.elementClasses), std::to_string(row.arrays),
                                                   std::to_string(row.enumerations),   std::to_string(row.operations)};
        // The six numbers are compared as text and in header order, from interfaces in f[1] to
        // operations in f[6], so swapped columns fail too.
        EXPECT_EQ(std::vector<std::string>(f.begin() + 1, f.end()), expected) << f[0];
    }
    std::vector<std::string> tableOrder;
    for (const auto& row : kUnitTable)
        tableOrder.push_back(row.unit);
    EXPECT_EQ(units, tableOrder); // one row per unit, in the order they register
}

TEST_F(Catalogue, OperationsPerInterface)
{
    // The eleven counts add up to 268, the total that the message tests expect for requests and
    // responses. Adding an operation means changing both places.
    const std::map<std::string, std::size_t> expected = {{"ICargas", 101},
                                                         {"INFe", 34},
                                                         {"ICTe", 42},
                                                         {"IMDFe", 11},
                                                         {"ISMP", 12},
                                                         {"SiviraFullWebServiceSoap", 27},
                                                         {"SiviraFullWebServiceHttpGet", 11},
                                                         {"SiviraFullWebServiceHttpPost", 11},
                                                         {"WSTransacional", 1},
                                                         {"ISDMCep", 9},
                                                         {"ISDM", 9}};
    std::map<std::string, std::size_t> seen;
    // This assigns and does not add, because ISMP is registered by two units: the second entry
    // overwrites 12 with 12, where a sum would give 24. Comparing whole maps also reports an
    // interface that is missing from the expected list.
    for (const auto& e : ws::InvRegistry().interfaces())
        seen[std::string(e.info->name)] = e.info->methods.size();
    EXPECT_EQ(seen, expected);
}

TEST_F(Catalogue, EveryPropertyTypeIsRegisteredInEachUnitOfItsClass)
{
    std::vector<std::string> problems;
    for (const auto& e : ws::RemClassRegistry().entries()) {
        if (!e.isClass)
            continue;
        // allProps includes inherited properties, so a unit that registers a derived class must
        // also register the types its base class refers to.
        for (const auto* p : e.type->allProps())
            checkReference(p->type(), e.unit, e.xmlName() + "." + std::string(p->name), problems);
        // The parent is reached through a function, which is null for a class without a base and
        // has to be tested before the call.
        if (e.type->parent && !registeredIn(e.type->parent(), e.unit))
            problems.push_back(e.xmlName() + ": parent not in " + e.unit);
    }
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

TEST_F(Catalogue, EveryOperationTypeIsRegisteredInTheUnitOfItsInterface)
{
    std::vector<std::string> problems;
    std::map<std::string, std::size_t> operations; // per unit
    for (const auto& i : ws::InvRegistry().interfaces()) {
        for (const auto& m : i.info->methods) {
            // Counted for the registering unit, with no check for interfaces seen before, so the
            // operations of ISMP count once for each of its two units.
            ++operations[i.unit];
            const std::string where = std::string(i.info->name) + "." + std::string(m.name);
            for (const auto& p : m.params)
                checkReference(p.type(), i.unit, where + "(" + std::string(p.name) + ")", problems);
            // An operation that returns nothing has a null result function.
            if (m.result)
                checkReference(m.result(), i.unit, where + " result", problems);
        }
    }
    for (const auto& row : kUnitTable) // ISMP in both of its units
        EXPECT_EQ(operations[row.unit], row.operations) << row.unit;
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

TEST_F(Catalogue, EveryArrayElementIsRegisteredWithItsArray)
{
    std::vector<std::string> problems;
    std::map<std::string, std::size_t> arrays, streamBodies; // per unit
    for (const auto& e : ws::RemClassRegistry().entries()) {
        // StreamBody is neither a class nor of kind Array, so the next condition would skip it. It
        // is counted here to make the array totals of the table come out.
        if (!e.isClass && e.type->kind == ws::Kind::StreamBody)
            ++streamBodies[e.unit];
        if (e.isClass || e.type->kind != ws::Kind::Array)
            continue;
        ++arrays[e.unit];
        const auto& el = e.type->element();
        if (!isScalar(el) && !registeredIn(el, e.unit))
            problems.push_back(e.name + " in " + e.unit + ": element " + std::string(el.name));
    }
    for (const auto& row : kUnitTable) { // the table counts StreamBody among the array types
        EXPECT_LE(streamBodies[row.unit], 1u) << row.unit;
        EXPECT_EQ(arrays[row.unit] + streamBodies[row.unit], row.arrays) << row.unit;
    }
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
}

TEST_F(Catalogue, SharedTypesAreOneTypeInEveryUnit)
{
    // Platform and SMP units that register the same XML name in the same namespace register
    // the same class (the same fields), and each unit registers an XML name once, the two
    // classes of the delivery-tracking unit's ReturnDataset apart.
    std::map<std::pair<std::string, std::string>, std::set<const ws::TypeInfo*>> byName;
    std::map<std::tuple<std::string, std::string, std::string, bool>, int> perUnit;
    for (const auto& e : ws::RemClassRegistry().entries()) {
        // An element class has the same XML name and namespace as the type class it derives from.
        // Without this skip such a name would appear with two types and twice in its unit.
        if (e.isClass && e.type->elementClass)
            continue;
        byName[{e.uri, e.xmlName()}].insert(e.type);
        // The key includes isClass, so a class and a non-class entry of one name are counted
        // separately and do not look like a double registration.
        ++perUnit[{e.unit, e.uri, e.xmlName(), e.isClass}];
    }
    std::vector<std::string> problems;
    for (const auto& [key, types] : byName)
        if (types.size() != 1 && key.second != "ReturnDataset")
            problems.push_back(key.first + " " + key.second);
    for (const auto& [key, n] : perUnit)
        if (n != 1 && std::get<2>(key) != "ReturnDataset")
            problems.push_back(std::get<0>(key) + " registers " + std::get<2>(key) + " twice");
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problems);
    // Strictly greater, because byName also holds the names registered by units outside the
    // platform.
    EXPECT_GT(byName.size(), kDistinctPlatformTypeClasses + kDistinctPlatformEnumerations + kDistinctPlatformArrays);
    int returnDataset = 0;
    for (const auto& e : ws::RemClassRegistry().entries())
        returnDataset += e.isClass && e.xmlName() == "ReturnDataset" ? 1 : 0;
    // ReturnDataset is exempt from both loops above, so this pins the exception to exactly two
    // class entries.
    EXPECT_EQ(returnDataset, 2);
}

TEST_F(Catalogue, TheTwoSmpUnitsRegisterTheSameCallsInAnotherOrder)
{
    // The multisets compare the calls regardless of order but still count repeats; the vectors
    // keep the order for the last checks.
    std::multiset<std::string> prod, other;
    std::vector<std::string> prodOrder, otherOrder;
    for (const auto& c : ws::registrationLog()) {
        std::string text = c.call;
        for (const auto& a : c.args)
            text += "\t" + a;
        if (c.unit == "ApisulLogProd") {
            prod.insert(text);
            prodOrder.push_back(text);
        } else if (c.unit == "ApisulLog") {
            other.insert(text);
            otherOrder.push_back(text);
        }
    }
    // The two tabs after InsereSMP enclose an empty argument. Finding this call once also rules
    // out that the sets below are equal just because both are empty.
    EXPECT_EQ(prod.count("RegisterMethodInfo\tISMP\tInsereSMP\t\t[ReturnName=\"InsereSMPResult\"]\tIS_OPTN|IS_NLBL"),
              1u);
    // rfind with position 0 tests for a prefix. It counts class registrations whatever arguments
    // follow the call name.
    EXPECT_EQ(std::count_if(prodOrder.begin(), prodOrder.end(),
                            [](const std::string& c) { return c.rfind("RegisterXSClass", 0) == 0; }),
              static_cast<std::ptrdiff_t>(rowOf("ApisulLogProd").typeClasses + rowOf("ApisulLogProd").elementClasses));
    EXPECT_EQ(prod, other);
    EXPECT_NE(prodOrder, otherOrder);
    // The interface comes first in both.
    EXPECT_EQ(prodOrder.front().rfind("RegisterInterface\tISMP", 0), 0u);
    EXPECT_EQ(otherOrder.front(), prodOrder.front());
}

TEST_F(Catalogue, EachUnitRegistersInterfacesThenEnumerationsAndArraysThenClasses)
{
    for (const auto& u : contracts::units()) {
        int phase = 0; // 0 interfaces, 1 XSInfo, 2 classes and their item names
        for (const auto& c : ws::registrationLog()) {
            if (c.unit != u.name)
                continue;
            // Calls that are not named here, such as those for methods and parameters, belong to
            // the interface phase 0.
            const int p = c.call == "RegisterXSInfo"                                            ? 1
                          : c.call == "RegisterXSClass" || c.call == "RegisterExternalPropName" ? 2
                                                                                                : 0;
            // The phase may stay or rise but not fall: 0, 0, 1, 2, 2 passes, while 0, 1, 0 fails
            // at the third call.
            EXPECT_GE(p, phase) << u.name << " " << c.sequence << " " << c.call;
            phase = std::max(phase, p);
        }
        EXPECT_EQ(phase, 2) << u.name;
    }
}

TEST_F(Catalogue, ItemNamesFollowEachClassRegistration)
{
    // A class registration is followed at once by one item-name hint per array property that
    // has an item name, in property order.
    const auto& log = ws::registrationLog();
    const auto& types = ws::RemClassRegistry();
    std::map<std::string, std::size_t> checked; // class registrations per unit
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].call != "RegisterXSClass")
            continue;
        const ws::XSEntry* entry = nullptr; // the class a unit registers under this class name
        // The class name alone is ambiguous, so unit, class name and namespace are all compared.
        // In the log, argument 1 is the namespace and argument 2 the class name.
        for (const auto& e : types.entries())
            if (e.isClass && e.unit == log[i].unit && e.name == log[i].args.at(2) && e.uri == log[i].args.at(1))
                entry = &e;
        ASSERT_NE(entry, nullptr) << log[i].args.at(2);
        std::vector<std::string> hinted;
        // The run of hints ends at the first other call, so a hint logged later, away from its
        // class, would be missing from the list.
        for (std::size_t j = i + 1; j < log.size() && log[j].call == "RegisterExternalPropName"; ++j)
            hinted.push_back(log[j].args.at(1));
        std::vector<std::string> expected;
        // Uses the class's own props, not allProps: an inherited array is hinted where its base
        // class is registered. For an element class no hints are expected.
        if (!entry->type->elementClass)
            for (const auto& p : entry->type->props)
                if (p.kind == ws::Kind::Array && !types.itemName(*entry->type, p.name).empty())
                    expected.push_back(std::string(p.name));
        EXPECT_EQ(hinted, expected) << log[i].unit << " " << log[i].args.at(2);
        ++checked[log[i].unit];
    }
    for (const auto& row : kUnitTable)
        EXPECT_EQ(checked[row.unit], row.typeClasses + row.elementClasses) << row.unit;
}

} // namespace
