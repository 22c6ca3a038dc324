// The reply readers of the xml_utils module. Each call evaluates one path on
// the caller's parsed reply and frees the result before it returns; texts
// come back in the program's Windows-1252.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/profiler.h"
#include "xml_text.h"
#include "xml_utils.h"

// xml_utils.h must stay included here: its extern declarations give these const arrays external
// linkage, which const objects at namespace scope otherwise lack.
const char res_p[] = "/command_set_result/command/result";
const char res_cap_p[] = "/command_set_result/command/result/capability[@id='%d']";

namespace {

// Copies the converted text, cut to size - 1 and terminated; its length.
int copy_converted(const char *text, char *destination, int size) {
  // Converting before cutting makes size count Windows-1252 bytes: a euro sign, three bytes in
  // UTF-8, takes one place. Callers ensure size is at least 1, since size - 1 would wrap to a huge
  // size_t for 0.
  std::string converted = xml_utf8_to_cp1252(text);
  size_t n = converted.size() < static_cast<size_t>(size - 1) ? converted.size() : static_cast<size_t>(size - 1);
  std::memcpy(destination, converted.data(), n);
  destination[n] = '\0';
  return static_cast<int>(n);
}

}  // namespace

int fill_buffer_from_file(const char *path, char *buffer, int n) {
  if (!path || !buffer || n <= 0) return 0;
  FILE *f = std::fopen(path, "rb");
  if (!f) return 0;
  size_t count = std::fread(buffer, 1, static_cast<size_t>(n), f);
  std::fclose(f);
  return static_cast<int>(count);
}

int kxp_util_xpath_text(kxp_handle parser, const char *prefix, const char *suffix, char *destination, int size) {
  if (!parser) return -1;
  if (!prefix) prefix = "";
  if (!suffix) suffix = "";
  // Lengths 150 and 49 pass, 150 and 50 are refused. The early returns come before the profiler
  // event begins, so none of them leaves it open.
  if (std::strlen(prefix) + std::strlen(suffix) >= kXpathPathMax) return -1;
  profiler_event_begin("kxp_util_xpath_text");
  std::string path = std::string(prefix) + suffix;
  kxp_dom_node *found = kxp_xpath_value(parser, path.c_str());
  int result = -1;
  // The matches hang as children below the returned node, so the first match is children[0]. A
  // match without a destination gives 0 rather than -1, which kxp_util_xpath_success relies on.
  if (found && found->child_count > 0)
    result = destination && size > 0 ? copy_converted(found->children[0]->text, destination, size) : 0;
  kxp_free_dom_node(found);
  profiler_event_end("kxp_util_xpath_text");
  return result;
}

int kxp_util_xpath_attribute(kxp_handle parser, const char *path, const char *name, char *destination, int size) {
  if (!parser || !path || std::strlen(path) >= kXpathPathMax) return -1;
  kxp_dom_node *found = kxp_xpath_value(parser, path);
  int result = -1;
  if (found && found->child_count > 0 && found->children[0]->attribute_count > 0) {
    result = 0;
    const kxp_dom_node *node = found->children[0];
    // Without name or destination the loop does not run and the 0 set above stands.
    for (int i = 0; name && destination && size > 0 && i < node->attribute_count; i++)
      if (std::strcmp(node->attributes[i].name, name) == 0) {
        result = copy_converted(node->attributes[i].value, destination, size);
        break;
      }
  }
  kxp_free_dom_node(found);
  return result;
}

int kxp_util_xpath_success(kxp_handle parser, const char *prefix) {
  // A match gives 0 here because no destination is passed, so the test must be >= 0; with > 0 no
  // success would be seen.
  return kxp_util_xpath_text(parser, prefix, "/success", nullptr, 0) >= 0 ? 1 : 0;
}

int kxp_util_xpath_failure(kxp_handle parser, const char *prefix, char *destination, int size) {
  return kxp_util_xpath_text(parser, prefix, "/failure", destination, size);
}

int kxp_util_xpath_datetime(kxp_handle parser, const char *prefix, struct tm *time) {
  if (!time) return 0;
  // Zeroing first lets a part the reply lacks read as 0.
  std::memset(time, 0, sizeof *time);
  const struct {
    const char *suffix;
    int *field;
  } parts[] = {
      {"/date/year", &time->tm_year},    {"/date/month", &time->tm_mon},     {"/date/day", &time->tm_mday},
      {"/time/hours", &time->tm_hour},   {"/time/minutes", &time->tm_min},   {"/time/seconds", &time->tm_sec},
  };
  int count = 0;
  for (const auto &part : parts) {
    char text[50];
    if (kxp_util_xpath_text(parser, prefix, part.suffix, text, sizeof text) < 0) continue;
    unsigned value = 0;
    // Text that is no number leaves value at 0, and the part still counts as found. The year is
    // stored as 2006, not 106, so mktime needs 1900 taken off it and 1 off the month.
    std::sscanf(text, "%u", &value);
    *part.field = static_cast<int>(value);
    count++;
  }
  return count;
}
