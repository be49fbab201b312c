#pragma once

namespace qx::test
{

/** Counts the heap allocations that the calling thread makes while it is alive, for checking
    that audio-thread code allocates nothing. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    int count() const;

private:
    int startCount;
};

} // namespace qx::test
