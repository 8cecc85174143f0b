// The SIF and conference layouts: their grid and texts as loaded, and the pages they print
// from the demo database's manifests (titles, product bars, totals, page footers).

#include "demo.h"

#include "demohost/samples.h"
#include "reportengine/memorydatasource.h"
#include "reportengine/render.h"
#include "reports/r206/reportset.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <charconv>
#include <regex>

namespace r206::reports {
namespace {

using report::Page;
using report::PageText;

std::vector<std::string> texts(const Page& page)
{
    std::vector<std::string> out;
    for (const auto& t : page.texts())
        out.push_back(t.toStdString());
    return out;
}

std::string joined(const std::vector<Page>& pages)
{
    std::string all;
    for (const auto& p : pages)
        for (const auto& t : texts(p))
            all += t + "\n";
    return all;
}

/// Texts whose left edge lies in a column of the grid (page coordinates, margins included).
std::vector<std::string> inColumn(const Page& page, double leftMm, double widthMm,
                                  const report::FontSpec* font = nullptr)
{
    std::vector<std::string> out;
    const report::Um left = report::mm(6.35 + leftMm), right = report::mm(6.35 + leftMm + widthMm);
    for (const auto& item : page.items)
        if (const auto* t = std::get_if<PageText>(&item))
            if (t->x >= left && t->x + t->width <= right + 50 && (!font || t->font == *font))
                out.push_back(t->text.toStdString());
    return out;
}

/// The product bars' captions in printing order, with the page each is on.
std::vector<std::pair<int, std::string>> productBars(const std::vector<Page>& pages)
{
    std::vector<std::pair<int, std::string>> bars;
    for (const auto& p : pages)
        for (const auto& t : texts(p))
            if (t.rfind("Produto ", 0) == 0)
                bars.emplace_back(p.number, t);
    return bars;
}

struct Generated {
    std::vector<Page> pages;
    double boxes = 0, gross = 0, net = 0;
    std::size_t rows = 0;
};

Generated generate(TRelatorioEmbarqueRastreabilidade& r, ModeloImpressao modelo, double company, double manifest)
{
    Generated g;
    EXPECT_TRUE(r.abrir(company, manifest));
    db::Query& q = r.Q_RelatorioEmbarque;
    for (q.First(); !q.Eof(); q.Next()) {
        ++g.rows;
        g.boxes += q.FieldByName("QUANTIDADE_CAIXA").AsFloat();
        g.gross += q.FieldByName("PESO_BRUTO").AsFloat();
        g.net += q.FieldByName("PESO").AsFloat();
    }
    g.pages = r.escolher(modelo).generatePages();
    return g;
}

std::string threeDecimals(double v)
{
    // Brazilian separators: 1.234,500 (the digits from std::to_chars, whatever the process
    // locale the test runs under)
    char buf[64];
    const auto printed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    std::string s(buf, printed.ptr);
    const auto dot = s.find('.');
    std::string whole = s.substr(0, dot), frac = s.substr(dot + 1);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (i && (whole.size() - i) % 3 == 0)
            grouped += '.';
        grouped += whole[i];
    }
    return grouped + "," + frac;
}

class Layouts : public ::testing::Test {
protected:
    void SetUp() override { testing::demoDatabase(); }
};

TEST_F(Layouts, HeadingsAndFieldsFollowTheColumnGrid)
{
    TRelatorioEmbarqueRastreabilidade r;
    struct Column {
        const char* sifHeading;
        const char* sifField;
        const char* sifFormat;
        const char* confHeading;
        const char* confField;
        const char* confFormat;
    };
    const Column columns[12] = {
        {"Estabelecimento Produtor", "ESTABELECIMENTO_PRODUTOR", "", "Estabelecimento Produtor",
         "ESTABELECIMENTO_PRODUTOR", ""},
        {"Lote", "LOTE", "", "Lote", "LOTE", ""},
        {"Data de Abate", "DATA_ABATE", "DD/MM/YYYY", "Data de Abate", "DATA_ABATE", "DD/MM/YYYY"},
        {"Código Rastreabilidade", "RASTREABILIDADE", "", "Código Rastreabilidade", "RASTREABILIDADE", ""},
        {"Data de Desossa", "DATA_DESOSSA", "", "Data de Produção", "DATA_PRODUCAO", ""},
        {"Data Produção", "DATA_PRODUCAO", "DD/MM/YYYY", "Data de Validade", "DATA_VALIDADE", "DD/MM/YYYY"},
        {"Data Congelamento", "DATA_FINAL_CONGELAMENTO", "DD/MM/YYYY", "ID. Ordem Recebimento", "ID_ORDEM_RECEBIMENTO",
         ""},
        {"Data Validade", "DATA_VALIDADE", "DD/MM/YYYY", "ID. Rastreio", "ID_RASTREIO_ORIGEM", ""},
        {"Nº Peças", "NUMERO_PECAS", "", "Nº Peças", "NUMERO_PECAS", ""},
        {"Nº Volumes", "QUANTIDADE_CAIXA", "", "Nº Volumes", "QUANTIDADE_CAIXA", ""},
        {"Peso Bruto (Kg)", "PESO_BRUTO", "#,##0.000", "Peso Bruto (Kg)", "PESO_BRUTO", "#,##0.000"},
        {"Peso Líquido (Kg)", "PESO", "#,##0.000", "Peso Líquido (Kg)", "PESO", "#,##0.000"},
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i + 1);
        const std::string n = std::to_string(i + 1);
        const auto& c = columns[i];
        const auto& sifHead = r.RB_Relatorio->element("ppLabelCab" + n);
        const auto& confHead = r.rb_conferencia->element("ppLabelCabC" + n);
        const auto& sifText = r.RB_Relatorio->element("ppDBText" + n);
        const auto& confText = r.rb_conferencia->element("ppDBTextC" + n);
        const auto& sifCell = r.RB_Relatorio->element("ppShapeCab" + n);
        const auto& detailCell = r.RB_Relatorio->element("ppShapeDetalhe" + n);
        EXPECT_EQ(sifHead.caption, c.sifHeading);
        EXPECT_EQ(confHead.caption, c.confHeading);
        EXPECT_EQ(sifText.field, c.sifField);
        EXPECT_EQ(sifText.displayFormat, c.sifFormat);
        EXPECT_EQ(confText.field, c.confField);
        EXPECT_EQ(confText.displayFormat, c.confFormat);
        // Headings, fields and detail cells lie inside their column's cell.
        for (const auto* e : {&sifHead, &sifText, &detailCell}) {
            EXPECT_GE(e->left, sifCell.left - 30) << e->name;
            EXPECT_LE(e->left + e->width, sifCell.left + sifCell.width + 30) << e->name;
        }
        EXPECT_TRUE(sifHead.font.bold);
        EXPECT_EQ(sifHead.font.size, 6);
        EXPECT_TRUE(sifText.font.bold) << "every SIF detail field is bold";
        EXPECT_EQ(confText.font.bold, i == 6 || i == 7) << "conference: only the identifiers are bold";
    }
    EXPECT_EQ(r.RB_Relatorio->element("ppShapeCab12").left + r.RB_Relatorio->element("ppShapeCab12").width, 197379);
}

TEST_F(Layouts, SifReportOfAManifest)
{
    TRelatorioEmbarqueRastreabilidade r;
    r.definirTitulos("123/2025", "05/03/2025", "CSI-77");
    const auto g = generate(r, ModeloImpressao::SIF, 1, demohost::kManifestDates);
    ASSERT_EQ(g.pages.size(), 1u);
    const auto t = texts(g.pages[0]);
    auto has = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    for (const char* s :
         {"ANEXO V", "RELATÓRIO DE RASTREABILIDADE nº123/2025, emitido em 05/03/2025", "CÁRNEOS",
          "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: CSI-77",
          "IDENTIFICAÇÃO DOS  PRODUTOS", "Total", "Página", "1",
          "Responsável pelas informações prestadas: RT/CQ responsável pela emissão da DCPOA", "(1)", "(8)", "XXX"})
        EXPECT_TRUE(has(s)) << s;
    // Products numbered 1, 2, 3, 4 in product-code order.
    const auto bars = productBars(g.pages);
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "Produto 1: CARNE BOVINA SEM OSSO CONGELADA - ALCATRA"},
        {1, "Produto 2: CARNE BOVINA SEM OSSO CONGELADA - PICANHA"},
        {1, "Produto 3: MIÚDO BOVINO CONGELADO - FÍGADO"},
        {1, "Produto 4: CARNE BOVINA INDUSTRIAL CONGELADA"},
    };
    EXPECT_EQ(bars, expected);
    // Totals: the sums of the rows (boxes, not rows), weights with three decimals.
    EXPECT_EQ(g.rows, 7u);
    EXPECT_EQ(g.boxes, 7);
    EXPECT_TRUE(has(threeDecimals(g.gross))) << threeDecimals(g.gross);
    EXPECT_TRUE(has(threeDecimals(g.net))) << threeDecimals(g.net);
    EXPECT_EQ(threeDecimals(g.net), "105,500");
    EXPECT_TRUE(has("15,000")) << "a net weight of 15 prints with three decimals";
    // The summary's eight notes.
    const std::string all = joined(g.pages);
    EXPECT_NE(all.find("(1) Informar o número de registro"), std::string::npos);
    EXPECT_NE(all.find("(8) N° Volume: informar o número de caixas"), std::string::npos);
    EXPECT_EQ(std::count(t.begin(), t.end(), "-"), 7) << "a dash in every detail row";
}

TEST_F(Layouts, EmptyTitlesPrintTheFixedTexts)
{
    TRelatorioEmbarqueRastreabilidade r;
    r.definirTitulos("", "", "");
    const auto g = generate(r, ModeloImpressao::SIF, 1, demohost::kManifestTraced);
    const auto t = texts(g.pages.at(0));
    EXPECT_NE(std::find(t.begin(), t.end(), "RELATÓRIO DE RASTREABILIDADE nº, emitido em "), t.end());
    EXPECT_NE(std::find(t.begin(), t.end(), "1. Relacionado ao Relatório de Carga para Embasamento de Certificação: "),
              t.end());
}

TEST_F(Layouts, SifPageHeaderIsAllCentred)
{
    // Every page-header text stands centred on its design box, the labels sized to their
    // text included (left + width / 2, page margin 6.35 mm).
    struct Centre {
        const char* startsWith;
        double leftMm, widthMm;
    };
    const Centre centres[] = {{"ANEXO V", 32.808, 129.911},
                              {"RELATÓRIO DE RASTREABILIDADE", 2.381, 190.765},
                              {"CÁRNEOS", 2.378, 190.765},
                              {"1. Relacionado ao Relatório", 0.529, 128.852},
                              {"IDENTIFICAÇÃO DOS  PRODUTOS", 5.552, 40.217}};
    for (const char* certificate : {"", "CSI-77", "CERTIFICADO 0000000000000"}) {
        TRelatorioEmbarqueRastreabilidade r;
        r.definirTitulos("123/2025", "05/03/2025", certificate);
        const auto g = generate(r, ModeloImpressao::SIF, 1, demohost::kManifestDates);
        for (const auto& c : centres) {
            const PageText* found = nullptr;
            for (const auto& item : g.pages.at(0).items)
                if (const auto* t = std::get_if<PageText>(&item);
                    t && t->text.startsWith(QString::fromUtf8(c.startsWith)))
                    found = t;
            ASSERT_TRUE(found) << c.startsWith;
            const double middle = found->x + (found->alignment == report::HAlign::Center ? found->width / 2.0 : 0.0);
            EXPECT_EQ(found->alignment, report::HAlign::Center) << c.startsWith;
            EXPECT_NEAR(middle, report::mm(6.35 + c.leftMm + c.widthMm / 2), 20)
                << c.startsWith << " / " << certificate;
        }
    }
}

TEST_F(Layouts, TotalsStartAgainAtEveryManifest)
{
    // Two manifests in one data source: each totals row covers its own manifest's rows only.
    // The rows carry every field the layouts print; only the manifest, the product and the
    // three summed fields have values.
    const std::vector<std::string> fields = {"SEQUENCIAL_ROMANEIO",
                                             "CODIGO_PRODUTO",
                                             "QUANTIDADE_CAIXA",
                                             "PESO_BRUTO",
                                             "PESO",
                                             "ESTABELECIMENTO_PRODUTOR",
                                             "LOTE",
                                             "DATA_ABATE",
                                             "RASTREABILIDADE",
                                             "DATA_DESOSSA",
                                             "DATA_PRODUCAO",
                                             "DATA_FINAL_CONGELAMENTO",
                                             "DATA_VALIDADE",
                                             "NUMERO_PECAS",
                                             "ID_ORDEM_RECEBIMENTO",
                                             "ID_RASTREIO_ORIGEM"};
    auto row = [&](double manifest, double boxes, double gross, double net) {
        std::vector<Variant> r(fields.size());
        r[0] = Variant(manifest);
        r[1] = Variant(7.0);
        r[2] = Variant(boxes);
        r[3] = Variant(gross);
        r[4] = Variant(net);
        return r;
    };
    const std::vector<std::vector<Variant>> rows = {row(1001, 2, 10.5, 10), row(1001, 3, 11, 10.25),
                                                    row(1002, 4, 100, 99.125)};
    for (const auto modelo : {ModeloImpressao::SIF, ModeloImpressao::Conferencia}) {
        TRelatorioEmbarqueRastreabilidade r;
        report::Report& layout = r.escolher(modelo);
        // The product bars read the report's own query for their caption; only the sums count here.
        layout.band(modelo == ModeloImpressao::SIF ? "ppGroupHeaderBand2" : "ppGroupHeaderBand4").beforePrint = {};
        report::MemoryDataSource source(fields, rows);
        source.setOpen(true);
        layout.setDataSource(&source);
        std::vector<std::string> printed;
        for (const auto& page : layout.generatePages())
            for (const auto& t : texts(page))
                printed.push_back(t);
        std::vector<std::vector<std::string>> totals; // the three texts after each "Total"
        for (auto it = std::find(printed.begin(), printed.end(), "Total"); it != printed.end();
             it = std::find(it + 1, printed.end(), "Total"))
            totals.emplace_back(it + 1, it + std::min<std::ptrdiff_t>(4, printed.end() - it));
        const std::vector<std::vector<std::string>> expected = {{"5", "21,500", "20,250"}, {"4", "100,000", "99,125"}};
        EXPECT_EQ(totals, expected) << (modelo == ModeloImpressao::SIF ? "SIF" : "conference");
    }
}

TEST_F(Layouts, RowWithoutSlaughterDatePrintsOnlyTheDash)
{
    TRelatorioEmbarqueRastreabilidade r;
    const auto g = generate(r, ModeloImpressao::SIF, 1, demohost::kManifestMixed);
    ASSERT_EQ(g.rows, 4u);
    report::FontSpec detail;
    detail.size = 6;
    detail.bold = true;
    // Column 3: three dated rows and four dashes (the dash is regular, the date bold).
    const auto column3 = inColumn(g.pages.at(0), 34.944, 16.66);
    EXPECT_EQ(std::count(column3.begin(), column3.end(), "-"), 4);
    EXPECT_EQ(inColumn(g.pages.at(0), 34.944, 16.66, &detail).size(), 2u + 3u)
        << "the heading's two lines and three dates";
}

TEST_F(Layouts, ProductSpillingOntoTheNextPageRepeatsItsBarAndTheHeadings)
{
    TRelatorioEmbarqueRastreabilidade r;
    for (auto modelo : {ModeloImpressao::SIF, ModeloImpressao::Conferencia}) {
        SCOPED_TRACE(modelo == ModeloImpressao::SIF ? "SIF" : "conference");
        const auto g = generate(r, modelo, 1, demohost::kScaleManifest);
        ASSERT_GE(g.pages.size(), 3u);
        const auto bars = productBars(g.pages);
        int products = 0;
        {
            db::Query& q = r.Q_RelatorioEmbarque;
            Variant previous;
            for (q.First(); !q.Eof(); q.Next())
                if (!(q.FieldByName("CODIGO_PRODUTO").AsVariant() == previous)) {
                    ++products;
                    previous = q.FieldByName("CODIGO_PRODUTO").AsVariant();
                }
        }
        // Numbers go 1, 2, 3 … one per product; a number shows again only as the first bar of a page,
        // with the same text.
        int expectedNext = 1;
        int repeats = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const std::regex number("Produto (\\d+): .*");
            std::smatch m;
            ASSERT_TRUE(std::regex_match(bars[i].second, m, number));
            const int n = std::stoi(m[1]);
            if (n == expectedNext) {
                ++expectedNext;
            } else {
                ASSERT_EQ(n, expectedNext - 1) << bars[i].second;
                ASSERT_GT(i, 0u);
                EXPECT_EQ(bars[i].second, bars[i - 1].second);
                EXPECT_NE(bars[i].first, bars[i - 1].first) << "repeated only at the top of a following page";
                ++repeats;
            }
        }
        EXPECT_EQ(expectedNext, products + 1);
        EXPECT_GE(repeats, 1) << "some product continues on a following page";
        // Every page: headings, the page footer with its number.
        for (const auto& p : g.pages) {
            const auto t = texts(p);
            EXPECT_NE(std::find(t.begin(), t.end(), "Estabelecimento"), t.end()) << p.number;
            EXPECT_NE(std::find(t.begin(), t.end(), "Página"), t.end()) << p.number;
            EXPECT_NE(std::find(t.begin(), t.end(), std::to_string(p.number)), t.end()) << p.number;
        }
        // Totals once, on the last page, equal to the sums of the rows.
        const auto last = texts(g.pages.back());
        EXPECT_NE(std::find(last.begin(), last.end(), "Total"), last.end());
        EXPECT_NE(std::find(last.begin(), last.end(), threeDecimals(g.net)), last.end()) << threeDecimals(g.net);
        EXPECT_NE(std::find(last.begin(), last.end(), std::to_string(static_cast<long>(g.boxes))), last.end());
    }
}

TEST_F(Layouts, EveryGenerationNumbersFromOne)
{
    // Two-way, and forward-only with the rows read ahead as the report window reads them: a
    // second pass (printing from the preview) runs the data set again.
    for (const bool forwardOnly : {false, true}) {
        SCOPED_TRACE(forwardOnly ? "forward-only" : "two-way");
        TRelatorioEmbarqueRastreabilidade r;
        r.Q_RelatorioEmbarque.UniDirectional = forwardOnly;
        r.Q_RelatorioEmbarque.ReadAhead = forwardOnly;
        ASSERT_TRUE(r.abrir(1, demohost::kManifestDates));
        const auto first = r.RB_Relatorio->generatePages();
        EXPECT_EQ(r.vContadorProduto(), 4);
        const auto again = r.RB_Relatorio->generatePages(); // printing from the preview
        EXPECT_EQ(productBars(first), productBars(again));
        EXPECT_EQ(productBars(again).front().second.rfind("Produto 1: ", 0), 0u);
    }
}

/// The query's row number and product, as a handler finds them.
struct Seen {
    double recNo;
    double product;
    bool operator==(const Seen&) const = default;
    friend void PrintTo(const Seen& s, std::ostream* out) { *out << "row " << s.recNo << " product " << s.product; }
};

TEST_F(Layouts, GroupFooterHandlersReadTheGroupsLastRowFromTheQuery)
{
    // As the window prints (the query keeps its rows) and as `r206 report` does (forward-only):
    // a footer's handler reads the report's query and finds the group's last row there, not
    // the next group's first; the rows are still counted once each.
    for (const bool forwardOnly : {false, true}) {
        for (const auto modelo : {ModeloImpressao::SIF, ModeloImpressao::Conferencia}) {
            const bool sif = modelo == ModeloImpressao::SIF;
            SCOPED_TRACE(std::string(sif ? "SIF" : "conference") + (forwardOnly ? ", forward-only" : ""));
            TRelatorioEmbarqueRastreabilidade r;
            db::Query& q = r.Q_RelatorioEmbarque;
            q.UniDirectional = forwardOnly;
            ASSERT_TRUE(r.abrir(1, demohost::kManifestManyPages));
            report::Report& layout = r.escolher(modelo);
            auto now = [&q] { return Seen{static_cast<double>(q.RecNo()), q.FieldByName("CODIGO_PRODUTO").AsFloat()}; };
            Seen lastDetail{};
            std::vector<Seen> footers, expected;
            layout.band(sif ? "ppDetailBand1" : "ppDetailBand2").beforePrint = [&] { lastDetail = now(); };
            for (const char* footer :
                 {sif ? "ppGroupFooterBand2" : "ppGroupFooterBand4", sif ? "ppGroupFooterBand1" : "ppGroupFooterBand3"})
                layout.band(footer).beforePrint = [&] {
                    footers.push_back(now());
                    expected.push_back(lastDetail);
                };
            std::vector<std::size_t> counted;
            QueryDataSource& pipeline = sif ? r.ppDBPipeline1 : r.ppDBPipeline2;
            pipeline.setProgress([&](std::size_t row) { counted.push_back(row); }, 1);
            layout.generatePages();
            EXPECT_EQ(footers.size(), 61u); // 60 products, then the manifest
            EXPECT_EQ(footers, expected);
            EXPECT_EQ(footers.back().recNo, 120);
            ASSERT_EQ(counted.size(), 120u);
            EXPECT_EQ(counted.back(), 120u);
            EXPECT_TRUE(q.Eof());
        }
    }
}

TEST_F(Layouts, ConferenceReportShowsTheTracedOrigin)
{
    TRelatorioEmbarqueRastreabilidade r;
    const auto g = generate(r, ModeloImpressao::Conferencia, 1, demohost::kManifestTraced);
    ASSERT_EQ(g.pages.size(), 1u);
    const auto t = texts(g.pages[0]);
    auto has = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) != t.end(); };
    for (const char* s : {"Conferência Rastreabilidade Origem", "Veltrano SOFTWARE", "Rastreio", "7001", "7002", "501",
                          "Produto 1: CARNE BOVINA SEM OSSO CONGELADA - CONTRAFILÉ",
                          "Produto 2: CARNE BOVINA SEM OSSO CONGELADA - ALCATRA", "61,250", "Total"})
        EXPECT_TRUE(has(s)) << s;
    for (const char* s : {"ANEXO V", "(1)", "CÁRNEOS"})
        EXPECT_FALSE(has(s)) << s;
    EXPECT_EQ(joined(g.pages).find("(1) Informar"), std::string::npos);
}

TEST_F(Layouts, PdfTextAndPngPages)
{
    testing::TempDir dir;
    TRelatorioEmbarqueRastreabilidade r;
    r.definirTitulos("77", "01/02/2025", "C-1");
    ASSERT_TRUE(r.abrir(1, demohost::kManifestManyPages));
    const QString pdf = QString::fromStdString(dir.file("r.pdf"));
    const int pages = r.RB_Relatorio->writePdf(pdf);
    ASSERT_GE(pages, 3);
    int status = 0;
    const std::string text = testing::runProgram("pdftotext -layout '" + dir.file("r.pdf") + "' -", &status);
    ASSERT_EQ(status, 0);
    for (const char* s : {"ANEXO V", "RELATÓRIO DE RASTREABILIDADE nº77, emitido em 01/02/2025",
                          "Produto 1:", "Produto 60:", "Total", "Peso Líquido"})
        EXPECT_NE(text.find(s), std::string::npos) << s;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), pages) << "one form feed per page";

    // PNG pages: one image per page, A4 at 150 dpi, with ink on it.
    const auto all = r.RB_Relatorio->generatePages();
    ASSERT_EQ(static_cast<int>(all.size()), pages);
    const QString png = QString::fromStdString(dir.file("p1.png"));
    report::savePagePng(all[0], png, 150.0);
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_NEAR(image.width(), 1241, 2);
    EXPECT_NEAR(image.height(), 1755, 2);
    int dark = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 500);
}

} // namespace
} // namespace r206::reports
