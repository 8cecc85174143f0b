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
"""

import decimal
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

def check_requests(r206, folder):
    wsdls, files = write_wsdls(r206, folder)
    enums = enum_index(files)
    failures, count = [], 0
    cases = []  # (iface, op, json, zeep body or http request)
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
                    expected = binding.create_message(op_name, **kwargs) if False else op.create(**kwargs)
                else:
                    expected = body_child(client.create_message(client.service, op_name, **kwargs))
                cases.append((iface, op_name, variant, js, expected, http, port))
    # One program run builds every request.
    with tempfile.TemporaryDirectory() as tmp:
        jpath = os.path.join(tmp, "batch.json")
        with open(jpath, "w", encoding="utf-8") as f:
            json.dump([{"interface": c[0], "operation": c[1], "arguments": c[3]} for c in cases], f, ensure_ascii=False)
        built = json.loads(run(r206, "envelope", "--batch", jpath).stdout)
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
            for f in failures[:60]:
                print("  " + f)
            operations = len({(c.split(" ")[0]) for c in failures})
            return 1 if failures else 0
    print("unknown check " + what)
    return 2


if __name__ == "__main__":
    sys.exit(main())
