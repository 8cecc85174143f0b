#pragma once
// The plug-in's module: what happens when the library loads, the work behind its three
// exports, and the release of everything before it unloads. The module-level instances live
// in slots that the library's windows reach directly.

#include "dbaccess/driver.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

namespace r206::session {
class TDataModule_Library;
}

namespace r206::plugin {

/// Creates a new report window owned by the application object.
using ReportWindowFactory = std::function<QWidget*()>;

class Module {
public:
    /// Load: the component pack's initialise call, the module-level instances in their
    /// order, the short date format.
    Module();
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    /// Attaches the library to the host's connection and session (ten steps).
    void DBSync(db::Connection* handle);
    /// Creates a new report window and shows it (modally when `modal`). Where no window can
    /// be shown (app::noDisplay()) it says so in a warning (kNoDisplay) and creates none.
    void openReport(bool modal);
    /// Releases the module-level instances in creation order and finalises the component pack.
    void LibExit();

    session::TDataModule_Library* DataModule_Library() const { return dataModule_.get(); }
    /// The most recently created report window.
    QWidget* F_RRelatorioEmbarqueRastreabilidade_v2() const { return reportWindow_.data(); }

    /// The report window's maker; set by the report when it is part of the build (and by tests).
    static void setReportWindowFactory(ReportWindowFactory factory);
    /// Replaces what DBSync installs as the application's error event (F_Erro.Translate
    /// when none is set).
    static void setErrorWindowInstaller(std::function<void()> installer);
    /// The local clock ExibeFormulario compares with the server's (tests replace it).
    static void setLocalClock(std::function<DateTime()> clock);

private:
    std::unique_ptr<session::TDataModule_Library> dataModule_;
    QPointer<QWidget> reportWindow_;
    bool released_ = false;
};

/// DBSync as the export runs it: the module's DBSync, a failure handed to the library's error
/// handling and also written to standard error, so that the host's log shows it. True when
/// it succeeded.
bool exportDBSync(void* handle) noexcept;

/// Where the library loads the embedded database's driver from when no host has loaded it:
/// the file named by R206_DB_LIBRARY, else libr206db.so beside the library itself.
std::string embeddedDriverPath();
/// Makes sure a connection of the library's own finds the "ORACLE" driver: when no driver
/// has that name, the embedded driver library is loaded by the first connection that needs
/// it. When it cannot be loaded, that connection and every later one fail with a message
/// naming the file and the reason.
void loadEmbeddedDriver();

/// The warning of a report export where no window can be shown.
extern const char* const kNoDisplay;

/// The module of the loaded library; created at load, gone after unload.
Module& module();
/// Creates the module (load) and destroys it (unload: the module, then the application
/// object with the QApplication it made). Called by the library's load and by the LibExit
/// export, and by tests that drive the module without loading the library. The process's
/// exit never destroys the module: a host that ends without LibExit leaves it as it is.
void loadModule();
void unloadModule();
bool moduleLoaded();

} // namespace r206::plugin
