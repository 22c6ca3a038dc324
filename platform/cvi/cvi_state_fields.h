// Records of the panel-state file: fields separated by blanks, texts with
// every byte outside printable ASCII (and '%' and the blank) as "%hh", so a
// record stays one line of the ini file whatever the control held.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace cvi {

class StateFieldWriter {
 public:
  StateFieldWriter &num(long long v);
  StateFieldWriter &real(double v);  // round-trips exactly
  StateFieldWriter &text(const std::string &v);
  const std::string &str() const { return out_; }

 private:
  void sep();
  std::string out_;
};

// Reads fields in the order written; any malformed field makes ok() false.
class StateFieldReader {
 public:
  explicit StateFieldReader(const std::string &record);
  long long num(long long min, long long max);
  double real();
  std::string text();
  bool ok() const { return ok_; }
  bool atEnd() const { return next_ >= fields_.size(); }

 private:
  const std::string *field();
  std::vector<std::string> fields_;
  size_t next_ = 0;
  bool ok_ = true;
};

// The record saved under a key suffix, or null.
const std::string *find_state_record(const std::vector<std::pair<std::string, std::string>> &records, const std::string &key);

}  // namespace cvi
