#pragma once
// The library's data module: the one database component every query goes through
// (Database1, alias "Data_Base"), the translation dispatcher the translated windows follow,
// the component pack's localizer, and the session set-up for a connection the library opens
// by itself.

#include "dbaccess/database.h"
#include "i18n/langdispatcher.h"
#include "session/localizer.h"
#include "session/settings.h"

#include <string>

namespace r206::session {

/// The statement that enables the host's role: "SET ROLE NORDA_USER IDENTIFIED BY " and the
/// password quoted as Oracle quotes one (between double quotes, so that blanks, '@', quotes
/// and "--" reach the server as typed). An empty password, or one with a double quote or a
/// NUL, which no Oracle password can hold, throws DatabaseError (ORA-00988) without the
/// password in its text.
std::string setRoleStatement(const std::string& rolePassword);

class TDataModule_Library {
public:
    /// Creates the components and runs DataModuleCreate. `hostDir` is the folder of the
    /// host's executable (where the translation file lives).
    explicit TDataModule_Library(ModuleSettings settings = ModuleSettings::load(),
                                 std::string hostDir = hostExecutableDir());
    ~TDataModule_Library();
    TDataModule_Library(const TDataModule_Library&) = delete;
    TDataModule_Library& operator=(const TDataModule_Library&) = delete;

    i18n::LangDispatcher siLangDispatcher_Main;
    db::Database Database1;
    Localizer cxLocalizer;

    /// Makes the company the session's current company.
    void SetEmpresa(double CodigoEmpresa);
    /// Reads the host's "*BDE*" rows of the session table, deletes them and returns them as
    /// "NAME=value" lines, each followed by CR LF.
    std::string LeParametrosSessao();

    /// The design-time parameter list of Database1 (the connection the library opens by
    /// itself when no host attaches one).
    static db::ParamList designParams(const ModuleSettings& settings);

private:
    void DataModuleCreate();
    void Database1AfterConnect(db::Database& Sender);

    ModuleSettings settings_;
    std::string hostDir_;
};

/// The module-level slot of the library's data module: set while the library is loaded (the
/// plug-in module creates and releases it), null otherwise. Windows reach Database1 and the
/// translation dispatcher through it.
extern TDataModule_Library* DataModule_Library;

/// The library's translation dispatcher, or nullptr while no data module exists.
i18n::LangDispatcher* languageDispatcher();

} // namespace r206::session
