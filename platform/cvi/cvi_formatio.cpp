// Fmt: our reading of the run-time's output formats, in the C locale.
#include "cvi_formatio.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cvi_errors.h"

namespace {
// The defaults mean "not given": precision -1 becomes six digits, expDigits -1 keeps the exponent
// as printf writes it, and width 0 adds no padding.
struct Modifiers {
  int precision = -1;
  bool scientific = false;
  int expDigits = -1;
  int width = 0;
  bool hex = false;
};

// Reads an optional bracketed list and moves *p past the "]". No bracket at all counts as success
// with the defaults kept; on failure *p is not moved.
bool parse_modifiers(const char **p, Modifiers *m) {
  const char *s = *p;
  if (*s != '[') return true;
  s++;
  while (*s && *s != ']') {
    char c = *s++;
    int n = -1;
    // strtol moves s past the digits, so modifiers follow each other without separators:
    // "[e3p2w10]" reads as e 3, p 2, w 10. A letter without a number leaves n at -1, which p and w
    // refuse and e accepts.
    if (std::isdigit(static_cast<unsigned char>(*s))) n = static_cast<int>(std::strtol(s, const_cast<char **>(&s), 10));
    switch (c) {
      case 'p': if (n < 0) return false; m->precision = n; break;
      case 'e': m->scientific = true; m->expDigits = n; break;
      case 'w': if (n < 0) return false; m->width = n; break;
      case 'x': m->hex = true; break;
      default: return false;
    }
  }
  if (*s != ']') return false;
  *p = s + 1;
  return true;
}

// Rewrites the exponent of printf's "%e" to expDigits digits. For 1234.5 with precision 2 and
// expDigits 3, "1.23e+03" becomes "1.23e+003"; with expDigits 1 it becomes "1.23e+3". Only leading
// zeros are removed, so an exponent of 10 keeps both digits.
std::string scientific(double v, int precision, int expDigits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision < 0 ? 6 : precision, v);
  std::string s = buf;
  size_t e = s.find('e');
  if (e == std::string::npos || expDigits <= 0) return s;  // inf, nan
  std::string mant = s.substr(0, e), sign = s.substr(e + 1, 1), digits = s.substr(e + 2);
  while (static_cast<int>(digits.size()) > expDigits && digits[0] == '0') digits.erase(0, 1);
  // Zeros in front and the pieces appended one by one: g++ 12 at -O2 warns
  // falsely about inserting a text at the front and about the chained form.
  if (static_cast<int>(digits.size()) < expDigits) digits = std::string(static_cast<size_t>(expDigits) - digits.size(), '0') + digits;
  std::string out = mant;
  out += 'e';
  out += sign;
  out += digits;
  return out;
}

// Pads on the left; a text longer than the width is kept whole.
std::string pad(const std::string &s, int width) {
  return static_cast<int>(s.size()) < width ? std::string(width - s.size(), ' ') + s : s;
}
}  // namespace

// The result is built in out and copied to target only at the end. A refused format therefore
// leaves target untouched, and target may itself be passed as a "%s" value.
int Fmt(char *target, const char *format, ...) {
  if (!target || !format || std::strncmp(format, "%s<", 3) != 0) return UIEInvalidArgument;
  va_list ap;
  va_start(ap, format);
  std::string out;
  int items = 0;
  for (const char *p = format + 3; *p;) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    // "%%" writes one percent sign, takes no argument and is not counted as an item.
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    char kind = p[1];
    p += 2;
    Modifiers m;
    if (!parse_modifiers(&p, &m)) {
      va_end(ap);
      return UIEInvalidArgument;
    }
    char buf[128];
    std::string text;
    switch (kind) {
      case 'f': {
        double v = va_arg(ap, double);
        if (m.scientific) {
          text = scientific(v, m.precision, m.expDigits);
        } else {
          std::snprintf(buf, sizeof buf, "%.*f", m.precision < 0 ? 6 : m.precision, v);
          text = buf;
        }
        break;
      }
      case 'd':
      case 'i': {
        int v = va_arg(ap, int);
        std::snprintf(buf, sizeof buf, m.hex ? "%x" : "%d", v);
        text = buf;
        break;
      }
      case 's': {
        const char *v = va_arg(ap, const char *);
        text = v ? v : "";
        break;
      }
      default:
        va_end(ap);
        return UIEInvalidArgument;
    }
    out += pad(text, m.width);
    items++;
  }
  va_end(ap);
  // The target's size is not known here, so the caller must provide room for the whole text and
  // its terminator.
  std::memcpy(target, out.c_str(), out.size() + 1);
  return items;
}
