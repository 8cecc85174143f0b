#include "session/settings.h"

#include "session/inifile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace r206::session {

std::string hostExecutableDir()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return ".";
    return exe.parent_path().string();
}

ModuleSettings ModuleSettings::loadFile(const std::string& path)
{
    ModuleSettings settings;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return settings;
    for (const auto& section : parseIni(readTextFile(path))) {
        if (section.name != "database")
            continue;
        for (const auto& [key, value] : section.entries) {
            if (key == "server")
                settings.serverName = value;
            else if (key == "user")
                settings.userName = value;
            else if (key == "password")
                settings.password = value;
            else if (key == "role_password")
                settings.rolePassword = value;
        }
    }
    return settings;
}

ModuleSettings ModuleSettings::load()
{
    const char* named = std::getenv("R206_CONFIG");
    const std::string path = named && *named ? std::string(named) : hostExecutableDir() + "/r206.conf";
    try {
        return loadFile(path);
    } catch (const std::exception& e) {
        ModuleSettings unreadable;
        unreadable.error = e.what();
        return unreadable;
    }
}

} // namespace r206::session
