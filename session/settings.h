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

    /// Reads the settings file; a missing file gives empty settings. Throws Error when the
    /// file exists but cannot be read.
    static ModuleSettings load();
    static ModuleSettings loadFile(const std::string& path);
};

/// The folder of the running program's executable (the host's), without a trailing '/'.
std::string hostExecutableDir();

} // namespace r206::session
