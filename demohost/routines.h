#pragma once
// The host database's packages and functions, written in C++ and registered with the
// embedded engine (oradb/routines.h). Package state lives in the calling session.
//
//   NORDA.SET_NLS_PARAMETERS                      session date format becomes DD/MM/YYYY
//   NORDA.PKG_NORDA.SET_EMPRESA(n) / GET_EMPRESA  the session's current company (NULL until set)
//   NORDA.PERMISSAO_EMPRESA(n)                    1 when NORDA.USUARIO_EMPRESA grants company n
//                                                 to the connected user, else 0
//   NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE(empresa, sif, data)
//                                                 traceability code, see formatTraceabilityCode
//   NORDA.PKG_ERRO.MENSAGEM_ERRO(texto)           readable text from NORDA.MENSAGEM_ERRO by the
//                                                 first ORA code in the text; the text itself
//                                                 when no row matches
//   NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA
//                                                 copies the pending accounting problems of the
//                                                 session's company (all companies when none
//                                                 is set) into NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO
//   NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA
//                                                 empties NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO
//   NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA[(empresa)]
//                                                 posts the company's documents (default: the
//                                                 session's company); when it has pending
//                                                 problems it fails with
//                                                 "ORA-20100: CTB_ONLINE - ..." so the error
//                                                 window's accounting branch can be shown.

#include "common/variant.h"

#include <optional>
#include <string>
#include <string_view>

namespace r206::demohost {

/// Registers every routine above with the engine. Call before opening connections; calling
/// it again does nothing. Available when the engine (r206_oradb) is part of the build.
void registerHostRoutines();

/// The traceability code: "EE.SSSS.AAJJJ" — the company code with at least two digits, the
/// SIF number with at least four ("0000" when it is NULL), then the date's year in two digits
/// and its day of the year in three (Julian date, as printed on the boxes). A NULL date gives
/// no code (nullopt). Company 1, SIF 4010, 05/03/2025 give "01.4010.25064".
std::optional<std::string> formatTraceabilityCode(const Variant& company, const Variant& sif, const Variant& date);

/// The first "ORA-nnnnn" code in a text, or empty text.
std::string oraCodeOf(std::string_view text);

} // namespace r206::demohost
