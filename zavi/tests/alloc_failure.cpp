// The wrapped allocation calls; see alloc_failure.h.
#include "alloc_failure.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" {
// Replaces the allocation calls by the linker's wrap convention: calls arrive at the __wrap_
// functions, which forward to the __real_ ones. A test arms the n-th allocation to fail, runs its
// code, then asks whether the failure happened and how many blocks are still live.
void *__real_malloc(size_t size);
void *__real_calloc(size_t count, size_t size);
void *__real_realloc(void *p, size_t size);
char *__real_strdup(const char *s);
void __real_free(void *p);
}

namespace {

std::atomic<long> armed{0};
std::atomic<long> asked{0};
std::atomic<bool> failed{false};
std::atomic<long> live{0};

// True when this allocation is the one to fail.
bool Fails()
{
    // Counting starts at 1 and goes on past the failure, so just one allocation fails per arming.
    long n = ++asked;
    if (armed != 0 && n == armed) {
        failed = true;
        return true;
    }
    return false;
}

} // namespace

namespace alloc_failure {

void FailAt(long n)
{
    asked = 0;
    failed = false;
    // Armed last, so a stale count cannot match; 0 disarms. The live count is not reset.
    armed = n;
}

long Asked() { return asked; }
bool Failed() { return failed; }
long Live() { return live; }

} // namespace alloc_failure

extern "C" {

void *__wrap_malloc(size_t size)
{
    if (Fails())
        return nullptr;
    void *p = __real_malloc(size);
    if (p)
        ++live;
    return p;
}

void *__wrap_calloc(size_t count, size_t size)
{
    if (Fails())
        return nullptr;
    void *p = __real_calloc(count, size);
    if (p)
        ++live;
    return p;
}

void *__wrap_realloc(void *p, size_t size)
{
    if (Fails())
        return nullptr;
    void *q = __real_realloc(p, size);
    // Only a null p makes a new block; a resized one is already counted.
    if (q && p == nullptr)
        ++live;
    return q;
}

char *__wrap_strdup(const char *s)
{
    if (Fails())
        return nullptr;
    char *p = __real_strdup(s);
    if (p)
        ++live;
    return p;
}

void __wrap_free(void *p)
{
    if (p)
        --live;
    __real_free(p);
}
}
