// Naming over the current definition (get_string, get_int) and the message
// texts. Definition values count only in their first 60 characters; no label
// grows past its 260-character buffer.
#include "custom_naming.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "custom_strings.h"
#include "messages.h"
#include "shell_services.h"
#include "shell_standins.h"
#include "version_info.h"
#include "vlm695.h"

enum { kValueLength = 60 };

static int g_configuredType = INT_MIN;  // read once per run
static char g_flagCaption[4], g_flagCharacter[4];
static bool g_flagsFetched = false;

static std::string message(float number) { return LRST(number); }

// The buffer must hold kNameSize characters, also where it is a caller's own text.
static char *result(char *buffer, const std::string &text) {
  CopyText(buffer, kNameSize, text.c_str());
  return buffer;
}

// The definition value of the key, cut to 60 characters; "" when missing.
static std::string definition_value(const char *key) {
  char value[kNameSize] = "";
  services::get_string(key, 1, value, sizeof value);
  value[kValueLength] = '\0';
  return value;
}

static std::string feeder_key(int feeder) { return "Abgang" + std::to_string(feeder); }
static std::string phase_key(int feeder, int phase) {
  return "Abgang" + std::to_string(feeder) + "Phase" + std::to_string(phase);
}

// Name (before the first "@") and description (up to the next "@").
static bool split_at(const std::string &value, std::string *name, std::string *description) {
  // A value of Pump@Cellar@x gives Pump and Cellar. Without an "@" both strings stay as the caller
  // set them.
  size_t at = value.find('@');
  if (at == std::string::npos) return false;
  *name = value.substr(0, at);
  size_t next = value.find('@', at + 1);
  *description = value.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
  return true;
}

// The text lives in one static buffer that the next call overwrites, so copy it before asking for
// another feeder. A definition without "@" is not taken as a name: the default word and number
// appear here, while Abgang_Beschreibung returns that definition whole.
char *Abgang_Name(int feeder) {
  static char buffer[kNameSize];
  std::string name, description;
  if (split_at(definition_value(feeder_key(feeder).c_str()), &name, &description)) return result(buffer, name);
  return result(buffer, message(2.002f) + std::to_string(feeder));
}

char *Abgang_Beschreibung(int feeder) {
  static char buffer[kNameSize];
  std::string value = definition_value(feeder_key(feeder).c_str()), name, description;
  return result(buffer, split_at(value, &name, &description) ? description : value);
}

char *Phase_Name(int feeder, int phase) {
  static char buffer[kNameSize];
  std::string name, description;
  if (split_at(definition_value(phase_key(feeder, phase).c_str()), &name, &description)) return result(buffer, name);
  // Phases above 3 share one message, which gets no number appended.
  return result(buffer, phase > 3 ? message(2.003f) : message(2.004f) + std::to_string(phase));
}

char *Phase_Beschreibung(int feeder, int phase) {
  static char buffer[kNameSize];
  std::string name, description;
  // The result of the split is not needed: without "@" the description stays empty, unlike
  // Abgang_Beschreibung, which falls back to the whole value.
  split_at(definition_value(phase_key(feeder, phase).c_str()), &name, &description);
  return result(buffer, description);
}

int MessGrosse_Einheit_Abgang_Ermitteln(const char *descriptor, char *label, char *unit, int *feeder) {
  char quantity[64] = "", statistic[64] = "", connection[64] = "", source[64] = "";
  int number = 0;
  // The descriptor "1I max 1N Abgang 2" gives quantity I, feeder 3, unit [A] and a label from
  // messages 2.012 and 2.007. The width 63 leaves room for the terminator, and missing words stay
  // empty.
  std::sscanf(descriptor ? descriptor : "", "%63s %63s %63s %63s %d", quantity, statistic, connection, source, &number);
  const char *q = (quantity[0] == '1' || quantity[0] == '2') ? quantity + 1 : quantity;
  *feeder = std::strcmp(source, "Trafo") == 0 ? 1 : (std::strcmp(source, "Abgang") == 0 ? number + 1 : 0);

  // "rms" here and "1N" below add no word to the label; an unknown or missing word shows as "-?-".
  std::string statisticWord = std::strcmp(statistic, "max") == 0   ? message(2.007f)
                              : std::strcmp(statistic, "min") == 0 ? message(2.008f)
                              : std::strcmp(statistic, "rms") == 0 ? ""
                                                                   : "-?-";
  std::string connectionWord = std::strcmp(connection, "Line") == 0 ? message(2.009f)
                               : std::strcmp(connection, "3N") == 0 ? message(2.010f)
                               : std::strcmp(connection, "1N") == 0 ? ""
                                                                    : "-?-";
  static const struct {
    const char *quantity;
    float word;
    const char *unit;
  } kQuantities[] = {
      {"U", 2.011f, "[V]"},   {"I", 2.012f, "[A]"},      {"P", 2.013f, "[W]"},       {"Q", 2.014f, "[VAr]"},
      {"S", 2.015f, "[VA]"},  {"Lambda", 2.016f, "[1]"}, {"CosPhi", 2.017f, "[1]"}, {"W", 2.018f, "[Wh]"},
      {"Wq", 2.019f, "[VArh]"},
  };
  std::string word = "-?-";
  // An unknown quantity keeps this empty unit and the word "-?-".
  unit[0] = '\0';
  for (const auto &row : kQuantities) {
    if (std::strcmp(q, row.quantity) == 0) {
      word = message(row.word);
      CopyText(unit, kNameSize, row.unit);
      if (row.quantity[0] == 'U') *feeder = 1;  // every voltage belongs to the whole installation
      break;
    }
  }
  if (!connectionWord.empty()) word += " " + connectionWord;
  if (!statisticWord.empty()) word += " " + statisticWord;
  CopyText(label, kNameSize, word.c_str());
  return 0;
}

char *SummenAbgangName(const int *flags, int withWord, char *text) {
  // Runs are shortened in steps. Flags for 1, 2, 3 and 5 become marks that start with 1-101, and
  // the blanks are then tidied to "1-3 5". Two neighbours such as 1 and 2 have nothing between
  // them to replace and stay "1 2".
  char marks[13];
  for (int i = 0; i < 12; i++) marks[i] = flags[i] ? '1' : '0';
  marks[12] = '\0';
  bool open = false;
  for (int i = 0; i < 12; i++) {
    if (marks[i] == '0') {
      open = false;
    } else if (!open) {
      open = true;
    } else if (i + 1 < 12 && marks[i + 1] == '1') {
      marks[i] = '-';  // inside a run
    }
  }
  char list[64] = "";
  for (int i = 0; i < 12; i++) {
    char piece[8];
    if (marks[i] == '1') std::snprintf(piece, sizeof piece, "%d ", i + 1);
    else std::snprintf(piece, sizeof piece, "%s", marks[i] == '0' ? " " : "-");
    // Twelve set flags would need at most 27 characters, nine numbers of two and three of three
    // with their blanks, so the list fits.
    std::strcat(list, piece);
  }
  // Each number brings its own blank, which has to go where a dash follows.
  Replace(list, " -", "-");
  for (int i = 0; i < 6; i++) {
    // Joining one pair can leave another, so the passes repeat to bring long runs down.
    Replace(list, "--", "-");
    Replace(list, "  ", " ");
  }
  Trim(list);
  if (withWord == 1) return result(text, message(2.020f) + " (" + list + ")");
  return result(text, list);
}

static bool begins_with(const char *text, const char *prefix) { return Instr(1, text, prefix) == 1; }
static bool begins_with_any(const char *text, std::initializer_list<const char *> prefixes) {
  for (const char *p : prefixes)
    if (begins_with(text, p)) return true;
  return false;
}

static void set_labels(int *labels, int first, int count, float from) {
  // Messages are numbered in thousandths: 2.029 with a count of 3 gives 2.029, 2.030 and 2.031.
  for (int i = 0; i < count; i++) labels[first + i] = LRSTi(from + i / 1000.0f);
}

int get_phase_label(int kind, const char *variable, const char *quantity, int *labels) {
  const char *v = variable ? variable : "", *q = quantity ? quantity : "";
  const int system = services::messystemflag();
  // Later assignments win: these defaults come first, then the variable, the system flag and last
  // the line-to-line setting may replace them. The caller's array needs room for four entries.
  set_labels(labels, 0, 3, 2.029f);
  if (begins_with_any(v, {"Ump", "Imp", "UN", "IN"})) labels[0] = LRSTi(2.032f);
  if (begins_with_any(v, {"Urms1V", "Urms2V"})) set_labels(labels, 0, 3, 2.033f);
  if ((system == 2 || system == 3 || system == 4) && kind == 3) set_labels(labels, 0, 3, 2.036f);
  bool oldFile = DataFile_ReferenceDate() < 20040101 && (system == 2 || system == 4);
  if (system == 2 && begins_with_any(q, {"P", "Q", "S", "L", "A", "C"}) && oldFile) {
    set_labels(labels, 0, 3, 2.039f);
    // On this path labels[3] stays as the caller had it.
    return 0;
  }
  labels[3] = LRSTi((kind == 13 || std::strstr(v, "event_")) ? 2.042f : 2.043f);
  int lineToLine = 0;
  // A return of 2 counts as no setting, so the value falls back to 0.
  if (services::get_int("FLICKER_HARM_VERKETTET", 1, &lineToLine) == 2) lineToLine = 0;
  if (lineToLine != 1) return 0;
  bool powerLike = begins_with_any(q, {"P", "Q", "C"});
  bool systemWithoutLines = system == 0 || system == 2 || system == 4;
  switch (kind) {
    case 2:
    case 11: {
      if (begins_with(q, "I") && systemWithoutLines) return 0;
      int deviceType = 0;
      if (services::get_int("DeviceType", 1, &deviceType) == 2) deviceType = 0;
      if (deviceType == 4 && powerLike && systemWithoutLines) return 0;
      set_labels(labels, 0, 4, 2.044f);
      // Replaces the third of the four labels just set, so it has to follow them.
      if (powerLike) labels[2] = LRSTi(2.048f);
      break;
    }
    case 3: set_labels(labels, 0, 4, 2.049f); break;
    case 4: {
      char first[64] = "";
      // The first word of the quantity is compared as a whole, not as a prefix as in the tests
      // above.
      std::sscanf(q, "%63s", first);
      for (const char *word : {"maxUrms2V", "minUrms2V", "maxUrms1V", "minUrms1V", "Urms1V", "Urms2V"})
        if (std::strcmp(first, word) == 0) set_labels(labels, 0, 4, 2.053f);
      break;
    }
    case 8:
      if (std::strstr(v, "event_") && begins_with_any(v, {"UV ", "IV "})) set_labels(labels, 0, 4, 2.057f);
      break;
    default: break;
  }
  return 0;
}

// Works in place, so code must have room for kNameSize characters. UL1_2 loses everything from
// "_2" on, finds the UL1 row and becomes message 2.077, a blank and message 2.024. An unknown code
// comes back empty.
char *KanalBezeichnung(char *code) {
  std::string c = code, suffix;
  size_t at;
  if ((at = c.find("_1")) != std::string::npos) {
    c.erase(at);
    suffix = message(2.023f);
  } else if ((at = c.find("_2")) != std::string::npos) {
    c.erase(at);
    suffix = message(2.024f);
  }
  static const struct {
    const char *code;
    float label;
  } kChannels[] = {
      {"UL1", 2.077f},  {"UL2", 2.078f},  {"UL3", 2.079f}, {"UL12", 2.080f}, {"UL23", 2.081f},
      {"UL31", 2.082f}, {"UL32", 2.083f}, {"UL13", 2.084f}, {"UN", 2.085f},  {"IL1", 2.086f},
      {"IL2", 2.087f},  {"IL3", 2.088f},  {"IN", 2.089f},
  };
  for (const auto &row : kChannels) {
    if (c == row.code) {
      char label[kNameSize];
      // Without a suffix the joining blank is left over at the end, hence the Trim.
      CopyText(label, sizeof label, (message(row.label) + " " + suffix).c_str());
      Trim(label);
      return result(code, label);
    }
  }
  code[0] = '\0';
  return code;
}

char *InserModelName(char *text) {
  // The type is asked once, so a later change shows only after Naming_ResetForTests. Types other
  // than 3 and 4 leave the text as it is.
  if (g_configuredType == INT_MIN) g_configuredType = GetProgrammType();
  if (g_configuredType != 3 && g_configuredType != 4) return text;
  std::string work = text, model = message(g_configuredType == 3 ? 2.091f : 2.090f);
  ReplaceAllText(&work, "#brannt4410#", model);
  return result(text, work);
}

static const char *flag_mark(const char *mark) {
  // The caller passes mark before the arrays are filled. That works because mark points into one
  // of them, so the text fetched here is what it then shows. The device type is asked again on
  // each call.
  if (!g_flagsFetched) {
    CopyText(g_flagCaption, sizeof g_flagCaption, LRST(2.092f));  // marks of at most 3 characters
    CopyText(g_flagCharacter, sizeof g_flagCharacter, LRST(2.093f));
    g_flagsFetched = true;
  }
  int deviceType = 0;
  if (services::get_int("DeviceType", 1, &deviceType) == 2) deviceType = 0;
  return deviceType == 4 ? mark : "";
}

const char *FlaggedCaption(void) { return flag_mark(g_flagCaption); }
const char *FlaggedCharacter(void) { return flag_mark(g_flagCharacter); }

// Marks the stored answers as unread, so the next calls fetch the type and the marks again.
void Naming_ResetForTests(void) {
  g_configuredType = INT_MIN;
  g_flagsFetched = false;
}
