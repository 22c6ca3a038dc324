// Allocation-failure injection for the daemon's modules: the test program
// is linked with --wrap for malloc, calloc, realloc and strdup, so every
// allocation the daemon's code asks for passes through these counters.
// Armed with n, the n-th allocation from then on fails (returns NULL).
#ifndef ALLOC_FAILURE_H
#define ALLOC_FAILURE_H

#include <cstddef>

namespace alloc_failure {

// The n-th allocation from now fails; 0 disarms.
void FailAt(long n);
// Allocations asked for since the last FailAt.
long Asked();
// True when the armed failure happened.
bool Failed();
// Blocks that the wrapped calls handed out and that were not freed.
long Live();

} // namespace alloc_failure

#endif
