// Text conversion and escaping of the command sets.
#include "xml_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// Unicode of the Windows-1252 bytes 0x80 to 0x9F; 0 where the code page
// leaves the byte undefined.
const uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Returns n whether or not it writes, so xml_render_text counts and writes with the same code and
// both passes agree on the length.
size_t put(char *out, size_t at, const char *bytes, size_t n) {
  if (out) std::memcpy(out + at, bytes, n);
  return n;
}

// One Windows-1252 byte as UTF-8 into b; its length.
size_t utf8_of(unsigned char c, char b[3]) {
  unsigned code = c;
  if (c >= 0x80 && c < 0xA0) code = kCp1252High[c - 0x80];
  // Code 0 covers both the zero byte and the undefined table entries: 0x81 finds entry 1, which is
  // 0, and becomes "?".
  if (code == 0 || (code < 0x20 && code != '\t' && code != '\n' && code != '\r')) {
    b[0] = '?';
    return 1;
  }
  if (code < 0x80) {
    b[0] = static_cast<char>(code);
    return 1;
  }
  // Two bytes carry 5 and 6 bits: 0xE9 gives 0xC3 0xA9.
  if (code < 0x800) {
    b[0] = static_cast<char>(0xC0 | (code >> 6));
    b[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  // Three bytes carry 4, 6 and 6 bits. Byte 0x80 maps to 0x20AC and gives 0xE2 0x82 0xAC.
  b[0] = static_cast<char>(0xE0 | (code >> 12));
  b[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  b[2] = static_cast<char>(0x80 | (code & 0x3F));
  return 3;
}

char cp1252_of(unsigned code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  // The codes 0x80 to 0x9F also come here; they are control characters in Unicode, are not in the
  // table and end as "?".
  for (int i = 0; i < 32; i++)
    if (kCp1252High[i] != 0 && kCp1252High[i] == code) return static_cast<char>(0x80 + i);
  return '?';
}

template <typename T>
std::string format_integer(T value) {
  char text[32];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating zero, so the end pointer sets the length.
  return std::string(text, r.ptr);
}

}  // namespace

bool xml_is_cdata_text(const char *text) {
  if (!text) return false;
  size_t begin = 0, end = std::strlen(text);
  while (begin < end && is_blank(text[begin])) begin++;
  while (end > begin && is_blank(text[end - 1])) end--;
  static const char open[] = "<![CDATA[", close[] = "]]>";
  const size_t no = sizeof open - 1, nc = sizeof close - 1;
  // The opening and closing marks need 9 + 3 bytes, so an empty section of 12 bytes passes and the
  // two marks cannot overlap.
  if (end - begin < no + nc || std::strncmp(text + begin, open, no) != 0) return false;
  // The first closing mark must be the one at the end. In "<![CDATA[a]]>b]]>" the section ends
  // before the b, so the text is not one section and gets escaped.
  const char *first = std::strstr(text + begin + no, close);
  return first == text + end - nc;
}

size_t xml_render_text(const char *text, XmlTextPlace place, char quote, char *out) {
  if (!text) return 0;
  if (place == kXmlElementText && xml_is_cdata_text(text)) return put(out, 0, text, std::strlen(text));
  size_t n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
    // Existing entities are not recognised: "&amp;" in the text is written as "&amp;amp;", so
    // callers pass plain text.
    if (*p == '&')
      n += put(out, n, "&amp;", 5);
    else if (*p == '<')
      n += put(out, n, "&lt;", 4);
    else if (*p == '>' && place == kXmlElementText)
      n += put(out, n, "&gt;", 4);
    else if (place == kXmlAttributeValue && *p == static_cast<unsigned char>(quote))
      n += quote == '"' ? put(out, n, "&quot;", 6) : put(out, n, "&apos;", 6);
    else {
      char b[3];
      size_t k = utf8_of(*p, b);
      n += put(out, n, b, k);
    }
  }
  return n;
}

std::string xml_utf8_to_cp1252(const char *text) {
  std::string out;
  if (!text) return out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    unsigned c = *p;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) {
      out += '?';
      p++;
      continue;
    }
    // The mask drops the length bits of the lead byte: 0xC3 & 0x1F is 3, and with 0xA9 following,
    // (3 << 6) | 0x29 is 0xE9.
    unsigned code = more == 0 ? c : c & (0x3F >> more);
    int i = 1;
    // The terminating zero is no continuation byte, so a sequence cut off by the end of the text
    // stops here and nothing is read past it.
    for (; i <= more && (p[i] & 0xC0) == 0x80; i++) code = (code << 6) | (p[i] & 0x3F);
    if (i <= more) {  // cut short: the lead byte alone stands for nothing
      out += '?';
      p++;
      continue;
    }
    // A code below the smallest for its length is an overlong form: 0xC0 0xAF decodes to 0x2F, is
    // under 0x80 and becomes "?" instead of a slash.
    const unsigned smallest[] = {0, 0x80, 0x800, 0x10000};
    out += code < smallest[more] ? '?' : cp1252_of(code);
    p += more + 1;
  }
  return out;
}

std::string xml_number(int value) { return format_integer(value); }
std::string xml_number(unsigned value) { return format_integer(value); }

// std::to_chars writes as printf does in the C locale ("%g": precision 6).
std::string xml_number(double value) {
  // Six significant digits remain: 1234567.0 becomes "1.23457e+06". Values that need more digits
  // must go through the integer forms.
  char text[64];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, r.ptr);
}
