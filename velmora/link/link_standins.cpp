#include "link_standins.h"

#include "definition_block.h"

namespace {
DefToXmlTranslator g_translator = nullptr;
float g_onlineHz = 0;
}  // namespace

void LinkStandins_SetTranslator(DefToXmlTranslator translator) { g_translator = translator; }
void LinkStandins_SetOnlineNominalFrequency(float hz) { g_onlineHz = hz; }
void LinkStandins_Reset(void) {
  g_translator = nullptr;
  g_onlineHz = 0;
}

int cv1_def_to_xml(char *buffer, int size) {
  return g_translator && size > 0 ? g_translator(buffer, size) : 0;
}

float GetOnlineNominalFrequency(void) { return g_onlineHz; }

