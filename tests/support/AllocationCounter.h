#pragma once

namespace qx::test
{

/** Counts the heap allocations (malloc, calloc, realloc and operator new alike) that the calling
    thread makes while it is alive, for checking that audio-thread code allocates nothing. The
    test programs replace the global allocation functions; under AddressSanitizer, whose
    allocator must stay in place, the sanitizer's allocation hooks count instead. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    long count() const;

private:
    long start;
};

/** False when the sanitizer refused the hooks, so a zero would prove nothing. */
bool allocationsAreCounted();

} // namespace qx::test
