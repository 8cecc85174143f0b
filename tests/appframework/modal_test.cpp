/*
 * Checks the modal and modeless ways of showing a window, the return of the focus to its owner,
 * the wait cursor and the handling of pending events. showModal() blocks in an event loop, so its
 * tests first queue a zero-delay timer that closes, accepts or deletes the window from inside that
 * loop. ModalOwner and WaitCursor work by scope and undo their effect on destruction. Activation
 * is asynchronous, hence the waits around the focus checks.
 */
#include "app_fixture.h"

#include "appframework/modal.h"
#include "appframework/waitcursor.h"

#include <QCursor>
#include <stdexcept>

#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

using namespace r206::app;

TEST_F(AppTest, ShowModalReturnsWhenTheWindowCloses)
{
    auto* window = application().create<QWidget>();
    bool wasModal = false;
    // The window is also the timer's context, so the callback is dropped if the window dies first.
    QTimer::singleShot(0, window, [&] {
        wasModal = window->isVisible() && QApplication::activeModalWidget() == window;
        window->close();
    });
    EXPECT_EQ(showModal(window), 0);
    EXPECT_TRUE(wasModal);
    EXPECT_FALSE(window->isVisible());
    // The modality set for the call must not stay on the window, which may be shown modeless
    // later.
    EXPECT_EQ(window->windowModality(), Qt::NonModal);
}

TEST_F(AppTest, ShowModalReturnsWhenTheWindowIsDestroyed)
{
    QPointer<QWidget> window = application().create<QWidget>();
    // The deletion takes place while showModal() is still running, so that call has to notice it
    // and return without touching the window again.
    QTimer::singleShot(0, [&] { window->deleteLater(); });
    showModal(window.data());
    EXPECT_TRUE(window.isNull());
}

TEST_F(AppTest, ShowModalOfADialogReturnsItsResult)
{
    auto* dialog = application().create<QDialog>();
    QTimer::singleShot(0, dialog, [dialog] { dialog->accept(); });
    EXPECT_EQ(showModal(dialog), QDialog::Accepted);
}

TEST_F(AppTest, AModalWindowWithoutParentBelongsToTheActiveWindowAndGivesTheFocusBack)
{
    application();
    QWidget owner;
    owner.show();
    QApplication::setActiveWindow(&owner);
    // The owner is taken from the active window, so activation has to be complete before
    // showModal() starts.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    auto* window = application().create<QWidget>();
    QWindow* transientParent = nullptr;
    QTimer::singleShot(0, window, [&] {
        // Read while the window is up, because a widget has no window handle until its native
        // window is created.
        transientParent = window->windowHandle() ? window->windowHandle()->transientParent() : nullptr;
        window->close();
    });
    showModal(window);
    EXPECT_EQ(transientParent, owner.windowHandle()) << "window managers keep it above its owner";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner; }, 2000))
        << "the focus goes back to the owner, not the desktop";
}

TEST_F(AppTest, ModalOwnerReactivatesTheWindowThatWasActive)
{
    application();
    QWidget owner, other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    {
        // The constructor notes the active window and the end of this block gives it the
        // activation back, although another window took it meanwhile.
        const ModalOwner modal;
        EXPECT_EQ(modal.owner(), &owner);
        other.activateWindow(); // what a message box does while it is up
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner; }, 2000));
}

TEST_F(AppTest, ShowModelessReturnsAtOnceWithTheWindowShown)
{
    application();
    QWidget window;
    showModeless(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AppTest, WaitCursorIsRestoredAlsoWhenTheActionFails)
{
    application();
    try {
        // Declared inside the try block, so unwinding destroys it and restores the cursor before
        // the handler is entered.
        WaitCursor wait;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("falhou");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(AppTest, ProcessMessagesHandlesPendingEvents)
{
    application();
    bool ran = false;
    // A zero-delay timer needs one pass of the event loop, which the single processMessages() call
    // has to provide.
    QTimer::singleShot(0, [&] { ran = true; });
    processMessages();
    EXPECT_TRUE(ran);
}
