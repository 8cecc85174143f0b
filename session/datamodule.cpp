#include "session/datamodule.h"

#include <QWidget>

#include "appframework/application.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "common/oraerrors.h"
#include "dbaccess/query.h"

#include <exception>
#include <filesystem>
#include <system_error>

namespace r206::session {

namespace {

constexpr const char* kTranslationFile = "traducaodevexpress.ini";
constexpr const char* kSetEmpresa = "BEGIN NORDA.PKG_NORDA.SET_EMPRESA(:empresa); END;";

void replaceAll(std::string& text, const std::string& what)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

} // namespace

std::string setRoleStatement(const std::string& rolePassword)
{
    if (rolePassword.empty() || rolePassword.find_first_of(std::string("\"\0", 2)) != std::string::npos)
        ora::raise<988>(": the role password is empty or holds a double quote or a NUL character, which an "
                        "Oracle password cannot hold");
    return "SET ROLE NORDA_USER IDENTIFIED BY \"" + rolePassword + "\"";
}

TDataModule_Library* DataModule_Library = nullptr;

i18n::LangDispatcher* languageDispatcher()
{
    return DataModule_Library ? &DataModule_Library->siLangDispatcher_Main : nullptr;
}

db::ParamList TDataModule_Library::designParams(const ModuleSettings& s)
{
    return {
        {"SERVER NAME", s.serverName},
        {"NET PROTOCOL", "TNS"},
        {"OPEN MODE", "READ/WRITE"},
        {"SCHEMA CACHE SIZE", "8"},
        {"LANGDRIVER", "BLLT1PT0"},
        {"SQLQRYMODE", "SERVER"},
        {"SQLPASSTHRU MODE", "SHARED AUTOCOMMIT"},
        {"SCHEMA CACHE TIME", "-1"},
        {"MAX ROWS", "-1"},
        {"BATCH COUNT", "200"},
        {"ENABLE SCHEMA CACHE", "FALSE"},
        {"SCHEMA CACHE DIR", ""},
        {"ENABLE BCD", "FALSE"},
        {"ENABLE INTEGERS", "FALSE"},
        {"LIST SYNONYMS", "NONE"},
        {"ROWSET SIZE", "20"},
        {"BLOBS TO CACHE", "6144"},
        {"BLOB SIZE", "8192"},
        {"USER NAME", s.userName},
        {"PASSWORD", s.password},
        {"DEFAULT COMPANY", "1"},
    };
}

TDataModule_Library::TDataModule_Library(ModuleSettings settings, std::string hostDir)
    : settings_(std::move(settings)), hostDir_(std::move(hostDir))
{
    siLangDispatcher_Main.setObjectName(QStringLiteral("siLangDispatcher_Main"));
    Database1.setDatabaseName("Data_Base");
    Database1.driverName = "ORACLE";
    Database1.loginPrompt = false;
    Database1.sessionName = "Default";
    Database1.setParams(designParams(settings_));
    Database1.afterConnect = [this](db::Database& sender) { Database1AfterConnect(sender); };
    if (!settings_.error.empty()) {
        // Reported once, at load; a connection of the library's own then says why it fails.
        Database1.beforeConnect = [reason = settings_.error](db::Database&) {
            ora::raise<12154>(" (the library's settings could not be read: " + reason + ")");
        };
        app::application().handleException(std::make_exception_ptr(Error(settings_.error)));
    }
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    if (textLocalizer() == &cxLocalizer)
        setTextLocalizer(nullptr);
    Database1.close(); // an attached connection is dropped, never closed
}

void TDataModule_Library::DataModuleCreate()
{
    // The stand-in components ask this localizer for their standard texts; inactive, it
    // hands back their built-in ones.
    setTextLocalizer(&cxLocalizer);
    const std::string path = (std::filesystem::path(hostDir_) / kTranslationFile).string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return; // the pack keeps its built-in texts
    try {
        cxLocalizer.loadFromFile(path);
        cxLocalizer.setLanguageIndex(1);
        cxLocalizer.setActive(true);
    } catch (...) {
        cxLocalizer.setActive(false);
        app::application().handleException(std::current_exception());
    }
}

void TDataModule_Library::Database1AfterConnect(db::Database& Sender)
{
    db::Query q("Data_Base");
    q.SQL().setText(setRoleStatement(settings_.rolePassword));
    q.ExecSQL();
    q.SQL().setText("BEGIN NORDA.SET_NLS_PARAMETERS; END;");
    q.ExecSQL();
    q.SQL().setText(kSetEmpresa);
    double company = 1;
    if (const auto value = Sender.param("DEFAULT COMPANY"))
        company = textToFloat(*value).value_or(1);
    q.ParamByName("empresa").AsFloat(company);
    q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double CodigoEmpresa)
{
    db::Query q("Data_Base");
    q.SQL().add(kSetEmpresa);
    q.ParamByName("empresa").AsFloat(CodigoEmpresa);
    q.ExecSQL();
}

std::string TDataModule_Library::LeParametrosSessao()
{
    db::Query q("data_base");
    q.SQL().add("select * from norda.norda_session where name like '*BDE*%' order by n_value");
    q.Open();
    std::string lines;
    for (; !q.Eof(); q.Next()) {
        std::string name = q.FieldByName("name").AsString();
        replaceAll(name, "*BDE*");
        lines += name + "=" + q.FieldByName("c_value").AsString() + "\r\n";
    }
    q.SQL().setText("delete norda.norda_session where name like '*BDE*%'");
    q.ExecSQL();
    return lines;
}

} // namespace r206::session
