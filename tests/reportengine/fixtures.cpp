/*
 * Builds the rows and the report that the engine tests share, and offers small helpers to search
 * page texts and run outside programs. Rows come out sorted by region and product, so each group
 * is one unbroken run.
 */
#include "fixtures.h"

#include <QProcess>

namespace r206::report::test {

std::unique_ptr<MemoryDataSource> makeRows(int regions, int products, int rows)
{
    auto source = std::make_unique<MemoryDataSource>(
        std::vector<std::string>{"REGIAO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "DESCRICAO", "DATA", "PESO", "QTD"});
    const DateTime base = *DateTime::fromDate(2025, 3, 5);
    int i = 0;
    for (int r = 0; r < regions; ++r)
        for (int p = 0; p < products; ++p)
            for (int k = 0; k < rows; ++k, ++i) {
                // Region 2, product 3 gives 203. Codes stay unique up to 100 products a region;
                // product 101 of region 1 would share 201 with region 2.
                const int code = (r + 1) * 100 + p + 1;
                source->addRow({Variant("Região " + std::to_string(r + 1)), Variant(code),
                                Variant("Produto " + std::to_string(code)), Variant("Item " + std::to_string(i + 1)),
                                i % 7 == 6 ? Variant() : Variant(DateTime(base.days() + i)), Variant(1.125 * (i + 1)),
                                Variant(i % 4 + 1)});
            }
    return source;
}

std::unique_ptr<Report> twoGroupReport(DataSource* source)
{
    auto report = Report::load(QStringLiteral(":/layouts/two_groups.json"));
    // The caller keeps ownership of the source and must keep it alive while the report generates.
    report->setDataSource(source);
    return report;
}

std::string joined(const Page& page)
{
    std::string out;
    for (const QString& t : page.texts()) {
        if (!out.empty())
            out += ' ';
        out += t.toStdString();
    }
    return out;
}

int indexOf(const std::vector<QString>& texts, const QString& text, int from)
{
    // A negative start is taken as 0.
    for (int i = std::max(0, from); i < static_cast<int>(texts.size()); ++i)
        if (texts[static_cast<std::size_t>(i)] == text)
            return i;
    return -1;
}

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // A program that runs longer than 30 seconds counts as failed.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace r206::report::test
