#include "plugin/library.h"

#include "appframework/application.h"
#include "appframework/componentpack.h"
#include "appframework/guard.h"
#include "appframework/qttranslations.h"
#include "common/errors.h"
#include "common/formatsettings.h"
#include "contracts/units.h"
#include "errors/erro.h"
#include "errors/inconsistencia.h"
#include "i18n/standardtexts.h"
#include "plugin/exibeformulario.h"
#include "search/pesquisaglobal.h"
#include "search/pesquisaglobal2.h"
#include "search/pesquisaglobal5.h"
#include "search/pesquisaglobal5report.h"
#include "session/datamodule.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

namespace r206::plugin {

const char* const kNoDisplay = "Não há tela disponível para mostrar a janela do relatório.";

namespace {

ReportWindowFactory& reportWindowFactory()
{
    static ReportWindowFactory factory;
    return factory;
}

std::function<void()>& errorWindowInstaller()
{
    static std::function<void()> installer;
    return installer;
}

std::function<DateTime()>& localClock()
{
    static std::function<DateTime()> clock = [] { return DateTime::now(); };
    return clock;
}

// A plain pointer: the process's exit never destroys the module (see unloadModule).
Module*& instance()
{
    static Module* module = nullptr;
    return module;
}

// Every report window the exports made, so that none outlives LibExit.
std::vector<QPointer<QWidget>>& reportWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

int languageNumber(const std::optional<std::string>& value)
{
    if (!value)
        return 1;
    try {
        const std::int64_t number = Variant(*value).toInt();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return 1; // beyond the integer range: not an integer
        return static_cast<int>(number);
    } catch (const ConversionError&) {
        return 1;
    }
}

} // namespace

void Module::setReportWindowFactory(ReportWindowFactory factory)
{
    reportWindowFactory() = std::move(factory);
}

void Module::setErrorWindowInstaller(std::function<void()> installer)
{
    errorWindowInstaller() = std::move(installer);
}

void Module::setLocalClock(std::function<DateTime()> clock)
{
    localClock() = clock ? std::move(clock) : [] { return DateTime::now(); };
}

namespace {

// On the offscreen platform nobody can answer a message box: each one is written to standard
// error and answered with its default button, so that batch runs never hang. Decided per
// message: the platform is known for sure only once the QApplication exists (a display the
// environment names may turn out unreachable, and Qt then falls back to offscreen).
class UnattendedMessages final : public app::MessageService {
public:
    app::MessageButton show(const app::MessageRequest& request) override
    {
        if (!app::offscreenPlatform())
            return onScreen_.show(request);
        std::fprintf(stderr, "r206: %s: %s\n", request.caption.toUtf8().constData(), request.text.toUtf8().constData());
        if (request.defaultButton != app::MessageButton::None)
            return request.defaultButton;
        return request.buttons.empty() ? app::MessageButton::None : request.buttons.front().button;
    }

private:
    app::QtMessageService onScreen_;
};

} // namespace

std::string embeddedDriverPath()
{
    if (const char* named = std::getenv("R206_DB_LIBRARY"); named && *named)
        return named;
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&embeddedDriverPath), &self) && self.dli_fname && *self.dli_fname)
        return (std::filesystem::path(self.dli_fname).parent_path() / "libr206db.so").string();
    return "libr206db.so";
}

namespace {

// True while the "ORACLE" driver is a function of this library (the loader below, or the
// refusal after it failed): LibExit takes it back, since the access layer outlives this
// library and must not call into it once it is unloaded.
bool ownDriverFunction = false;

// Makes every later connection through the "ORACLE" driver fail with the reason.
[[noreturn]] void driverUnavailable(const std::string& path, const std::string& reason)
{
    const std::string message = "The embedded database driver library " + path + " could not be loaded: " + reason;
    db::registerDriver("ORACLE",
                       [message](const db::ParamList&) -> std::unique_ptr<db::Connection> { throw Error(message); });
    ownDriverFunction = true;
    throw Error(message);
}

} // namespace

void loadEmbeddedDriver()
{
    if (db::hasDriver("ORACLE"))
        return;
    // The driver library (with the SQL engine it links) is loaded by the first connection of
    // the library's own that needs it, not at load: a host that attaches its connection
    // never pays for it.
    db::registerDriver("ORACLE", [path = embeddedDriverPath()](const db::ParamList& params) {
        const std::string library = path;
        db::registerDriver("ORACLE", nullptr); // this function is gone from here on
        ownDriverFunction = false;
        // Never unloaded: the driver it registers stays in use until the process ends.
        if (!::dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE)) {
            const char* text = ::dlerror();
            driverUnavailable(library, text ? text : "unknown error");
        }
        if (!db::hasDriver("ORACLE"))
            driverUnavailable(library, "it does not provide the ORACLE driver");
        return db::connectDriver("ORACLE", params);
    });
    ownDriverFunction = true;
}

bool exportDBSync(void* handle) noexcept
{
    return app::runGuarded([&] {
        try {
            module().DBSync(static_cast<db::Connection*>(handle));
        } catch (const Abort&) {
            throw;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "r206: DBSync failed: %s\n", e.what());
            throw;
        }
    });
}

Module::Module()
{
    // The library's application object. The QApplication (the host's, or one of the
    // library's own) and the windows are made on first use, not at load: DBSync's hidden
    // application window, the first export, or the first use of a module-level window.
    app::Application& application = app::startApplication(app::QtStart::OnFirstWindow);
    application.setMessageService(std::make_unique<UnattendedMessages>());
    app::ComponentPack::instance().initialize();
    loadEmbeddedDriver();
    search::F_PesquisaGlobal.create("F_PesquisaGlobal");
    search::F_PesquisaGlobal2.create("F_PesquisaGlobal2");
    search::F_PesquisaGlobal5.create("F_PesquisaGlobal5");
    search::F_PesquisaGlobal5Report.create("F_PesquisaGlobal5Report");
    errors::F_Erro.create("F_Erro", [](errors::TF_Erro& window) { window.unattended = app::offscreenPlatform(); });
    errors::installInconsistencyReport(); // the accounting branch shows the recorded rows
    application.declareInstance("DataModule_Library");
    dataModule_ = std::make_unique<session::TDataModule_Library>();
    session::DataModule_Library = dataModule_.get();
    i18n::installMessageTexts(&dataModule_->siLangDispatcher_Main); // message boxes follow the language
    // Separators and the time format from the user's locale (read without touching the
    // host's process locale); the module's own short date format.
    FormatSettings::current() = FormatSettings::fromLocale();
    FormatSettings::current().shortDateFormat = "dd/mm/yyyy";
}

Module::~Module()
{
    if (released_)
        return;
    // A destructor lets nothing escape: at unload there is no one left to tell but the log.
    try {
        LibExit();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "r206: error while releasing the library: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "r206: unknown error while releasing the library\n");
    }
}

void Module::DBSync(db::Connection* handle)
{
    if (released_)
        throw Error("The library has been released (LibExit)");
    if (!handle)
        throw Error("DBSync: the host gave no database connection handle (NULL)");
    app::application().ensureHandle();
    if (errorWindowInstaller()) {
        errorWindowInstaller()();
    } else {
        // F_Erro.Translate, reached through its slot so that an error after LibExit finds
        // the default error box instead of a released window.
        app::application().setOnException([](const std::exception& e) {
            if (errors::F_Erro)
                errors::F_Erro->Translate(nullptr, e);
            else
                app::application().showException(e);
        });
    }

    db::Database& database = dataModule_->Database1;
    database.closeDataSets();
    database.close();
    database.setHandle(handle);
    const std::string params = dataModule_->LeParametrosSessao();
    database.setHandle(nullptr);
    database.setParamsText(params);
    database.setHandle(handle);

    dataModule_->siLangDispatcher_Main.setActiveLanguage(languageNumber(database.param("LANGUAGE")));
    // Qt's stock dialogs (print, save file) follow the session's language too.
    app::setQtLanguage(app::qtLanguageName(dataModule_->siLangDispatcher_Main.ActiveLanguage()));
}

void Module::openReport(bool modal)
{
    if (released_)
        throw Error("The library has been released (LibExit)");
    if (!reportWindowFactory())
        throw Error("The R206 report window is not part of this build");
    if (app::noDisplay()) {
        // Nobody could see the window, and a modal one would never be closed.
        app::messageDlg(QString::fromUtf8(kNoDisplay), app::MessageKind::Warning, app::MessageButton::Ok);
        return;
    }
    app::application().ensureQt();
    QWidget* window = reportWindowFactory()();
    if (!app::application().owns(window))
        app::application().adopt(window);
    reportWindow_ = window;
    std::erase_if(reportWindows(), [](const QPointer<QWidget>& w) { return w.isNull(); });
    reportWindows().emplace_back(window);
    ExibeFormulario(window, modal, localClock());
}

void Module::LibExit()
{
    if (released_)
        return;
    released_ = true;
    // No report window may outlive the library: close those still open without blocking.
    for (auto& window : reportWindows())
        if (window)
            app::application().release(window.data());
    reportWindows().clear();
    // The module-level instances, in creation order (a window never built has nothing to
    // destroy).
    search::F_PesquisaGlobal.release();
    search::F_PesquisaGlobal2.release();
    search::F_PesquisaGlobal5.release();
    search::F_PesquisaGlobal5Report.release();
    errors::F_Erro.release();
    session::DataModule_Library = nullptr;
    app::application().forgetInstance("DataModule_Library");
    dataModule_.reset(); // closes Database1; an attached connection is dropped, never closed
    if (ownDriverFunction) {
        db::registerDriver("ORACLE", nullptr);
        ownDriverFunction = false;
    }
    app::ComponentPack::instance().finalize();
    app::unloadQtTranslations(); // a host's QApplication gets Qt's own texts back
}

Module& module()
{
    if (!instance())
        throw Error("The r206 library is not loaded");
    return *instance();
}

void loadModule()
{
    // Load step 1: the web-service runtime and the ten contract units register, before the
    // component pack and the module-level instances (and so before any export can run).
    contracts::registerContracts();
    if (!instance())
        instance() = new Module;
}

void unloadModule()
{
    delete std::exchange(instance(), nullptr);
    if (app::applicationExists())
        app::shutdownApplication();
}

bool moduleLoaded()
{
    return instance() != nullptr;
}

} // namespace r206::plugin
