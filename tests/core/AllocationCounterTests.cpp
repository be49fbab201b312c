/*
 * Checks that the allocation counter notices heap use by the C functions, operator new and a JUCE
 * heap block. Each case runs between the making of a fresh counter and the reading of its count.
 */
#include <gtest/gtest.h>

#include "support/AllocationCounter.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace
{
// Kept where the optimiser must assume someone reads it, so no allocation is elided.
void* volatile sink = nullptr;

void keep (void* p) { sink = p; }
} // namespace

TEST (AllocationCounter, SeesMallocCallocReallocAndNewAlike)
{
    // Without working counting every case below would fail for the same reason, so the test stops
    // here.
    ASSERT_TRUE (qx::test::allocationsAreCounted());

    struct Case
    {
        const char* what;
        std::function<void()> allocate;
    };

    const Case cases[] = {
        { "malloc", [] { auto* p = std::malloc (64); keep (p); std::free (p); } },
        { "calloc", [] { auto* p = std::calloc (8, 8); keep (p); std::free (p); } },
        { "realloc", [] { auto* p = std::realloc (nullptr, 64); keep (p); std::free (p); } },
        { "operator new", [] { auto* p = new int (1); keep (p); delete p; } },
        { "a JUCE heap block", [] { juce::HeapBlock<float> block (256); keep (block.get()); block.realloc (4096); keep (block.get()); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const qx::test::AllocationCounter counter;
        c.allocate();
        // At least one, not exactly one: the heap block allocates and then grows from 256 to 4096
        // floats.
        EXPECT_GE (counter.count(), 1);
    }
}
