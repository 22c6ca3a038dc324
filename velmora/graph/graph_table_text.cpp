/*
 * Stateless helpers that turn diagram fields, file names and numbers into the pieces of a text
 * table. GraphTable_HandOut is the last step, copying the finished text into a block that then
 * belongs to the caller.
 */
#include "graph_table_text.h"

#include <cstring>

#include "graph_titles.h"
#include "graph_values.h"
#include "shell/custom_memory.h"
#include "shell/custom_naming.h"
#include "shell/messages.h"
#include "shell/velmora_main.h"

std::string GraphTable_CaptionBeforeUnit(const char *caption) {
  std::string text = caption ? caption : "";
  const size_t bracket = text.rfind('[');
  if (bracket != std::string::npos) text.erase(bracket);
  return graph_trimmed(text);
}

std::string GraphTable_PhaseLabel(const graph_datastruct *d, int p) {
  int labels[4] = {0, 0, 0, 0};
  get_phase_label(d->buffers[0].aux, d->buffers[0].name, d->name, labels);
  // p counts from 1 and the array from 0; the range test must stand before the index.
  if (p < 1 || p > 4 || labels[p - 1] <= 0) return "";
  return LRST(static_cast<float>(labels[p - 1]));
}

std::string GraphTable_DefinitionName(bool allDots) {
  std::string name = g_DefFileName;
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char &c : name) {
    if (c != '.') continue;
    // "a.b.def" becomes "a;b.def", or "a;b;def" with allDots.
    c = ';';
    if (!allDots) break;
  }
  return name;
}

float GraphTable_CurveValue(const graph_bufstruct &b, int i) {
  double v = 0;
  if (!b.values || i < 0 || i >= b.count) return 0.0f;
  // Curves of an unknown type code are float32, as the tables always read them.
  if (!graph_value_read(b.values, b.value_type, i, &v)) v = static_cast<const float *>(b.values)[i];
  return static_cast<float>(v);
}

cvi_time_t GraphTable_WholeSeconds(double seconds) {
  // Written as a negated comparison so that NaN also gives 0; 12.9 gives 12, and values from
  // 4294967295 up stay at that limit.
  if (!(seconds > 0)) return 0;
  if (seconds >= 4294967295.0) return static_cast<cvi_time_t>(4294967295u);
  return static_cast<cvi_time_t>(static_cast<uint32_t>(seconds));
}

void GraphTable_HandOut(const std::string &text, char **out, int *length) {
  if (out) *out = nullptr;
  if (length) *length = 0;
  if (!out) return;
  // The copy below leaves out the terminator; the one extra byte of the block serves as it.
  char *block = static_cast<char *>(callocmy(static_cast<unsigned>(text.size() + 1), 1));
  if (!block) return;
  std::memcpy(block, text.data(), text.size());
  *out = block;
  if (length) *length = static_cast<int>(text.size());
}
