// Fonts are cached by pango, cairo and fontconfig for the life of the
// process. The tests drop pango's font map at the end; cairo's and
// fontconfig's caches stay until the process ends, because tearing them down
// while pango's start-up thread may still hold a font aborts the process now
// and then. The leak checker is told that fontconfig's caches stay, so it
// still reports every leak of ours (cairo objects included).
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {
class FontCaches : public ::testing::Environment {
 public:
  void TearDown() override { pango_cairo_font_map_set_default(nullptr); }
};
const auto *registered = ::testing::AddGlobalTestEnvironment(new FontCaches);
}  // namespace
