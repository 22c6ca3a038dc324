// Stand-ins for the panel collection, the definition registry, the
// evaluation file-type panel, the language change and the graph number
// formats, until those modules exist. They load and centre panels through the
// run-time and answer the registry through a hook.
#include "shell_standins.h"

#include <cstring>

#include "cvi_userint.h"
#include "vlm695.h"

static DefinitionIntLookup g_definitionLookup = nullptr;
static int g_cursorMoves = 0;

int MyNewPanel(int parent, const char *title, int top, int left, int height, int width) {
  return NewPanel(parent, title, top, left, height, width);
}

int MyLoadPanel(int parent, const char *fileName, int resourceId, int windowKind) {
  if (parent == 0 && windowKind != 0) parent = g_MainPanelHandle;
  return LoadPanel(parent, fileName, resourceId);
}

int LoadPopupPanelAndCenterItToMainPanel(const char *fileName, int resourceId, int referencePanel, int noPopup) {
  int panel = LoadPanel(0, fileName, resourceId);
  if (panel < 0) return panel;
  int top = 0, left = 0, height = 0, width = 0, h = 0, w = 0;
  if (referencePanel > 0) {
    GetPanelAttribute(referencePanel, ATTR_TOP, &top);
    GetPanelAttribute(referencePanel, ATTR_LEFT, &left);
    GetPanelAttribute(referencePanel, ATTR_HEIGHT, &height);
    GetPanelAttribute(referencePanel, ATTR_WIDTH, &width);
  } else {
    GetScreenSize(&height, &width);
  }
  GetPanelAttribute(panel, ATTR_HEIGHT, &h);
  GetPanelAttribute(panel, ATTR_WIDTH, &w);
  SetPanelPos(panel, top + (height - h) / 2, left + (width - w) / 2);
  if (!noPopup) InstallPopup(panel);
  return panel;
}

void Menu_Options_Choose_Proc(int, int, void *, int) {}

int Move_FileTypePanel_CursorPosition(double) {
  g_cursorMoves++;
  return 0;
}

int get_int(const char *key, int count, int *values) {
  return g_definitionLookup ? g_definitionLookup(key, count, values) : 2;
}

void AusgabeFormatErmitteln(double, double *factor, char *format) {
  *factor = 1.0;
  std::strcpy(format, "%.3f");
}

void Standins_SetDefinitionLookup(DefinitionIntLookup lookup) { g_definitionLookup = lookup; }
int Standins_CursorMoves(void) { return g_cursorMoves; }
void Standins_Reset(void) {
  g_definitionLookup = nullptr;
  g_cursorMoves = 0;
}
