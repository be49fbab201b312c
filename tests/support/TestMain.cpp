/*
 * Runs the tests in a fresh home folder, made before JUCE starts and deleted after it shuts down
 * unless QX_KEEP_TEST_HOME is set.
 */
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "support/PrivateHome.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto home = qx::test::makePrivateHome();
    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    if (std::getenv ("QX_KEEP_TEST_HOME") == nullptr)
        home.deleteRecursively();

    return result;
}
