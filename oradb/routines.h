#pragma once
// Stored routines of the embedded database: procedures, functions and package state that
// the database's owner writes in C++ and registers with the engine. A statement names them
// as Oracle does (`SCHEMA.PACKAGE.NAME(args)`, `NAME` without parentheses when it takes
// no argument); names are matched without regard to case.

#include "common/variant.h"
#include "dbaccess/driver.h"

#include <functional>
#include <string>
#include <vector>

namespace r206::oradb {

/// What a routine sees of the session that calls it.
class CallContext {
public:
    virtual ~CallContext() = default;
    /// The connected user (the connection's "USER NAME"), in capitals.
    virtual const std::string& user() const = 0;
    /// The session's date format (NLS_DATE_FORMAT), which the routine may change.
    virtual std::string& nlsDateFormat() = 0;
    /// Package state of this session, by a key the routine chooses; null until set.
    virtual Variant& state(const std::string& key) = 0;
    /// The same connection and session, to run the routine's own statements.
    virtual db::Connection& connection() = 0;
};

/// Raising an Oracle error from a routine: throw DatabaseError with the full text,
/// e.g. "ORA-20001: Empresa não informada". The text reaches the caller unchanged.
using RoutineBody = std::function<Variant(CallContext& context, const std::vector<Variant>& args)>;

struct Routine {
    std::string name;       ///< fully qualified, e.g. "NORDA.PKG_NORDA.GET_EMPRESA"
    bool isFunction = true; ///< functions return a value; procedures are called in blocks
    db::ColumnType resultType = db::ColumnType::Number;
    int minArgs = 0;
    int maxArgs = 0;
    RoutineBody body;
};

/// Makes a routine known to every connection of the engine opened from then on.
/// Registering a name again replaces the earlier routine.
void registerRoutine(Routine routine);
/// The routine by its qualified name, or nullptr. The entry stays where it is for the life of
/// the process (registering the name again replaces the routine in place), so a caller may
/// keep the pointer.
const Routine* findRoutine(const std::string& qualifiedName);

} // namespace r206::oradb
