/*
 * Switches locales at two levels: uselocale() with one shared "C" object for the calling thread,
 * and setlocale() for the whole process. current() copies the process's locale names into strings,
 * which restore() replays and category() looks up by position in kCategories.
 */
#include "common/clocale.h"

#include <clocale>
#include <stdexcept>

namespace r206 {

namespace {

// Every category glibc has; LC_ALL is set first, then each one, so that a mixed locale
// ("LC_NUMERIC=pt_BR.UTF-8" over "C") comes back as it was.
constexpr std::array<int, 12> kCategories = {
    LC_CTYPE, LC_NUMERIC, LC_TIME,    LC_COLLATE,   LC_MONETARY,    LC_MESSAGES,
#ifdef LC_PAPER
    LC_PAPER, LC_NAME,    LC_ADDRESS, LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION,
#else
    LC_CTYPE, LC_CTYPE,   LC_CTYPE, LC_CTYPE,   LC_CTYPE,    LC_CTYPE,
#endif
};

} // namespace

locale_t cLocale()
{
    static const locale_t c = [] {
        const locale_t l = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        // Throwing leaves the static uninitialised, so the next call tries again.
        if (!l)
            throw std::runtime_error("the C locale is not available");
        return l;
    }();
    return c;
}

// uselocale() returns the locale it replaces, so nested scopes must end innermost first, on the
// thread that opened them.
CNumericScope::CNumericScope() : previous_(::uselocale(cLocale()))
{
}

CNumericScope::~CNumericScope()
{
    ::uselocale(previous_);
}

ProcessLocale ProcessLocale::current()
{
    ProcessLocale p;
    if (const char* all = std::setlocale(LC_ALL, nullptr))
        p.all_ = all;
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        if (const char* name = std::setlocale(kCategories[i], nullptr))
            p.categories_[i] = name;
    return p;
}

void ProcessLocale::restore() const
{
    if (!all_.empty())
        std::setlocale(LC_ALL, all_.c_str());
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        if (!categories_[i].empty())
            std::setlocale(kCategories[i], categories_[i].c_str());
}

std::string ProcessLocale::category(int category) const
{
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        if (kCategories[i] == category)
            return categories_[i];
    // LC_ALL is not in the table, so asking for it gives the combined name.
    return all_;
}

} // namespace r206
