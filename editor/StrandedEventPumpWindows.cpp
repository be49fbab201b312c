#include "editor/StrandedEventPump.h"

// Windows hands every message to its loop: nothing is left waiting.
struct StrandedEventPump::Watch
{
};

StrandedEventPump::StrandedEventPump (juce::Component&) {}
StrandedEventPump::~StrandedEventPump() = default;
