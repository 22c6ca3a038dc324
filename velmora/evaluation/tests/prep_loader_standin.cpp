#include "prep_loader_standin.h"

#include <sstream>

namespace prepfix {
namespace {
Loader g_loader;

int stand_in(IndexDat *, const char *names, const unsigned short *channels, void **results, double, double, int,
             int *recordCount, int mode, char *version, int *sizes) {
  g_loader.calls++;
  g_loader.lastMode = mode;
  std::istringstream words(names ? names : "");
  std::string name;
  int i = 0;
  for (; words >> name; i++) {
    g_loader.asked.push_back(name);
    auto found = g_loader.variables.find({name, channels[i]});
    if (found == g_loader.variables.end()) continue;
    const std::string &bytes = found->second;
    results[i] = callocmy(static_cast<unsigned>(bytes.size() + 1), 1);
    std::memcpy(results[i], bytes.data(), bytes.size());
    // The bytes per record the variable's records give it; a header value's
    // bytes negative, as the reader gives them.
    const int size = static_cast<int>(bytes.size());
    if (sizes && g_loader.headerValues.count(name))
      sizes[i] = -size;
    else if (sizes)
      sizes[i] = g_loader.records > 0 ? size / g_loader.records : 0;
  }
  // Its records in every mode, so availability runs show what they derive.
  *recordCount = g_loader.records;
  std::snprintf(version, 9, "%s", g_loader.version.c_str());
  return i;
}
}  // namespace

Loader &loader() { return g_loader; }

void use_loader() {
  g_loader = Loader();
  PrepFrame_SetLoader(stand_in);
}
}  // namespace prepfix
