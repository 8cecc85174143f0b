/*
 * Builds the text of Oracle-style errors from the catalogue in the header. error() wraps what
 * text() returns in a DatabaseError, and text() looks up the template and has fill() insert the
 * arguments. The order of both message tables is checked while compiling.
 */
#include "common/oraerrors.h"

#include <iterator>

namespace r206::ora {

namespace {

// Requires strictly rising codes, so a duplicate fails as well as a misplaced entry.
constexpr bool ordered(const Message* begin, const Message* end)
{
    for (const Message* m = begin; m + 1 < end; ++m)
        if (m->code >= (m + 1)->code)
            return false;
    return true;
}
static_assert(ordered(std::begin(kMessages), std::end(kMessages)), "ORA messages must be ordered by code, once each");
static_assert(ordered(std::begin(kPlsMessages), std::end(kPlsMessages)),
              "PLS messages must be ordered by code, once each");

} // namespace

std::string fill(std::string_view templ, std::initializer_list<std::string_view> args)
{
    std::string out;
    out.reserve(templ.size() + 32);
    auto arg = args.begin();
    std::size_t i = 0;
    while (i < templ.size()) {
        if (templ[i] == '{' && i + 1 < templ.size() && templ[i + 1] == '}') {
            // Arguments beyond the last "{}" are ignored. Inserted text is not scanned again, so a
            // "{}" inside an argument stays as it is.
            if (arg != args.end())
                out += *arg++;
            i += 2;
        } else {
            out += templ[i++];
        }
    }
    return out;
}

std::string text(int code, std::initializer_list<std::string_view> args)
{
    std::string number = std::to_string(code < 0 ? -code : code);
    // Pads to five digits: 942 gives "ORA-00942: ".
    std::string out = "ORA-" + std::string(number.size() < 5 ? 5 - number.size() : 0, '0') + number + ": ";
    if (const Message* m = find(code)) {
        out += fill(m->text, args);
    } else {
        for (auto a : args)
            out += a;
    }
    return out;
}

DatabaseError error(int code, std::initializer_list<std::string_view> args)
{
    return DatabaseError(code, text(code, args));
}

} // namespace r206::ora
