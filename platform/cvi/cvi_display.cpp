// The installed live display, if any (see cvi_display.h).
#include "cvi_display.h"

namespace cvi {

static const DisplayHooks *g_display = nullptr;
static unsigned long long g_extensionRevision = 0;

void set_display(const DisplayHooks *hooks) { g_display = hooks; }
const DisplayHooks *display() { return g_display; }

void note_extension_change() { g_extensionRevision++; }
unsigned long long extension_revision() { return g_extensionRevision; }

}  // namespace cvi
