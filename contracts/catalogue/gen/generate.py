#!/usr/bin/env python3
"""Generates the contract classes and the units' registration from the catalogue.

  generate.py CATALOGUE_DIR OUTPUT_DIR

Writes, in OUTPUT_DIR, one header and one or more sources per family of contracts (the
cargo platform, SMP, Ravex, Pamcard, the two data-module services) and registration.cpp with
the ten register_<Unit>() functions. A family's classes are generated once and registered by
every unit that declares them, in that unit's own declaration order and under its own class
names. Files are rewritten only when their text changes, so an unchanged catalogue rebuilds
nothing. The catalogue is checked first; any inconsistency stops the build with its location.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import catalogue as cat_mod  # noqa: E402
from catalogue import Class, Enum, Array, UNITS  # noqa: E402

CPP_KEYWORDS = set('''alignas alignof and and_eq asm auto bitand bitor bool break case catch char
char8_t char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return short
signed sizeof static static_assert static_cast struct switch template this thread_local throw true
try typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq'''.split())

FAMILY_NS = {'platform': 'platform', 'smp': 'smp', 'ravex': 'ravex', 'pamcard': 'pamcard',
             'urn:ActionWebService': 'cep', 'urn:U_SDM': 'mde'}

SCALAR_CPP = {'text': 'std::string', 'int32': 'std::int32_t', 'int16': 'std::int16_t',
              'int64': 'std::int64_t', 'byte': 'std::uint8_t', 'double': 'double', 'boolean': 'bool',
              'date-time': 'ws::TXSDateTime*', 'decimal': 'ws::TXSDecimal*', 'variant': 'ws::Variant',
              'XML document': 'ws::IXMLDocumentRef'}
SCALAR_INIT = {'std::int32_t': ' = 0', 'std::int16_t': ' = 0', 'std::int64_t': ' = 0',
               'std::uint8_t': ' = 0', 'double': ' = 0', 'bool': ' = false',
               'ws::TXSDateTime*': ' = nullptr', 'ws::TXSDecimal*': ' = nullptr'}
FLAG_CPP = {'optional': 'ws::IS_OPTN', 'unbounded': 'ws::IS_UNBD', 'nillable': 'ws::IS_NLBL',
            'unqualified': 'ws::IS_UNQL', 'reference': 'ws::IS_REF'}
FLAG_ORDER = ['optional', 'unbounded', 'nillable', 'unqualified', 'reference']


def cstr(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def flags_cpp(flags):
    fl = [FLAG_CPP[f] for f in FLAG_ORDER if f in flags]
    return ' | '.join(fl) if fl else '0'


class Gen:
    def __init__(self, cat):
        self.cat = cat
        self.cpp = {}        # id(entity) -> qualified C++ name (within r206::contracts)
        self.elem_cpp = {}   # id(class) -> qualified element class name
        self.nsid = {}
        self._name_everything()

    # -- names ------------------------------------------------------------------------------
    def family_ns(self, e):
        return FAMILY_NS[self.cat.family(e)]

    def inner_ns(self, e):
        ns = e.ns
        if ns[0] == 'datacontract':
            p = ns[1]
            if p == 'Dominio.ObjetosDeValor':
                p = 'ObjetosDeValor'
            elif p.startswith('Dominio.ObjetosDeValor.'):
                p = p[len('Dominio.ObjetosDeValor.'):]
            elif p.startswith('Dominio.'):
                p = p[len('Dominio.'):]
            return 'ns_' + p.replace('.', '_')
        if ns[0] in ('serialisation-arrays namespace', 'WCF message namespace'):
            return 'ns_wcf'
        return 'ns_service'

    def _name_everything(self):
        taken = {}
        for e in self.cat.entries:
            fam, inner = self.family_ns(e), self.inner_ns(e)
            key = (fam, inner)
            names = taken.setdefault(key, set())
            if isinstance(e, Class):
                base = e.name + ('2' if e.second else '')
                tname = 'T' + base
                for n in (tname, base):
                    if n in names:
                        raise cat_mod.CatalogueError('%s: the C++ name %s is taken' % (e.where, n))
                    names.add(n)
                self.cpp[id(e)] = '%s::%s::%s' % (fam, inner, tname)
                if e.element:
                    self.elem_cpp[id(e)] = '%s::%s::%s' % (fam, inner, base)
            else:
                if e.name in names:
                    raise cat_mod.CatalogueError('%s: the C++ name %s is taken' % (e.where, e.name))
                names.add(e.name)
                self.cpp[id(e)] = '%s::%s::%s' % (fam, inner, e.name)
        # The array struct that a field of a shared class holds: the first named array type of
        # its element in the family (units may register another with the same element).
        self.canonical_array = {}
        for a in self.cat.arrays():
            k = (self.family_ns(a), self.cat.element_key(a.element))
            self.canonical_array.setdefault(k, a)

    @staticmethod
    def rel(qualified):
        """A name as written inside its family's namespace: ns_X::Name."""
        return qualified.split('::', 1)[1]

    def field_cpp(self, t, fam):
        if t.kind == 'scalar':
            return SCALAR_CPP[t.name]
        if t.kind == 'named':
            name = self.rel(self.cpp[id(t.target)])
            return name + '*' if isinstance(t.target, Class) else name
        if t.element.kind == 'scalar' and t.element.name == 'byte':
            return 'ws::StreamBody'
        a = self.canonical_array.get((fam, self.cat.element_key(t.element)))
        if a is None:
            raise cat_mod.CatalogueError('%s: no array type of %s' % (t.where, t.element.text))
        return self.rel(self.cpp[id(a)])

    @staticmethod
    def kind_cpp(t):
        if t.kind == 'scalar':
            return 'ws::Kind::' + {'text': 'Text', 'int32': 'Int32', 'int16': 'Int16', 'int64': 'Int64',
                                   'byte': 'Byte', 'double': 'Double', 'boolean': 'Boolean',
                                   'date-time': 'DateTime', 'decimal': 'Decimal', 'variant': 'Variant',
                                   'XML document': 'XmlDocument'}[t.name]
        if t.kind == 'named':
            return 'ws::Kind::Object' if isinstance(t.target, Class) else 'ws::Kind::Enumeration'
        if t.element.kind == 'scalar' and t.element.name == 'byte':
            return 'ws::Kind::StreamBody'
        return 'ws::Kind::Array'

    def elem_type_cpp(self, t):
        if t.kind == 'scalar':
            return SCALAR_CPP[t.name]
        name = self.rel(self.cpp[id(t.target)])
        return name + '*' if isinstance(t.target, Class) else name

    def init_of(self, cpptype, t):
        if cpptype in SCALAR_INIT:
            return SCALAR_INIT[cpptype]
        if t.kind == 'named' and isinstance(t.target, Class):
            return ' = nullptr'
        if t.kind == 'named' and isinstance(t.target, Enum):
            return '{}'
        return ''

    # -- per family: header and sources -------------------------------------------------------
    def family_entries(self, fam):
        return [e for e in self.cat.entries if self.family_ns(e) == fam]

    def groups(self, fam):
        groups = []
        for e in self.family_entries(fam):
            inner = self.inner_ns(e)
            if not groups or groups[-1][0] != inner:
                groups.append((inner, []))
            groups[-1][1].append(e)
        return groups

    def declarations(self, fam):
        """What the registration needs: every type named, with its description's accessor."""
        out = ['// Generated from the contract catalogue (contracts/catalogue/*.cat); do not edit.',
               '// The family\'s types by name (classes and array types declared, enumerations',
               '// defined) and their descriptions; the classes themselves are in %s.h.' % fam,
               '#pragma once', '', '#include "contracts/runtime/remotable.h"', '',
               'namespace r206::contracts::%s {' % fam]
        for inner, es in self.groups(fam):
            out.append('namespace %s {' % inner)
            for e in es:
                if isinstance(e, Class):
                    names = [self.cpp[id(e)].split('::')[-1]]
                    if e.element:
                        names.append(self.elem_cpp[id(e)].split('::')[-1])
                    for n in names:
                        out.append('class %s;' % n)
                        out.append('const ws::TypeInfo& wsTypeInfo(const %s*);' % n)
                elif isinstance(e, Enum):
                    ids = [v + '_' if v in CPP_KEYWORDS else v for v in e.values]
                    out.append('enum class %s : std::int32_t { %s };' % (e.name, ', '.join(ids)))
                    out.append('const ws::TypeInfo& wsTypeInfo(const %s*);' % e.name)
                elif isinstance(e, Array):
                    if e.element.kind == 'scalar' and e.element.name == 'byte':
                        continue  # StreamBody is the runtime's own
                    out.append('struct %s;' % e.name)
                    out.append('const ws::TypeInfo& wsTypeInfo(const %s*);' % e.name)
            out.append('}')
        out.append('} // namespace r206::contracts::%s' % fam)
        return '\n'.join(out) + '\n'

    def header(self, fam):
        ents = self.family_entries(fam)
        out = ['// Generated from the contract catalogue (contracts/catalogue/*.cat); do not edit.',
               '#pragma once', '', '#include "contracts/catalogue/%s_decl.h"' % fam, '']
        # 1. the array structs.
        out.append('namespace r206::contracts::%s {' % fam)
        for inner, es in self.groups(fam):
            arrays = [e for e in es if isinstance(e, Array)
                      and not (e.element.kind == 'scalar' and e.element.name == 'byte')]
            if not arrays:
                continue
            out.append('namespace %s {' % inner)
            for e in arrays:
                out.append('struct %s : ws::DynArray<%s> { using DynArray::DynArray; };' % (
                    e.name, self.elem_type_cpp(e.element)))
            out.append('}')
        # 2. the classes, bases before the classes deriving from them.
        done = set()
        ordered = []

        def visit(c):
            if id(c) in done:
                return
            if c.base is not None:
                visit(c.base)
            done.add(id(c))
            ordered.append(c)
        for e in ents:
            if isinstance(e, Class):
                visit(e)
        for c in ordered:
            out.extend(self.class_decl(c, fam))
        out.append('} // namespace r206::contracts::%s' % fam)
        return '\n'.join(out) + '\n'

    def class_decl(self, c, fam):
        inner = self.inner_ns(c)
        tn = self.cpp[id(c)].split('::')[-1]
        base = 'ws::TRemotable' if c.base is None else self.rel(self.cpp[id(c.base)])
        owns = any(self.owned(f) for f in c.fields)
        out = ['namespace %s {' % inner, 'class %s : public %s {' % (tn, base), 'public:']
        out.append('    %s() = default;' % tn)
        if owns:
            out.append('    ~%s() override;' % tn)
        priv = []
        for f in c.fields:
            ty = self.field_cpp(f.type, fam)
            opt = 'optional' in f.flags
            byref = ty.startswith('std::string') or ty.startswith('ws::Variant') or \
                ty.startswith('ws::IXMLDocumentRef') or ty.startswith('ws::StreamBody') or \
                (f.type.kind == 'array')
            arg = 'const %s&' % ty if byref else ty
            ret = 'const %s&' % ty if byref else ty
            spec = ' F%s_Specified = true;' % f.name if opt else ''
            out.append('    %s get%s() const { return F%s; }' % (ret, f.name, f.name))
            out.append('    void set%s(%s v) { F%s = v;%s }' % (f.name, arg, f.name, spec))
            if opt:
                out.append('    bool %s_Specified() const { return F%s_Specified; }' % (f.name, f.name))
            line = '    %s F%s%s;' % (ty, f.name, self.init_of(ty, f.type))
            if opt:
                line += ' bool F%s_Specified = false;' % f.name
            priv.append(line)
        out.append('private:')
        out.append('    friend const ws::TypeInfo& wsTypeInfo(const %s*);' % tn)
        out.extend(priv)
        out.append('};')
        if c.element:
            en = self.elem_cpp[id(c)].split('::')[-1]
            out.append('class %s : public %s {};' % (en, tn))
        out.append('}')
        return out

    @staticmethod
    def owned(f):
        t = f.type
        if t.kind == 'scalar':
            return t.name in ('date-time', 'decimal')
        if t.kind == 'named':
            return isinstance(t.target, Class)
        return t.element.kind == 'named' and isinstance(t.element.target, Class)

    def source(self, fam, part, parts, header_name):
        ents = self.family_entries(fam)
        mine = [e for k, e in enumerate(ents) if k % parts == part]
        out = ['// Generated from the contract catalogue (contracts/catalogue/*.cat); do not edit.',
               '#include "%s"' % header_name, '',
               '#include <cstdint>', '',
               'namespace r206::contracts::%s {' % fam]
        for e in mine:
            inner = self.inner_ns(e)
            out.append('namespace %s {' % inner)
            if isinstance(e, Enum):
                out.append('const ws::TypeInfo& wsTypeInfo(const %s*)' % e.name)
                out.append('{')
                out.append('    static constexpr std::string_view values[] = {%s};' % ', '.join(cstr(v) for v in e.values))
                out.append('    static constexpr ws::TypeInfo info = ws::enumType(%s, values);' % cstr(e.name))
                out.append('    return info;')
                out.append('}')
            elif isinstance(e, Array):
                if not (e.element.kind == 'scalar' and e.element.name == 'byte'):
                    out.append('const ws::TypeInfo& wsTypeInfo(const %s*)' % e.name)
                    out.append('{')
                    out.append('    static constexpr ws::TypeInfo info = ws::arrayType<%s>(%s);' % (e.name, cstr(e.name)))
                    out.append('    return info;')
                    out.append('}')
            else:
                out.extend(self.class_source(e, fam))
            out.append('}')
        out.append('} // namespace r206::contracts::%s' % fam)
        return '\n'.join(out) + '\n'

    def class_source(self, c, fam):
        tn = self.cpp[id(c)].split('::')[-1]
        out = []
        if any(self.owned(f) for f in c.fields):
            out.append('%s::~%s()' % (tn, tn))
            out.append('{')
            for f in c.fields:
                if f.type.kind == 'array' and self.owned(f):
                    out.append('    ws::destroyElements(F%s);' % f.name)
            for f in c.fields:
                if f.type.kind != 'array' and self.owned(f):
                    out.append('    ws::destroyObject(F%s);' % f.name)
            out.append('}')
        out.append('const ws::TypeInfo& wsTypeInfo(const %s*)' % tn)
        out.append('{')
        if c.fields:
            out.append('    using C = %s;' % tn)
            # The class's fields by number, read by the runtime's generic accessors: each value
            # field, followed by its _Specified boolean when optional.
            members, props = [], []
            for f in c.fields:
                value = len(members)
                members.append('F' + f.name)
                spec = ''
                if 'optional' in f.flags:
                    spec = ', %d' % len(members)
                    members.append('F%s_Specified' % f.name)
                props.append('        ws::field(%s, %s, %s, &ws::typeInfoOf<%s>, fields, %d%s),' % (
                    cstr(f.name), self.kind_cpp(f.type), flags_cpp(f.flags), self.field_cpp(f.type, fam).rstrip('*'),
                    value, spec))
            out.append('    static constexpr ws::FieldAddress fields = [](ws::TRemotable& object, std::uint32_t index) -> void* {')
            out.append('        auto& o = static_cast<C&>(object);')
            out.append('        switch (index) {')
            for k, m in enumerate(members):
                out.append('        case %d: return &o.%s;' % (k, m))
            out.append('        }')
            out.append('        return nullptr;')
            out.append('    };')
            out.append('    static constexpr ws::PropInfo props[] = {')
            out.extend(props)
            out.append('    };')
            props = 'props'
        else:
            props = '{}'
        parent = '' if c.base is None else ', ' + self.rel(self.cpp[id(c.base)])
        out.append('    static constexpr ws::TypeInfo info = ws::classType<%s%s>(%s, %s);' % (tn, parent, cstr(tn), props))
        out.append('    return info;')
        out.append('}')
        if c.element:
            en = self.elem_cpp[id(c)].split('::')[-1]
            out.append('const ws::TypeInfo& wsTypeInfo(const %s*)' % en)
            out.append('{')
            out.append('    static constexpr ws::TypeInfo info = ws::elementType<%s, %s>(%s);' % (en, tn, cstr(en)))
            out.append('    return info;')
            out.append('}')
        return out

    # -- registration -----------------------------------------------------------------------
    def internal_names(self, unit):
        """The unit's own class names: element classes after their elements, type classes after
        their XML type with a numeric suffix where the plain name is taken."""
        decl = self.cat.declared(unit)
        taken = set(e.name for e in decl if not isinstance(e, Class))
        names = {}
        classes = [e for e in decl if isinstance(e, Class)]

        def claim(n):
            k, cand = 1, n
            while cand in taken:
                k += 1
                cand = '%s%d' % (n, k)
            taken.add(cand)
            return cand
        for c in classes:
            if c.element:
                names[('E', id(c))] = claim(c.name)
        for c in classes:
            names[('T', id(c))] = claim(c.name)
        return names

    def registration(self):
        cat = self.cat
        out = ['// Generated from the contract catalogue (contracts/catalogue/*.cat); do not edit.',
               '// The registration of the ten contract units: each unit\'s interfaces, then its',
               '// types in its declaration order, as tables walked by one loop.',
               '#include "contracts/units.h"', '#include "contracts/runtime/registry.h"']
        for fam in sorted(set(self.family_ns(e) for e in cat.entries)):
            out.append('#include "contracts/catalogue/%s_decl.h"' % fam)
        out += ['', 'namespace r206::contracts {', 'namespace {', '',
                'enum class Call : std::uint8_t { XSInfo, XSClass, ExternalPropName };',
                'struct TypeRow {', '    Call call;', '    ws::TypeInfoFn type;',
                '    const char* a;  // XSInfo, XSClass: namespace; ExternalPropName: property',
                '    const char* b;  // XSInfo: XML name; XSClass: class name; ExternalPropName: hint',
                '    const char* c;  // XSClass: external name (empty when equal to the class name)', '};',
                'enum class Inv : std::uint8_t { Interface, Action, Options, Method, Param };',
                'struct InvRow {', '    Inv call;', '    const ws::InterfaceInfo* info;',
                '    const char* a;  // Interface: namespace; Action: pattern; Method, Param: operation',
                '    const char* b;  // Interface: encoding; Param: parameter',
                '    const char* c;  // Method, Param: hint',
                '    ws::ParamFlags flags;', '};', '',
                'void run(std::span<const InvRow> inv, std::span<const TypeRow> types)', '{',
                '    auto& invokable = ws::InvRegistry();',
                '    for (const auto& r : inv) {', '        switch (r.call) {',
                '        case Inv::Interface: invokable.RegisterInterface(*r.info, r.a, r.b); break;',
                '        case Inv::Action: invokable.RegisterDefaultSOAPAction(*r.info, r.a); break;',
                '        case Inv::Options: invokable.RegisterInvokeOptions(*r.info, ws::ioDocument); break;',
                '        case Inv::Method: invokable.RegisterMethodInfo(*r.info, r.a, "", r.c, r.flags); break;',
                '        case Inv::Param: invokable.RegisterParamInfo(*r.info, r.a, r.b, "", r.c, r.flags); break;',
                '        }', '    }',
                '    auto& remotable = ws::RemClassRegistry();',
                '    for (const auto& r : types) {', '        switch (r.call) {',
                '        case Call::XSInfo: remotable.RegisterXSInfo(r.type(), r.a, r.b); break;',
                '        case Call::XSClass: remotable.RegisterXSClass(r.type(), r.a, r.b, r.c, false, ws::MultiRefOption::ocDefault); break;',
                '        case Call::ExternalPropName: remotable.RegisterExternalPropName(r.type(), r.a, r.b); break;',
                '        }', '    }', '}', '']
        # namespace strings
        uris = {}

        def uri_const(u):
            if u not in uris:
                uris[u] = 'kNs%d' % len(uris)
            return uris[u]
        body = []
        # interfaces
        for i in cat.interfaces:
            body.extend(self.interface_info(i))
        for unit in UNITS:
            inv, types = [], []
            for i in cat.interfaces_of(unit):
                inv.extend(self.interface_rows(i, unit, uri_const))
            decl = cat.declared(unit)
            names = self.internal_names(unit)
            for e in decl:
                if isinstance(e, Enum) or isinstance(e, Array):
                    if isinstance(e, Array) and e.element.kind == 'scalar' and e.element.name == 'byte':
                        t = 'ws::StreamBody'
                    else:
                        t = self.cpp[id(e)]
                    types.append('{Call::XSInfo, &ws::typeInfoOf<%s>, %s, %s, nullptr},' % (t, uri_const(e.uri), cstr(e.name)))
            for e in decl:
                if not isinstance(e, Class):
                    continue
                t = self.cpp[id(e)]
                n = names[('T', id(e))]
                types.append('{Call::XSClass, &ws::typeInfoOf<%s>, %s, %s, %s},' % (
                    t, uri_const(e.uri), cstr(n), cstr('' if n == e.name else e.name)))
                for f in e.fields:
                    if f.type.kind == 'array' and f.type.item:
                        types.append('{Call::ExternalPropName, &ws::typeInfoOf<%s>, %s, %s, nullptr},' % (
                            t, cstr(f.name), cstr('[ArrayItemName="%s"]' % f.type.item)))
                if e.element:
                    en = names[('E', id(e))]
                    types.append('{Call::XSClass, &ws::typeInfoOf<%s>, %s, %s, %s},' % (
                        self.elem_cpp[id(e)], uri_const(e.uri), cstr(en), cstr('' if en == e.name else e.name)))
            body.append('const InvRow k%sInv[] = {' % unit)
            body.extend('    ' + r for r in inv)
            body.append('};')
            body.append('const TypeRow k%sTypes[] = {' % unit)
            body.extend('    ' + r for r in types)
            body.append('};')
        out.extend('constexpr const char %s[] = %s;' % (c, cstr(u)) for u, c in uris.items())
        out.append('')
        out.extend(body)
        out += ['', '} // namespace', '']
        for unit in UNITS:
            out.append('void register_%s() { run(k%sInv, k%sTypes); }' % (unit, unit, unit))
        out.append('')
        out.append('} // namespace r206::contracts')
        return '\n'.join(out) + '\n'

    def param_type_cpp(self, t, unit):
        if t.kind == 'scalar':
            return SCALAR_CPP[t.name].rstrip('*')
        if t.kind == 'named':
            return self.cpp[id(self.cat.target_in(t, unit))]
        if t.element.kind == 'scalar' and t.element.name == 'byte':
            return 'ws::StreamBody'
        return self.cpp[id(self.cat.array_for(unit, t))]

    def interface_info(self, i):
        unit = i.units[0]
        out = []
        for k, o in enumerate(i.ops):
            if o.params:
                out.append('const ws::ParamDecl k%s_%d[] = {%s};' % (i.name, k, ', '.join(
                    '{%s, &ws::typeInfoOf<%s>}' % (cstr(p.name), self.param_type_cpp(p.type, unit)) for p in o.params)))
        out.append('const ws::MethodDecl k%sMethods[] = {' % i.name)
        for k, o in enumerate(i.ops):
            res = '&ws::typeInfoOf<%s>' % self.param_type_cpp(o.result, unit) if o.result else 'nullptr'
            params = 'k%s_%d' % (i.name, k) if o.params else '{}'
            out.append('    {%s, %s, %s},' % (cstr(o.name), params, res))
        out.append('};')
        transport = {'soap': 'Soap', 'http-get': 'HttpGet', 'http-post': 'HttpPost'}[i.binding]
        out.append('const ws::InterfaceInfo k%sInfo{%s, %s, k%sMethods, ws::Transport::%s};' % (
            i.name, cstr(i.name), cstr(i.identity), i.name, transport))
        return out

    def interface_rows(self, i, unit, uri_const):
        info = '&k%sInfo' % i.name
        rows = ['{Inv::Interface, %s, %s, %s, nullptr, 0},' % (info, uri_const(i.uri), cstr(i.encoding)),
                '{Inv::Action, %s, %s, nullptr, nullptr, 0},' % (info, cstr(i.action_pattern()))]
        if i.style == 'document':
            rows.append('{Inv::Options, %s, nullptr, nullptr, nullptr, 0},' % info)
        if i.registration == 'none':
            return rows
        if i.registration == 'transactional':
            for o in i.ops:
                rows.append('{Inv::Method, %s, %s, nullptr, %s, ws::IS_OPTN | ws::IS_UNQL},' % (
                    info, cstr(o.name), cstr('[ReturnName="return"]')))
                for p in o.params:
                    rows.append('{Inv::Param, %s, %s, %s, "", ws::IS_UNQL},' % (info, cstr(o.name), cstr(p.name)))
                rows.append('{Inv::Param, %s, %s, "return", %s, ws::IS_UNQL},' % (
                    info, cstr(o.name), cstr('[ArrayItemName="fields"]')))
            return rows
        assert i.registration == 'wcf', i.registration
        for o in i.ops:
            ret = o.name + 'Result'
            rows.append('{Inv::Method, %s, %s, nullptr, %s, ws::IS_OPTN | ws::IS_NLBL},' % (
                info, cstr(o.name), cstr('[ReturnName="%s"]' % ret)))
            for p in o.params:
                reg = self.param_registration(p, unit)
                if reg is not None:
                    hint, flags = reg
                    rows.append('{Inv::Param, %s, %s, %s, %s, %s},' % (info, cstr(o.name), cstr(p.name), cstr(hint), flags))
            rt = self.cat.target_in(o.result, unit)
            rows.append('{Inv::Param, %s, %s, %s, %s, ws::IS_NLBL},' % (
                info, cstr(o.name), cstr(ret), cstr('[Namespace="%s"]' % rt.uri)))
        return rows

    def param_registration(self, p, unit):
        """(hint, flags) of a parameter of a WCF operation, or None when it is not registered."""
        t = p.type
        if p.annotation == 'registered nillable':
            return '', 'ws::IS_NLBL'
        if p.annotation:
            raise cat_mod.CatalogueError('%s: unknown parameter note "%s"' % (t.where, p.annotation))
        if t.kind == 'scalar':
            if t.name == 'text':
                return '', 'ws::IS_NLBL'
            if t.name in ('int32', 'int64', 'boolean', 'decimal', 'date-time'):
                return None
            raise cat_mod.CatalogueError('%s: no registration rule for a %s parameter' % (t.where, t.name))
        if t.kind == 'named':
            target = self.cat.target_in(t, unit)
            if isinstance(target, Enum):
                return '[Namespace="%s"]' % target.uri, '0'
            return '[Namespace="%s"]' % target.uri, 'ws::IS_NLBL'
        el = t.element
        if el.kind == 'scalar' and el.name == 'byte':
            return '[Namespace="%s"]' % cat_mod.NAMESPACES['WCF message namespace'], '0'
        arr = self.cat.array_for(unit, t)
        if el.kind == 'scalar':
            item = {'text': 'string', 'int32': 'int'}.get(el.name)
            if item is None:
                raise cat_mod.CatalogueError('%s: no registration rule for an array of %s' % (t.where, el.name))
        else:
            item = el.target.name
        return '[Namespace="%s", ArrayItemName="%s"]' % (arr.uri, item), 'ws::IS_NLBL'


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8') as fh:
            if fh.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as fh:
        fh.write(text)
    os.replace(tmp, path)


# Sources per family: the platform's classes are split so that two cores share the work.
PARTS = {'platform': 2}


def outputs():
    files = ['registration.cpp']
    for fam in ('platform', 'smp', 'ravex', 'pamcard', 'cep', 'mde'):
        files.append('%s.h' % fam)
        files.append('%s_decl.h' % fam)
        for k in range(PARTS.get(fam, 1)):
            files.append('%s_%d.cpp' % (fam, k))
    return files


def main(argv):
    if len(argv) == 2 and argv[1] == '--outputs':
        print(';'.join(outputs()))
        return 0
    if len(argv) != 3:
        sys.stderr.write('usage: generate.py CATALOGUE_DIR OUTPUT_DIR\n')
        return 2
    try:
        cat = cat_mod.Catalogue(argv[1])
        problems = cat.check()
        if problems:
            raise cat_mod.CatalogueError('\n'.join(problems))
        gen = Gen(cat)
        outdir = argv[2]
        os.makedirs(outdir, exist_ok=True)
        texts = {'registration.cpp': gen.registration()}
        for fam in ('platform', 'smp', 'ravex', 'pamcard', 'cep', 'mde'):
            texts['%s.h' % fam] = gen.header(fam)
            texts['%s_decl.h' % fam] = gen.declarations(fam)
            n = PARTS.get(fam, 1)
            for k in range(n):
                texts['%s_%d.cpp' % (fam, k)] = gen.source(fam, k, n, 'contracts/catalogue/%s.h' % fam)
        assert sorted(texts) == sorted(outputs())
        for name, text in texts.items():
            write_if_changed(os.path.join(outdir, name), text)
    except cat_mod.CatalogueError as e:
        sys.stderr.write('contract catalogue: %s\n' % e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
