#pragma once
// Per-connection session state of the embedded engine: who is connected, the session's
// date format, the roles enabled, the package state of stored routines and the clock
// SYSDATE reads.

#include "common/datetime.h"
#include "common/variant.h"

#include <functional>
#include <map>
#include <set>
#include <string>

namespace r206::oradb {

struct SessionState {
    std::string user = "NORDA";              ///< in capitals
    std::string nlsDateFormat = "DD-MON-RR"; ///< Oracle's default until the session changes it
    std::set<std::string> enabledRoles;      ///< in capitals
    std::map<std::string, Variant> packageState;
    std::function<DateTime()> clock = [] { return DateTime::now(); };
};

} // namespace r206::oradb
