// SQL functions the engine's translations call that the Oracle function runtime does not
// provide. Every function the translator emits is in the runtime today, so nothing is
// registered here; the hook stays so that a missing one can be added without touching the
// engine.
#include "oradb/session.h"

struct sqlite3;

namespace r206::oradb {

void registerExtraFunctions(sqlite3* /*db*/, SessionState* /*session*/) {}

} // namespace r206::oradb
