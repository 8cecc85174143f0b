#include "plugin/library.h"

#include "appframework/application.h"
#include "appframework/componentpack.h"
#include "common/errors.h"
#include "contracts/units.h"
#include "i18n/standardtexts.h"
#include "common/formatsettings.h"
#include "errors/erro.h"
#include "plugin/exibeformulario.h"
#include "search/pesquisaglobal5.h"
#include "session/datamodule.h"

#include <QGuiApplication>

#include <cstdio>
#include <utility>
#include <vector>

namespace r206::plugin {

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

std::unique_ptr<Module>& instance()
{
    static std::unique_ptr<Module> module;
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
        return static_cast<int>(Variant(*value).toInt());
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
// error and answered with its default button, so that batch runs never hang.
class UnattendedMessages final : public app::MessageService {
public:
    app::MessageButton show(const app::MessageRequest& request) override
    {
        std::fprintf(stderr, "r206: %s: %s\n", request.caption.toUtf8().constData(), request.text.toUtf8().constData());
        if (request.defaultButton != app::MessageButton::None)
            return request.defaultButton;
        return request.buttons.empty() ? app::MessageButton::None : request.buttons.front().button;
    }
};

} // namespace

Module::Module()
{
    app::application();  // the library's application object, with a QApplication if none exists
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        app::application().setMessageService(std::make_unique<UnattendedMessages>());
    app::ComponentPack::instance().initialize();
    search::F_PesquisaGlobal5 = app::application().create<search::TF_PesquisaGlobal5>();
    errors::F_Erro = app::application().create<errors::TF_Erro>();
    errors::F_Erro->unattended = QGuiApplication::platformName() == QLatin1String("offscreen");
    dataModule_ = std::make_unique<session::TDataModule_Library>();
    session::DataModule_Library = dataModule_.get();
    i18n::installMessageTexts(&dataModule_->siLangDispatcher_Main);  // message boxes follow the language
    FormatSettings::current().shortDateFormat = "dd/mm/yyyy";
}

Module::~Module()
{
    if (!released_)
        LibExit();
}

void Module::DBSync(db::Connection* handle)
{
    if (released_)
        throw Error("The library has been released (LibExit)");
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
}

void Module::openReport(bool modal)
{
    if (released_)
        throw Error("The library has been released (LibExit)");
    if (!reportWindowFactory())
        throw Error("The R206 report window is not part of this build");
    QWidget* window = reportWindowFactory()();
    if (!app::application().owns(window))
        app::application().adopt(window);
    reportWindow_ = window;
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
    // The module-level instances, in creation order.
    app::application().release(std::exchange(search::F_PesquisaGlobal5, nullptr));
    app::application().release(std::exchange(errors::F_Erro, nullptr));
    session::DataModule_Library = nullptr;
    dataModule_.reset();  // closes Database1; an attached connection is dropped, never closed
    app::ComponentPack::instance().finalize();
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
        instance() = std::make_unique<Module>();
}

void unloadModule()
{
    instance().reset();
    if (app::applicationExists())
        app::shutdownApplication();
}

bool moduleLoaded()
{
    return instance() != nullptr;
}

} // namespace r206::plugin
