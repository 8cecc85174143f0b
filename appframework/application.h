#pragma once
// The library's application object: owns the library's windows, creates a QApplication only
// when the process has none, keeps the hidden application window, and receives every error
// that escapes an event handler of a library window (see guard.h).
//
// There is one per library, reached through application(). It is created on first use and
// torn down by shutdownApplication() only, never by the process's exit: owned objects are
// destroyed in creation order, then the QApplication if this object created it. Left alive
// at exit, they stay as they are (Qt's own static objects may be gone by then).
//
// A process without any display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), where Qt's
// default platform would abort it, gets a QApplication on the offscreen platform: hidden work
// goes on, and noDisplay() tells the callers that must show a window. The plug-in's load
// creates it with QtStart::OnFirstWindow: the QApplication then comes with the first window,
// message box or hidden application window, so that loading the library builds no window.

#include "appframework/messages.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QApplication;
class QWidget;

namespace r206::app {

/// When the application object makes sure the process has a QApplication.
enum class QtStart {
    Now,           ///< when the application object is created
    OnFirstWindow, ///< with the first window, message box or hidden application window
};

class Application {
public:
    /// The error event: receives every error a library window lets escape, except the silent
    /// abort (r206::Abort), which is dropped before it gets here.
    using ErrorEvent = std::function<void(const std::exception&)>;

    explicit Application(QtStart start = QtStart::Now);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// True when this object created the process's QApplication (and will destroy it).
    bool ownsQtApplication() const { return qtApp_ != nullptr; }
    /// Makes sure the process has a QApplication: the host's when it has one, else one of
    /// this object's own, created once.
    void ensureQt();

    // --- Module-level instances ----------------------------------------------------------
    /// Notes an instance that the object owns from now on, whether or not its window has
    /// been built (see InstanceSlot); forgotten again when it is released.
    void declareInstance(std::string name) { instances_.push_back(std::move(name)); }
    void forgetInstance(const std::string& name);
    /// The instances it owns, in creation order.
    const std::vector<std::string>& instances() const { return instances_; }

    // --- Ownership ---------------------------------------------------------------------
    /// Creates an object owned by the application object (the QApplication first, if needed).
    template <class T, class... Args> T* create(Args&&... args)
    {
        ensureQt();
        auto* object = new T(std::forward<Args>(args)...);
        adopt(object);
        return object;
    }
    /// Takes ownership of an existing object. Windows taken over never end the process's
    /// event loop when they close.
    void adopt(QObject* object);
    bool owns(const QObject* object) const;
    /// Objects still alive that the application object owns.
    std::size_t ownedCount() const;
    /// Destroys the object now (owned or not) and forgets it.
    void release(QObject* object);
    /// Destroys the object once pending events have been handled.
    void releaseLater(QObject* object);

    // --- Hidden application window -------------------------------------------------------
    /// Creates the hidden application window the first time; later calls return the same one.
    QWidget* ensureHandle();
    /// The hidden window, or nullptr before ensureHandle().
    QWidget* handle() const { return handle_.data(); }

    // --- Errors ---------------------------------------------------------------------------
    void setOnException(ErrorEvent event) { onException_ = std::move(event); }
    const ErrorEvent& onException() const { return onException_; }
    /// Hands an error to the error event, or while none is set to the default error box.
    /// The silent abort shows nothing. An error raised by the error event itself is shown
    /// in the default error box with the original message. Never throws.
    void handleException(std::exception_ptr error) noexcept;
    /// The default error box: the error's text, the standard "Error" caption, an OK button.
    void showException(const std::exception& error);

    // --- Message boxes -------------------------------------------------------------------
    MessageService& messageService() { return *messages_; }
    /// Replaces the message service (nullptr restores the QMessageBox one); returns the old.
    std::unique_ptr<MessageService> setMessageService(std::unique_ptr<MessageService> service);
    /// Installs the source of standard captions and button texts (empty: design texts).
    void setTextProvider(TextProvider provider) { textProvider_ = std::move(provider); }
    QString standardText(StandardText text) const;

    /// Caption of plain information boxes.
    const QString& title() const { return title_; }
    void setTitle(QString title) { title_ = std::move(title); }

private:
    void releaseOwned();

    QApplication* qtApp_ = nullptr;
    std::vector<QPointer<QObject>> owned_;
    std::vector<std::string> instances_;
    QPointer<QWidget> handle_;
    ErrorEvent onException_;
    std::unique_ptr<MessageService> messages_;
    TextProvider textProvider_;
    QString title_ = QStringLiteral("r206");
};

/// The library's application object, created on first use.
Application& application();
/// Creates the application object with the given start of the QApplication, unless it
/// already exists (then it is returned as it is).
Application& startApplication(QtStart start);
/// True while the application object exists.
bool applicationExists();
/// Tears the application object down (see above); a later application() makes a new one.
void shutdownApplication();

/// True when the windows go to Qt's offscreen platform: the running QGuiApplication's, or
/// before there is one, the platform QT_QPA_PLATFORM names.
bool offscreenPlatform();

/// Destroys a library object. A window whose QApplication (the host's) has already ended
/// cannot be destroyed any more; it is kept as it is until the process ends.
void destroyObject(QObject* object);

/// True when no window of the library can reach a screen: the process has no display, and
/// the library's own QApplication runs (or will run) on the offscreen platform.
bool noDisplay();

/// Handles the pending events of the thread's event loop and returns (the framework's
/// "process pending window messages").
void processMessages();

} // namespace r206::app
