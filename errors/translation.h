#pragma once
// What the error window does with an error, apart from drawing: the readable text the database
// gives for a raw message, the accounting-inconsistency branch, and the support text copied to
// the clipboard. Every statement runs on the alias "Data_Base".

#include <functional>
#include <string>
#include <string_view>

namespace r206::errors {

/// The marker of the accounting package's inconsistency errors (exact case, anywhere).
inline constexpr std::string_view kAccountingMarker = "CTB_ONLINE";

/// The lookup of the readable text; ":1" is the raw message.
inline constexpr std::string_view kMensagemErroSql = "select norda.pkg_erro.mensagem_erro(:1) mensagem from dual";

/// The one-line blocks that record and clear the inconsistencies.
std::string gravaInconsistenciaBlock();
std::string zeraInconsistenciaBlock();

/// True when the message is an accounting-inconsistency error.
bool isAccountingError(std::string_view message);

/// The database's readable text for a raw message (NULL gives ""). Throws when the lookup
/// fails.
std::string mensagemErro(const std::string& message);

/// Line breaks (LF, CR LF or a lone CR) as CR LF.
std::string toCrLf(std::string_view text);

/// The support text: the shown message and the technical one under their headers, five
/// lines each ended by CR LF.
std::string supportText(std::string_view shown, std::string_view technical);

/// Shows the recorded inconsistencies (the inconsistency report window): opens its rows and
/// shows the window modally when there is at least one, then releases it.
using InconsistencyReport = std::function<void()>;

/// The accounting branch: records the inconsistencies, shows them with `report` (when set),
/// and always clears them, also when showing failed (the failure then raises on).
void processAccountingError(const InconsistencyReport& report);

} // namespace r206::errors
