"""Reader of the contract catalogue (the *.cat files beside this folder).

The catalogue is line-oriented text:

  units U1 U2 ...            default units of the entries of this file
  elements all|listed        every class has an element class, or only those marked `element`
  occurrence datacontract|explicit
                             data-contract rule: a field is optional unless [required]; text,
                             object and array fields are also nillable unless [not nillable];
                             scalar fields are nillable when marked [nillable].
                             explicit: every field carries its flags in brackets.
  namespace datacontract PATH | uri URI | ravex | pamcard
  type NAME  (in U1, U2; derives from BASE; parameter of OP, ...; result of OP, ...; element)
    FIELD  TYPE  [flags]
  enum NAME  (in U1, U2): V1, V2, ...
  array NAME (NAMESPACE) of ELEMENT
  wrapper NAME  Objeto TYPE  (in ...; result of ...)
  page NAME  Itens array of T, items "T"  (in ...)
  interface NAME
    unit / identity / namespace / encoding / action / style / registration / [binding]
    op NAME | P1 TYPE; P2 TYPE | RESULT

A type reference is a short form (text, int32, int16, int64, byte, double, boolean, date-time,
decimal, variant, XML document), `array of X` (with `, items "I"`), or a contract type's XML
name, followed by its namespace path without `Dominio.ObjetosDeValor.` in brackets where the
name occurs in more than one namespace.
"""

import os
import re

DATACONTRACT_BASE = 'http://schemas.datacontract.org/2004/07/'
NAMESPACES = {
    'serialisation-arrays namespace': 'http://schemas.microsoft.com/2003/10/Serialization/Arrays',
    'WCF message namespace': 'http://schemas.microsoft.com/Message',
    'service': 'http://tempuri.org/',
    # The providers' own hosts; the module registers them and never contacts them.
    'ravex': 'http://www.ravex.com.br/sivirafull/Service.asmx',
    'pamcard': 'http://webservice.pamcard.com.br',
}

# Registration order of the units when the module loads.
UNITS = ['WSIntegracaoRavex', 'WS_CEP', 'WSCargas', 'WSNFe', 'WSCTe', 'WSMDFe', 'WS_MDE',
         'ApisulLogProd', 'WS_PamCard', 'ApisulLog']
PLATFORM = ['WSCargas', 'WSNFe', 'WSCTe', 'WSMDFe']

# Files in declaration order.
FILES = ['ravex.cat', 'cep.cat', 'platform-enums.cat', 'platform-arrays.cat',
         'platform-entities.cat', 'platform-requests.cat', 'platform-fiscal.cat',
         'platform-results.cat', 'platform-interfaces.cat', 'mde.cat', 'smp.cat', 'pamcard.cat']

SCALARS = {'text', 'int32', 'int16', 'int64', 'byte', 'double', 'boolean', 'date-time',
           'decimal', 'variant', 'XML document'}
OWNED_SCALARS = {'date-time', 'decimal'}


class CatalogueError(Exception):
    pass


class TypeRef:
    """A reference as written: kind 'scalar', 'named' or 'array'."""

    def __init__(self, text, where):
        self.text = text
        self.where = where
        self.item = None
        m = re.match(r'^array of (.*?)(?:, items "([^"]*)")?$', text)
        if m:
            self.kind = 'array'
            self.element = TypeRef(m.group(1), where)
            self.item = m.group(2)
            return
        if text in SCALARS:
            self.kind = 'scalar'
            self.name = text
            return
        m = re.match(r'^(\w+)(?: \(([\w.]+)\))?$', text)
        if not m:
            raise CatalogueError('%s: cannot read the type "%s"' % (where, text))
        self.kind = 'named'
        self.name = m.group(1)
        self.qualifier = m.group(2)
        self.target = None  # resolved Class or Enum

    def __repr__(self):
        return self.text


class Field:
    def __init__(self, name, tref, flags, where):
        self.name = name
        self.type = tref
        self.flags = flags  # set of strings
        self.where = where


class Entity:
    def __init__(self, kind, name, ns, units, where):
        self.kind = kind
        self.name = name
        self.ns = ns  # namespace key: ('datacontract', path) | ('uri', uri) | (alias,)
        self.units = units
        self.where = where

    @property
    def uri(self):
        return namespace_uri(self.ns)

    def key(self):
        return (self.uri, self.name)


class Class(Entity):
    def __init__(self, name, ns, units, where):
        super().__init__('class', name, ns, units, where)
        self.base = None
        self.base_name = None
        self.fields = []
        self.element = False
        self.params_of = []
        self.results_of = []
        self.second = False
        self.shape = None  # 'wrapper' | 'page' | None


class Enum(Entity):
    def __init__(self, name, ns, units, where, values):
        super().__init__('enum', name, ns, units, where)
        self.values = values


class Array(Entity):
    def __init__(self, name, ns, where, element):
        super().__init__('array', name, ns, [], where)
        self.element = element


class Param:
    def __init__(self, name, tref, annotation):
        self.name = name
        self.type = tref
        self.annotation = annotation


class Operation:
    def __init__(self, name, params, result, where):
        self.name = name
        self.params = params
        self.result = result  # TypeRef or None
        self.where = where


class Interface:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.units = []
        self.identity = ''
        self.ns = None
        self.encoding = ''
        self.action = ''
        self.style = ''
        self.registration = ''
        self.binding = 'soap'  # soap, http-get or http-post (WSDL 1.1 HTTP binding)
        self.declared_ops = None
        self.ops = []

    @property
    def uri(self):
        return namespace_uri(self.ns)

    def action_pattern(self):
        a = self.action
        if a == 'empty':
            return ''
        m = re.match(r'^namespace \+ "(.*)"$', a)
        if m:
            return self.uri + m.group(1)
        m = re.match(r'^"(.*)"$', a)
        if m:
            return m.group(1)
        raise CatalogueError('%s: cannot read the action "%s"' % (self.where, a))


def namespace_uri(ns):
    if ns[0] == 'datacontract':
        return DATACONTRACT_BASE + ns[1]
    if ns[0] == 'uri':
        return ns[1]
    return NAMESPACES[ns[0]]


def parse_ns_text(text, where):
    text = text.strip()
    if text.startswith('datacontract '):
        return ('datacontract', text.split(None, 1)[1])
    if text.startswith('uri '):
        return ('uri', text.split(None, 1)[1])
    if text in NAMESPACES:
        return (text,)
    if re.match(r'^[\w.]+$', text):  # a CLR namespace path
        return ('datacontract', text)
    raise CatalogueError('%s: unknown namespace "%s"' % (where, text))


def split_top(s, sep=';'):
    out, depth, cur = [], 0, ''
    for ch in s:
        if ch in '([':
            depth += 1
        elif ch in ')]':
            depth -= 1
        if ch == sep and depth == 0:
            out.append(cur)
            cur = ''
        else:
            cur += ch
    out.append(cur)
    return [x.strip() for x in out if x.strip()]


def parse_info(info):
    """'in A, B; derives from X; parameter of P, Q; result of R; element' -> dict"""
    d = {}
    for part in split_top(info or ''):
        for key in ('in ', 'derives from ', 'parameter of ', 'result of '):
            if part.startswith(key):
                d[key.strip()] = [x.strip() for x in part[len(key):].split(',')]
                break
        else:
            d[part] = True
    return d


class Catalogue:
    def __init__(self, folder):
        self.entries = []       # classes, enums, arrays in declaration order
        self.interfaces = []
        self.orders = {}
        self.aliases = {}
        for f in FILES:
            self._read(os.path.join(folder, f), f)
        self._resolve()

    # -- reading --------------------------------------------------------------------------
    def _read(self, path, fname):
        units, elements, occurrence, ns = [], 'all', 'datacontract', None
        cur = None
        with open(path, encoding='utf-8') as fh:
            lines = fh.read().split('\n')
        for no, raw in enumerate(lines, 1):
            where = '%s:%d' % (fname, no)
            line = raw.rstrip()
            if not line.strip() or line.strip().startswith('#'):
                continue
            if not line.startswith(' '):
                cur = None
                word, _, rest = line.partition(' ')
                if word == 'units':
                    units = rest.split()
                elif word == 'elements':
                    elements = rest.strip()
                elif word == 'occurrence':
                    occurrence = rest.strip()
                elif word == 'namespace':
                    ns = parse_ns_text(rest, where)
                elif word == 'type':
                    cur = self._type_head(rest, ns, units, elements, occurrence, where)
                elif word == 'enum':
                    self._enum(rest, ns, units, where)
                elif word == 'array':
                    self._array(rest, ns, units, where)
                elif word in ('wrapper', 'page'):
                    self._shaped(word, rest, ns, units, where)
                elif word == 'alias':
                    m = re.match(r'^(\w+) = (\w+) \(in ([^)]*)\)$', rest.strip())
                    if not m:
                        raise CatalogueError('%s: cannot read the alias' % where)
                    for u in m.group(3).split(','):
                        self.aliases[(m.group(1), u.strip())] = m.group(2)
                elif word == 'order':
                    u, _, how = rest.partition(' ')
                    self.orders[u] = how.strip()
                elif word == 'interface':
                    cur = Interface(rest.strip(), where)
                    self.interfaces.append(cur)
                else:
                    raise CatalogueError('%s: unknown entry "%s"' % (where, word))
                continue
            body = line.strip()
            if isinstance(cur, Class):
                self._field(cur, body, where)
            elif isinstance(cur, Interface):
                self._iface_line(cur, body, where)
            else:
                raise CatalogueError('%s: indented line outside a type or interface' % where)

    def _type_head(self, rest, ns, units, elements, occurrence, where):
        m = re.match(r'^(\w+)(?:\s+\((.*)\))?\s*$', rest)
        if not m:
            raise CatalogueError('%s: cannot read the type head' % where)
        info = parse_info(m.group(2))
        c = Class(m.group(1), ns, info.get('in', units), where)
        c.occurrence = occurrence
        c.element = elements == 'all' or bool(info.get('element'))
        c.base_name = (info.get('derives from') or [None])[0]
        c.params_of = info.get('parameter of', [])
        c.results_of = info.get('result of', [])
        c.second = bool(info.get('second class'))
        self.entries.append(c)
        return c

    def _field(self, c, body, where):
        m = re.match(r'^(\w+)\s+(.*?)(?:\s+\[([^\]]*)\])?$', body)
        if not m:
            raise CatalogueError('%s: cannot read the field' % where)
        name, tt, fl = m.group(1), m.group(2).strip(), m.group(3)
        marks = set(x.strip() for x in fl.split(',')) if fl else set()
        tref = TypeRef(tt, where)
        c.fields.append(Field(name, tref, self._flags(c.occurrence, tref, marks, where), where))

    @staticmethod
    def _flags(occurrence, tref, marks, where):
        known = {'optional', 'required', 'nillable', 'not nillable', 'unbounded', 'unqualified',
                 'schema reference'}
        if not marks <= known:
            raise CatalogueError('%s: unknown flags %s' % (where, sorted(marks - known)))
        flags = set()
        if occurrence == 'datacontract':
            if 'required' not in marks:
                flags.add('optional')
            # Text and array fields are nillable unless [not nillable]; a named type is decided
            # once resolved: classes yes, enumerations no.
            if tref.kind == 'named':
                objectish = None
            else:
                objectish = tref.kind == 'array' or (tref.kind == 'scalar' and tref.name == 'text')
            if objectish and 'not nillable' not in marks:
                flags.add('nillable')
            if objectish is None and 'not nillable' not in marks:
                flags.add('nillable-if-class')
            if 'nillable' in marks:
                flags.add('nillable')
        else:
            if 'optional' in marks:
                flags.add('optional')
            if 'nillable' in marks:
                flags.add('nillable')
        if 'unbounded' in marks:
            flags.add('unbounded')
        if 'unqualified' in marks:
            flags.add('unqualified')
        if 'schema reference' in marks:
            flags.add('reference')
        return flags

    def _enum(self, rest, ns, units, where):
        m = re.match(r'^(\w+)(?:\s+\((.*)\))?:\s*(.*)$', rest)
        if not m:
            raise CatalogueError('%s: cannot read the enumeration' % where)
        info = parse_info(m.group(2))
        values = [v.strip() for v in m.group(3).split(',')]
        self.entries.append(Enum(m.group(1), ns, info.get('in', units), where, values))

    def _array(self, rest, ns, units, where):
        m = re.match(r'^(\w+)(?:\s+\(([^)]*)\))?\s+of\s+(.*?)(?:\s+\(in ([^)]*)\))?$', rest)
        if not m:
            raise CatalogueError('%s: cannot read the array' % where)
        ans = parse_ns_text(m.group(2), where) if m.group(2) else ns
        a = Array(m.group(1), ans, where, TypeRef(m.group(3).strip(), where))
        a.units = [u.strip() for u in m.group(4).split(',')] if m.group(4) else units
        self.entries.append(a)

    def _shaped(self, word, rest, ns, units, where):
        m = re.match(r'^(\w+)\s+(Objeto|Itens)\s+(.*?)\s+\(([^()]*)\)$', rest)
        if not m:
            raise CatalogueError('%s: cannot read the %s' % (where, word))
        info = parse_info(m.group(4))
        c = Class(m.group(1), ns, info.get('in', units), where)
        c.occurrence = 'datacontract'
        c.element = True
        c.shape = word
        c.results_of = info.get('result of', [])
        payload = TypeRef(m.group(3), where)
        if word == 'wrapper':
            for n, t in (('CodigoMensagem', 'int32'), ('DataRetorno', 'text'), ('Mensagem', 'text')):
                tr = TypeRef(t, where)
                c.fields.append(Field(n, tr, self._flags('datacontract', tr, set(), where), where))
            c.fields.append(Field('Objeto', payload, self._flags('datacontract', payload, set(), where), where))
            tr = TypeRef('boolean', where)
            c.fields.append(Field('Status', tr, self._flags('datacontract', tr, set(), where), where))
        else:
            c.fields.append(Field('Itens', payload, self._flags('datacontract', payload, set(), where), where))
            tr = TypeRef('int32', where)
            c.fields.append(Field('NumeroTotalDeRegistro', tr, self._flags('datacontract', tr, set(), where), where))
        self.entries.append(c)

    def _iface_line(self, i, body, where):
        key, _, rest = body.partition(' ')
        rest = rest.strip()
        if key == 'unit':
            i.units = [u.strip() for u in rest.split(',')]
        elif key == 'identity':
            i.identity = rest
        elif key == 'namespace':
            i.ns = parse_ns_text(rest, where)
        elif key == 'encoding':
            i.encoding = '' if rest == 'none' else rest
        elif key == 'action':
            i.action = rest
        elif key == 'style':
            i.style = rest
        elif key == 'registration':
            i.registration = rest
        elif key == 'binding':
            if rest not in ('soap', 'http-get', 'http-post'):
                raise CatalogueError('%s: unknown binding "%s"' % (where, rest))
            i.binding = rest
        elif key == 'op':
            parts = [p.strip() for p in rest.split('|')]
            if len(parts) != 3:
                raise CatalogueError('%s: an operation has name | parameters | result' % where)
            params = []
            if parts[1] != 'none':
                for p in split_top(parts[1]):
                    m = re.match(r'^(\w+)\s+(.*?)(?:\s+\[([^\]]*)\])?$', p)
                    params.append(Param(m.group(1), TypeRef(m.group(2), where), m.group(3)))
            result = None if parts[2] == 'none' else TypeRef(parts[2], where)
            i.ops.append(Operation(parts[0], params, result, where))
        else:
            raise CatalogueError('%s: unknown interface line "%s"' % (where, key))

    # -- resolution -----------------------------------------------------------------------
    def family(self, e):
        ns = e.ns
        if ns[0] in ('serialisation-arrays namespace', 'WCF message namespace'):
            return 'platform'
        if ns[0] == 'datacontract':
            return 'smp' if ns[1].startswith('ApisulLog') else 'platform'
        return ns[0] if ns[0] != 'uri' else ns[1]

    def _resolve(self):
        self.named = [e for e in self.entries if e.kind in ('class', 'enum')]
        for c in self.entries:
            if isinstance(c, Class):
                if c.base_name:
                    c.base = self.lookup(c.base_name, None, c.units, c.where, fam=self.family(c),
                                         kinds=('class',))
                for f in c.fields:
                    self.resolve_ref(f.type, c.units, self.family(c))
                    if 'nillable-if-class' in f.flags:
                        f.flags.discard('nillable-if-class')
                        if f.type.target.kind == 'class':
                            f.flags.add('nillable')
            elif isinstance(c, Array):
                self.resolve_ref(c.element, None, self.family(c))
        for i in self.interfaces:
            fam = 'platform' if i.units[0] in PLATFORM else None
            for o in i.ops:
                for p in o.params:
                    self.resolve_ref(p.type, i.units, fam)
                if o.result:
                    self.resolve_ref(o.result, i.units, fam)
        self._units_of_arrays()

    def resolve_ref(self, t, units, fam):
        if t.kind == 'array':
            self.resolve_ref(t.element, units, fam)
        elif t.kind == 'named':
            t.target = self.lookup(t.name, t.qualifier, units, t.where, fam)

    def lookup(self, name, qualifier, units, where, fam=None, kinds=('class', 'enum')):
        cands = [e for e in self.named if e.name == name and e.kind in kinds and not
                 (isinstance(e, Class) and e.second)]
        if fam:
            cands = [e for e in cands if self.family(e) == fam]
        if qualifier:
            path = 'Dominio.' + qualifier if qualifier == 'ObjetosDeValor' else 'Dominio.ObjetosDeValor.' + qualifier
            cands = [e for e in cands if e.ns == ('datacontract', path)]
        if len(cands) > 1 and units:
            within = [e for e in cands if set(units) <= set(e.units)]
            if within:
                cands = within
        if len(cands) != 1:
            raise CatalogueError('%s: the type "%s%s" %s' % (
                where, name, ' (%s)' % qualifier if qualifier else '',
                'is not declared' if not cands else 'is ambiguous: ' +
                ', '.join('%s in %s' % (e.name, e.uri) for e in cands)))
        return cands[0]

    # The array types a unit declares: those whose element its fields, its wrappers and pages
    # or its operations use as an array (by element type).
    def _units_of_arrays(self):
        used = {u: set() for u in UNITS}

        def note(t, units):
            if t.kind == 'array':
                el = t.element
                key = ('scalar', el.name) if el.kind == 'scalar' else ('named', id(el.target))
                for u in units:
                    used[u].add(key)
        for c in self.entries:
            if isinstance(c, Class):
                for f in c.fields:
                    note(f.type, c.units)
        for i in self.interfaces:
            for o in i.ops:
                for p in o.params:
                    note(p.type, i.units)
                if o.result:
                    note(o.result, i.units)
        self.array_use = used

    # -- views ----------------------------------------------------------------------------
    def classes(self, unit=None):
        return [e for e in self.entries if isinstance(e, Class) and (unit is None or unit in e.units)]

    def enums(self, unit=None):
        return [e for e in self.entries if isinstance(e, Enum) and (unit is None or unit in e.units)]

    def arrays(self, unit=None):
        return [e for e in self.entries if isinstance(e, Array) and (unit is None or unit in e.units)]

    def declared(self, unit):
        """The unit's types (enumerations, arrays, classes) in its declaration order."""
        own = [e for e in self.entries if unit in e.units]
        how = self.orders.get(unit)
        if how == 'alphabetical':
            own = sorted(own, key=lambda e: (e.name.lower(), e.name, e.uri))
        elif how:
            raise CatalogueError('unknown order "%s" for %s' % (how, unit))
        return own

    @staticmethod
    def element_key(t):
        return ('scalar', t.name) if t.kind == 'scalar' else ('named', id(t.target))

    def array_for(self, unit, tref):
        """The named array type of `unit` whose element is the element of array reference `tref`."""
        k = self.element_key(tref.element)
        found = [a for a in self.arrays(unit) if self.element_key(a.element) == k]
        # The delivery-tracking unit declares a second array type for three of its results
        # (one per binding); both have the same element, and the first serves.
        if len(found) > 1 and unit not in PLATFORM:
            found = found[:1]
        if len(found) != 1:
            raise CatalogueError('%s: %s named array types of "%s" in %s' % (
                tref.where, 'no' if not found else 'several', tref.element.text, unit))
        return found[0]

    def target_in(self, t, unit):
        """The type that reference `t` names in `unit`: its target, or the type an alias gives
        in a unit that does not declare the target."""
        if unit in t.target.units:
            return t.target
        other = self.aliases.get((t.name, unit))
        if other:
            for e in self.named:
                if e.name == other and e.ns == t.target.ns and unit in e.units and e.kind == t.target.kind:
                    if getattr(e, 'values', None) == getattr(t.target, 'values', None):
                        return e
        return None

    def interfaces_of(self, unit):
        return [i for i in self.interfaces if unit in i.units]

    def check(self):
        """Cross-checks of the catalogue against itself; returns a list of problems."""
        problems = []
        say = problems.append

        def exists_in(t, unit, where):
            if t.kind == 'named' and self.target_in(t, unit) is None:
                say('%s: %s is not declared in %s' % (where, t.text, unit))
            if t.kind == 'array':
                exists_in(t.element, unit, where)
                try:
                    self.array_for(unit, t)
                except CatalogueError as e:
                    say(str(e))

        wcf = ('platform', 'smp')
        for c in self.classes():
            for u in c.units:
                if c.base is not None and u not in c.base.units:
                    say('%s: the base %s of %s is not declared in %s' % (c.where, c.base.name, c.name, u))
                for f in c.fields:
                    exists_in(f.type, u, f.where)
            names = [f.name for f in c.fields]
            if len(set(names)) != len(names):
                say('%s: %s has a field twice' % (c.where, c.name))
            if self.family(c) in wcf:
                for f in c.fields:
                    t = f.type
                    if t.kind != 'array':
                        continue
                    el = t.element
                    want = {'text': 'string', 'int32': 'int', 'variant': 'anyType'}.get(el.name) \
                        if el.kind == 'scalar' else el.target.name
                    if t.item != want:
                        say('%s: the item name of %s.%s is "%s", not "%s"' % (f.where, c.name, f.name, t.item, want))
        for a in self.arrays():
            for u in a.units:
                exists_in(a.element, u, a.where)
        for e in self.enums():
            if len(set(e.values)) != len(e.values) or not all(e.values):
                say('%s: the values of %s repeat or are empty' % (e.where, e.name))
        # Each unit declares an XML name once per namespace (the second Ravex class aside).
        for u in UNITS:
            seen = {}
            for e in self.declared(u):
                if getattr(e, 'second', False):
                    continue
                k = (e.kind == 'class', e.uri, e.name)
                if k in seen:
                    say('%s: %s is declared twice in %s' % (e.where, e.name, u))
                seen[k] = e
            names = [a.name for a in self.arrays(u)]
            if u in PLATFORM and len(set(names)) != len(names):
                say('%s declares two array types with the same name' % u)
        # Operations: parameter and result types exist in the interface's units, and the
        # "parameter of" / "result of" notes of the types agree with the interfaces.
        takes, gives = {}, {}
        for i in self.interfaces:
            names = [o.name for o in i.ops]
            if len(set(names)) != len(names):
                say('%s: %s declares an operation twice' % (i.where, i.name))
            for o in i.ops:
                for u in i.units:
                    for p in o.params:
                        exists_in(p.type, u, o.where)
                    if o.result:
                        exists_in(o.result, u, o.where)
                for p in o.params:
                    t = p.type.element if p.type.kind == 'array' else p.type
                    if t.kind == 'named' and t.target.kind == 'class':
                        takes.setdefault(id(t.target), set()).add(o.name)
                if o.result:
                    t = o.result.element if o.result.kind == 'array' else o.result
                    if t.kind == 'named':
                        gives.setdefault(id(t.target), set()).add(o.name)
        for c in self.classes():
            if c.second:
                continue
            if self.family(c) in ('platform', 'smp', 'ravex') and set(c.params_of) != takes.get(id(c), set()):
                say('%s: %s is a parameter of %s, the interfaces say %s' % (
                    c.where, c.name, sorted(c.params_of), sorted(takes.get(id(c), set()))))
            if c.results_of and set(c.results_of) != gives.get(id(c), set()):
                say('%s: %s is the result of %s, the interfaces say %s' % (
                    c.where, c.name, sorted(c.results_of), sorted(gives.get(id(c), set()))))
        return problems
