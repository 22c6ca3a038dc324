// Allocation wrappers. In the debug mode a request above 256 MiB shows a
// warning first and is then made all the same; each wrapper asks once per run
// whether the debug mode is on.
#include "custom_memory.h"

#include <cstdint>
#include <cstdlib>

#include "cvi_userint.h"
#include "vlm695.h"

static const uint64_t kWarnAbove = 268435456;  // 256 * 1024 * 1024
static int g_callocDebug = -1, g_mallocDebug = -1;

static bool debug_mode(int *answer) {
  if (*answer < 0) *answer = IsDebugingModeCorvan2Enabled();
  return *answer != 0;
}

void *callocmy(unsigned count, unsigned size) {
  // The product in 64 bits: in 32 bits 65536 x 65536 wraps to 0.
  if (debug_mode(&g_callocDebug) && static_cast<uint64_t>(count) * size > kWarnAbove)
    MessagePopup("callocmy(): Size error", "Requested memory > 256MB");
  return std::calloc(count, size);
}

void *mallocmy(unsigned size) {
  if (debug_mode(&g_mallocDebug) && static_cast<uint64_t>(size) > kWarnAbove)
    MessagePopup("mallocmy(): Size error", "Requested memory > 256MB");
  return std::malloc(size);
}

void freeNULL_void(void **pointer) {
  if (pointer && *pointer) {
    std::free(*pointer);
    *pointer = nullptr;
  }
}

void Memory_ResetForTests(void) { g_callocDebug = g_mallocDebug = -1; }
