// Windows-1252 bytes of the model as UTF-8 for pango, cairo and SVG.
#pragma once

#include <string>

namespace cvi {
std::string cp1252_to_utf8(const std::string &text);
}
