/*
 * Checks that layout JSON becomes the right Layout, that faulty documents are refused with a
 * message that helps to find the fault, and that a loaded report gives access to its parts by
 * name. loadLayout is tried on a resource and on a plain file; parseLayout takes the faulty
 * documents as strings, so that each one stands next to the words its message must contain.
 */
#include "fixtures.h"

#include "common/errors.h"
#include "reportengine/layoutjson.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace r206;
using namespace r206::report;

namespace {

TEST(LayoutJson, ReadsTheModelFromResources)
{
    const Layout l = loadLayout(":/layouts/two_groups.json");
    EXPECT_EQ(l.name, "two_groups");
    EXPECT_EQ(l.documentName, "Teste");
    EXPECT_EQ(l.paper.width, 100000);
    EXPECT_EQ(l.margins.left, 5000);
    EXPECT_TRUE(l.output.allowPrintToFile);
    ASSERT_EQ(l.groups.size(), 2u);
    EXPECT_EQ(l.groups[1].breakName, "CODIGO_PRODUTO");
    EXPECT_TRUE(l.groups[1].reprintHeaderOnSubsequentPage);
    ASSERT_TRUE(l.detail);
    // Elements keep the order of the JSON array, so this index depends on the PESO text being
    // fourth in the detail band.
    const Element& peso = l.detail->elements[3];
    EXPECT_EQ(peso.kind, ElementKind::DBText);
    EXPECT_EQ(peso.displayFormat, "#,##0.000");
    EXPECT_EQ(peso.alignment, HAlign::Right);
    // Fonts inherit the document's default and override it field by field.
    EXPECT_EQ(peso.font.size, 7.0);
    const Element& title = l.pageHeader->elements[0];
    EXPECT_TRUE(title.font.bold);
    EXPECT_EQ(title.font.size, 10.0);
    EXPECT_EQ(title.font.family, "Arial");
    EXPECT_EQ(title.caption, "Cabeçalho");
    const Element& fill = l.groups[0].header.elements[0];
    // The fill is optional and has to be present before it is dereferenced below.
    ASSERT_TRUE(fill.fill);
    EXPECT_EQ(*fill.fill, 0xD4D4D4u);
    EXPECT_FALSE(fill.pen.visible);
}

TEST(LayoutJson, ReadsFromAFilePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("l.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Leaves out paper, margins and fonts, so the reader must manage without them.
    f.write(R"({"format": "r206-report-layout/1", "name": "x", "bands": {"detail": {"height": 1000}}})");
    // Closing flushes the buffered text to disk; before that, loadLayout could read an empty file.
    f.close();
    EXPECT_EQ(loadLayout(path).detail->height, 1000);
    EXPECT_THROW(loadLayout(dir.filePath("missing.json")), Error);
}

// A faulty document and a piece of text its error message must contain.
struct BadCase {
    const char* json;
    const char* mustMention;
};

class LayoutJsonErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(LayoutJsonErrors, NameTheFault)
{
    try {
        // The second argument names the document in messages, so someone with several layouts can
        // tell which one is wrong.
        parseLayout(GetParam().json, "t.json");
        FAIL() << "accepted " << GetParam().json;
    } catch (const Error& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("t.json"), std::string::npos) << msg;
        EXPECT_NE(msg.find(GetParam().mustMention), std::string::npos) << msg;
    }
}

// Supplies the accepted format line, so that parsing gets past that check and reaches the fault in
// body. The comma before body means it cannot be empty.
#define DOC(body) "{\"format\": \"r206-report-layout/1\", " body "}"
// Messages give the path down to the element, such as bands.detail.elements[0].type. Measures are
// integers, so 6.35 is refused and not rounded. Names must be unique across bands, and a
// resetGroup must name a group of the same layout.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutJsonErrors,
    ::testing::Values(
        BadCase{"{", "not valid JSON"}, BadCase{"{\"name\": \"x\"}", "r206-report-layout/1"},
        BadCase{DOC("\"colour\": 1"), "unknown key \"colour\""},
        BadCase{DOC("\"margins\": {\"left\": 6.35}"), "margins.left: expected an integer"},
        BadCase{DOC("\"bands\": {\"detail\": {\"height\": 1, \"elements\": [{\"type\": \"picture\", \"left\": 0, "
                    "\"top\": 0, \"width\": 1, \"height\": 1}]}}"),
                "bands.detail.elements[0].type"},
        BadCase{DOC("\"bands\": {\"detail\": {\"height\": 1, \"elements\": [{\"type\": \"dbText\", \"left\": 0, "
                    "\"top\": 0, \"width\": 1, \"height\": 1}]}}"),
                "missing \"field\""},
        BadCase{DOC("\"bands\": {\"detail\": {\"height\": 1, \"elements\": [{\"type\": \"shape\", \"left\": 0, "
                    "\"top\": 0, \"width\": 1, \"height\": 1, \"fill\": \"grey\"}]}}"),
                "#RRGGBB"},
        BadCase{DOC("\"groups\": [{\"name\": \"g\"}]"), "missing \"breakName\""},
        BadCase{DOC("\"bands\": {\"detail\": {\"name\": \"a\", \"height\": 1}, \"summary\": {\"name\": \"a\", "
                    "\"height\": 1}}"),
                "used twice"},
        BadCase{DOC("\"bands\": {\"detail\": {\"height\": 1, \"elements\": [{\"type\": \"dbCalc\", \"field\": \"X\", "
                    "\"resetGroup\": \"nope\", \"left\": 0, \"top\": 0, \"width\": 1, \"height\": 1}]}}"),
                "unknown group \"nope\""},
        BadCase{DOC("\"columns\": {\"count\": 2}"), "one column"}));
#undef DOC

TEST(ReportComponents, ByNameAndKind)
{
    // Looking up components and setting captions needs no data, so no source is bound.
    auto report = test::twoGroupReport(nullptr);
    report->label("lbProduto").setCaption("x");
    // Both lookups lead to the same element: the caption set through label is seen through
    // element.
    EXPECT_EQ(report->element("lbProduto").caption, "x");
    EXPECT_EQ(report->band("bandDetail").kind, BandKind::Detail);
    EXPECT_EQ(report->group("grpRegiao").breakName, "REGIAO");
    EXPECT_THROW(report->label("txPeso"), Error); // a data text, not a label
    EXPECT_THROW(report->element("nope"), Error);
    EXPECT_THROW(report->band("nope"), Error);
    // An unknown device name is refused, and the report still accepts a valid one afterwards.
    EXPECT_THROW(report->setDeviceType("Fax"), Error);
    report->setDeviceType("PDFFile");
    EXPECT_EQ(report->deviceType(), DeviceType::PDFFile);
    EXPECT_TRUE(report->allowPrintToFile()); // from the layout
}

} // namespace
