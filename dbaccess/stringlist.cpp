/*
 * Each edit finishes on the vector of lines before changed() runs the owner's callback, so a
 * callback that calls text() reads the new lines. A query hangs on this: it closes and re-reads
 * its parameters whenever a line changes. An edit refused for a bad index throws before the
 * callback runs.
 */
#include "stringlist.h"

#include <stdexcept>

namespace r206::db {

void StringList::changed()
{
    if (onChange)
        onChange();
}

void StringList::clear()
{
    lines_.clear();
    changed();
}

void StringList::add(std::string line)
{
    lines_.push_back(std::move(line));
    changed();
}

void StringList::insert(std::size_t index, std::string line)
{
    // An index equal to the size is accepted and appends; erase refuses it.
    if (index > lines_.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
    changed();
}

void StringList::erase(std::size_t index)
{
    if (index >= lines_.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
    changed();
}

void StringList::set(std::size_t index, std::string line)
{
    lines_.at(index) = std::move(line);
    changed();
}

void StringList::setText(std::string_view text)
{
    lines_.clear();
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines_.emplace_back(line);
        if (lf == std::string_view::npos)
            break;
        // The break above must come first: npos + 1 wraps to 0, which would remove nothing and
        // loop forever. "a\r\nb\n" gives "a" and "b", with no empty line after the last LF.
        text.remove_prefix(lf + 1);
    }
    changed();
}

std::string StringList::text() const
{
    std::string out;
    for (const auto& line : lines_) {
        out += line;
        out += '\n';
    }
    return out;
}

long StringList::indexOf(std::string_view line) const
{
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i] == line)
            return static_cast<long>(i);
    return -1;
}

} // namespace r206::db
