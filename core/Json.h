#pragma once

#include <juce_core/juce_core.h>

namespace qx
{

/** True only for a JSON object: JUCE's var::isObject also holds for arrays. */
inline bool isJsonObject (const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

} // namespace qx
