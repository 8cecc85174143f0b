/*
 * Keeps one process-wide map of routines under upper-cased names, so registration and lookup meet
 * whatever case the caller writes. Both go through the same mutex, and a std::map entry keeps its
 * address when others are added.
 */
#include "oradb/routines.h"

#include <cctype>
#include <map>
#include <mutex>

namespace r206::oradb {

namespace {

std::string key(std::string name)
{
    for (auto& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, Routine> routines;
};

Registry& registry()
{
    // Built on the first call, so registration can run during static initialization.
    static Registry r;
    return r;
}

} // namespace

void registerRoutine(Routine routine)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    std::string k = key(routine.name);
    r.routines[k] = std::move(routine);
}

const Routine* findRoutine(const std::string& qualifiedName)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.routines.find(key(qualifiedName));
    return it == r.routines.end() ? nullptr : &it->second;
}

} // namespace r206::oradb
