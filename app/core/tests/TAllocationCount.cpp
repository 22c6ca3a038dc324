#include "TAllocationCount.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool Counting = false;
thread_local long Allocations = 0;
thread_local std::size_t LargestAllocation = 0;

}  // namespace

TAllocationCount::TAllocationCount()
{
    Allocations = 0;
    LargestAllocation = 0;
    Counting = true;
}

TAllocationCount::~TAllocationCount()
{
    Counting = false;
}

long TAllocationCount::Count() const
{
    return Allocations;
}

std::size_t TAllocationCount::Largest() const
{
    return LargestAllocation;
}

void *operator new(std::size_t size)
{
    if (Counting) {
        ++Allocations;
        if (size > LargestAllocation)
            LargestAllocation = size;
    }
    if (void *memory = std::malloc(size != 0 ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
