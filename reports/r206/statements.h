#pragma once
// The statements of report R206 and what the report does to its queries around them: the
// company list (Q_Empresa), the report's data set (Q_RelatorioEmbarque), the binding of the
// company and the manifest, and the display format set after the data set opens.

#include "dbaccess/query.h"

#include <string>
#include <vector>

namespace r206::reports {

/// The company list's lines: every company the user may see, with its code and the label
/// "( 01) Razão social", ordered by name.
const std::vector<std::string>& Q_EmpresaSQL();

/// The report data set's lines: the boxes of one manifest of one company, summed by product,
/// lot and traceability data, in order of manifest, product and lot (latest first). Two
/// parameters, CODIGO_EMPRESA and SEQUENCIAL_ROMANEIO, each used in both branches.
const std::vector<std::string>& Q_RelatorioEmbarqueSQL();

/// Gives a query the company list's statement.
void prepareEmpresa(db::Query& query);
/// Gives a query the data set's statement and its after-open handler.
void prepareRelatorioEmbarque(db::Query& query);

/// Closes the data set, binds company and manifest as floating-point numbers and opens it.
void openRelatorioEmbarque(db::Query& query, double codigoEmpresa, double sequencialRomaneio);

/// After the data set opens: the net weight's display format.
void Q_RelatorioEmbarqueAfterOpen(db::Query& query);

/// The display format of PESO after the data set opens (the layouts print their own).
inline constexpr const char* kPesoDisplayFormat = "##,###,##0.00";

} // namespace r206::reports
