/*
 * Runs the database side of the error window and prepares its texts. An accounting error goes
 * through processAccountingError, which records the inconsistencies, lets the report show them and
 * then clears them; the other functions look up a readable message and build the support text.
 */
#include "errors/translation.h"

#include "dbaccess/query.h"

#include <exception>

namespace r206::errors {

std::string gravaInconsistenciaBlock()
{
    // The leading spaces keep BEGIN apart from the package name once the pieces are joined on one
    // line.
    return std::string("BEGIN") + "  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" + "END;";
}

std::string zeraInconsistenciaBlock()
{
    return std::string("BEGIN") + "  NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
           + "  DELETE NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO;" + "END;";
}

bool isAccountingError(std::string_view message)
{
    return message.find(kAccountingMarker) != std::string_view::npos;
}

std::string mensagemErro(const std::string& message)
{
    db::Query query("Data_Base");
    // The message is bound as a parameter, so quotes inside it cannot break the statement.
    query.SQL().add(std::string(kMensagemErroSql));
    query.ParamByName("1").AsString(message);
    query.Open();
    return query.FieldByName("mensagem").AsString();
}

std::string toCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A CR swallows an LF right after it, so an existing pair is not doubled: "a\r\nb\nc"
        // becomes "a\r\nb\r\nc".
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string supportText(std::string_view shown, std::string_view technical)
{
    std::string out;
    out += "****** Mensagem Exibida ******\r\n";
    out += shown;
    out += "\r\n";
    out += "\r\n";
    out += "****** Mensagem Técnica ******\r\n";
    out += technical;
    out += "\r\n";
    return out;
}

namespace {

void runBlock(const std::string& block)
{
    db::Query query("Data_Base");
    query.SQL().add(block);
    query.ExecSQL();
}

} // namespace

void processAccountingError(const InconsistencyReport& report)
{
    // If recording throws, neither the report nor the clearing runs.
    runBlock(gravaInconsistenciaBlock());
    // The failure is held until the clearing block has run, because the report reads the very
    // table that block empties.
    std::exception_ptr failure;
    try {
        if (report)
            report();
    } catch (...) {
        failure = std::current_exception();
    }
    runBlock(zeraInconsistenciaBlock());
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace r206::errors
