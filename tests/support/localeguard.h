#pragma once
// Runs part of a test under a named process locale (every category) and puts the process
// locale back after. Writers are tried under both the "C" locale and the Brazilian one
// (decimal comma): a file format must come out the same under each. A locale the system lacks
// fails the test through ok(), never a silent pass (scripts/setup.sh generates it).
//
//   for (const char* name : r206::localetest::kWriterLocales) {
//       const r206::localetest::ProcessLocaleGuard locale(name);
//       ASSERT_TRUE(locale.ok()) << locale.missing();
//       …
//   }

#include "common/clocale.h"

#include <clocale>
#include <string>

namespace r206::localetest {

inline constexpr const char* kBrazilianLocale = "pt_BR.UTF-8";
inline constexpr const char* kWriterLocales[] = {"C", kBrazilianLocale};

class ProcessLocaleGuard {
public:
    explicit ProcessLocaleGuard(const char* name)
        : name_(name), saved_(ProcessLocale::current()), ok_(std::setlocale(LC_ALL, name) != nullptr)
    {
    }
    ~ProcessLocaleGuard() { saved_.restore(); }
    ProcessLocaleGuard(const ProcessLocaleGuard&) = delete;
    ProcessLocaleGuard& operator=(const ProcessLocaleGuard&) = delete;

    bool ok() const { return ok_; }
    std::string missing() const
    {
        return "the locale " + name_ + " is not generated on this machine (run scripts/setup.sh)";
    }

private:
    std::string name_;
    ProcessLocale saved_;
    bool ok_;
};

} // namespace r206::localetest
