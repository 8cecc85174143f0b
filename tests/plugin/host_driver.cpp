// Drives r206-host as a user does, from inside its process (loaded with LD_PRELOAD): in the
// report window types a manifest and presses Alt+V, lets the preview show the report's first
// page, closes the preview, and leaves the report window with Alt+S. r206-host then calls
// LibExit, unloads the library and returns from main, where its QApplication goes.
//
// Its last output is "END numeric <before> <after>" without a newline (see host_run.sh): the
// host's "%.2f" of 2.5 when its QApplication started and before the window closes.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

char before[32];
int step = 0;
int settled = 0; // ticks the current window has been on screen
QElapsedTimer clock;

QWidget* shownWindow(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible() && w->windowHandle()
            && w->windowHandle()->isExposed())
            return w;
    return nullptr;
}

// Keys are pressed from a timer of their own: a key that opens a modal window returns only
// when that window closes, and the driver's tick must go on meanwhile.
void pressLater(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWidget> guarded(target);
    QTimer::singleShot(0, [guarded, key, modifiers] {
        if (guarded)
            QTest::keyClick(guarded.data(), key, modifiers);
    });
}

void tick()
{
    const int limit = qEnvironmentVariableIntValue("R206_DRIVER_SECONDS") > 0
                          ? qEnvironmentVariableIntValue("R206_DRIVER_SECONDS")
                          : 60;
    if (clock.elapsed() > limit * 1000) {
        std::fprintf(stderr, "host_driver: nothing happened in %d s at step %d\n", limit, step);
        std::_Exit(124);
    }
    QWidget* report = shownWindow("F_RRelatorioEmbarqueRastreabilidade_v2");
    QWidget* preview = shownWindow("F_Preview");
    switch (step) {
    case 0: // the report window is on screen: type the manifest, then Alt+V
        if (!report)
            return;
        std::fprintf(stderr, "host_driver: the report window is on screen (platform %s)\n",
                     qPrintable(QGuiApplication::platformName()));
        if (auto* manifest = report->findChild<QLineEdit*>(QStringLiteral("edRomaneio"))) {
            report->activateWindow();
            manifest->setFocus();
            QTest::keyClicks(manifest, QStringLiteral("1004"));
            std::fprintf(stderr, "host_driver: manifest typed, Alt+V\n");
            pressLater(report, Qt::Key_V, Qt::AltModifier);
            step = 1;
        }
        return;
    case 1: // the preview shows the report; a few ticks for its pages to be drawn
        if (!preview || ++settled < 10)
            return;
        std::fprintf(stderr, "host_driver: preview shown, closing it\n");
        if (auto* close = preview->findChild<QAbstractButton*>(QStringLiteral("B_Sair")))
            QTimer::singleShot(0, close, &QAbstractButton::click);
        step = 2;
        settled = 0;
        return;
    case 2: // back in the report window: Alt+S leaves it
        if (preview || !report || ++settled < 3)
            return;
        std::fprintf(stderr, "host_driver: preview closed, Alt+S\n");
        std::printf("END numeric %s %.2f", before, 2.5); // no newline: written by the exit's flush
        pressLater(report, Qt::Key_S, Qt::AltModifier);
        step = 3;
        return;
    default:
        return;
    }
}

void start()
{
    std::snprintf(before, sizeof before, "%.2f", 2.5);
    clock.start();
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, &tick);
    timer->start(100);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
