#pragma once

#include <juce_core/juce_core.h>

namespace qx::test
{

/** The whole text of the process-wide log. */
juce::String logText();

/** The lines that the process-wide log gained since this watch was made. */
class LogWatch
{
public:
    LogWatch();
    juce::String text() const;
    bool has (const juce::String& part) const { return text().contains (part); }

private:
    juce::int64 start;
};

} // namespace qx::test
