#include "link_standins.h"

#include <cstdlib>

#include "definition_block.h"

namespace {
DefToXmlTranslator g_translator = nullptr;
float g_onlineHz = 0;
DefinitionValueLookup g_values = nullptr;
}  // namespace

void LinkStandins_SetTranslator(DefToXmlTranslator translator) { g_translator = translator; }
void LinkStandins_SetOnlineNominalFrequency(float hz) { g_onlineHz = hz; }
void LinkStandins_SetDefinitionValues(DefinitionValueLookup lookup) { g_values = lookup; }
void LinkStandins_Reset(void) {
  g_translator = nullptr;
  g_onlineHz = 0;
  g_values = nullptr;
}

__attribute__((weak)) int cv1_def_to_xml(char *buffer, int size) {
  return g_translator && size > 0 ? g_translator(buffer, size) : 0;
}

__attribute__((weak)) float GetOnlineNominalFrequency(void) { return g_onlineHz; }

// Values separated by blanks, read as the registry reads numbers.
__attribute__((weak)) int get_float(const char *key, int count, float *values) {
  const char *text = g_values && key ? g_values(key) : nullptr;
  if (!text) return 2;
  for (int i = 0; i < count; i++) {
    char *end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text) return 1;
    values[i] = static_cast<float>(v);
    text = end;
  }
  return 0;
}
