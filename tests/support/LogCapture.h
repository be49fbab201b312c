#pragma once

#include <juce_core/juce_core.h>

namespace qx::test
{

/** The lines that reach the process log from its construction on, without their time stamps. */
class LogCapture
{
public:
    LogCapture();

    juce::StringArray lines() const;

    /** The lines that begin with the given text ("http: ", "api: "). */
    juce::StringArray linesStartingWith (const juce::String& prefix) const;

    bool contains (const juce::String& line) const;

private:
    juce::int64 start = 0;
};

} // namespace qx::test
