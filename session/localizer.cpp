#include "session/localizer.h"

#include "session/inifile.h"

namespace r206::session {

void Localizer::loadFromFile(const std::string& path)
{
    std::vector<Language> languages;
    for (auto& section : parseIni(readTextFile(path)))
        if (!section.name.empty())
            languages.push_back({std::move(section.name), std::move(section.entries)});
    languages_ = std::move(languages);
    current_ = -1;
}

void Localizer::setLanguageIndex(std::size_t position)
{
    if (languages_.empty()) {
        current_ = -1;
        return;
    }
    current_ = static_cast<long>(std::min(position, languages_.size() - 1));
}

std::string Localizer::text(const std::string& name, const std::string& builtIn) const
{
    if (!active_ || current_ < 0)
        return builtIn;
    for (const auto& [key, value] : languages_[static_cast<std::size_t>(current_)].texts)
        if (key == name)
            return value;
    return builtIn;
}

} // namespace r206::session
