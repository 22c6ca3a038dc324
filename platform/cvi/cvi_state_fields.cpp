// Field codec of the panel-state records (see cvi_state_fields.h).
#include "cvi_state_fields.h"

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace cvi {

// Writes and reads one-line records whose fields are separated by blanks. The writer escapes
// whatever could be taken for a separator; the reader splits the record in its constructor and
// hands the fields out one by one, so reads must follow the order and kinds of the writes. The
// first failure clears ok_ for good and later reads return their fallback, so a caller can read a
// whole record and test ok() once.
void StateFieldWriter::sep() {
  if (!out_.empty()) out_ += ' ';
}

StateFieldWriter &StateFieldWriter::num(long long v) {
  sep();
  out_ += std::to_string(v);
  return *this;
}

StateFieldWriter &StateFieldWriter::real(double v) {
  char buf[40];
  // 17 significant digits identify any double: 0.1 is written as 0.10000000000000001.
  snprintf(buf, sizeof buf, "%.17g", v);
  sep();
  out_ += buf;
  return *this;
}

StateFieldWriter &StateFieldWriter::text(const std::string &v) {
  sep();
  out_ += '"';  // marks the field, so an empty text is still one field
  // Unsigned, so that byte 0xE9 prints as %E9 instead of being sign-extended to eight digits. The
  // text a b becomes "a%20b, with no closing quote.
  for (unsigned char ch : v) {
    if (ch > 0x20 && ch < 0x7F && ch != '%' && ch != '"') {
      out_ += static_cast<char>(ch);
    } else {
      char hex[4];
      snprintf(hex, sizeof hex, "%%%02X", ch);
      out_ += hex;
    }
  }
  return *this;
}

StateFieldReader::StateFieldReader(const std::string &record) {
  size_t k = 0;
  while (k < record.size()) {
    size_t end = record.find(' ', k);
    if (end == std::string::npos) end = record.size();
    // Runs of blanks yield no empty fields.
    if (end > k) fields_.push_back(record.substr(k, end - k));
    k = end + 1;
  }
}

const std::string *StateFieldReader::field() {
  if (!ok_ || next_ >= fields_.size()) {
    ok_ = false;
    return nullptr;
  }
  return &fields_[next_++];
}

long long StateFieldReader::num(long long min, long long max) {
  const std::string *f = field();
  if (!f) return min;
  char *end;
  errno = 0;
  long long v = std::strtoll(f->c_str(), &end, 10);
  // Trailing characters, overflow and values out of range all fail; min is returned so that the
  // caller still gets a value within its range.
  if (*end || errno || v < min || v > max) {
    ok_ = false;
    return min;
  }
  return v;
}

double StateFieldReader::real() {
  const std::string *f = field();
  if (!f) return 0.0;
  char *end;
  double v = std::strtod(f->c_str(), &end);
  if (*end || f->empty()) {
    ok_ = false;
    return 0.0;
  }
  return v;
}

std::string StateFieldReader::text() {
  const std::string *f = field();
  if (!f) return "";
  if (f->empty() || (*f)[0] != '"') {
    ok_ = false;
    return "";
  }
  std::string out;
  for (size_t k = 1; k < f->size(); k++) {
    if ((*f)[k] != '%') {
      out += (*f)[k];
      continue;
    }
    // Both digits are checked first because strtoul would also accept a sign or a blank.
    if (k + 2 >= f->size() || !isxdigit(static_cast<unsigned char>((*f)[k + 1])) ||
        !isxdigit(static_cast<unsigned char>((*f)[k + 2]))) {
      ok_ = false;
      return "";
    }
    unsigned byte = static_cast<unsigned>(std::strtoul(f->substr(k + 1, 2).c_str(), nullptr, 16));
    out += static_cast<char>(byte);
    k += 2;
  }
  return out;
}

const std::string *find_state_record(const std::vector<std::pair<std::string, std::string>> &records, const std::string &key) {
  // With duplicate keys the first record wins.
  for (const auto &rec : records)
    if (rec.first == key) return &rec.second;
  return nullptr;
}

}  // namespace cvi
