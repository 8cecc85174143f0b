/*
 * Finds or creates a private runtime folder and publishes it in the environment, where code
 * started later in the process reads it. A value already set is returned unchecked.
 */
#include "appframework/runtimedir.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace r206::app {

namespace {

bool privateFolderOfMine(const std::string& path)
{
    // lstat does not follow links, so a symbolic link fails the directory test.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
           && (st.st_mode & 0777) == 0700;
}

std::string userName()
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    // Without an account entry the number serves, as in "runtime-1000".
    return std::to_string(geteuid());
}

} // namespace

std::string ensureRuntimeDirectory()
{
    if (const char* set = std::getenv("XDG_RUNTIME_DIR"); set && *set)
        return set;
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "/tmp";
    std::string folder = base + "/runtime-" + userName();
    if (mkdir(folder.c_str(), 0700) != 0 && !privateFolderOfMine(folder)) {
        // Taken by someone else, or not private: a fresh folder of our own.
        std::string pattern = base + "/runtime-" + userName() + "-XXXXXX";
        // Replaces the X's in place, so pattern then holds the real path.
        if (!mkdtemp(pattern.data()))
            return {};
        folder = pattern;
    }
    // The umask can strip bits from mkdir's mode, so a new folder is checked too.
    if (!privateFolderOfMine(folder))
        return {};
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    return folder;
}

} // namespace r206::app
