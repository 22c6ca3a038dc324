// Stand-ins for the panel collection, the definition registry, the
// evaluation file-type panel, the language change and the graph number
// formats, until those modules exist. They load and centre panels through the
// run-time and answer the registry through a hook.
#include "shell_standins.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cvi_userint.h"
#include "vlm695.h"

static DefinitionIntLookup g_definitionLookup = nullptr;
static DefinitionStringLookup g_definitionStrings = nullptr;
int messystemflag = 0;
static int g_cursorMoves = 0;
static std::vector<std::string> g_linkCalls;
static int g_checkVersionAnswer = 1;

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

int get_string(const char *key, int, char *buffer, int size) {
  const char *value = g_definitionStrings ? g_definitionStrings(key) : nullptr;
  if (!value) return 2;
  if (size <= 0) return 0;
  size_t n = std::strcspn(value, "\r\n");
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  std::memcpy(buffer, value, n);
  buffer[n] = '\0';
  return 0;
}

void AusgabeFormatErmitteln(double, double *factor, char *format) {
  *factor = 1.0;
  std::strcpy(format, "%.3f");
}

void Standins_SetDefinitionLookup(DefinitionIntLookup lookup) { g_definitionLookup = lookup; }
int Standins_CursorMoves(void) { return g_cursorMoves; }
void Standins_SetDefinitionStrings(DefinitionStringLookup lookup) { g_definitionStrings = lookup; }

void Standins_Reset(void) {
  g_definitionLookup = nullptr;
  g_definitionStrings = nullptr;
  messystemflag = 0;
  g_cursorMoves = 0;
  g_linkCalls.clear();
  g_checkVersionAnswer = 1;
}

void set_corvantype_for_install(const char *typeWord) {
  g_linkCalls.push_back(std::string("set_corvantype_for_install ") + (typeWord ? typeWord : ""));
}

int checkversion(int type, const char *, char *versionText) {
  g_linkCalls.push_back("checkversion " + std::to_string(type));
  if (versionText) std::strcpy(versionText, "V1");
  return g_checkVersionAnswer;
}

int SetDirectDevice(int kind, const char *deviceAddress, const char *serialNumber, const char *tcpIpAddress, int link,
                    const char *firmwareVersion) {
  auto text = [](const char *t) { return std::string(t ? t : ""); };
  g_linkCalls.push_back("SetDirectDevice " + std::to_string(kind) + " " + text(deviceAddress) + " " +
                        text(serialNumber) + " [" + text(tcpIpAddress) + "] " + std::to_string(link) + " " +
                        text(firmwareVersion));
  return 0;
}

int ResetDirectDevice(void) {
  g_linkCalls.push_back("ResetDirectDevice");
  return 0;
}

void Set_init_change_def(int flag) { g_linkCalls.push_back("Set_init_change_def " + std::to_string(flag)); }

std::vector<std::string> Standins_LinkCalls(void) { return g_linkCalls; }
void Standins_SetCheckVersionAnswer(int answer) { g_checkVersionAnswer = answer; }
