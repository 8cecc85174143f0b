#pragma once
// What the search windows' tests set up alike: the application, a fake connection behind the
// "Data_Base" database, the errors the application's error event receives, and a dialog run
// inside its own modal loop by a script.

#include "../dbaccess/fakedriver.h"

#include "appframework/application.h"
#include "appframework/messages.h"
#include "dbaccess/database.h"

#include <QDialog>
#include <QHeaderView>
#include <QPoint>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace r206::search::fixtures {

/// A statement kept as lines, as the connection receives it: each line ended by a line break.
inline std::string statement(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

struct WindowFixture : ::testing::Test {
    db::testing::FakeConnection fake;
    std::unique_ptr<db::Database> database;
    /// What the application's error event received.
    std::vector<std::string> errors;
    /// Set when a script left its dialog open (the dialog was then cancelled).
    bool leftOpen = false;

    void SetUp() override
    {
        app::application();
        database = std::make_unique<db::Database>();
        database->setDatabaseName("Data_Base");
        database->setHandle(&fake);
        app::application().setOnException([this](const std::exception& e) { errors.emplace_back(e.what()); });
    }

    void TearDown() override
    {
        app::shutdownApplication();
        database.reset();
    }

    /// Calls `open`, which shows `dialog` modally, and runs `script` inside the dialog's loop; a
    /// dialog the script leaves open is cancelled. Returns what `open` returns.
    template <class Open> auto runModal(QDialog* dialog, const std::function<void()>& script, Open open)
    {
        QTimer::singleShot(0, dialog, [&, dialog] {
            script();
            if (dialog->isVisible()) {
                leftOpen = true;
                dialog->done(QDialog::Rejected);
            }
        });
        return open();
    }

    /// Clicks the title of a grid's column.
    static void clickTitle(QTableView* grid, int column)
    {
        QHeaderView* header = grid->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    }
};

/// The same, with the message boxes the application would show recorded instead.
struct RecordingFixture : WindowFixture {
    app::RecordingMessageService* messages = nullptr;

    void SetUp() override
    {
        app::application();
        auto recorder = std::make_unique<app::RecordingMessageService>();
        messages = recorder.get();
        app::application().setMessageService(std::move(recorder));
        WindowFixture::SetUp();
    }
};

} // namespace r206::search::fixtures
