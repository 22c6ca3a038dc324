#include "harmonic_list.h"

namespace {
int g_selected = 1;  // the fundamental
}

int HarmonicList_Decode(int v, int *harmonic, int *flag) {
  int order = v, kind = 0, result = v - 2;
  if (v >= 100) {
    order = v - 100;
    kind = 1;
    result = v - 100;
  } else if (v < 2) {
    order = -1;
    kind = -1;
    result = v;
  }
  if (harmonic) *harmonic = order;
  if (flag) *flag = kind;
  return result;
}

int GetNoOfHarmonicFromListBox(int *harmonic, int *flag) { return HarmonicList_Decode(g_selected, harmonic, flag); }

void HarmonicList_SetSelectedValue(int value) { g_selected = value; }
