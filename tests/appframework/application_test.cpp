/*
 * Exercises the library's application object from first use to teardown: who owns the
 * QApplication, how objects made through create() are tracked and destroyed, and where
 * handleException() sends an error. The tests run on the AppTest fixture, so the first call of
 * application() in a test brings the object into being and the fixture's TearDown() shuts it down.
 * Error tests hand over exceptions as exception_ptr values built by raised(), then read the
 * outcome from the recording message service or from variables captured by an error callback.
 */
#include "app_fixture.h"

#include "common/errors.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <string>
#include <vector>

using namespace r206::app;

TEST_F(AppTest, CreatesAndDestroysQApplicationWhenTheProcessHasNone)
{
    Application& app = application();
    EXPECT_TRUE(app.ownsQtApplication());
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);

    // The fixture's TearDown() calls this again, so a shutdown with no application object left has
    // to work too.
    shutdownApplication();
    EXPECT_FALSE(applicationExists());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST_F(AppTest, LeavesTheHostsQApplicationAlone)
{
    // The host's QApplication has to exist before the first application() call; otherwise the
    // library would create and own one itself.
    QApplication& host = hostApplication();
    EXPECT_FALSE(application().ownsQtApplication());

    shutdownApplication();
    EXPECT_EQ(QCoreApplication::instance(), &host);
}

TEST_F(AppTest, ReleasesOwnedObjectsInCreationOrderOnTeardown)
{
    Application& app = application();
    std::vector<std::string> destroyed;
    auto track = [&](QObject* object, const char* name) {
        // The slot writes to a local vector, so the tracked objects have to die before the test
        // returns; the shutdown below destroys those still owned.
        QObject::connect(object, &QObject::destroyed, [&destroyed, name] { destroyed.push_back(name); });
        return QPointer<QObject>(object);
    };
    auto first = track(app.create<QWidget>(), "first");
    auto second = track(app.create<QDialog>(), "second");
    auto released = track(app.create<QWidget>(), "released");
    auto module = track(app.create<QObject>(), "module");
    auto* closing = app.create<QWidget>();
    // With this attribute close() only schedules the deletion, so the object disappears when the
    // DeferredDelete events are sent below. Five objects less the released and the closed one
    // leave three owned.
    closing->setAttribute(Qt::WA_DeleteOnClose);
    auto closed = track(closing, "closed");
    EXPECT_EQ(app.ownedCount(), 5u);

    app.release(released.data());
    EXPECT_TRUE(released.isNull());
    EXPECT_FALSE(app.owns(released.data()));
    closing->show();
    closing->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(app.ownedCount(), 3u);

    // The log already holds "released" and "closed"; clearing it leaves just the order in which
    // shutdown destroys the rest.
    destroyed.clear();
    shutdownApplication();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(module.isNull());
    EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "second", "module"}));
}

TEST_F(AppTest, OwnedWindowsNeverEndTheEventLoop)
{
    auto* window = application().create<QWidget>();
    // Qt ends the event loop when the last visible window with this attribute closes, which would
    // stop a host's loop along with a library window.
    EXPECT_FALSE(window->testAttribute(Qt::WA_QuitOnClose));
}

TEST_F(AppTest, ReleaseLaterDestroysOncePendingEventsAreHandled)
{
    Application& app = application();
    QPointer<QWidget> window = app.create<QWidget>();
    // Ownership ends at once, so the count is already 0, while the object itself lives until its
    // deferred deletion is dispatched.
    app.releaseLater(window.data());
    EXPECT_FALSE(window.isNull());
    EXPECT_EQ(app.ownedCount(), 0u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(AppTest, HiddenApplicationWindowIsCreatedOnce)
{
    Application& app = application();
    EXPECT_EQ(app.handle(), nullptr);
    QWidget* handle = app.ensureHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(app.ensureHandle(), handle);
    EXPECT_FALSE(handle->isVisible());
    QPointer<QWidget> alive(handle);
    shutdownApplication();
    EXPECT_TRUE(alive.isNull());
}

// --- Error event --------------------------------------------------------------------------

namespace {
// Throwing and catching keeps the concrete type of the argument, so this serves exception classes
// and plain values such as 42 alike.
std::exception_ptr raised(auto error)
{
    try {
        throw error;
    } catch (...) {
        return std::current_exception();
    }
}
} // namespace

TEST_F(AppTest, DefaultErrorBoxShowsTheMessageWhileNoErrorEventIsSet)
{
    auto& messages = recordMessages();
    application().handleException(raised(r206::DatabaseError("ORA-00942: tabela ou visão não existe")));

    ASSERT_EQ(messages.shown().size(), 1u);
    const auto& box = messages.shown().front();
    EXPECT_EQ(box.text, QStringLiteral("ORA-00942: tabela ou visão não existe"));
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    EXPECT_EQ(box.buttons, (std::vector<MessageButtonText>{{MessageButton::Ok, "OK"}}));
}

TEST_F(AppTest, ErrorEventReceivesErrorsOnceSetAndNoBoxIsShown)
{
    auto& messages = recordMessages();
    std::vector<std::string> received;
    application().setOnException([&](const std::exception& e) { received.emplace_back(e.what()); });

    application().handleException(raised(r206::Error("falhou")));
    // The callback takes a std::exception, so a thrown int reaches it as an exception with a
    // generic text.
    application().handleException(raised(42)); // not an exception class

    EXPECT_EQ(received, (std::vector<std::string>{"falhou", "Erro desconhecido."}));
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(AppTest, SilentAbortShowsNothingWithOrWithoutErrorEvent)
{
    auto& messages = recordMessages();
    application().handleException(raised(r206::Abort()));
    int calls = 0;
    application().setOnException([&](const std::exception&) { ++calls; });
    application().handleException(raised(r206::Abort()));

    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(AppTest, ErrorEventThatFailsFallsBackToTheDefaultBoxWithTheOriginalMessage)
{
    auto& messages = recordMessages();
    // The callback's own failure must not replace the error being reported: one box appears, and
    // it carries "original".
    application().setOnException(
        [](const std::exception&) { throw r206::DatabaseError("ORA-03113: end-of-file on communication channel"); });
    application().handleException(raised(r206::Error("original")));

    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown().front().text, QStringLiteral("original"));
}
