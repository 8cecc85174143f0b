#pragma once
// Shared test data: the two-group test layout (regions, then products) and rows for it.

#include "reportengine/memorydatasource.h"
#include "reportengine/pagemodel.h"
#include "reportengine/report.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace r206::report::test {

/// Rows of REGIAO, CODIGO_PRODUTO, DESCRICAO_PRODUTO, DESCRICAO, DATA, PESO, QTD: `regions`
/// regions of `products` products of `rows` rows each. PESO of row i is 1.125 × (i + 1),
/// QTD is i % 4 + 1, DATA is 05/03/2025 plus i days, every seventh DATA is null.
std::unique_ptr<MemoryDataSource> makeRows(int regions, int products, int rows);

/// The two-group layout from the test resources, bound to `source`.
std::unique_ptr<Report> twoGroupReport(DataSource* source);

/// The texts of a page joined by single blanks.
std::string joined(const Page& page);

/// Index of the first text equal to `text` at or after `from`, or -1.
/// The standard output of a program (pdftotext, pdfinfo, …); empty when it fails.
QString run(const QString& program, const QStringList& args);

int indexOf(const std::vector<QString>& texts, const QString& text, int from = 0);

} // namespace r206::report::test
