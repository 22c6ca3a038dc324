// Builds a binary message file from a text source: one message per line,
// "<section>.<entry>" (entry in three digits), a tab, then the text; lines
// that start with '#' and blank lines are skipped.
//
// Layout (integers little-endian, positions 1-based byte offsets + 1):
//   0    header line: 20 characters of title, the language key in 4, 11 of
//        version, "\n"
//   36   73 section positions P (int32)
//   P-1  N (int32), an unused slot, then positions Q of entries 1 .. N
//   Q-1  length L (uint16), then the L bytes of the text
// Section tables follow in section order, then the texts in (section, entry)
// order. Entries missing from the source get position 0 ("not available").
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

static const int kSections = 73;
static const int kHeaderSize = 36;

static void put32(std::vector<unsigned char> *out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) (*out)[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

static bool parse_number(const std::string &text, int *section, int *entry) {
  size_t dot = text.find('.');
  if (dot == std::string::npos || dot == 0 || text.size() - dot - 1 != 3) return false;
  for (size_t i = 0; i < text.size(); i++)
    if (i != dot && (text[i] < '0' || text[i] > '9')) return false;
  *section = std::atoi(text.substr(0, dot).c_str());
  *entry = std::atoi(text.substr(dot + 1).c_str());
  return *section < kSections && *entry >= 1;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: msgcompile <source.txt> <language key> <output.dat>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "msgcompile: cannot read %s\n", argv[1]);
    return 1;
  }
  std::map<int, std::map<int, std::string>> texts;
  std::string line;
  for (int lineNumber = 1; std::getline(in, line); lineNumber++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    int section, entry;
    if (tab == std::string::npos || !parse_number(line.substr(0, tab), &section, &entry)) {
      std::fprintf(stderr, "msgcompile: %s:%d: expected \"<section>.<entry>\\t<text>\"\n", argv[1], lineNumber);
      return 1;
    }
    std::string text = line.substr(tab + 1);
    if (text.size() > 0xFFFF) {
      std::fprintf(stderr, "msgcompile: %s:%d: text longer than 65535 bytes\n", argv[1], lineNumber);
      return 1;
    }
    texts[section][entry] = text;
  }

  std::vector<unsigned char> out(kHeaderSize + 4 * kSections, 0);
  char header[kHeaderSize];
  std::snprintf(header, sizeof header, "%-20.20s%-4.4s%-11.11s", "VELMORA MESSAGES", argv[2], "TEXTS 1.0.0");
  size_t headerLength = std::strlen(header);
  std::memcpy(out.data(), header, headerLength);
  out[headerLength] = '\n';

  std::vector<size_t> slotOf;  // where each text's position goes, in text order
  for (int s = 0; s < kSections; s++) {
    size_t table = out.size();
    put32(&out, kHeaderSize + 4 * s, static_cast<uint32_t>(table + 1));
    int n = texts.count(s) ? texts[s].rbegin()->first : 0;
    out.resize(table + 8 + 4 * static_cast<size_t>(n), 0);
    put32(&out, table, static_cast<uint32_t>(n));
  }
  for (int s = 0; s < kSections; s++) {
    if (!texts.count(s)) continue;
    size_t table = 0;
    for (int i = 0; i < 4; i++) table |= static_cast<size_t>(out[kHeaderSize + 4 * s + i]) << (8 * i);
    table -= 1;
    for (const auto &[entry, text] : texts[s]) {
      size_t at = out.size();
      put32(&out, table + 4 * (static_cast<size_t>(entry) + 1), static_cast<uint32_t>(at + 1));
      out.push_back(static_cast<unsigned char>(text.size() & 0xFF));
      out.push_back(static_cast<unsigned char>(text.size() >> 8));
      out.insert(out.end(), text.begin(), text.end());
    }
  }
  std::ofstream file(argv[3], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
  if (!file) {
    std::fprintf(stderr, "msgcompile: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
