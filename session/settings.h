#pragma once
// The module's own settings: where the library connects when no host hands it a connection,
// and the role password it enables there. They are read from an INI file — the file named
// by the environment variable R206_CONFIG, else "r206.conf" beside the host's executable:
//
//   [database]
//   server=sqlite:/srv/norda/demo.db
//   user=NORDA
//   password=...
//   role_password=...
//
// Secrets are kept in memory only; they are never written to a log, a message or a file.

#include <string>

namespace r206::session {

struct ModuleSettings {
    std::string serverName;
    std::string userName;
    std::string password;
    std::string rolePassword;
    /// Why the settings file could not be read (empty when it was read or does not exist).
    /// The library still loads; a connection of its own then fails with this reason.
    std::string error;

    /// Reads the settings file named by R206_CONFIG, else r206.conf beside the host's
    /// executable; a missing file gives empty settings, an unreadable one empty settings
    /// with `error` set.
    static ModuleSettings load();
    /// Reads one settings file; throws Error when it exists but cannot be read.
    static ModuleSettings loadFile(const std::string& path);
};

/// The folder of the running program's executable (the host's), without a trailing '/'.
std::string hostExecutableDir();

} // namespace r206::session
