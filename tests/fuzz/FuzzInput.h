#pragma once

#include "core/Utf8Text.h"

#include <cstdint>
#include <cstdlib>

namespace qx::fuzz
{

/** The input as text, decoded as the program decodes outside bytes. */
inline juce::String textOf (const std::uint8_t* data, std::size_t size)
{
    return textFromUtf8 (data, size);
}

/** Stops the run with a crash report: a property that must hold did not. */
inline void require (bool condition)
{
    if (! condition)
        std::abort();
}

} // namespace qx::fuzz
