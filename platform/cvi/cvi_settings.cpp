// The platform layers' settings file, read with the run-time's ini reader.
#include "cvi_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "cvi_ini_doc.h"
#include "cvi_model.h"

namespace cvi {

// Serves settings from one parsed ini document shared by the whole process. The first lookup
// builds it, and cvi_settings_reload and cvi_settings_use_text replace it; all of them hold
// g_mutex, which the _locked helpers expect their caller to have taken. Lookups hand out copies of
// the strings, so a result outlives a reload. parse_utc_datetime stands apart and touches no
// shared state.
static std::mutex g_mutex;
static IniDoc *g_doc = nullptr;  // read on first use; guarded by g_mutex

static void load_locked() {
  delete g_doc;
  g_doc = new IniDoc();
  g_doc->duplicateChecking = true;
  // With the variable unset or empty the new document stays empty, so lookups fall back to their
  // defaults.
  const char *path = std::getenv("PQ_PLATFORM_SETTINGS");
  if (path && *path && g_doc->readFile(path) != 0) log_line("platform settings \"%s\" not readable; defaults used", path);
}

static const IniDoc &doc_locked() {
  if (!g_doc) load_locked();
  return *g_doc;
}

// Quotes around a whole value are taken off, as in the profile files.
static std::string unquoted(const std::string &v) {
  // The size test keeps a value that is a single quote character from matching as both its ends.
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.substr(1, v.size() - 2);
  return v;
}

std::string setting(const char *section, const char *key, const std::string &defaultValue) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::string *v = doc_locked().get(section, key);
  return v ? unquoted(*v) : defaultValue;
}

bool setting_exists(const char *section, const char *key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  return doc_locked().get(section, key) != nullptr;
}

double setting_number(const char *section, const char *key, double defaultValue) {
  // Both lookups take g_mutex themselves, and it is not recursive, so this function must not be
  // called with the lock held.
  if (!setting_exists(section, key)) return defaultValue;
  std::string text = setting(section, key);
  char *end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // The whole text must be the number: "10 s" stops strtod at the blank and is refused. errno
  // catches 1e999, isfinite catches "inf" and "nan".
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) {
    log_line("platform setting [%s] %s = \"%s\" is not a number; %g used", section, key, text.c_str(), defaultValue);
    return defaultValue;
  }
  return v;
}

std::vector<std::pair<std::string, std::string>> setting_section(const char *section) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<std::pair<std::string, std::string>> out;
  if (const IniSection *s = doc_locked().section(section))
    for (const auto &it : s->items)
      if (!it.key.empty()) out.emplace_back(it.key, unquoted(it.value));
  return out;
}

double scaled_timeout(double seconds) {
  double factor = setting_number("Timeouts", "Factor", 1.0);
  // Zero is kept and makes every scaled time-out 0; only a negative factor is replaced.
  if (factor < 0) factor = 1.0;
  return seconds * factor;
}

bool parse_utc_datetime(const std::string &text, long long *unixSeconds) {
  int y, mo, d, h, mi, s, used = 0;
  // %n stores how many characters were read without counting as a conversion, so text after the
  // seconds fails the length comparison.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
      used != static_cast<int>(text.size()))
    return false;
  if (y < 1900 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60 || h < 0 || mi < 0 || s < 0)
    return false;
  struct tm t = {};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  // timegm normalises t in place: 2023-04-31 comes back as 1 May, and the changed day gives it
  // away.
  time_t u = timegm(&t);
  if (t.tm_mday != d) return false;  // 31 April and the like roll over
  *unixSeconds = static_cast<long long>(u);
  return true;
}

}  // namespace cvi

void cvi_settings_reload(void) {
  std::lock_guard<std::mutex> lock(cvi::g_mutex);
  cvi::load_locked();
}

void cvi_settings_use_text(const char *text) {
  std::lock_guard<std::mutex> lock(cvi::g_mutex);
  delete cvi::g_doc;
  cvi::g_doc = new cvi::IniDoc();
  cvi::g_doc->parse(text ? text : "");
}
