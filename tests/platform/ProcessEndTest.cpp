/*
 * Runs endProcess in death tests: GoogleTest executes the statement in a child process, and the
 * parent compares its exit code and error output.
 */
#include "platform/core/ProcessEnd.h"

#include <gtest/gtest.h>

TEST(ProcessEndDeathTest, endProcess_endsWithTheGivenCode)
{
    EXPECT_EXIT(platform::endProcess(1), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(platform::endProcess(0), ::testing::ExitedWithCode(0), "");
}

TEST(ProcessEndDeathTest, endProcess_tellsTheObserverFirst)
{
    // The observer is set inside the statement and so exists only in the child.
    EXPECT_EXIT(
        {
            platform::setProcessEndObserver([](int code) { fprintf(stderr, "ending with %d\n", code); });
            platform::endProcess(7);
        },
        ::testing::ExitedWithCode(7), "ending with 7");
}
