#pragma once
// File formats write and read numbers the same way whatever locale the process runs in: a
// spreadsheet, a PDF or an archive written under a decimal-comma locale must hold "14.5",
// never "14,5". Our own code formats numbers with std::to_chars / std::from_chars; the
// third-party writers that format with the C library's printf (libxlsxwriter) run inside a
// CNumericScope, which switches the calling thread alone to the "C" locale. The process
// locale, which belongs to the host, is never switched to do it.
//
//   {
//       const CNumericScope c;                 // this thread formats as "C"
//       worksheet_write_number(ws, 0, 0, 14.5, nullptr);
//   }                                          // the thread's locale as before
//
// ProcessLocale records the process locale, category by category, and puts it back: the
// library takes it before it creates a QApplication (which sets the locale from the
// environment) and restores it right after, so its host's printf prints as before.

#include <locale.h>

#include <array>
#include <string>

namespace r206 {

/// The "C" locale as an object for the *_l functions (strtod_l, snprintf under uselocale);
/// made once, kept for the life of the process.
locale_t cLocale();

/// While it lives, the calling thread uses the "C" locale (uselocale); other threads and the
/// process locale are untouched. Nests.
class CNumericScope {
public:
    CNumericScope();
    ~CNumericScope();
    CNumericScope(const CNumericScope&) = delete;
    CNumericScope& operator=(const CNumericScope&) = delete;

private:
    locale_t previous_;
};

/// The process locale of every category as setlocale() reports it.
class ProcessLocale {
public:
    /// Records the current process locale.
    static ProcessLocale current();
    /// Sets the process locale back to what was recorded (LC_ALL, then each category).
    void restore() const;
    /// The recorded name of one category (LC_NUMERIC, LC_TIME, …).
    std::string category(int category) const;
    bool operator==(const ProcessLocale&) const = default;

private:
    std::string all_;
    std::array<std::string, 12> categories_;
};

} // namespace r206
