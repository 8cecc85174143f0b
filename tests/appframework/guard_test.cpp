/*
 * Checks that exceptions thrown in slots, timer callbacks and window event handlers end up in the
 * application's error callback and do not escape into Qt's event loop. GuardTest installs a
 * callback that collects the messages in errors, and the tests compare that list after driving
 * connectGuarded(), guarded(), GuardedWidget or runGuarded(). An r206::Abort is swallowed without
 * an entry.
 */
#include "app_fixture.h"

#include "appframework/guard.h"
#include "common/errors.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <string>
#include <vector>

using namespace r206::app;

namespace {

// The guard is tested under a host's plain QApplication, so nothing but the guard itself
// stands between a throwing handler and Qt's event loop.
class GuardTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The host's QApplication comes first, so that application() finds it and does not create
        // its own. The callback captures this, which holds because TearDown() shuts the library
        // down before the fixture is destroyed.
        hostApplication();
        application().setOnException([this](const std::exception& e) { errors.emplace_back(e.what()); });
    }
    std::vector<std::string> errors;
};

// No Q_OBJECT is needed, since the members are connected by pointer and not by name.
class Receiver : public QObject {
public:
    void fail() { throw r206::Error("member failed"); }
    void take(bool checked) { last = checked; }
    bool last = false;
};

class KeyWindow : public GuardedWidget {
public:
    std::vector<int> keys;
    bool refuseClose = false;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F5)
            throw r206::Error("key failed");
        if (event->key() == Qt::Key_F6)
            throw r206::Abort();
        keys.push_back(event->key());
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Qt creates a close event as accepted, so swallowing this exception alone would still let
        // the window close; the guard also has to turn the event down.
        if (refuseClose)
            throw r206::Error("close failed");
        event->accept();
    }
};

} // namespace

TEST_F(GuardTest, SlotExceptionReachesTheErrorEventAndLaterClicksRun)
{
    QPushButton button;
    int runs = 0;
    bool fail = true;
    connectGuarded(&button, &QPushButton::clicked, &button, [&] {
        ++runs;
        if (fail)
            throw r206::Error("slot failed");
    });

    button.click();
    fail = false;
    button.click();

    EXPECT_EQ(runs, 2);
    EXPECT_EQ(errors, (std::vector<std::string>{"slot failed"}));
}

TEST_F(GuardTest, SlotsTakeTheSignalsArgumentsOrFewerAndMayBeMembers)
{
    QPushButton button;
    // A click on a checkable button emits toggled(true) and then clicked(true), so both recorded
    // flags become true. fail() takes no parameter although clicked carries one.
    button.setCheckable(true);
    Receiver receiver;
    bool seen = false;
    connectGuarded(&button, &QPushButton::clicked, &button, [&](bool checked) { seen = checked; });
    connectGuarded(&button, &QPushButton::toggled, &receiver, &Receiver::take);
    connectGuarded(&button, &QPushButton::clicked, &receiver, &Receiver::fail);

    button.click();

    EXPECT_TRUE(seen);
    EXPECT_TRUE(receiver.last);
    EXPECT_EQ(errors, (std::vector<std::string>{"member failed"}));
}

TEST_F(GuardTest, EventLoopGoesOnAfterAGuardedHandlerFails)
{
    QEventLoop loop;
    QObject context;
    bool laterRan = false;
    QTimer::singleShot(0, &context, guarded([] { throw r206::Error("timer failed"); }));
    QTimer::singleShot(0, &context, guarded([] { throw r206::Abort(); }));
    // The zero-delay timers fail first; this later one is reached, and ends the loop, only if the
    // loop survived them.
    QTimer::singleShot(5, &context, [&] {
        laterRan = true;
        loop.quit();
    });

    EXPECT_NO_THROW(loop.exec());
    EXPECT_TRUE(laterRan);
    EXPECT_EQ(errors, (std::vector<std::string>{"timer failed"}));
}

TEST_F(GuardTest, WindowEventHandlersRunGuarded)
{
    KeyWindow window;
    window.show();

    QTest::keyClick(&window, Qt::Key_F5);
    QTest::keyClick(&window, Qt::Key_F6); // silent abort
    // The key after the two throwing ones shows that the window still handles events.
    QTest::keyClick(&window, Qt::Key_A);

    EXPECT_EQ(errors, (std::vector<std::string>{"key failed"}));
    EXPECT_EQ(window.keys, (std::vector<int>{Qt::Key_A}));
}

TEST_F(GuardTest, WindowStaysOpenWhenItsCloseHandlerFails)
{
    KeyWindow window;
    window.show();
    window.refuseClose = true;
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(errors, (std::vector<std::string>{"close failed"}));

    window.refuseClose = false;
    EXPECT_TRUE(window.close());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(GuardTest, RunGuardedTellsWhetherTheActionFinished)
{
    EXPECT_TRUE(runGuarded([] {}));
    // False stands for an action that threw; its error has already been reported by then.
    EXPECT_FALSE(runGuarded([] { throw r206::Error("direct"); }));
    EXPECT_EQ(errors, (std::vector<std::string>{"direct"}));
}
