#!/usr/bin/python3
"""The comparison peer of the R206 benchmark: the SIF layout's pages drawn with ReportLab.

Reads the data set's rows as `r206 report --tsv` writes them and draws the same pages with
ReportLab's canvas in Liberation Sans: the page header, the column headings, the product
bars, one cell grid and twelve texts per row, the totals, the notes and the page footer,
paginated as the report engine paginates them. Fonts are embedded as subsets.

    r206_sif_reportlab.py ROWS.tsv OUT.pdf
"""
import sys

from reportlab.lib.units import mm
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONT_DIR = "/usr/share/fonts/truetype/liberation2/"
pdfmetrics.registerFont(TTFont("LS", FONT_DIR + "LiberationSans-Regular.ttf"))
pdfmetrics.registerFont(TTFont("LSB", FONT_DIR + "LiberationSans-Bold.ttf"))

PAGE_W, PAGE_H = 210.079, 297.127
MARGIN = 6.35
FULL = 197.379
COLUMNS = [(0, 20.9), (20.667, 14.54), (34.944, 16.66), (51.352, 24.61), (75.706, 16.13),
           (91.568, 15.6), (106.913, 19.31), (125.969, 13.48), (139.189, 12.42),
           (151.358, 12.95), (164.059, 14.54), (178.599, 18.78)]
HEADINGS = [("Estabelecimento Produtor", 0.455, 19.485), ("Lote", 21.487, 12.965),
            ("Data de Abate", 37.306, 11.642), ("Código Rastreabilidade", 51.863, 23.291),
            ("Data de Desossa", 76.099, 14.817), ("Data Produção", 92.34, 14.023),
            ("Data Congelamento", 107.597, 17.448), ("Data Validade", 126.908, 10.944),
            ("Nº Peças", 142.184, 7.324), ("Nº Volumes", 152.968, 10.45),
            ("Peso Bruto (Kg)", 165.099, 12.435), ("Peso Líquido (Kg)", 180.448, 15.081)]
MARKS = [("(1)", 16.669, 3.704), ("(2)", 30.692, 0.794), ("(3)", 46.831, 3.97),
         ("(4)", 72.76, 2.91), ("(5)", 88.37, 2.91), ("(6)", 123.03, 1.852),
         ("(7)", 148.962, 2.381), ("(8)", 161.395, 1.852)]
FIELDS = [("ESTABELECIMENTO_PRODUTOR", 0.529, 19.579, "t"), ("LOTE", 21.325, 12.965, "d"),
          ("DATA_ABATE", 35.995, 14.817, "d"), ("RASTREABILIDADE", 51.862, 23.285, "t"),
          ("DATA_DESOSSA", 76.099, 14.817, "t"), ("DATA_PRODUCAO", 92.34, 14.023, "d"),
          ("DATA_FINAL_CONGELAMENTO", 107.929, 17.198, "d"), ("DATA_VALIDADE", 126.908, 10.795, "d"),
          ("NUMERO_PECAS", 140.594, 10.141, "t"), ("QUANTIDADE_CAIXA", 151.773, 11.115, "t"),
          ("PESO_BRUTO", 164.571, 14.023, "n"), ("PESO", 179.497, 17.201, "n")]
NOTES = [
    "(1) Informar o número de registro do estabelecimento produtor.",
    "(2) O lote definido pela empresa deve estar claramente descrito em seus PAC, como forma a garantir a perfeita identificação nas cargas embarcadas. Quando o lote definido pela empresa for a data de produção, essa informação deve ser repetida.",
    "(3) A data de abate é obrigatória para os abatedouros frigoríficos e Unidade de Beneficiamento de carnes para identificação de produtos em natureza.Para os demais produtos anular com “xxx”.",
    "(4) Informar o código de rastreabilidade obrigatoriamente para bovinos. Se aplicável, informar o código para as demais espécies.",
    "(5) Data Desossa: informar a data de desossa, se aplicável",
    "(6) Data de Congelamento/ Tratamento: informar data final do congelamento ou do tratamento realizado.",
    "(7) N°  Peças: informar  o número  de  peças referente  a unidade  total  produzida (A  quantidade  de  peças  deve  ser  informada quando  da  solicitação  de  certificado  de partes  animais (quartos/grandes cortes).  Nos casos de caixas ou sacos inserir NÃO SE APLICA (NA)).",
    "(8) N° Volume: informar o número de caixas, sacos ou outro, relativo ao carregamento"]
LIMIT = PAGE_H - MARGIN - 6.615


def number(text):
    whole, _, frac = ("%.3f" % float(text)).partition(".")
    sign = "-" if whole.startswith("-") else ""
    whole = whole.lstrip("-")
    groups = []
    while len(whole) > 3:
        groups.insert(0, whole[-3:])
        whole = whole[:-3]
    groups.insert(0, whole)
    return sign + ".".join(groups) + "," + frac


def date(text):
    return "%s/%s/%s" % (text[8:10], text[5:7], text[0:4]) if text else ""


class Pages:
    def __init__(self, path, title, certificate):
        self.c = canvas.Canvas(path, pagesize=(PAGE_W * mm, PAGE_H * mm), pageCompression=1)
        self.c.setTitle("Report")
        self.title, self.certificate = title, certificate
        self.page = 0
        self.y = 0.0
        self.start()

    def text(self, s, left, top, width, size, bold=False, align="c"):
        self.c.setFont("LSB" if bold else "LS", size)
        x, y = (MARGIN + left) * mm, (PAGE_H - self.y - top) * mm - size * 0.905
        if align == "c":
            self.c.drawCentredString(x + width * mm / 2, y, s)
        elif align == "r":
            self.c.drawRightString(x + width * mm, y, s)
        else:
            self.c.drawString(x, y, s)

    def rect(self, left, top, width, height, grey=False):
        self.c.setFillGray(0.831 if grey else 1.0)
        self.c.rect((MARGIN + left) * mm, (PAGE_H - self.y - top - height) * mm, width * mm, height * mm,
                    stroke=1, fill=1)
        self.c.setFillGray(0)

    def start(self):
        self.page += 1
        self.y = MARGIN
        self.text("ANEXO V", 32.808, 0.794, 129.911, 12, True)
        self.text(self.title, 2.381, 7.675, 190.765, 12, True)
        self.text("CÁRNEOS", 2.378, 15.886, 190.765, 12, True)
        self.text(self.certificate, 0.529, 29.369, 0, 9, False, "l")
        self.text("IDENTIFICAÇÃO DOS  PRODUTOS", 5.552, 37.836, 0, 7, True, "l")
        self.y += 41.54

    def finish(self):
        self.y = PAGE_H - MARGIN - 6.615
        self.text("Página", 186.807, 0.265, 0, 6, False, "l")
        self.text(str(self.page), 195.009, 0, 0, 6, True, "l")
        self.text("Responsável pelas informações prestadas: RT/CQ responsável pela emissão da DCPOA",
                  1.588, 0.794, 0, 5, False, "l")
        self.c.showPage()

    def headings(self):
        self.rect(0, 0, FULL, 8.021)
        for left, width in COLUMNS:
            self.rect(left, 0, width, 8.021)
        for caption, left, width in HEADINGS:
            words = caption.split(" ")
            lines = [caption] if pdfmetrics.stringWidth(caption, "LSB", 6) <= width * mm else \
                [" ".join(words[:-1]), words[-1]]
            for i, line in enumerate(lines):
                self.text(line, left, 0.795 + i * 2.36, width, 6, True)
        for mark, left, top in MARKS:
            self.text(mark, left, top, 0, 5, False, "l")
        self.y += 7.938

    def bar(self, caption):
        self.rect(0, 0, FULL, 7.144, grey=True)
        self.text(caption, 2.102, 0.791, 191.03, 6, False, "l")
        self.y += 7.144

    def fits(self, height):
        return self.y + height <= LIMIT

    def new_page(self, product_caption):
        self.finish()
        self.start()
        self.headings()
        if product_caption:
            self.bar(product_caption)


def main():
    rows_path, out_path = sys.argv[1], sys.argv[2]
    pages = Pages(out_path, "RELATÓRIO DE RASTREABILIDADE nº1/2025, emitido em 05/03/2025",
                  "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: BENCH")
    with open(rows_path, encoding="utf-8") as f:
        names = f.readline().rstrip("\n").split("\t")
        at = {n: i for i, n in enumerate(names)}
        product, counter, caption = None, 0, ""
        boxes = gross = net = 0.0
        first = True
        for line in f:
            v = line.rstrip("\n").split("\t")
            if first:
                pages.headings()
                first = False
            if v[at["CODIGO_PRODUTO"]] != product:
                product = v[at["CODIGO_PRODUTO"]]
                counter += 1
                caption = "Produto %d: %s" % (counter, v[at["DESCRICAO_PRODUTO"]])
                if not pages.fits(7.144 + 5.821):
                    pages.new_page(None)
                pages.bar(caption)
            elif not pages.fits(5.821):
                pages.new_page(caption)
            pages.rect(0, 0, FULL, 5.821)
            for left, width in COLUMNS:
                pages.rect(left, 0, width, 5.821)
            for name, left, width, kind in FIELDS:
                raw = v[at[name]]
                s = date(raw) if kind == "d" else number(raw) if kind == "n" and raw else raw
                if s:
                    pages.text(s, left, 0.795, width, 6, True)
            pages.text("-", 47.002, 0.265, 0.793, 6)
            pages.y += 5.821
            boxes += float(v[at["QUANTIDADE_CAIXA"]] or 0)
            gross += float(v[at["PESO_BRUTO"]] or 0)
            net += float(v[at["PESO"]] or 0)
    if not pages.fits(10.583):
        pages.new_page(None)
    pages.rect(0, 2.915, FULL, 5.014)
    pages.rect(151.358, 2.915, 12.95, 5.014)
    pages.rect(164.059, 2.915, 14.54, 5.014)
    pages.text("Total", 10.848, 4.238, 5.027, 6, True, "r")
    pages.text("%d" % boxes, 152.929, 3.974, 10.319, 6)
    pages.text(number(gross), 164.042, 3.974, 13.499, 6)
    pages.text(number(net), 179.388, 3.974, 17.199, 6)
    pages.y += 10.583
    if not pages.fits(30.427):
        pages.new_page(None)
    top = 0.794
    for note in NOTES:
        words, line = note.split(" "), ""
        for word in words:
            trial = word if not line else line + " " + word
            if pdfmetrics.stringWidth(trial, "LS", 6) > 195.792 * mm and line:
                pages.text(line, 0.529, top, 0, 6, False, "l")
                top += 2.36
                line = word
            else:
                line = trial
        pages.text(line, 0.529, top, 0, 6, False, "l")
        top += 2.36
    pages.finish()
    pages.c.save()


if __name__ == "__main__":
    main()
