/*
 * Hands a document to the xmllint program by way of a temporary file and returns what the program
 * prints, so the tests judge written documents by a separate parser.
 */
#include "xml_check.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "shell/tests/shell_fixture.h"

std::string run(const std::string &command) {
  std::string out;
  FILE *p = popen(command.c_str(), "r");
  if (!p) return "popen failed";
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
  pclose(p);
  return out;
}

namespace {

std::string write_temp(const std::string &document) {
  char name[] = "/tmp/velmora_xml_XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  std::ofstream(name, std::ios::binary) << document;
  return name;
}

}  // namespace

std::string xmllint_complaints(const std::string &document) {
  std::string path = write_temp(document);
  // The pipe carries standard output alone, so the error stream, where complaints go, is joined to
  // it.
  std::string out = run("xmllint --noout " + shell_quote(path) + " 2>&1");
  std::remove(path.c_str());
  return out;
}

std::string xmllint_xpath(const std::string &document, const std::string &expression) {
  std::string path = write_temp(document);
  // Here error messages are dropped, so they cannot pass for a value.
  std::string out = run("xmllint --xpath " + shell_quote(expression) + " " + shell_quote(path) + " 2>/dev/null");
  std::remove(path.c_str());
  if (!out.empty() && out.back() == '\n') out.pop_back();  // xmllint ends what it prints with a line feed
  return out;
}
