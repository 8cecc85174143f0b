#pragma once
// Small questions any window asks the database: the session's company, a company's name, the
// server's clock and a single value looked up by key. Each builds a query of its own on the
// shared database component, takes the answer and releases the query.

#include "common/datetime.h"
#include "common/variant.h"

#include <string>

namespace r206::session {

/// The session's current company (NORDA.PKG_NORDA.Get_Empresa), as an integer; NULL reads 0.
Variant EmpresaAtual();

/// The company's name with a to z in capitals (other characters as they are); "<Todas>" for
/// a code of 0 or less, without asking the database; empty text for an unknown company.
std::string NomeEmpresa(double CodigoEmpresa);

/// The database server's clock.
DateTime DataHoraServidor();

/// SELECT Campo FROM Tabelas WHERE Chave = :1 [AND (Condicao)] with Valor bound as text: the
/// first column of the first row, or null when there is no row. Tabelas, Campo, Chave and
/// Condicao are pieces of SQL written by the calling code, never text typed by the user.
Variant BuscaValor(const std::string& Tabelas, const std::string& Campo, const std::string& Chave,
                   const std::string& Condicao, const Variant& Valor);

} // namespace r206::session
