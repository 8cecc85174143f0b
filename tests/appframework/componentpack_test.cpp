/*
 * Checks the order and the run-once rules of the initialization and finalization steps held by a
 * ComponentPack. The fixture's add() registers a pair of steps for a unit, which append to a
 * shared log, and the tests compare that log with the sequence expected after initialize() and
 * finalize().
 */
#include "appframework/componentpack.h"

#include "common/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using r206::app::ComponentPack;

namespace {

struct PackTest : ::testing::Test {
    ComponentPack pack;
    std::vector<std::string> log;

    void add(const std::string& unit, bool failOnFinalize = false)
    {
        pack.addInitialization([this, unit] { log.push_back("init " + unit); });
        // The step logs before it throws, so a failing step still shows that it ran.
        pack.addFinalization([this, unit, failOnFinalize] {
            log.push_back("final " + unit);
            if (failOnFinalize)
                throw r206::Error("finalise " + unit + " failed");
        });
    }
};

} // namespace

TEST_F(PackTest, FinalisesInReverseOrderOfRegistrationOnce)
{
    add("a");
    add("b");
    add("c");
    pack.initialize();
    pack.initialize(); // already initialised
    EXPECT_TRUE(pack.finalizePending());
    pack.finalize();
    pack.finalize(); // harmless

    EXPECT_EQ(log, (std::vector<std::string>{"init a", "init b", "init c", "final c", "final b", "final a"}));
    EXPECT_TRUE(pack.finalized());
    EXPECT_FALSE(pack.finalizePending());
}

TEST_F(PackTest, EveryFinalisationStepRunsAndTheFirstFailureIsRaised)
{
    add("a", true);
    add("b", true);
    add("c");
    pack.initialize();
    log.clear();

    try {
        pack.finalize();
        FAIL() << "finalize should raise";
    } catch (const r206::Error& e) {
        // Steps run as c, b, a: b is the first to fail, so its error is raised after a has run,
        // and a's later error is not the one reported.
        EXPECT_STREQ(e.what(), "finalise b failed");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"final c", "final b", "final a"}));
    EXPECT_TRUE(pack.finalized());
}

TEST_F(PackTest, FinaliseBeforeInitialiseRunsNoStep)
{
    add("a");
    EXPECT_FALSE(pack.finalizePending());
    pack.finalize();
    EXPECT_TRUE(log.empty());
    // The pack counts as finalized even though no step ran.
    EXPECT_TRUE(pack.finalized());
}

TEST_F(PackTest, InitialiseAgainAfterFinaliseStartsANewCycle)
{
    add("a");
    pack.initialize();
    pack.finalize();
    // The steps stay registered after finalize(), so the second cycle runs them without another
    // add().
    pack.initialize();
    EXPECT_FALSE(pack.finalized());
    EXPECT_TRUE(pack.finalizePending());
    pack.finalize();
    EXPECT_EQ(log, (std::vector<std::string>{"init a", "final a", "init a", "final a"}));
}
