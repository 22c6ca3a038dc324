// Test helper: counts the allocations made through operator new (plain,
// array, nothrow) on the calling thread while an object of it lives, and
// notes the largest. A test executable that links TAllocationCount.cpp has
// those forms and their deletes replaced for this; other threads and other
// times pass straight to malloc and free.
#ifndef CV2APP_CORE_TESTS_TALLOCATIONCOUNT_H
#define CV2APP_CORE_TESTS_TALLOCATIONCOUNT_H

#include <cstddef>

class TAllocationCount {
public:
    TAllocationCount();
    ~TAllocationCount();
    TAllocationCount(const TAllocationCount &) = delete;
    TAllocationCount &operator=(const TAllocationCount &) = delete;

    long Count() const;
    std::size_t Largest() const;
};

#endif
