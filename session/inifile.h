#pragma once
// A small INI reader that keeps sections and keys in file order.

#include <string>
#include <utility>
#include <vector>

namespace r206::session {

struct IniSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

/// Parses INI text: "[section]" lines, "key=value" lines, ';' and '#' comments. Keys before
/// the first section go to a section with an empty name. Blanks around names and values are
/// dropped.
std::vector<IniSection> parseIni(const std::string& text);

/// Reads a whole file; throws Error when it cannot be read.
std::string readTextFile(const std::string& path);

} // namespace r206::session
