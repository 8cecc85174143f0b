#pragma once
// Qt needs a private runtime folder (XDG_RUNTIME_DIR). A plain console or a service has none
// set, and Qt then picks one itself and warns about it on standard error at every run. This
// picks the same kind of folder quietly before Qt starts.

#include <string>

namespace r206::app {

/// When XDG_RUNTIME_DIR is unset or empty: sets it to a folder of the temporary area named
/// "runtime-" + the user's name, created with mode 0700 if missing; when that folder exists
/// but is not a folder of this user with mode 0700, a new private folder is made instead.
/// Returns the folder in use (the variable's value), empty if none could be made (Qt then
/// falls back to its own choice).
std::string ensureRuntimeDirectory();

} // namespace r206::app
