// One strict rule for addresses: every field that takes an address (and every
// address stored for a station) goes through it, so an address accepted in
// one dialog is never refused, or half-read, by another.
#include "ip_address_text.h"

#include <cctype>
#include <cstddef>

int IP_Address_FormatCheck(const char *address) {
  if (address == nullptr) return 1;
  int parts = 0, sum = 0;
  const char *p = address;
  for (;;) {
    // one number: at least one digit; its value is capped so that a long
    // run of digits cannot overflow on its way past 255
    int value = 0, digits = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
      if (value <= 255) value = value * 10 + (*p - '0');
      ++digits;
      ++p;
    }
    if (digits == 0 || value > 255) return 1;
    ++parts;
    sum += value;
    if (*p == '\0') break;
    if (*p != '.' || parts == 4) return 1;  // a stray character or a fifth number
    ++p;
  }
  return parts == 4 && sum != 0 ? 0 : 1;
}

int check_correct_ip(const char *text) { return IP_Address_FormatCheck(text) == 0 ? 1 : 0; }

int remove_points(char *text, int direction) {
  if (text == nullptr) return 0;
  const char from = direction == 0 ? '.' : ' ';
  const char to = direction == 0 ? ' ' : '.';
  for (char *p = text; *p != '\0'; ++p)
    if (*p == from) *p = to;
  return 0;
}
