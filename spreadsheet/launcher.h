#pragma once
// Opening a saved workbook in the user's spreadsheet application. Two ways, tried in this
// order by the report windows: the desktop's default application for the file, then the
// office suite's spreadsheet found on PATH (`soffice --calc`). The process holds one
// launcher; tests install a fake.

#include <memory>
#include <string>

namespace r206::spreadsheet {

class Launcher {
public:
    virtual ~Launcher() = default;
    /// Opens the file with the desktop's default application; throws r206::Error when the
    /// file does not exist or the desktop cannot open it.
    virtual void openWithDefaultApplication(const std::string& path) = 0;
    /// Opens the file in the office suite's spreadsheet; throws r206::Error when the file
    /// does not exist, no office suite is on PATH or it does not start.
    virtual void openWithOfficeSuite(const std::string& path) = 0;
};

/// The desktop (QDesktopServices, no shell) and the office suite started directly, with the
/// file given as a file:// address.
class DesktopLauncher final : public Launcher {
public:
    void openWithDefaultApplication(const std::string& path) override;
    void openWithOfficeSuite(const std::string& path) override;
};

/// The process's launcher (a DesktopLauncher until another is installed).
Launcher& launcher();
/// Installs a launcher (nullptr: the DesktopLauncher again); returns the previous one.
std::unique_ptr<Launcher> setLauncher(std::unique_ptr<Launcher> launcher);

} // namespace r206::spreadsheet
