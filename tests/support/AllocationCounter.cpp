#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local int allocations = 0;
thread_local int watchers = 0;

void* allocate (std::size_t size)
{
    if (watchers > 0)
        ++allocations;

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateOrNull (std::size_t size) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

// Every form that frees with std::free is replaced, so that no pair mixes two allocators.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

namespace qx::test
{

AllocationCounter::AllocationCounter() : startCount (allocations) { ++watchers; }
AllocationCounter::~AllocationCounter() { --watchers; }
int AllocationCounter::count() const { return allocations - startCount; }

} // namespace qx::test
