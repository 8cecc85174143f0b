#pragma once
// The component pack's text localizer: translations of the pack's own texts (button
// captions of its dialogs, grid menu items, …) by language, loaded from a translation file.
//
// The file is INI text, one section per language in the order the languages count (from 0),
// each entry the name of one of the pack's texts and its translation:
//
//   [Português]
//   cxSDatePopupToday=Hoje
//   [Español]
//   cxSDatePopupToday=Hoy

#include "common/packtexts.h"

#include <string>
#include <vector>

namespace r206::session {

/// The data module installs its localizer as the one the stand-in components ask
/// (setTextLocalizer); while it is inactive they show their built-in texts.
class Localizer : public TextLocalizer {
public:
    /// Reads the file; throws Error when it cannot be read. Does not activate anything.
    void loadFromFile(const std::string& path);

    std::size_t languageCount() const { return languages_.size(); }
    const std::string& languageName(std::size_t position) const { return languages_.at(position).name; }

    /// Makes the language at `position` the one in use; past the end, the last one.
    void setLanguageIndex(std::size_t position);
    /// The position of the language in use, or -1 when there is none.
    long languageIndex() const { return current_; }

    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }

    /// The translation of a text while active, else `builtIn`.
    std::string text(const std::string& name, const std::string& builtIn) const;
    std::string translate(const std::string& name, const std::string& builtIn) const override
    {
        return text(name, builtIn);
    }

private:
    struct Language {
        std::string name;
        std::vector<std::pair<std::string, std::string>> texts;
    };
    std::vector<Language> languages_;
    long current_ = -1;
    bool active_ = false;
};

} // namespace r206::session
