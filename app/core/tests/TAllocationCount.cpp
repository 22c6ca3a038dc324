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

// Every form of operator new and delete that is not over-aligned is
// replaced, so that whatever allocates (std::get_temporary_buffer asks for
// nothrow memory and gives it back to the plain delete) frees with the
// function that matches: a form left to the library would pair the
// library's allocation with this file's free.
namespace {

void *Allocate(std::size_t size) noexcept
{
    if (Counting) {
        ++Allocations;
        if (size > LargestAllocation)
            LargestAllocation = size;
    }
    return std::malloc(size != 0 ? size : 1);
}

void *AllocateOrThrow(std::size_t size)
{
    if (void *memory = Allocate(size))
        return memory;
    throw std::bad_alloc();
}

}  // namespace

void *operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}

void *operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return Allocate(size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return Allocate(size);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, const std::nothrow_t &) noexcept
{
    std::free(memory);
}
