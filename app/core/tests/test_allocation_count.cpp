// The tests' allocation counter: every form of operator new is counted and
// freed by its own delete (a sanitizer build reports a mismatched pair).
#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "TAllocationCount.h"

namespace {

TEST(AllocationCount, EveryFormOfNewIsCountedAndFreedByItsDelete)
{
    long allocations = 0;
    std::size_t largest = 0;
    {
        TAllocationCount count;
        ::operator delete(::operator new(10));
        ::operator delete[](::operator new[](20));
        ::operator delete(::operator new(30, std::nothrow));
        ::operator delete[](::operator new[](40, std::nothrow));
        ::operator delete(::operator new(50), 50);
        ::operator delete[](::operator new[](60), 60);
        ::operator delete(::operator new(70, std::nothrow), std::nothrow);
        ::operator delete[](::operator new[](80, std::nothrow), std::nothrow);
        allocations = count.Count();
        largest = count.Largest();
    }
    EXPECT_EQ(allocations, 8);
    EXPECT_EQ(largest, 80u);
}

// The library's temporary buffer (stable sorts and merges) takes nothrow
// memory and returns it to the plain delete.
TEST(AllocationCount, TheTemporaryBufferOfTheLibraryIsCounted)
{
    long allocations = 0;
    {
        TAllocationCount count;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        std::pair<int *, std::ptrdiff_t> buffer = std::get_temporary_buffer<int>(1000);
        ASSERT_NE(buffer.first, nullptr);
        std::return_temporary_buffer(buffer.first);
#pragma GCC diagnostic pop
        allocations = count.Count();
    }
    EXPECT_EQ(allocations, 1);
}

}  // namespace
