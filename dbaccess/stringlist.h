#pragma once
// A list of text lines, as statements are kept: lines can be added, inserted, deleted and
// replaced, or the whole text set at once. An owner can watch for changes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace r206::db {

class StringList {
public:
    void clear();
    void add(std::string line);
    void insert(std::size_t index, std::string line);
    void erase(std::size_t index);
    void set(std::size_t index, std::string line);
    /// Replaces every line: the text is split at LF (a CR before it is dropped).
    void setText(std::string_view text);
    /// The lines joined, each followed by a line break.
    std::string text() const;

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    const std::string& operator[](std::size_t index) const { return lines_.at(index); }
    const std::vector<std::string>& lines() const { return lines_; }
    /// Index of the first line equal to `line`, or -1.
    long indexOf(std::string_view line) const;

    /// Called after every change.
    std::function<void()> onChange;

private:
    void changed();
    std::vector<std::string> lines_;
};

} // namespace r206::db
