// Feeder labels of a variable. Definition feeders count from 1 ("Abgang%d",
// "Aktiv%d", "Unit%d"), the module's feeder index from 0 (0 the
// transformer feed).
#include "m4_naming.h"

#include <cstdio>
#include <cstring>

#include "definition/def_registry.h"
#include "shell/custom_naming.h"
#include "shell/shell_standins.h"

namespace {
enum { kKindRT4 = 17, kNames = 5, kUnitText = 61 };

int feeder_of(const char *name) {
  if (std::strstr(name, "Trafo")) return 0;
  const char *at = std::strstr(name, "Abgang");
  int n = -1;
  if (at && std::sscanf(at, "Abgang %d", &n) == 1 && n >= 1 && n <= 11) return n;
  return -1;
}

void copy(char *out, size_t size, const char *text) {
  if (text && text[0]) std::snprintf(out, size, "%s", text);
}

bool is_current(const char *name) {
  const char *info = std::strchr(name, '#');
  return info && info[1] == '[' && (info[2] == 'A' || info[2] == 'a');
}
}  // namespace

int get_mapping_names(int kind, const char *name, int, char (*names)[kInfoCaptionSize], char *description,
                      char *unit) {
  if (!name || !names || !unit) return 0;
  unit[0] = '\0';
  for (int k = 0; k < kNames; k++) names[k][0] = '\0';
  const int index = feeder_of(name);
  if (index < 0) return 0;
  const int n = index + 1;
  char key[32];
  const bool online = kind == kKindRT4;

  // The custom unit: the definition's, or for the online kind the one the
  // recorder's last reply gave (whose flag always counts as read).
  int mode = 0;
  char text[kUnitText] = "";
  bool haveText = false;
  if (online) {
    mode = get_m4_einheit();
    const char *given = get_m4_unit(index);
    if (given) std::snprintf(text, sizeof text, "%s", given);
    haveText = given != nullptr;
  } else {
    std::snprintf(key, sizeof key, "Unit%d", n);
    if (get_int("Einheit", 1, &mode) != 0) mode = 0;
    haveText = mode == 1 && get_string(key, 0, text, sizeof text) == 0;
  }
  if (mode == 1 && haveText) std::snprintf(unit, kInfoFeederUnitSize, "[%s]", text);

  int active = 1;
  if (online) {
    active = *get_m4_aktiv(index);
  } else {
    std::snprintf(key, sizeof key, "Aktiv%d", n);
    // A feeder whose flag cannot be read counts as active.
    if (get_int(key, 1, &active) != 0) active = 1;
  }
  if (active) {
    if (online) {
      // The online settings carry no description.
      copy(names[0], kInfoCaptionSize, get_m4_abgang(index, 0));
      for (int p = 1; p <= 3; p++) copy(names[p], kInfoCaptionSize, get_m4_abgang(index, p));
    } else {
      copy(names[0], kInfoCaptionSize, Abgang_Name(n));
      if (description) copy(description, kInfoDescriptionSize, Abgang_Beschreibung(n));
      for (int p = 1; p <= 3; p++) copy(names[p], kInfoCaptionSize, Phase_Name(n, p));
    }
  }
  if (!is_current(name)) unit[0] = '\0';
  return 0;
}
