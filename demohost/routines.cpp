/*
 * Implements the host packages as free functions over a CallContext and registers them with the
 * embedded engine under their qualified names. Each body is wrapped in a Routine that fixes its
 * kind and argument counts, and the bodies index their arguments on the strength of those counts.
 * Routines of a session cooperate through one state entry, the current company: SET_EMPRESA writes
 * it and the accounting routines fall back on it. Queries run on the context's connection.
 * Accounting failures are thrown as DatabaseError with an ORA code in the text, which is the form
 * MENSAGEM_ERRO can look up.
 */
#include "demohost/routines.h"

#include "common/errors.h"
#include "demohost/samples.h"
#include "oradb/routines.h"

#include <cmath>
#include <mutex>

namespace r206::demohost {

namespace {

using oradb::CallContext;
using oradb::Routine;

// Key shared by setEmpresa, getEmpresa and sessionCompany; all three must use the same spelling to
// see the same company.
constexpr const char* kCompanyState = "NORDA.PKG_NORDA.EMPRESA";

/// A company code as the packages keep it: an integer when it has no fraction.
Variant companyValue(const Variant& v)
{
    if (v.isNull())
        return {};
    const double d = v.toDouble();
    // 1e15 is below 2^53, so the cast to int64 is exact: 12.0 becomes 12, while 1.5, infinity and
    // NaN stay doubles.
    if (std::trunc(d) == d && std::fabs(d) < 1e15)
        return Variant(static_cast<std::int64_t>(d));
    return Variant(d);
}

/// First column of the first row, or null.
Variant scalar(CallContext& ctx, const std::string& sql, const db::Bindings& bindings)
{
    // A missing row and a NULL first column both come back as null, so callers can't tell them
    // apart.
    auto cursor = ctx.connection().open(sql, bindings);
    std::vector<Variant> row;
    if (cursor->fetch(row) && !row.empty())
        return row[0];
    return {};
}

Variant setNlsParameters(CallContext& ctx, const std::vector<Variant>&)
{
    ctx.nlsDateFormat() = "DD/MM/YYYY";
    return {};
}

Variant setEmpresa(CallContext& ctx, const std::vector<Variant>& args)
{
    // A null argument stores null and so clears the company. Zero is stored as 0: getEmpresa
    // returns it, though sessionCompany reads it as none.
    ctx.state(kCompanyState) = companyValue(args.at(0));
    return {};
}

Variant getEmpresa(CallContext& ctx, const std::vector<Variant>&)
{
    return ctx.state(kCompanyState);
}

Variant permissaoEmpresa(CallContext& ctx, const std::vector<Variant>& args)
{
    if (args.at(0).isNull())
        return Variant(std::int64_t{0});
    // The user comes from the context, not from an argument. USUARIO and CODIGO_EMPRESA form the
    // table's primary key, so the count is 0 or 1.
    const Variant found = scalar(ctx,
                                 "SELECT COUNT(*) FROM NORDA.USUARIO_EMPRESA WHERE USUARIO = :USUARIO "
                                 "AND CODIGO_EMPRESA = :EMPRESA",
                                 {{"USUARIO", Variant(ctx.user())}, {"EMPRESA", Variant(args[0].toDouble())}});
    return Variant(std::int64_t{found.isNull() || found.toDouble() == 0 ? 0 : 1});
}

Variant formataCodRastreabilidade(CallContext&, const std::vector<Variant>& args)
{
    const auto code = formatTraceabilityCode(args.at(0), args.at(1), args.at(2));
    return code ? Variant(*code) : Variant();
}

Variant mensagemErro(CallContext& ctx, const std::vector<Variant>& args)
{
    if (args.at(0).isNull())
        return {};
    const std::string text = args[0].toString();
    const std::string code = oraCodeOf(text);
    if (code.empty())
        return Variant(text);
    const Variant message = scalar(ctx, "SELECT MENSAGEM FROM NORDA.MENSAGEM_ERRO WHERE CODIGO_ERRO = :CODIGO",
                                   {{"CODIGO", Variant(code)}});
    // MENSAGEM is declared NOT NULL, so null here means that the code has no row.
    return message.isNull() ? Variant(text) : message;
}

/// The session's company, or null when none is set (0 counts as none: "all companies").
Variant sessionCompany(CallContext& ctx)
{
    const Variant company = ctx.state(kCompanyState);
    if (company.isNull() || company.toDouble() == 0)
        return {};
    return company;
}

Variant gravaInconsistencia(CallContext& ctx, const std::vector<Variant>&)
{
    const std::string insert = "INSERT INTO NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO "
                               "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                               "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
                               "FROM NORDA_FIS.CONTABILIZACAO_PENDENTE";
    // Rows are appended without looking for earlier copies, and the target has no key: two calls
    // without ZERA_INCONSISTENCIA between them record each problem twice.
    const Variant company = sessionCompany(ctx);
    if (company.isNull())
        ctx.connection().execute(insert, {});
    else
        ctx.connection().execute(insert + " WHERE CODIGO_EMPRESA = :EMPRESA", {{"EMPRESA", company}});
    return {};
}

Variant zeraInconsistencia(CallContext& ctx, const std::vector<Variant>&)
{
    // No company filter is needed, as the table is declared private to each session.
    ctx.connection().execute("DELETE FROM NORDA_FIS.INCONSISTENCIA_CONTABILIZACAO", {});
    return {};
}

Variant contabiliza(CallContext& ctx, const std::vector<Variant>& args)
{
    // An omitted or null argument falls back to the session's company. An explicit 0 is used as it
    // stands.
    const Variant company = !args.empty() && !args[0].isNull() ? companyValue(args[0]) : sessionCompany(ctx);
    if (company.isNull())
        throw DatabaseError("ORA-20001: Empresa não informada na sessão.");
    const Variant pending = scalar(ctx,
                                   "SELECT COUNT(*) FROM NORDA_FIS.CONTABILIZACAO_PENDENTE "
                                   "WHERE CODIGO_EMPRESA = :EMPRESA",
                                   {{"EMPRESA", company}});
    const std::int64_t count = pending.isNull() ? 0 : pending.toInt();
    // Company 12 with its 1234 pending rows fails with "ORA-20100: CTB_ONLINE - ... 1234
    // inconsistência(s) na empresa 12."; with no pending rows the call just returns.
    if (count > 0)
        throw DatabaseError(std::string(kAccountingErrorCode) + ": " + kAccountingMarker
                            + " - Contabilização on-line não concluída: " + std::to_string(count)
                            + " inconsistência(s) na empresa " + company.toString() + ".");
    return {};
}

Routine procedure(std::string name, int minArgs, int maxArgs, oradb::RoutineBody body)
{
    Routine r;
    r.name = std::move(name);
    r.isFunction = false;
    r.minArgs = minArgs;
    r.maxArgs = maxArgs;
    r.body = std::move(body);
    return r;
}

// Functions take a fixed number of arguments, so one count sets both limits.
Routine function(std::string name, db::ColumnType type, int args, oradb::RoutineBody body)
{
    Routine r;
    r.name = std::move(name);
    r.isFunction = true;
    r.resultType = type;
    r.minArgs = args;
    r.maxArgs = args;
    r.body = std::move(body);
    return r;
}

} // namespace

void registerHostRoutines()
{
    static std::once_flag once;
    // If a registration throws, the flag stays unset and the next call starts again from the first
    // routine.
    std::call_once(once, [] {
        using db::ColumnType;
        oradb::registerRoutine(procedure("NORDA.SET_NLS_PARAMETERS", 0, 0, setNlsParameters));
        oradb::registerRoutine(procedure("NORDA.PKG_NORDA.SET_EMPRESA", 1, 1, setEmpresa));
        oradb::registerRoutine(function("NORDA.PKG_NORDA.GET_EMPRESA", ColumnType::Number, 0, getEmpresa));
        oradb::registerRoutine(function("NORDA.PERMISSAO_EMPRESA", ColumnType::Number, 1, permissaoEmpresa));
        oradb::registerRoutine(function("NORDA_PCP.PKG_PARAMETROS.FORMATA_COD_RASTREABILIDADE", ColumnType::Text, 3,
                                        formataCodRastreabilidade));
        oradb::registerRoutine(function("NORDA.PKG_ERRO.MENSAGEM_ERRO", ColumnType::Text, 1, mensagemErro));
        oradb::registerRoutine(
            procedure("NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA", 0, 0, gravaInconsistencia));
        oradb::registerRoutine(
            procedure("NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA", 0, 0, zeraInconsistencia));
        // The optional argument is why contabiliza tests args.empty() before reading args[0].
        oradb::registerRoutine(procedure("NORDA_FIS.PKG_INCONSISTENCIA_CONTABIL.CONTABILIZA", 0, 1, contabiliza));
    });
}

} // namespace r206::demohost
