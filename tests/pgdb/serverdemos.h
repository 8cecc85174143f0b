#pragma once
// A test suite that compares the embedded demo with the same demo built on the test server: both
// are built once, before the suite's first test (when a server is given), and removed after it.

#include "demohost/serverdb.h"
#include "support/demodb.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

namespace r206::testsupport {

template <class Suite> class ServerDemoSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const auto server = pgServerUri();
        if (!server)
            return;
        file_ = new DemoFile();
        database_ = new PgDatabase(*server);
        demohost::createServerDemoDatabase(database_->uri(), testOptions());
    }
    static void TearDownTestSuite()
    {
        delete database_;
        delete file_;
        database_ = nullptr;
        file_ = nullptr;
    }
    static inline DemoFile* file_ = nullptr;
    static inline PgDatabase* database_ = nullptr;
};

} // namespace r206::testsupport
