#pragma once
// The demo database of the report tests: the shared test database with the scale manifest
// (many products, each over several pages), opened through the C interface's library as the
// host opens it and attached under the alias "Data_Base"; created once per test program.

#include "support/demodb.h"

namespace r206::reports::testing {

/// Boxes of the demo database's scale manifest.
inline constexpr long kScaleBoxes = 3000;

using testsupport::runProgram;
using testsupport::TempDir;

inline testsupport::SharedDemoDatabase& demoDatabase()
{
    auto options = testsupport::testOptions();
    options.scale = kScaleBoxes;
    testsupport::SessionOptions session;
    session.link = testsupport::SessionOptions::Link::Library;
    session.nlsParameters = false;
    return testsupport::SharedDemoDatabase::instance(options, session);
}

} // namespace r206::reports::testing
