#pragma once
// Shared pieces of the window tests: the application with a recording message service and
// an error event that keeps what it receives, a shipping report over rows in memory, and
// helpers to show and activate a window on the offscreen platform.

#include "appframework/application.h"
#include "appframework/messages.h"
#include "reportengine/memorydatasource.h"
#include "reportengine/report.h"

#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace r206::reportframework {
class TF_Preview;
}

namespace r206::reportframework::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Shows the window and waits until it is active (so that focus events arrive).
    static void showActive(QWidget* window);

    r206::app::RecordingMessageService* messages = nullptr;
    std::vector<std::string> errors; ///< texts the error event received
};

/// Rows PRODUTO, LOTE, CAIXAS, PESO; `rows` rows, enough for rows / 45 pages or so.
std::unique_ptr<report::MemoryDataSource> shippingRows(int rows);
/// The shipping test layout bound to `source`, device "Screen".
std::unique_ptr<report::Report> shippingReport(report::DataSource* source);

/// Runs `body` inside the nested loop of a modal window: polls the active modal window and
/// hands it to body until body returns true (done). Gives up (and fails) after `timeoutMs`.
void whenModal(const std::function<bool(QWidget*)>& body, int timeoutMs = 10000);

/// Shows `report` in a new preview window as TF_Print_Form5::Preview does (Execute, modal) and
/// runs `body` once the report is generated into it; the window is closed afterwards (by the
/// exit button when body left it open). Fails when body did not run or the window stayed open.
void executePreview(report::Report* report, const std::function<void(TF_Preview&)>& body);

/// The folder the screenshots go to (created on demand).
QString screenshotDir();

} // namespace r206::reportframework::test
