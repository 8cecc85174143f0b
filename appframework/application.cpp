#include "appframework/application.h"
#include "appframework/qttranslations.h"
#include "appframework/runtimedir.h"

#include "common/clocale.h"
#include "common/errors.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace r206::app {

namespace {

// A plain pointer, never destroyed by the process's exit: at exit Qt's own static objects
// may already be gone, and neither the windows nor a QApplication survive their destruction
// then. The object is torn down only by shutdownApplication(), from the library's unload
// (LibExit), while everything it needs is alive.
Application*& holder()
{
    static Application* app = nullptr;
    return app;
}

// True when the library's QApplication runs on the offscreen platform because the process
// has no display it can reach.
bool startedWithoutDisplay = false;

// No display server named and no platform asked for: Qt's default platform would abort the
// process.
bool processHasNoDisplay()
{
    return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
           && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// The platforms the library's own QApplication tries in turn when the host names none: the
// display servers the environment names, then the offscreen platform, so that a display that
// is missing or cannot be reached never aborts the process; none when the host named one.
// A plain buffer: Qt keeps the argument list for the application's life.
char qtPlatforms[32];

bool choosePlatforms()
{
    qtPlatforms[0] = '\0';
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return false;
    std::snprintf(qtPlatforms, sizeof qtPlatforms, "%s%soffscreen",
                  qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "" : "wayland;",
                  qEnvironmentVariableIsEmpty("DISPLAY") ? "" : "xcb;");
    return true;
}

// True while the application object is being torn down: errors raised then are dropped
// rather than bringing up a new application object.
bool tearingDown = false;

// Last line of defence for a QApplication the library created itself: an exception that a
// handler outside every guard lets escape is handled here instead of unwinding through Qt.
class LibraryQApplication final : public QApplication {
public:
    LibraryQApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            if (applicationExists())
                application().handleException(std::current_exception());
            return true;
        }
    }
};

// Windows made under the host's QApplication that outlive it: Qt cannot destroy a widget once
// the QApplication is gone, so they are kept (and reachable) until the process ends.
std::vector<QObject*>& abandoned()
{
    static auto* objects = new std::vector<QObject*>;
    return *objects;
}

int qtArgc = 1;
char qtProgramName[] = "r206";
char qtPlatformOption[] = "-platform";
char* qtArgv[] = {qtProgramName, nullptr, nullptr, nullptr};

} // namespace

Application::Application(QtStart start) : messages_(std::make_unique<QtMessageService>())
{
    if (start == QtStart::Now)
        ensureQt();
}

void Application::ensureQt()
{
    if (QCoreApplication::instance()) {
        loadQtTranslations(); // a host's QApplication: once, before the library's first window
    } else {
        ensureRuntimeDirectory();
        // Qt keeps the argument count and list for the application's life: static ones.
        const bool chosen = choosePlatforms();
        qtArgc = 1;
        qtArgv[1] = qtArgv[2] = nullptr;
        if (chosen) {
            qtArgv[qtArgc++] = qtPlatformOption;
            qtArgv[qtArgc++] = qtPlatforms;
        }
        // Creating a QApplication sets the process locale from the environment
        // (setlocale(LC_ALL, "")); the process locale is the host's, so it is put back at
        // once. Qt reads the user's locale from the environment on its own (QLocale::system).
        const ProcessLocale hosts = ProcessLocale::current();
        qtApp_ = new LibraryQApplication(qtArgc, qtArgv);
        hosts.restore();
        startedWithoutDisplay = chosen && QGuiApplication::platformName() == QLatin1String("offscreen");
        loadQtTranslations(); // Qt's stock dialogs speak the windows' language
    }
}

void destroyObject(QObject* object)
{
    if (!object)
        return;
    if (object->isWidgetType() && !QCoreApplication::instance()) {
        abandoned().push_back(object);
        return;
    }
    delete object;
}

void Application::forgetInstance(const std::string& name)
{
    if (const auto it = std::find(instances_.begin(), instances_.end(), name); it != instances_.end())
        instances_.erase(it);
}

Application::~Application()
{
    releaseOwned();
    destroyObject(handle_.data());
    if (qtApp_) {
        // Objects released with releaseLater() are destroyed before the QApplication goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete qtApp_;
        qtApp_ = nullptr;
    }
}

void Application::adopt(QObject* object)
{
    if (!object || owns(object))
        return;
    if (object->isWidgetType())
        static_cast<QWidget*>(object)->setAttribute(Qt::WA_QuitOnClose, false);
    owned_.emplace_back(object);
}

bool Application::owns(const QObject* object) const
{
    return object
           && std::any_of(owned_.begin(), owned_.end(), [&](const QPointer<QObject>& p) { return p.data() == object; });
}

std::size_t Application::ownedCount() const
{
    return static_cast<std::size_t>(
        std::count_if(owned_.begin(), owned_.end(), [](const QPointer<QObject>& p) { return !p.isNull(); }));
}

void Application::release(QObject* object)
{
    if (!object)
        return;
    std::erase_if(owned_, [&](const QPointer<QObject>& p) { return p.isNull() || p.data() == object; });
    destroyObject(object);
}

void Application::releaseLater(QObject* object)
{
    if (!object)
        return;
    std::erase_if(owned_, [&](const QPointer<QObject>& p) { return p.isNull() || p.data() == object; });
    object->deleteLater();
}

void Application::releaseOwned()
{
    // In creation order; destroying one object may already have destroyed a later one.
    auto objects = std::move(owned_);
    owned_.clear();
    for (auto& object : objects)
        destroyObject(object.data());
}

QWidget* Application::ensureHandle()
{
    if (!handle_) {
        ensureQt();
        auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        window->setObjectName(QStringLiteral("Application"));
        window->setAttribute(Qt::WA_QuitOnClose, false);
        window->setAttribute(Qt::WA_DontShowOnScreen, true);
        window->winId(); // the native window exists from now on, never shown
        handle_ = window;
    }
    return handle_.data();
}

void Application::handleException(std::exception_ptr error) noexcept
{
    if (!error)
        return;
    try {
        try {
            std::rethrow_exception(error);
        } catch (const r206::Abort&) {
            return;
        } catch (const std::exception& e) {
            if (!onException_) {
                showException(e);
                return;
            }
            try {
                // A copy: the handler may replace the event while it runs.
                const ErrorEvent event = onException_;
                event(e);
            } catch (const r206::Abort&) {
            } catch (...) {
                showException(e);
            }
        } catch (...) {
            const r206::Error unknown("Erro desconhecido.");
            if (onException_) {
                try {
                    const ErrorEvent event = onException_;
                    event(unknown);
                    return;
                } catch (...) {
                }
            }
            showException(unknown);
        }
    } catch (...) {
        // Showing the error failed as well; nothing is left that could tell the user.
    }
}

void Application::showException(const std::exception& error)
{
    messageBox(QString::fromUtf8(error.what()), standardText(StandardText::Error), MessageKind::Error,
               MessageButton::Ok);
}

std::unique_ptr<MessageService> Application::setMessageService(std::unique_ptr<MessageService> service)
{
    if (!service)
        service = std::make_unique<QtMessageService>();
    std::swap(service, messages_);
    return service;
}

QString Application::standardText(StandardText text) const
{
    if (textProvider_) {
        QString provided = textProvider_(text);
        if (!provided.isEmpty())
            return provided;
    }
    return defaultStandardText(text);
}

void handleCurrentException() noexcept
{
    if (tearingDown)
        return;
    try {
        application().handleException(std::current_exception());
    } catch (...) {
        // The application object could not be created; there is nobody to tell.
    }
}

Application& application()
{
    return startApplication(QtStart::Now);
}

Application& startApplication(QtStart start)
{
    auto& app = holder();
    if (!app)
        app = new Application(start);
    return *app;
}

bool offscreenPlatform()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::platformName() == QLatin1String("offscreen");
    // What QGuiApplication will choose: the platform name before any ':' options, or the
    // offscreen platform when there is no display.
    return processHasNoDisplay()
           || qEnvironmentVariable("QT_QPA_PLATFORM").section(QLatin1Char(':'), 0, 0) == QLatin1String("offscreen");
}

bool noDisplay()
{
    if (QCoreApplication::instance())
        return startedWithoutDisplay && holder() && holder()->ownsQtApplication();
    return processHasNoDisplay();
}

bool applicationExists()
{
    return holder() != nullptr;
}

void processMessages()
{
    if (QCoreApplication::instance()) // no QApplication yet: no window, nothing pending
        QCoreApplication::processEvents();
}

void shutdownApplication()
{
    // Taken out of the holder first, so that nothing reaches a half-destroyed object.
    Application* app = std::exchange(holder(), nullptr);
    tearingDown = true;
    delete app;
    tearingDown = false;
}

} // namespace r206::app
