#pragma once
// What the error windows' tests set up alike: the application and a fake connection behind
// the "Data_Base" database; afterwards the error window's report hook is cleared, the
// application shut down and the database closed.

#include "../dbaccess/fakedriver.h"

#include "appframework/application.h"
#include "dbaccess/database.h"
#include "errors/erro.h"

#include <gtest/gtest.h>

#include <memory>

namespace r206::errors::fixtures {

struct WindowFixture : ::testing::Test {
    db::testing::FakeConnection fake;
    std::unique_ptr<db::Database> database;

    void SetUp() override
    {
        app::application();
        database = std::make_unique<db::Database>();
        database->setDatabaseName("Data_Base");
        database->setHandle(&fake);
    }

    void TearDown() override
    {
        TF_Erro::setInconsistencyReport(nullptr);
        app::shutdownApplication();
        database.reset();
    }
};

} // namespace r206::errors::fixtures
