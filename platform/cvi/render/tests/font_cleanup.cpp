// Fonts are cached by pango and fontconfig for the life of the process; the
// tests hand the caches back at the end so the leak checker sees only ours.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

namespace {
class FontCaches : public ::testing::Environment {
 public:
  void TearDown() override {
    pango_cairo_font_map_set_default(nullptr);
    cairo_debug_reset_static_data();
    FcFini();
  }
};
const auto *registered = ::testing::AddGlobalTestEnvironment(new FontCaches);
}  // namespace
