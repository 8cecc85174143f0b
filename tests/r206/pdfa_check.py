#!/usr/bin/python3
"""PDF/A-2b requirements of a PDF file, read back with pikepdf and fontTools.

  pdfa_check.py check FILE            one line per requirement: "NAME ok" or "NAME FAIL: why"
  pdfa_check.py break NAME IN OUT     writes OUT: IN without requirement NAME (for the
                                      requirements a plain PDF meets too)
"""

import datetime
import io
import re
import sys
import xml.etree.ElementTree as ET

import pikepdf
from fontTools.ttLib import TTFont

NS = {
    "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
    "pdfaid": "http://www.aiim.org/pdfa/ns/id/",
    "dc": "http://purl.org/dc/elements/1.1/",
    "xmp": "http://ns.adobe.com/xap/1.0/",
    "pdf": "http://ns.adobe.com/pdf/1.3/",
}


class Fail(Exception):
    pass


def need(cond, why):
    if not cond:
        raise Fail(why)


def xmp_value(root, path):
    """The text of the first element at `path` (prefix:name/...) under any rdf:Description,
    or of its attribute form."""
    first = path.split("/")[0]
    prefix, name = first.split(":")
    for desc in root.iter("{%s}Description" % NS["rdf"]):
        attr = desc.get("{%s}%s" % (NS[prefix], name))
        if attr is not None and "/" not in path:
            return attr
        found = desc.find(path, NS)
        if found is not None:
            return found.text
    return None


def pdf_date(text):
    m = re.fullmatch(r"D:(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(Z|[+-]\d{2}'\d{2}'?)", text)
    need(m, "PDF date without its time zone: %r" % text)
    y, mo, d, h, mi, s, zone = m.groups()
    if zone == "Z":
        tz = datetime.timezone.utc
    else:
        sign = -1 if zone[0] == "-" else 1
        tz = datetime.timezone(sign * datetime.timedelta(hours=int(zone[1:3]), minutes=int(zone[4:6])))
    return datetime.datetime(int(y), int(mo), int(d), int(h), int(mi), int(s), tzinfo=tz)


def xmp_date(text):
    need(text and re.search(r"(Z|[+-]\d{2}:\d{2})$", text), "XMP date without its time zone: %r" % text)
    return datetime.datetime.fromisoformat(text.replace("Z", "+00:00"))


def metadata_root(pdf):
    meta = pdf.Root.get("/Metadata")
    need(meta is not None, "no /Metadata in the catalog")
    need(meta.get("/Type") == "/Metadata" and meta.get("/Subtype") == "/XML", "metadata stream not /Metadata /XML")
    need("/Filter" not in meta, "metadata stream is filtered")
    data = meta.read_bytes()
    need(data.startswith(b"<?xpacket begin="), "no xpacket header")
    return ET.fromstring(data)


def fonts(pdf):
    """Every font the pages use, with its descendant when it is a Type0 font."""
    seen = {}
    for page in pdf.pages:
        res = page.obj.get("/Resources", pikepdf.Dictionary())
        for name, font in res.get("/Font", pikepdf.Dictionary()).items():
            seen[font.objgen] = font
    return list(seen.values())


def shown_codes(pdf):
    """{font objgen: set of 2-byte codes shown} over every page's content."""
    shown = {}
    for page in pdf.pages:
        res = page.obj.get("/Resources", pikepdf.Dictionary())
        font_dict = res.get("/Font", pikepdf.Dictionary())
        current = None
        for operands, op in pikepdf.parse_content_stream(page):
            op = str(op)
            if op == "Tf":
                current = font_dict.get(str(operands[0]))
            elif op in ("Tj", "'", '"', "TJ") and current is not None:
                strings = []
                for o in operands:
                    if isinstance(o, pikepdf.Array):
                        strings += [bytes(x) for x in o if isinstance(x, pikepdf.String)]
                    elif isinstance(o, pikepdf.String):
                        strings.append(bytes(o))
                codes = shown.setdefault(current.objgen, set())
                for s in strings:
                    codes.update(int.from_bytes(s[i:i + 2], "big") for i in range(0, len(s) - 1, 2))
    return shown


def widths_of(cid_font):
    w = {}
    arr = list(cid_font.get("/W", []))
    i = 0
    while i < len(arr):
        first = int(arr[i])
        if isinstance(arr[i + 1], pikepdf.Array):
            for k, v in enumerate(arr[i + 1]):
                w[first + k] = float(v)
            i += 2
        else:
            for c in range(first, int(arr[i + 1]) + 1):
                w[c] = float(arr[i + 2])
            i += 3
    return w


def program(descriptor):
    for key in ("/FontFile2", "/FontFile3", "/FontFile"):
        if key in descriptor:
            return key, descriptor[key].read_bytes()
    return None, None


def tounicode_map(stream):
    text = stream.read_bytes().decode("latin-1")
    mapped = set()
    for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        for src, dst in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]*)>", block):
            if dst:
                mapped.add(int(src, 16))
    for block in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        for lo, hi in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
            mapped.update(range(int(lo, 16), int(hi, 16) + 1))
    return mapped


# --- the requirements ----------------------------------------------------------------------

def check_header(pdf, raw):
    m = re.match(rb"%PDF-1\.[0-7]\r?\n%(.{4})", raw, re.S)
    need(m, "no %PDF-1.n header followed by a comment line")
    need(all(b >= 128 for b in m.group(1)), "the second line's comment has no four binary bytes")


def check_file_id(pdf, raw):
    ids = pdf.trailer.get("/ID")
    need(isinstance(ids, pikepdf.Array) and len(ids) == 2, "no /ID in the trailer")
    need(all(len(bytes(x)) >= 16 for x in ids), "/ID strings shorter than 16 bytes")


def check_no_encryption(pdf, raw):
    need("/Encrypt" not in pdf.trailer and not pdf.is_encrypted, "the file is encrypted")


def check_metadata(pdf, raw):
    root = metadata_root(pdf)
    need(xmp_value(root, "pdfaid:part") == "2", "pdfaid:part is not 2")
    need(xmp_value(root, "pdfaid:conformance") == "B", "pdfaid:conformance is not B")


def check_metadata_matches_info(pdf, raw):
    root = metadata_root(pdf)
    info = pdf.trailer.get("/Info")
    need(info is not None, "no document information dictionary")
    title = xmp_value(root, "dc:title/rdf:Alt/rdf:li")
    need(str(info.get("/Title")) == title, "Title %r is not dc:title %r" % (str(info.get("/Title")), title))
    need(str(info.get("/Creator")) == xmp_value(root, "xmp:CreatorTool"), "Creator is not xmp:CreatorTool")
    need(str(info.get("/Producer")) == xmp_value(root, "pdf:Producer"), "Producer is not pdf:Producer")
    for key, prop in (("/CreationDate", "xmp:CreateDate"), ("/ModDate", "xmp:ModifyDate")):
        need(key in info, "no %s" % key)
        need(pdf_date(str(info[key])) == xmp_date(xmp_value(root, prop)), "%s is not %s" % (key, prop))


def check_output_intent(pdf, raw):
    intents = pdf.Root.get("/OutputIntents")
    need(intents is not None and len(intents) >= 1, "no /OutputIntents")
    pdfa = [i for i in intents if i.get("/S") == "/GTS_PDFA1"]
    need(len(pdfa) == 1, "no GTS_PDFA1 output intent")
    profile = pdfa[0].get("/DestOutputProfile")
    need(profile is not None, "no DestOutputProfile")
    icc = profile.read_bytes()
    need(len(icc) >= 128 and icc[36:40] == b"acsp", "the profile is no ICC profile")
    need(icc[16:20] == b"RGB " and int(profile.get("/N")) == 3, "the profile is not RGB")
    need(icc[12:16] in (b"mntr", b"prtr", b"scnr", b"spac"), "the profile's class is not an output class")
    need(icc[8] <= 4, "ICC profile version above 4")


def check_fonts_embedded(pdf, raw):
    for font in fonts(pdf):
        targets = list(font.get("/DescendantFonts", [])) or [font]
        for f in targets:
            d = f.get("/FontDescriptor")
            need(d is not None and program(d)[0] is not None, "font %s is not embedded" % f.get("/BaseFont"))


def check_widths(pdf, raw):
    shown = shown_codes(pdf)
    for font in fonts(pdf):
        need(font.get("/Subtype") == "/Type0", "font %s is not a Type0 font" % font.get("/BaseFont"))
        cid = font.DescendantFonts[0]
        kind, data = program(cid.FontDescriptor)
        need(kind == "/FontFile2", "no TrueType program")
        tt = TTFont(io.BytesIO(data))
        order, upem, hmtx = tt.getGlyphOrder(), tt["head"].unitsPerEm, tt["hmtx"]
        w, dw = widths_of(cid), float(cid.get("/DW", 1000))
        for gid in shown.get(font.objgen, set()):
            need(gid < len(order), "glyph %d is not in the program" % gid)
            expected = hmtx[order[gid]][0] * 1000.0 / upem
            got = w.get(gid, dw)
            need(abs(got - expected) <= 1, "glyph %d: width %g, the program says %g" % (gid, got, expected))


def check_tounicode(pdf, raw):
    shown = shown_codes(pdf)
    for font in fonts(pdf):
        need("/ToUnicode" in font, "font %s has no ToUnicode map" % font.get("/BaseFont"))
        mapped = tounicode_map(font.ToUnicode)
        missing = shown.get(font.objgen, set()) - mapped
        need(not missing, "codes without Unicode: %s" % sorted(missing)[:5])


def check_no_notdef(pdf, raw):
    for objgen, codes in shown_codes(pdf).items():
        need(0 not in codes, "text shows the .notdef glyph")


def check_cidset(pdf, raw):
    shown = shown_codes(pdf)
    for font in fonts(pdf):
        cid = font.DescendantFonts[0]
        d = cid.FontDescriptor
        need("/CIDSet" in d, "font %s has no CIDSet" % font.get("/BaseFont"))
        bits = d.CIDSet.read_bytes()
        declared = {i for i in range(len(bits) * 8) if bits[i // 8] & (0x80 >> (i % 8))}
        tt = TTFont(io.BytesIO(program(d)[1]))
        glyf = tt["glyf"]
        order = tt.getGlyphOrder()
        present = {gid for gid, name in enumerate(order) if glyf[name].numberOfContours != 0}
        present |= shown.get(font.objgen, set()) | {0}
        need(declared == present, "CIDSet %d glyphs, the program %d (differ: %s)" %
             (len(declared), len(present), sorted(declared ^ present)[:5]))


FORBIDDEN_ACTIONS = {"/Launch", "/Sound", "/Movie", "/ResetForm", "/ImportData", "/JavaScript", "/Hide",
                     "/SetOCGState", "/Rendition", "/Trans", "/GoTo3DView", "/GoToR", "/GoToE"}


def dictionaries(pdf):
    """Every dictionary of the file: the objects, and the dictionaries written inside them."""
    def walk(d, depth=0):
        yield d
        if depth > 8:
            return
        for key in list(d.keys()):
            v = d[key]
            if isinstance(v, pikepdf.Dictionary) and not v.is_indirect:
                yield from walk(v, depth + 1)
            elif isinstance(v, pikepdf.Array) and not v.is_indirect:
                for x in v:
                    if isinstance(x, pikepdf.Dictionary) and not x.is_indirect:
                        yield from walk(x, depth + 1)
    for obj in pdf.objects:
        if isinstance(obj, (pikepdf.Dictionary, pikepdf.Stream)):
            yield from walk(obj)


def check_no_javascript(pdf, raw):
    names = pdf.Root.get("/Names", pikepdf.Dictionary())
    need("/JavaScript" not in names, "JavaScript name tree")
    for d in dictionaries(pdf):
        need("/JS" not in d and d.get("/S") != "/JavaScript", "a JavaScript action")
        need("/AA" not in d, "additional actions")


def check_no_external_references(pdf, raw):
    names = pdf.Root.get("/Names", pikepdf.Dictionary())
    need("/EmbeddedFiles" not in names, "embedded files")
    for d in dictionaries(pdf):
        need(d.get("/S") not in FORBIDDEN_ACTIONS, "a %s action" % d.get("/S"))
        need("/Ref" not in d and "/OPI" not in d, "a reference XObject or OPI")
        if isinstance(d, pikepdf.Stream):
            need("/F" not in d and "/FFilter" not in d, "a stream whose data is an external file")


def check_no_transparency(pdf, raw):
    for d in dictionaries(pdf):
        group = d.get("/Group")
        need(not (isinstance(group, pikepdf.Dictionary) and group.get("/S") == "/Transparency"),
             "a transparency group")
        smask = d.get("/SMask")
        need(smask is None or smask == pikepdf.Name.None_, "a soft mask")
        for key in ("/CA", "/ca"):
            need(key not in d or float(d[key]) == 1.0, "constant alpha below 1")
        need(d.get("/BM") in (None, "/Normal", "/Compatible"), "a blend mode")


def check_device_colours(pdf, raw):
    intents = pdf.Root.get("/OutputIntents", [])
    rgb = any(i.get("/S") == "/GTS_PDFA1" and "/DestOutputProfile" in i
              and i.DestOutputProfile.read_bytes()[16:20] == b"RGB " for i in intents)
    need(rgb, "device colours without an RGB output intent")
    for page in pdf.pages:
        for operands, op in pikepdf.parse_content_stream(page):
            need(str(op) not in ("k", "K"), "DeviceCMYK colour with an RGB output intent")
            if str(op) in ("cs", "CS"):
                need(str(operands[0]) in ("/DeviceRGB", "/DeviceGray"), "colour space %s" % operands[0])


def check_annotations(pdf, raw):
    for page in pdf.pages:
        for a in page.obj.get("/Annots", []):
            flags = int(a.get("/F", 0))
            need(flags & 4 and not flags & (1 | 2 | 32), "annotation %s not printable or hidden" % a.get("/Subtype"))
            rect = [float(x) for x in a.get("/Rect", [0, 0, 0, 0])]
            if rect[2] - rect[0] != 0 or rect[3] - rect[1] != 0:
                need("/AP" in a, "annotation without appearance")
            if "/AP" in a:
                need(set(a.AP.keys()) == {"/N"}, "appearance with more than /N")
    form = pdf.Root.get("/AcroForm")
    if form is not None:
        need(not bool(form.get("/NeedAppearances", False)), "NeedAppearances is true")
        need("/XFA" not in form, "an XFA form")


CHECKS = [
    ("header", check_header),
    ("file-id", check_file_id),
    ("no-encryption", check_no_encryption),
    ("metadata", check_metadata),
    ("metadata-matches-info", check_metadata_matches_info),
    ("output-intent", check_output_intent),
    ("fonts-embedded", check_fonts_embedded),
    ("widths", check_widths),
    ("tounicode", check_tounicode),
    ("no-notdef", check_no_notdef),
    ("cidset", check_cidset),
    ("no-javascript", check_no_javascript),
    ("no-external-references", check_no_external_references),
    ("no-transparency", check_no_transparency),
    ("device-colours", check_device_colours),
    ("annotations", check_annotations),
]


def check(path):
    raw = open(path, "rb").read()
    with pikepdf.open(path) as pdf:
        for name, fn in CHECKS:
            try:
                fn(pdf, raw)
                print(name, "ok")
            except Fail as e:
                print(name, "FAIL:", e)
            except Exception as e:  # a file the check cannot read fails it
                print(name, "FAIL: %s: %s" % (type(e).__name__, e))


# --- copies that lack one requirement --------------------------------------------------------

def first_cid_font(pdf):
    for font in fonts(pdf):
        if "/DescendantFonts" in font:
            return font
    raise SystemExit("no CID font")


def brk(name, src, dst):
    if name == "header":
        raw = bytearray(open(src, "rb").read())
        nl = raw.index(b"\n")
        raw[nl + 2:nl + 6] = b"abcd"
        open(dst, "wb").write(raw)
        return
    pdf = pikepdf.open(src)
    encryption = None
    if name == "no-encryption":
        encryption = pikepdf.Encryption(owner="dono", user="", R=4)
    elif name == "fonts-embedded":
        del first_cid_font(pdf).DescendantFonts[0].FontDescriptor["/FontFile2"]
    elif name == "widths":
        font = first_cid_font(pdf)
        shown = shown_codes(pdf)[font.objgen]
        w = font.DescendantFonts[0].W
        at = next(i for i in range(0, len(w), 2) if int(w[i]) in shown)  # the writer's "gid [w]" pairs
        w[at + 1][0] = float(w[at + 1][0]) + 50
    elif name == "tounicode":
        del first_cid_font(pdf)["/ToUnicode"]
    elif name == "no-notdef":
        page = pdf.pages[0]
        fname = next(iter(page.Resources.Font.keys()))
        page.contents_add(pdf.make_stream(b"BT " + fname.encode() + b" 10 Tf <0000> Tj ET\n"), prepend=False)
    elif name == "no-javascript":
        pdf.Root.OpenAction = pikepdf.Dictionary(S=pikepdf.Name.JavaScript, JS=pikepdf.String("app.alert(1)"))
    elif name == "no-external-references":
        pdf.Root.OpenAction = pikepdf.Dictionary(S=pikepdf.Name.Launch, F=pikepdf.String("programa.exe"))
    elif name == "no-transparency":
        pdf.pages[0].obj.Group = pikepdf.Dictionary(S=pikepdf.Name.Transparency, CS=pikepdf.Name.DeviceRGB)
    elif name == "device-colours":
        pdf.pages[0].contents_add(pdf.make_stream(b"0 0 0 1 k\n"), prepend=False)
    elif name == "annotations":
        annot = pdf.make_indirect(pikepdf.Dictionary(Type=pikepdf.Name.Annot, Subtype=pikepdf.Name.Text,
                                                     Rect=[10, 10, 30, 30], F=2, Contents=pikepdf.String("nota")))
        pdf.pages[0].obj.Annots = pdf.make_indirect(pikepdf.Array([annot]))
    else:
        raise SystemExit("no way to break " + name)
    if encryption:
        pdf.save(dst, encryption=encryption)
    else:
        pdf.save(dst)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "check":
        check(sys.argv[2])
    elif len(sys.argv) == 5 and sys.argv[1] == "break":
        brk(sys.argv[2], sys.argv[3], sys.argv[4])
    else:
        raise SystemExit(__doc__)
