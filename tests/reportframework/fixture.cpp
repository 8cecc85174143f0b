/*
 * Surrounds each window test with a recording message service and an error handler, builds the
 * shipping report over rows in memory, and drives modal windows from a timer. whenModal just
 * queues its first tick and returns, so it must come before the call that blocks; the ticks then
 * run inside that call's nested event loop. executePreview relies on this order to reach a preview
 * while Execute is still running.
 */
#include "fixture.h"

#include "common/variant.h"
#include "reportframework/preview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace r206::reportframework::test {

void WindowTest::SetUp()
{
    auto service = std::make_unique<app::RecordingMessageService>();
    // Kept as a plain pointer because ownership moves to the application; it is good until
    // TearDown takes the service away.
    messages = service.get();
    app::application().setMessageService(std::move(service));
    app::application().setOnException([this](const std::exception& e) { errors.emplace_back(e.what()); });
}

void WindowTest::TearDown()
{
    // The handler captures this, so it must be gone before the fixture is destroyed.
    app::application().setOnException({});
    app::application().setMessageService(nullptr);
    messages = nullptr;
    QApplication::processEvents();
}

void WindowTest::showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

std::unique_ptr<report::MemoryDataSource> shippingRows(int rows)
{
    auto source = std::make_unique<report::MemoryDataSource>(
        std::vector<std::string>{"PRODUTO", "LOTE", "CAIXAS", "PESO"});
    const char* products[] = {"Picanha bovina resfriada", "Contrafilé bovino congelado", "Alcatra em bife",
                              "Fraldinha bovina", "Músculo traseiro"};
    for (int i = 0; i < rows; ++i) {
        source->addRow({Variant(QString::fromUtf8(products[i % 5]).toStdString() + " " + std::to_string(i + 1)),
                        Variant("L" + std::to_string(20250300 + i)), Variant(static_cast<double>(i % 12 + 1)),
                        Variant(18.25 * (i % 7 + 1))});
    }
    return source;
}

std::unique_ptr<report::Report> shippingReport(report::DataSource* source)
{
    auto report = report::Report::load(QStringLiteral(":/layouts/embarque.json"));
    report->setDataSource(source);
    report->setDeviceType("Screen");
    return report;
}

namespace {

// Polls for the modal window; each tick schedules a copy of itself, so nothing refers to
// itself and nothing is left behind when polling ends.
struct ModalTick {
    std::function<bool(QWidget*)> body;
    // Shared by the copies, so the time limit covers the whole polling and not a single tick.
    std::shared_ptr<QElapsedTimer> timer;
    int timeoutMs;

    void operator()() const
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && body(modal))
            return;
        if (timer->elapsed() > timeoutMs) {
            ADD_FAILURE() << "no modal window came up";
            // Closing the window ends its nested loop; otherwise the blocked caller would hang
            // after the failure.
            if (modal)
                modal->close();
            return;
        }
        QTimer::singleShot(20, *this);
    }
};

} // namespace

void whenModal(const std::function<bool(QWidget*)>& body, int timeoutMs)
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    QTimer::singleShot(0, ModalTick{body, timer, timeoutMs});
}

void executePreview(report::Report* report, const std::function<void(TF_Preview&)>& body)
{
    TF_Preview preview;
    bool ran = false;
    whenModal([&](QWidget* modal) {
        // Being visible is not enough: body has to wait until the report is generated into this
        // very preview.
        if (modal != &preview || !preview.Executed())
            return false;
        ran = true;
        body(preview);
        if (preview.isVisible())
            preview.B_Sair->Click();
        return true;
    });
    preview.Execute(report);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(preview.isVisible());
}

QString screenshotDir()
{
    const QString dir = QStringLiteral(R206_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return dir;
}

} // namespace r206::reportframework::test
