#!/usr/bin/env python3
"""The web-service contracts checked by an independent SOAP stack (zeep, lxml).

    zeepcheck.py R206 requests   every operation: zeep's request from the generated WSDL
                                 equals `r206 contracts envelope` for the same arguments
    zeepcheck.py R206 schemas    every schema validates with lxml, every request body against it
    zeepcheck.py R206 responses  responses zeep serialises (and .NET-shaped ones) read back
                                 through `r206 contracts read` to the same values
    zeepcheck.py R206 call       `r206 contracts call` against a loopback test service

R206 is the console program. Nothing is fetched: the SOAP encoding schema the RPC/encoded
WSDLs refer to is a local file, and every other location is a file the program wrote.

Where zeep and the runtime's writer legitimately differ, the comparison normalises, each case
for a reason:
  N1  RPC/encoded (ISDM, ISDMCep): the runtime types every accessor (xsi:type), names the
      encoding style on the operation element (SOAP-ENV:encodingStyle) and gives arrays a
      SOAP-ENC:arrayType; zeep writes encoded bodies as literal ones, without them. These
      attributes are dropped from the runtime's side where zeep has none.
  N2  xsi:type values are compared as resolved names: the prefix each side picks is free.
  N3  An empty element and an element with empty text are the same (<a/> and <a></a>).
  N4  The runtime's arrays have no empty-but-present state (an empty array is nil), so an
      empty nillable array is given to zeep as None (xsi:nil) and to the runtime as [].
  N5  HTTP GET/POST bindings: zeep gives the parameters as a dictionary for the HTTP client
      to encode; the runtime's request is compared by its path and its decoded parameters.
  N6  lxml (libxml2) validates xs:decimal values of at most 24 digits; the 29-digit ones the
      arguments hold (.NET's decimal range) are replaced by a 24-digit value before lxml
      validates a body (zeep and the runtime compare them in full).
"""

import json
import os
import random
import subprocess
import sys
import tempfile
from urllib.parse import parse_qsl, urlsplit

from lxml import etree
import zeep
from zeep import xsd
from zeep.transports import Transport

HERE = os.path.dirname(os.path.abspath(__file__))
SOAPENC = "http://schemas.xmlsoap.org/soap/encoding/"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
XS = "http://www.w3.org/2001/XMLSchema"
SOAPENV = "http://schemas.xmlsoap.org/soap/envelope/"
ARRAY_NAMES = {"responseTO", "CepStructArray", "NFeStructArray"}
CATALOGUE = os.path.join(HERE, "..", "..", "..", "contracts", "catalogue")
COMPLEX_TYPES, FIELDS = 373, 3154  # the catalogue's contract types and their fields
ENCODED_ITEMS = {}  # (namespace, array type) → the items' type, of the RPC/encoded arrays


def catalogue_operations(folder=CATALOGUE):
    """The operations the catalogue's source declares: the `op` lines of its interfaces. An
    interface several units register (ISMP) is declared once, so it counts once. Each
    interface's count must be the one its `# operations: N` line records; otherwise a
    RuntimeError names it."""
    total = 0
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".cat"):
            continue
        interface, declared, listed = None, None, 0
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            lines = f.read().splitlines() + [""]
        for line in lines:
            words = line.split()
            if line[:1].isspace() and interface is not None:
                if words[:2] == ["#", "operations:"] and len(words) == 3:
                    declared = int(words[2])
                elif words[:1] == ["op"]:
                    listed += 1
                continue
            if interface is not None and declared != listed:
                raise RuntimeError("%s: %s lists %d operations, records %s" % (name, interface, listed, declared))
            total += listed
            interface, declared, listed = (words[1], None, 0) if words[:1] == ["interface"] else (None, None, 0)
    return total


OPERATIONS = catalogue_operations()


class LocalTransport(Transport):
    """Loads only local files; the SOAP encoding schema from the stand-in beside this script."""

    def load(self, url):
        if url.rstrip("/") + "/" == SOAPENC:
            with open(os.path.join(HERE, "soap-encoding.xsd"), "rb") as f:
                return f.read()
        if url.startswith("file://"):
            url = url[len("file://"):]
        if "://" in url:
            raise RuntimeError("refusing to fetch " + url)
        with open(url, "rb") as f:
            return f.read()


def run(r206, *args, stdin=None, check=True):
    p = subprocess.run([r206, "contracts", *args], input=stdin, capture_output=True)
    if check and p.returncode != 0:
        raise RuntimeError("r206 contracts %s: exit %d\n%s" % (" ".join(args), p.returncode, p.stderr.decode()))
    return p


def write_wsdls(r206, folder):
    out = run(r206, "wsdl", "--all", "--out", folder).stdout.decode().split()
    wsdls = sorted(p for p in out if p.endswith(".wsdl"))
    return wsdls, out


def load_client(path):
    settings = zeep.Settings(strict=True, forbid_dtd=True, forbid_entities=True, forbid_external=True)
    return zeep.Client(path, transport=LocalTransport(), settings=settings)


def enum_index(files):
    """(namespace, name) → values of every enumeration in the schemas."""
    out = {}
    for path in files:
        if not path.endswith(".xsd"):
            continue
        doc = etree.parse(path)
        tns = doc.getroot().get("targetNamespace")
        for ct in doc.getroot().iterfind("{%s}complexType" % XS):
            for a in ct.iter("{%s}attribute" % XS):
                item = a.get("{http://schemas.xmlsoap.org/wsdl/}arrayType")
                if item:  # an RPC/encoded array: the qualified name of its items
                    prefix, local = item[:-2].split(":")
                    ENCODED_ITEMS[(tns, ct.get("name"))] = "{%s}%s" % (a.nsmap[prefix], local)
        for st in doc.getroot().iterfind("{%s}simpleType" % XS):
            values = [e.get("value") for e in st.iter("{%s}enumeration" % XS)]
            if values:
                out[(tns, st.get("name"))] = values
    return out


# ─── Arguments per field type ───────────────────────────────────────────────────────────────

TEXTS = ["Ação ç ü ñ 漢字 €", "", "  espaços  ", "<&>\"'", "a" * 300, "línea\nnova\ttab"]
DATES = ["2024-02-29T23:59:59.1234567-03:00", "0001-01-01T00:00:00", "2024-01-01T00:00:00Z",
         "1999-12-31T12:00:00.5+14:00"]
DECIMALS = ["12345678901234567890.123456789", "-0.5", "0", "79228162514264337593543950335"]
LONG_DECIMALS = [d for d in DECIMALS if sum(c.isdigit() for c in d) > 24]
DOUBLES = [0.1, -2.5, 123456.789, 1e300]


def is_any_type(t):
    return type(t) is xsd.AnyType or (t.qname is not None and t.qname.text == "{%s}anyType" % XS)


def is_array_type(t):
    name = t.qname.localname if t.qname is not None else None
    return bool(name) and (name.startswith("ArrayOf") or name in ARRAY_NAMES)


class Args:
    def __init__(self, enums, rng, sparse):
        self.enums = enums
        self.rng = rng
        self.sparse = sparse
        self.max_depth = 3
        self.client = None

    def element(self, elm, depth):
        """(present, zeep value, JSON value) for an element of a sequence."""
        if isinstance(elm, xsd.Any):
            if depth > self.max_depth + 1:
                return False, None, None
            return True, etree.fromstring("<doc xmlns='urn:x'>XML á<b c='1'/></doc>"), \
                "<doc xmlns='urn:x'>XML á<b c='1'/></doc>"
        if elm.max_occurs == "unbounded" or (isinstance(elm.max_occurs, int) and elm.max_occurs > 1):
            n = 0 if depth > self.max_depth else self.rng.randint(0, 2)
            items = [self.value(elm.type, depth + 1, False) for _ in range(n)]
            return True, [z for z, _ in items], [j for _, j in items]
        optional = elm.min_occurs == 0
        if optional and (depth > self.max_depth or (self.sparse and self.rng.random() < 0.4)):
            return False, None, None
        if elm.nillable and self.nil_allowed(elm.type) and (depth > self.max_depth or self.rng.random() < 0.12):
            return True, xsd.Nil, None
        z, j = self.value(elm.type, depth, elm.nillable)
        return True, z, j

    @staticmethod
    def nil_allowed(t):
        # The runtime writes nil for empty objects, date-times, decimals and variants; empty
        # text, numbers and booleans are written as values.
        if isinstance(t, xsd.ComplexType):
            return True
        return is_any_type(t) or (isinstance(t, (xsd.DateTime, xsd.Decimal)) and not isinstance(t, xsd.Integer))

    def value(self, t, depth, nillable):
        rng = self.rng
        if isinstance(t, xsd.ComplexType):
            elements = t.elements
            key = (t.qname.namespace, t.qname.localname) if t.qname is not None else None
            if key in ENCODED_ITEMS:
                # SOAP-ENC:Array: zeep takes the items as a list of typed "item" elements.
                item_type = self.client.get_type(ENCODED_ITEMS[key])
                item = xsd.Element("item", item_type)
                n = 0 if depth > self.max_depth else rng.randint(1, 2)
                values = [self.value(item_type, depth + 1, False) for _ in range(n)]
                return ([xsd.AnyObject(item, item_type(**z) if isinstance(z, dict) else z) for z, _ in values],
                        [j for _, j in values])
            if is_array_type(t) and len(elements) == 1:
                name, item = elements[0]
                n = 0 if depth > self.max_depth else rng.randint(0, 2)
                items = []
                for _ in range(n):  # (zeep cannot render a nil item inside a list)
                    items.append(self.value(item.type, depth + 1, item.nillable))
                if not items:
                    return (xsd.Nil if nillable else {name: []}), []  # N4
                return {name: [z for z, _ in items]}, [j for _, j in items]
            z, j = {}, {}
            for name, elm in elements:
                present, zv, jv = self.element(elm, depth + 1)
                if present:
                    if isinstance(elm, xsd.Any):
                        z["_value_1"] = zv
                        return z, jv  # an XML document: the property's element holds it alone
                    z[name] = zv
                    j[name] = jv
            return z, j
        if is_any_type(t):
            pick = rng.randrange(4)
            if pick == 0:
                return xsd.AnyObject(xsd.String(), "variante ção"), "variante ção"
            if pick == 1:
                return xsd.AnyObject(xsd.Long(), 2 ** 53 + 1), 2 ** 53 + 1
            if pick == 2:
                return xsd.AnyObject(xsd.Boolean(), True), True
            return xsd.AnyObject(xsd.Double(), 2.5), 2.5
        qn = t.qname
        key = (qn.namespace, qn.localname) if qn is not None else None
        if key in self.enums:
            values = self.enums[key]
            v = values[-1] if rng.random() < 0.5 else rng.choice(values)
            return v, v
        if isinstance(t, xsd.Boolean):
            v = rng.random() < 0.5
            return v, v
        if isinstance(t, xsd.DateTime):
            v = rng.choice(DATES)
            return v, v
        if isinstance(t, xsd.Decimal) and not isinstance(t, xsd.Integer):
            v = rng.choice(DECIMALS)
            return v, v
        if isinstance(t, xsd.Double):
            v = rng.choice(DOUBLES)
            return v, v
        if isinstance(t, xsd.Base64Binary):
            data = bytes([0, 1, 2, 250, 255, 61])[: rng.randint(0, 6)]
            return data, list(data)
        local = qn.localname if qn is not None else ""
        ranges = {"int": (-2 ** 31, 2 ** 31 - 1), "short": (-2 ** 15, 2 ** 15 - 1), "long": (-2 ** 63, 2 ** 63 - 1),
                  "unsignedByte": (0, 255)}
        if local in ranges:
            lo, hi = ranges[local]
            v = rng.choice([lo, hi, 0, 7, 2 ** 53 + 1 if hi > 2 ** 53 else hi - 1])
            return v, v
        if isinstance(t, xsd.String):
            v = rng.choice(TEXTS)
            return v, v
        raise RuntimeError("no value for the type %s %r" % (qn, t))


# ─── Comparison ─────────────────────────────────────────────────────────────────────────────

def resolved(node, value):
    if ":" in value:
        prefix, local = value.split(":", 1)
    else:
        prefix, local = None, value
    return "{%s}%s" % (node.nsmap.get(prefix), local)


def canonical(node, drop=frozenset(), zeep_side=None):
    """A comparable form of an element: name, attributes (xsi:type resolved), text, children."""
    attrs = {}
    for k, v in node.attrib.items():
        if k in drop and (zeep_side is None or k not in zeep_side.attrib):
            continue
        attrs[k] = resolved(node, v) if k == "{%s}type" % XSI else v
    text = (node.text or "") if len(node) == 0 else (node.text or "").strip()
    kids = [c for c in node if isinstance(c.tag, str)]
    zkids = [c for c in zeep_side if isinstance(c.tag, str)] if zeep_side is not None else [None] * len(kids)
    if len(zkids) != len(kids):
        zkids = [None] * len(kids)
    return (node.tag, tuple(sorted(attrs.items())), text,
            tuple(canonical(c, drop, z) for c, z in zip(kids, zkids)))


def first_difference(a, b, path=""):
    if a[0] != b[0]:
        return "%s: element %s / %s" % (path, a[0], b[0])
    path = path + "/" + a[0].split("}")[-1]
    if a[1] != b[1]:
        return "%s: attributes %s / %s" % (path, a[1], b[1])
    if a[2] != b[2]:
        return "%s: text %r / %r" % (path, a[2][:80], b[2][:80])
    if len(a[3]) != len(b[3]):
        return "%s: %d / %d children (%s / %s)" % (path, len(a[3]), len(b[3]),
                                                  [c[0].split("}")[-1] for c in a[3]],
                                                  [c[0].split("}")[-1] for c in b[3]])
    for x, y in zip(a[3], b[3]):
        d = first_difference(x, y, path)
        if d:
            return d
    return None


def body_child(xml):
    root = etree.fromstring(xml) if isinstance(xml, bytes) else xml
    body = root.find("{%s}Body" % SOAPENV)
    return [c for c in body if isinstance(c.tag, str)][0]


ENCODED_DROP = frozenset({"{%s}type" % XSI, "{%s}encodingStyle" % SOAPENV, "{%s}arrayType" % SOAPENC})


def binding_of(client):
    service = list(client.wsdl.services.values())[0]
    port = list(service.ports.values())[0]
    return port.binding, port


def interfaces(wsdls):
    for path in wsdls:
        yield os.path.basename(path)[:-len(".wsdl")], path


# ─── The table of requests ──────────────────────────────────────────────────────────────────

def build_cases(r206, folder):
    """Every operation twice (every optional element, then a sparse choice): zeep's request
    and the runtime's for the same arguments."""
    wsdls, files = write_wsdls(r206, folder)
    enums = enum_index(files)
    cases = []  # (iface, op, variant, json, zeep body or http request, http, port)
    for iface, path in interfaces(wsdls):
        client = load_client(path)
        binding, port = binding_of(client)
        http = binding.__class__.__name__.startswith("Http")
        for op_name, op in sorted(binding._operations.items()):
            for variant, sparse in (("full", False), ("sparse", True)):
                rng = random.Random("%s.%s.%s" % (iface, op_name, variant))
                gen = Args(enums, rng, sparse)
                kwargs, js = {}, {}
                for name, elm in op.input.body.type.elements:
                    present, zv, jv = gen.element(elm, 0)
                    if present:
                        kwargs[name] = zv
                        js[name] = jv
                if http:
                    # The HTTP bindings carry text: every parameter as a string.
                    kwargs = {k: ("" if v is None else str(v).lower() if isinstance(v, bool) else str(v))
                              for k, v in kwargs.items()}
                    js = dict(kwargs)
                    expected = op.create(**kwargs)
                else:
                    expected = body_child(client.create_message(client.service, op_name, **kwargs))
                cases.append((iface, op_name, variant, js, expected, http, port))
    with tempfile.TemporaryDirectory() as tmp:
        jpath = os.path.join(tmp, "batch.json")
        with open(jpath, "w", encoding="utf-8") as f:
            json.dump([{"interface": c[0], "operation": c[1], "arguments": c[3]} for c in cases], f, ensure_ascii=False)
        built = json.loads(run(r206, "envelope", "--batch", jpath).stdout)
    return wsdls, files, cases, built


def check_requests(r206, folder):
    failures, count = [], 0
    _, _, cases, built = build_cases(r206, folder)
    for (iface, op_name, variant, js, expected, http, port), request in zip(cases, built):
        count += 1
        where = "%s.%s (%s)" % (iface, op_name, variant)
        if isinstance(request, dict):
            failures.append("%s: r206 failed: %s" % (where, request["error"]))
            continue
        raw = request.encode("utf-8")
        if http:
            d = compare_http(raw, expected, op_name)
        else:
            ours = body_child(raw)
            encoded = any(v == SOAPENC for v in ours.attrib.values())
            drop = ENCODED_DROP if encoded else frozenset()
            d = first_difference(canonical(ours, drop, expected), canonical(expected))
        if d:
            failures.append("%s: %s" % (where, d))
    return count, failures


# ─── Schemas with lxml ──────────────────────────────────────────────────────────────────────

WSDL = "http://schemas.xmlsoap.org/wsdl/"


def schema_doc(path):
    """A schema file as lxml reads it; the SOAP encoding import is pointed at the local stand-in."""
    doc = etree.parse(path)
    for imp in doc.getroot().iterfind("{%s}import" % XS):
        if imp.get("namespace") == SOAPENC:
            imp.set("schemaLocation", os.path.join(HERE, "soap-encoding.xsd"))
    return doc


def interface_schema(wsdl_path, extra=None):
    """One schema over every schema file of an interface (and `extra` definitions in the
    service namespace, for the RPC/encoded operation elements)."""
    wsdl = etree.parse(wsdl_path).getroot()
    tns = wsdl.get("targetNamespace")
    root = etree.Element("{%s}schema" % XS, nsmap={"xs": XS})
    folder = os.path.dirname(os.path.abspath(wsdl_path))
    locations = {}
    for imp in wsdl.iter("{%s}import" % XS):
        locations[imp.get("namespace")] = os.path.join(folder, imp.get("schemaLocation"))
    if extra is not None:
        # The extra definitions live in their own document, which imports the others.
        extra_root = extra(wsdl, tns, locations)
        path = os.path.join(folder, os.path.basename(wsdl_path) + ".messages.xsd")
        etree.ElementTree(extra_root).write(path, xml_declaration=True, encoding="utf-8")
        locations = dict(locations)
        locations[tns] = path
    for ns, loc in locations.items():
        etree.SubElement(root, "{%s}import" % XS, namespace=ns, schemaLocation=loc)
    etree.SubElement(root, "{%s}import" % XS, namespace=SOAPENC,
                     schemaLocation=os.path.join(HERE, "soap-encoding.xsd"))
    doc = etree.ElementTree(root)
    return etree.XMLSchema(etree.fromstring(etree.tostring(doc), base_url=os.path.join(folder, "all.xsd")))


def encoded_operations(wsdl, tns, locations):
    """The RPC/encoded operation elements a WSDL implies: the operation in the service
    namespace, one unqualified accessor per message part, any attribute of another namespace
    (SOAP-ENV:encodingStyle)."""
    nsmap = {"xs": XS, "tns": tns}
    nsmap.update({k: v for k, v in wsdl.nsmap.items() if k and k not in nsmap})
    root = etree.Element("{%s}schema" % XS, nsmap=nsmap, targetNamespace=tns)
    for ns, loc in locations.items():
        etree.SubElement(root, "{%s}import" % XS, namespace=ns, schemaLocation=loc)
    for msg in wsdl.iterfind("{%s}message" % WSDL):
        el = etree.SubElement(root, "{%s}element" % XS, name=msg.get("name").replace("Request", "", 1)
                              if msg.get("name").endswith("Request") else msg.get("name"))
        ct = etree.SubElement(el, "{%s}complexType" % XS)
        seq = etree.SubElement(ct, "{%s}sequence" % XS)
        for part in msg.iterfind("{%s}part" % WSDL):
            etree.SubElement(seq, "{%s}element" % XS, name=part.get("name"), type=part.get("type"), nillable="true")
        etree.SubElement(ct, "{%s}anyAttribute" % XS, namespace="##other", processContents="skip")
    return root


def check_schemas(r206, folder):
    wsdls, files, cases, built = build_cases(r206, folder)
    failures, schemas, bodies = [], 0, 0
    for path in files:
        if path.endswith(".xsd"):
            try:
                etree.XMLSchema(schema_doc(path))
                schemas += 1
            except etree.XMLSchemaParseError as e:
                failures.append("%s: %s" % (os.path.basename(path), e))
    # Every contract type of the catalogue is in the schemas with every field: 373 complex
    # types (counted once by namespace and name) holding 3 154 fields.
    complex_types = {}
    for path in files:
        if not path.endswith(".xsd"):
            continue
        root = etree.parse(path).getroot()
        for ct in root.iterfind("{%s}complexType" % XS):
            if ct.get("name").startswith("ArrayOf") or ct.get("name") in ARRAY_NAMES:
                continue
            seq = ct.find("{%s}sequence" % XS)
            if seq is None:
                seq = ct.find("{%s}complexContent/{%s}extension/{%s}sequence" % (XS, XS, XS))
            complex_types[(root.get("targetNamespace"), ct.get("name"))] = len(seq.findall("{%s}element" % XS))
    if (len(complex_types), sum(complex_types.values())) != (COMPLEX_TYPES, FIELDS):
        failures.append("the schemas hold %d complex types with %d fields; the catalogue has %d with %d"
                        % (len(complex_types), sum(complex_types.values()), COMPLEX_TYPES, FIELDS))
    per_interface = {}
    for iface, path in interfaces(wsdls):
        encoded = b'use="encoded"' in open(path, "rb").read()
        per_interface[iface] = interface_schema(path, encoded_operations if encoded else None)
    for (iface, op_name, variant, js, expected, http, port), request in zip(cases, built):
        if http or isinstance(request, dict):
            continue  # the HTTP bindings send no XML
        text = request
        for long_decimal in LONG_DECIMALS:
            text = text.replace(">%s<" % long_decimal, ">123456789012345678.123456<")  # N6
        body = etree.fromstring(etree.tostring(body_child(text.encode("utf-8"))))
        schema = per_interface[iface]
        bodies += 1
        if not schema.validate(body):
            failures.append("%s.%s (%s): %s" % (iface, op_name, variant, schema.error_log.last_error))
    return schemas, bodies, failures


# ─── Responses read back ────────────────────────────────────────────────────────────────────

def same_value(expected, actual, path="$"):
    """None when the runtime's JSON equals what zeep was given; else where they differ."""
    if (isinstance(expected, list) and actual is None and not expected) or \
            (expected is None and actual == []):
        return None  # N4: an empty array and nil are one
    if isinstance(expected, dict) and isinstance(actual, dict):
        for k in sorted(set(expected) | set(actual)):
            if k not in actual or k not in expected:
                return "%s.%s: present on one side only" % (path, k)
            d = same_value(expected[k], actual[k], path + "." + k)
            if d:
                return d
        return None
    if isinstance(expected, list) and isinstance(actual, list):
        if len(expected) != len(actual):
            return "%s: %d / %d items" % (path, len(expected), len(actual))
        for i, (x, y) in enumerate(zip(expected, actual)):
            d = same_value(x, y, "%s[%d]" % (path, i + 1))
            if d:
                return d
        return None
    if isinstance(expected, str) and expected.startswith("<doc") and isinstance(actual, str):
        try:
            if etree.tostring(etree.fromstring(expected), method="c14n") == \
                    etree.tostring(etree.fromstring(actual), method="c14n"):
                return None
        except etree.XMLSyntaxError:
            pass
    if isinstance(expected, float) and isinstance(actual, (int, float)) and float(actual) == expected:
        return None
    if expected == actual and type(expected) == type(actual):
        return None
    return "%s: %r / %r" % (path, expected if not isinstance(expected, str) else expected[:60],
                            actual if not isinstance(actual, str) else actual[:60])


def result_element(op):
    elements = op.output.body.type.elements if op.output.body is not None else []
    return elements[0] if elements else (None, None)


def serialise_response(client, binding, op, http, value, name, element=None):
    """The response zeep writes for a result value: the envelope (SOAP), or the result
    element alone (the HTTP bindings answer with plain XML)."""
    if http:
        node = etree.Element("wrapper")
        element.render(node, value)
        return etree.tostring(node[0], xml_declaration=True, encoding="utf-8")
    envelope = op.output.serialize(**{name: value}).content
    return etree.tostring(envelope, xml_declaration=True, encoding="utf-8")


# Responses as a .NET service writes them: the instance prefix i, nil members, base members in
# the base class's namespace, seven fraction digits.
DOTNET_RESPONSES = [
    ("ISMP", "BuscaListaSMP",
     """<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body>
<BuscaListaSMPResponse xmlns="http://tempuri.org/"><BuscaListaSMPResult
 xmlns:a="http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno"
 xmlns:i="http://www.w3.org/2001/XMLSchema-instance">
<MensagensErro xmlns="http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno" i:nil="true"/>
<TransacaoOk xmlns="http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno">true</TransacaoOk>
<a:ListaResumidaSMPs i:nil="true"/></BuscaListaSMPResult></BuscaListaSMPResponse></s:Body></s:Envelope>""",
     {"MensagensErro": None, "TransacaoOk": True, "ListaResumidaSMPs": None}),
]

# Variants typed xsd:decimal and xsd:dateTime (`object` members as .NET writes them): read as
# their exact text.
VARIANT_RESPONSES = [
    ("ISDM", "AS_GetProviderNames",
     """<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
 xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><SOAP-ENV:Body>
<NS1:AS_GetProviderNamesResponse xmlns:NS1="urn:U_SDM-ISDM"><return xsi:type="xsd:decimal">79228162514264337593543950335</return>
</NS1:AS_GetProviderNamesResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>""", "79228162514264337593543950335"),
    ("ISDM", "AS_GetProviderNames",
     """<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"
 xmlns:xsd="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><SOAP-ENV:Body>
<NS1:AS_GetProviderNamesResponse xmlns:NS1="urn:U_SDM-ISDM"><return xsi:type="xsd:dateTime">2024-02-29T23:59:59.1234567-03:00</return>
</NS1:AS_GetProviderNamesResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>""", "2024-02-29T23:59:59.1234567-03:00"),
]


def check_responses(r206, folder):
    wsdls, files = write_wsdls(r206, folder)
    enums = enum_index(files)
    cases = []  # (iface, op, xml, expected JSON)
    for iface, path in interfaces(wsdls):
        client = load_client(path)
        binding, port = binding_of(client)
        http = binding.__class__.__name__.startswith("Http")
        seen = set()
        for op_name, op in sorted(binding._operations.items()):
            name, elm = result_element(op) if not http else (None, None)
            if http:
                suffix = "HttpPostOut" if "Post" in binding.__class__.__name__ else "HttpGetOut"
                message = [m for k, m in client.wsdl.messages.items() if k.endswith("}" + op_name + suffix)][0]
                parts = list(message.parts.values())
                if not parts:
                    continue
                elm = parts[0].element
            if elm is None:
                continue
            key = elm.type.qname.text if elm.type.qname is not None else op_name
            if key in seen:
                continue  # every result type once per interface
            seen.add(key)
            for variant in range(2):
                gen = Args(enums, random.Random("%s.%s.response.%d" % (iface, op_name, variant)), variant == 1)
                gen.client = client
                if http:
                    z, j = gen.value(elm.type, 0, elm.nillable)
                else:
                    present, z, j = gen.element(elm, 0)
                    if not present:
                        z, j = gen.value(elm.type, 0, elm.nillable)
                cases.append((iface, op_name, serialise_response(client, binding, op, http, z, name, elm), j))
    for iface, op_name, xml, expected in DOTNET_RESPONSES:
        cases.append((iface, op_name, xml.encode("utf-8"), expected))
    for iface, op_name, xml, expected in VARIANT_RESPONSES:
        cases.append((iface, op_name, xml.encode("utf-8"), expected))
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        batch = []
        for i, (iface, op_name, xml, expected) in enumerate(cases):
            path = os.path.join(tmp, "response-%d.xml" % i)
            with open(path, "wb") as f:
                f.write(xml)
            batch.append({"interface": iface, "operation": op_name, "file": path})
        bpath = os.path.join(tmp, "batch.json")
        with open(bpath, "w", encoding="utf-8") as f:
            json.dump(batch, f)
        results = json.loads(run(r206, "read", "--batch", bpath).stdout)
    for i, ((iface, op_name, xml, expected), actual) in enumerate(zip(cases, results)):
        where = "%s.%s #%d" % (iface, op_name, i)
        if isinstance(actual, dict) and set(actual) == {"error"}:
            failures.append("%s: %s" % (where, actual["error"][:300]))
            continue
        d = same_value(expected, actual)
        if d:
            failures.append("%s: %s" % (where, d))
    # A fault: its code and text, exit status 4.
    p = run(r206, "read", "ICargas", "AdicionarCarga", "--file", os.path.join(HERE, "fault.xml"), check=False)
    if p.returncode != 4 or json.loads(p.stdout) != {"faultcode": "s:Server", "faultstring": "Carga não encontrada"}:
        failures.append("fault: exit %d, %s" % (p.returncode, p.stdout.decode()[:200]))
    return len(cases) + 1, failures


# ─── call against a loopback service ────────────────────────────────────────────────────────

SMP_OK = DOTNET_RESPONSES[0][2].encode("utf-8")
SMP_FAULT = ("""<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/"><s:Body><s:Fault>"""
             """<faultcode>s:Client</faultcode><faultstring xml:lang="pt-BR">Token inválido ç</faultstring>"""
             """</s:Fault></s:Body></s:Envelope>""").encode("utf-8")
RAVEX_OK = ("""<?xml version="1.0" encoding="utf-8"?><Retorno xmlns="http://www.ravex.com.br/sivirafull/Service.asmx">"""
            """<Id>2147483647</Id><Mensagem>Autenticado ção</Mensagem></Retorno>""").encode("utf-8")


def start_service(tls=None):
    """A small service on a free loopback port, answering by SOAPAction (or path for GET)."""
    import http.server
    import threading
    import time

    seen = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def answer(self, status, body, ctype="text/xml; charset=utf-8", extra=()):
            self.send_response(status)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(body)))
            for k, v in extra:
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            action = self.headers.get("SOAPAction", "")
            seen.append(("POST", self.path, dict(self.headers), body))
            if action.endswith('/BuscaListaSMP"'):
                self.answer(200, SMP_OK)
            elif action.endswith('/CancelaSMP"'):
                self.answer(500, SMP_FAULT)
            elif action.endswith('/BuscaSMP"'):
                time.sleep(6)  # never answers within the client's time
            elif action.endswith('/FinalizaSMP"'):
                self.answer(302, b"", extra=[("Location", "http://127.0.0.1:9/elsewhere")])
            elif action.endswith('/BuscaTiposCarga"'):
                self.send_response(200)
                self.send_header("Content-Type", "text/xml")
                self.send_header("Content-Length", str(20 * 1024 * 1024))
                self.end_headers()
                try:
                    chunk = b" " * 65536
                    for _ in range(20 * 16):
                        self.wfile.write(chunk)
                except (BrokenPipeError, ConnectionResetError):
                    pass
            else:
                self.answer(404, b"")

        def do_GET(self):
            seen.append(("GET", self.path, dict(self.headers), b""))
            if self.path.startswith("/svc/Autenticar?"):
                self.answer(200, RAVEX_OK)
            else:
                self.answer(404, b"")

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if tls:
        import ssl
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(*tls)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, seen


def call(r206, args, env):
    return subprocess.run([r206, "contracts", "call", *args], capture_output=True, env=env, timeout=60)


def check_call(r206, folder):
    env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
    env["no_proxy"] = "127.0.0.1,localhost"  # nothing leaves the machine, even with a proxy set
    failures = []
    server, seen = start_service()
    url = "http://127.0.0.1:%d/svc" % server.server_address[1]
    args_path = os.path.join(folder, "args.json")
    with open(args_path, "w", encoding="utf-8") as f:
        json.dump({"token": 2147483647}, f)

    def expect(name, p, status, out=None, err=None):
        text = p.stdout.decode("utf-8", "replace")
        errors = p.stderr.decode("utf-8", "replace")
        if p.returncode != status or (out and out not in text) or (err and err not in errors):
            failures.append("%s: exit %d, out %r, err %r" % (name, p.returncode, text[:200], errors[:200]))

    p = call(r206, ["ISMP", "BuscaListaSMP", "--url", url, "--json", args_path], env)
    expect("result", p, 0)
    if p.returncode == 0 and same_value({"MensagensErro": None, "TransacaoOk": True, "ListaResumidaSMPs": None},
                                        json.loads(p.stdout)):
        failures.append("result: %s" % p.stdout.decode())
    method, path, headers, body = seen[-1]
    if headers.get("Content-Type") != "text/xml; charset=utf-8" or \
            headers.get("SOAPAction") != '"http://tempuri.org/ISMP/BuscaListaSMP"':
        failures.append("request headers: %s" % headers)
    if body_child(body).find("{http://tempuri.org/}token").text != "2147483647":
        failures.append("request body: %s" % body[:300])

    p = call(r206, ["ISMP", "CancelaSMP", "--url", url], env)
    expect("fault", p, 4)
    if p.returncode == 4 and json.loads(p.stdout) != {"faultcode": "s:Client", "faultstring": "Token inválido ç"}:
        failures.append("fault: %s" % p.stdout.decode())
    expect("timeout", call(r206, ["ISMP", "BuscaSMP", "--url", url, "--timeout", "1"], env), 1, err="no answer")
    expect("redirect", call(r206, ["ISMP", "FinalizaSMP", "--url", url], env), 1, err="not followed")
    expect("size bound", call(r206, ["ISMP", "BuscaTiposCarga", "--url", url], env), 1, err="more than 16777216 bytes")
    expect("refused", call(r206, ["ISMP", "BuscaListaSMP", "--url", "http://127.0.0.1:9/none"], env), 1,
           err="cannot reach")
    expect("scheme", call(r206, ["ISMP", "BuscaListaSMP", "--url", "file:///etc/passwd"], env), 1)

    with open(args_path, "w", encoding="utf-8") as f:
        json.dump({"Login": "usuário & cia", "Senha": "s=1?"}, f)
    p = call(r206, ["SiviraFullWebServiceHttpGet", "Autenticar", "--url", url, "--json", args_path], env)
    expect("HTTP GET", p, 0)
    if p.returncode == 0 and json.loads(p.stdout) != {"Id": 2147483647, "Mensagem": "Autenticado ção"}:
        failures.append("HTTP GET result: %s" % p.stdout.decode())
    method, path, headers, body = seen[-1]
    if method != "GET" or sorted(parse_qsl(urlsplit(path).query)) != [("Login", "usuário & cia"), ("Senha", "s=1?")]:
        failures.append("HTTP GET request: %s %s" % (method, path))
    # A proxy from http_proxy: the loopback service plays it and receives the absolute URL.
    proxied = dict(env)
    proxied["http_proxy"] = "http://127.0.0.1:%d" % server.server_address[1]
    proxied["no_proxy"] = ""
    p = call(r206, ["ISMP", "BuscaListaSMP", "--url", "http://servico.invalid/svc"], proxied)
    expect("proxy", p, 0)
    if seen[-1][1] != "http://servico.invalid/svc":
        failures.append("proxy: the request went to %s" % seen[-1][1])
    server.shutdown()

    # TLS: a certificate nobody vouches for is refused; with --cacert naming it, the call works.
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                           "-addext", "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout", key, "-out", cert],
                          capture_output=True)
    if made.returncode != 0:
        failures.append("openssl: %s" % made.stderr.decode()[:200])
    else:
        tls_server, _ = start_service((cert, key))
        tls_url = "https://127.0.0.1:%d/svc" % tls_server.server_address[1]
        expect("TLS unverified", call(r206, ["ISMP", "BuscaListaSMP", "--url", tls_url, "--timeout", "10"], env), 1,
               err="cannot reach")
        expect("TLS with --cacert", call(r206, ["ISMP", "BuscaListaSMP", "--url", tls_url, "--cacert", cert,
                                                "--timeout", "10"], env), 0)
        tls_server.shutdown()
    return failures


def compare_http(raw, serialized, op_name):
    head, _, body = raw.partition(b"\r\n\r\n")
    first = head.split(b"\r\n")[0].decode()
    method, target, _ = first.split(" ")
    parts = urlsplit(target)
    if not parts.path.endswith(serialized.path):
        return "path %s / %s" % (parts.path, serialized.path)
    ours = parse_qsl(parts.query if method == "GET" else body.decode(), keep_blank_values=True)
    content = serialized.content
    theirs = sorted((k, "" if v is None else str(v)) for k, v in (content.items() if isinstance(content, dict)
                                                                   else parse_qsl(content, keep_blank_values=True)))
    if sorted(ours) != theirs:
        return "parameters %s / %s" % (sorted(ours), theirs)
    return None


def main():
    r206, what = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        if what == "requests":
            count, failures = check_requests(r206, folder)
            print("%d requests compared, %d differ" % (count, len(failures)))
            if count != 2 * OPERATIONS:
                failures.append("%d operations in the WSDLs, the catalogue has %d" % (count // 2, OPERATIONS))
            for f in failures[:60]:
                print("  " + f)
            return 1 if failures else 0
        if what == "schemas":
            schemas, bodies, failures = check_schemas(r206, folder)
            print("%d schemas read, %d request bodies validated, %d failures" % (schemas, bodies, len(failures)))
            for f in failures[:60]:
                print("  " + f)
            return 1 if failures or not schemas or not bodies else 0
        if what == "responses":
            count, failures = check_responses(r206, folder)
            print("%d responses read back, %d differ" % (count, len(failures)))
            for f in failures[:60]:
                print("  " + f)
            return 1 if failures else 0
        if what == "call":
            failures = check_call(r206, folder)
            print("call: %d failures" % len(failures))
            for f in failures:
                print("  " + f)
            return 1 if failures else 0
    print("unknown check " + what)
    return 2


if __name__ == "__main__":
    sys.exit(main())
