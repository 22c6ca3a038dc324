// Allocation wrappers: the C library's blocks, with a warning popup in the
// debug mode for requests above 256 MiB, and a free that clears the pointer.
#pragma once

#include <cstddef>

void *callocmy(unsigned count, unsigned size);
void *mallocmy(unsigned size);
template <typename T>
void freeNULL(T **pointer);
void freeNULL_void(void **pointer);

template <typename T>
inline void freeNULL(T **pointer) {
  void *p = *pointer;
  freeNULL_void(&p);
  *pointer = static_cast<T *>(p);
}
void Memory_ResetForTests(void);  // forgets the once-only debug-mode answers
