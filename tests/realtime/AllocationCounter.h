#pragma once

namespace qx::test
{

/** Counts the heap allocations (malloc and operator new alike) that the calling thread makes
    while it is alive. This test program replaces the global allocation functions; under
    AddressSanitizer, whose allocator must stay in place, the sanitizer's allocation hooks count. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    long count() const;

private:
    long start;
};

/** False when the sanitizer refused the hooks, so a zero would prove nothing. */
bool allocationsAreCounted();

} // namespace qx::test
