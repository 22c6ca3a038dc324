// A small checker of XML element content: tags matched by name (ASCII names
// without namespace prefixes), attributes quoted, references to the five predefined entities or to
// valid characters, comments without "--", processing instructions not named
// "xml", CDATA sections. Whatever it does not accept is traced as CDATA.
#include "trace_xml.h"

#include <cstring>
#include <set>
#include <vector>

namespace {

// Leaves out the remaining control characters, the surrogates D800 to DFFF, and FFFE and FFFF. Raw
// characters and numeric references both come through here, so a reference to character 0 is
// refused just as a raw zero byte is.
bool is_xml_char(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Length of the valid UTF-8 sequence of an XML character at p, 0 when none.
int xml_char_length(const unsigned char *p, const unsigned char *end) {
  // The first byte is read without a test, so p must lie below end, as the loop in TraceXml_Clean
  // ensures.
  unsigned c = p[0];
  if (c < 0x80) return is_xml_char(c) ? 1 : 0;
  // C0 and C1 could only begin overlong forms and F5 upward would exceed 10FFFF, so they get
  // length 0, as does a stray continuation byte.
  int n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || end - p < n) return 0;
  // The lead byte keeps 5, 4 or 3 payload bits and each further byte adds 6: E2 82 AC gives 0x2,
  // then 0x82, then 0x20AC.
  unsigned long cp = c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (int i = 1; i < n; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Smallest code point for each length, indexed by n, to refuse overlong forms: E0 80 AF decodes
  // to 0x2F, below 0x800. Surrogates and values above 10FFFF pass this table and are stopped by
  // is_xml_char.
  static const unsigned long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  return cp >= kMin[n] && is_xml_char(cp) ? n : 0;
}

// i may equal s.size(), where the comparison simply fails, but compare throws for an index beyond
// that.
bool starts(const std::string &s, size_t i, const char *prefix) { return s.compare(i, std::strlen(prefix), prefix) == 0; }

// No ':' either: a prefix without its declaration would break the namespace rules.
bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Moves i only when a name is found; name may be null when the text of it is not wanted.
bool read_name(const std::string &s, size_t &i, std::string *name) {
  if (i >= s.size() || !name_start(s[i])) return false;
  size_t start = i;
  while (i < s.size() && name_char(s[i])) i++;
  if (name) *name = s.substr(start, i - start);
  return true;
}

void skip_space(const std::string &s, size_t &i) {
  while (i < s.size() && space(s[i])) i++;
}

// A reference at s[i] == '&'; moves past it.
bool read_reference(const std::string &s, size_t &i) {
  size_t semi = s.find(';', i);
  // Allows at most 11 characters between the ampersand and the semicolon, ample for #x10FFFF, so a
  // lone ampersand with a distant semicolon is refused without copying what lies between.
  if (semi == std::string::npos || semi - i > 12) return false;
  std::string ref = s.substr(i + 1, semi - i - 1);
  // i moves before the reference is judged; that does no harm, because on false the callers give
  // up the whole text.
  i = semi + 1;
  if (ref == "lt" || ref == "gt" || ref == "amp" || ref == "apos" || ref == "quot") return true;
  if (ref.size() < 2 || ref[0] != '#') return false;
  // Only a small x marks hexadecimal. With a capital X the digits start at the X itself, which is
  // no digit, so the reference is refused.
  bool hex = ref[1] == 'x';
  std::string digits = ref.substr(hex ? 2 : 1);
  if (digits.empty()) return false;
  unsigned long value = 0;
  for (char c : digits) {
    int d = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<unsigned long>(d);
    // Testing after each digit, not once at the end, keeps value from overflowing.
    if (value > 0x10FFFF) return false;
  }
  return is_xml_char(value);
}

// A start tag at s[i] == '<'; moves past it. *empty for "/>".
bool read_start_tag(const std::string &s, size_t &i, std::string *name, bool *empty) {
  i++;
  if (!read_name(s, i, name)) return false;
  std::set<std::string> seen;
  for (;;) {
    // Remembers where the space began, because an attribute must be parted from what precedes it:
    // in a="1"b="2" the b is refused.
    size_t before = i;
    skip_space(s, i);
    if (i >= s.size()) return false;
    if (s[i] == '>') {
      i++;
      *empty = false;
      return true;
    }
    if (starts(s, i, "/>")) {
      i += 2;
      *empty = true;
      return true;
    }
    std::string attribute;
    // insert reports a name already seen in this tag, since XML forbids repeated attributes.
    if (i == before || !read_name(s, i, &attribute) || !seen.insert(attribute).second) return false;
    skip_space(s, i);
    if (i >= s.size() || s[i] != '=') return false;
    i++;
    skip_space(s, i);
    if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) return false;
    char quote = s[i++];
    while (i < s.size() && s[i] != quote) {
      // A value may hold a raw ">" but no "<", so the end of the tag is looked for only outside
      // the quotes.
      if (s[i] == '<') return false;
      if (s[i] == '&') {
        if (!read_reference(s, i)) return false;
      } else {
        i++;
      }
    }
    if (i >= s.size()) return false;
    i++;
  }
}

std::string cdata(const std::string &text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); i++) {
    if (starts(text, i, "]]>")) {
      // Closes the section after "]]" and opens another that begins with ">", so a reader that
      // joins both gets the original three characters back. The two skipped here and the loop's
      // own step pass all three.
      out += "]]]]><![CDATA[>";
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The text without its XML declaration.
std::string without_declaration(const std::string &text) {
  // The sixth character decides, so that an instruction such as xml-stylesheet is not taken for
  // the declaration.
  if (text.size() > 5 && starts(text, 0, "<?xml") && (space(text[5]) || text[5] == '?')) {
    size_t end = text.find("?>");
    if (end != std::string::npos) return text.substr(end + 2);
  }
  return text;
}

bool only_space(const std::string &s, size_t from) {
  for (size_t i = from; i < s.size(); i++)
    if (!space(s[i])) return false;
  return true;
}

std::string traced(const std::string &text) {
  bool wellFormed = false;
  // When well-formed, npos means that there is no element and the text is kept whole; any other
  // value is where the first element ends and a tail may begin.
  size_t end = TraceXml_ContentEnd(text, &wellFormed);
  if (!wellFormed) return "\n<!-- Not well-formed: -->\n<![CDATA[" + cdata(text) + "]]>\n";
  // Text that ends in "]" would form "]]>" with a record that follows.
  if (end == std::string::npos || only_space(text, end)) return !text.empty() && text.back() == ']' ? text + "\n" : text;
  return text.substr(0, end) + "\n<!-- " + std::to_string(text.size() - end) + " bytes after the element -->\n";
}

}  // namespace

std::string TraceXml_Clean(const char *bytes, int length) {
  std::string out;
  if (!bytes || length <= 0) return out;
  out.reserve(static_cast<size_t>(length));
  const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes), *end = p + length;
  while (p < end) {
    int n = xml_char_length(p, end);
    // Only one byte is replaced and decoding resumes at the next, so the output is as long as the
    // input: C3 41 becomes "?A".
    if (n == 0) {
      out += '?';
      p++;
    } else {
      out.append(reinterpret_cast<const char *>(p), static_cast<size_t>(n));
      p += n;
    }
  }
  return out;
}

// Uses plain searches instead of the tag readers above, because it runs before the text is known
// to be well-formed.
std::string TraceXml_MaskSecrets(const std::string &text) {
  std::string out = text;
  for (const char *element : {"secret", "new_secret"}) {
    std::string open = std::string("<") + element, close = std::string("</") + element;
    for (size_t at = 0; (at = out.find(open, at)) != std::string::npos;) {
      size_t after = at + open.size();
      if (after < out.size() && !space(out[after]) && out[after] != '>' && out[after] != '/') {
        at = after;  // another element whose name starts alike
        continue;
      }
      size_t tagEnd = out.find('>', after);
      if (tagEnd == std::string::npos) {
        out.replace(after, std::string::npos, "***");  // cut off inside the tag: hide the rest
        break;
      }
      // An empty element has no content to hide; looking for its end tag would blank out whatever
      // follows it.
      if (out[tagEnd - 1] == '/') {
        at = tagEnd;
        continue;
      }
      size_t contentEnd = out.find(close, tagEnd + 1);
      // Without an end tag everything up to the end is hidden, so a request cut off inside the
      // value shows none of it.
      if (contentEnd == std::string::npos) contentEnd = out.size();
      out.replace(tagEnd + 1, contentEnd - tagEnd - 1, "***");
      // Steps over the ">" and the three asterisks, so the next search starts at the end tag.
      at = tagEnd + 4;
    }
  }
  return out;
}

// Walks the text once with a stack of open element names and stops at the end of the first
// top-level element. A text without elements, even an empty one, gives npos with *wellFormed true;
// a broken rule or an element left open gives npos with false. Byte values are not tested here, so
// the text has to pass through TraceXml_Clean first.
size_t TraceXml_ContentEnd(const std::string &s, bool *wellFormed) {
  *wellFormed = false;
  std::vector<std::string> open;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '&') {
      if (!read_reference(s, i)) return std::string::npos;
      continue;
    }
    if (s[i] != '<') {
      if (starts(s, i, "]]>")) return std::string::npos;
      i++;
      continue;
    }
    if (starts(s, i, "<!--")) {
      // The first "--" has to be the end of the comment, since XML allows none inside.
      size_t end = s.find("--", i + 4);
      if (end == std::string::npos || !starts(s, end, "-->")) return std::string::npos;
      i = end + 3;
    } else if (starts(s, i, "<![CDATA[")) {
      size_t end = s.find("]]>", i + 9);
      if (end == std::string::npos) return std::string::npos;
      i = end + 3;
    } else if (starts(s, i, "<?")) {
      size_t at = i + 2;
      std::string target;
      if (!read_name(s, at, &target)) return std::string::npos;
      std::string lower;
      for (char c : target) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (lower == "xml" || (at < s.size() && !space(s[at]) && !starts(s, at, "?>"))) return std::string::npos;
      size_t end = s.find("?>", at);
      if (end == std::string::npos) return std::string::npos;
      i = end + 2;
    } else if (starts(s, i, "</")) {
      i += 2;
      std::string name;
      if (!read_name(s, i, &name) || open.empty() || open.back() != name) return std::string::npos;
      skip_space(s, i);
      if (i >= s.size() || s[i] != '>') return std::string::npos;
      i++;
      open.pop_back();
      if (open.empty()) {
        *wellFormed = true;
        return i;
      }
    } else {
      std::string name;
      bool empty = false;
      if (!read_start_tag(s, i, &name, &empty)) return std::string::npos;
      // At top level an empty-element tag is the whole element; deeper down it leaves the stack as
      // it is.
      if (empty && open.empty()) {
        *wellFormed = true;
        return i;
      }
      if (!empty) open.push_back(name);
    }
  }
  *wellFormed = open.empty();
  return std::string::npos;
}

std::string TraceXml_Request(const char *bytes, int length) {
  // Masking comes before the check, so a request that ends up in CDATA has been through it too. A
  // null pointer or a length below 1 counts as an empty request.
  std::string masked =
      TraceXml_MaskSecrets(std::string(bytes ? bytes : "", bytes && length > 0 ? static_cast<size_t>(length) : 0));
  return traced(without_declaration(TraceXml_Clean(masked.data(), static_cast<int>(masked.size()))));
}

std::string TraceXml_Reply(const char *bytes, int length) {
  return traced(without_declaration(TraceXml_Clean(bytes, length)));
}

std::string TraceXml_CdataContent(const char *bytes, int length) { return cdata(TraceXml_Clean(bytes, length)); }
