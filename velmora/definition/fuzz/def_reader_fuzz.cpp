// Random texts through read_def's two passes with a fixture template: the
// first parse, the walk through the template, the second parse and the
// registry's install and accessors.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "definition/def_file.h"
#include "definition/def_registry.h"
#include "fuzz_scratch.h"
#include "shell/velmora_main.h"

namespace {

// Every key read at the end of LLVMFuzzerTestOneInput stands in this template, so a key the input
// leaves out still gets a value through the template.
const char kTemplate[] =
    "[Section]\r\ndescription\r\n\"Template text\"\r\nDeviceType\r\n1\r\nMeanInterval\r\n600\r\nLimits\r\n1.0\r\n"
    "2.0\r\n3.0\r\nCHSensortype3\r\n\"UL3 --- 1.000000\"\r\nMessystem\r\n0\r\n[Appendix]\r\nIgnored\r\n1\r\n";

bool g_ready = false;

// Runs once per process, before the first input; sizeof less 1 leaves the array's closing NUL out
// of the file.
void prepare() {
  std::snprintf(referencename, sizeof referencename, "%s", fuzz_scratch::file("reference.def").c_str());
  if (FILE *f = std::fopen(referencename, "wb")) {
    std::fwrite(kTemplate, 1, sizeof kTemplate - 1, f);
    std::fclose(f);
  }
  g_ready = true;
}

// The first entry with the key wins. The result points into p->text, so the ParsedDefinition given
// as context must outlive its use.
const char *lookup(const char *key, const void *context) {
  const ParsedDefinition *p = static_cast<const ParsedDefinition *>(context);
  for (int offset : p->keys) {
    std::string k = p->text.substr(static_cast<size_t>(offset));
    k = k.substr(0, k.find_first_of(" \t\r\n"));
    if (k == key) {
      size_t at = static_cast<size_t>(offset) + k.size();
      // Steps over the one character that ends the key: for "Limits\n1.0\n" the result starts at
      // 1.0. A key that ends the text gives its NUL instead of a position beyond it.
      return p->text.c_str() + (at < p->text.size() ? at + 1 : at);
    }
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (!g_ready) prepare();
  ParsedDefinition pass0, pass1;
  std::string why, normalised;
  if (!DefFile_Parse(reinterpret_cast<const char *>(data), size, &pass0, &why)) return 0;
  if (DefFile_WriteThroughTemplate(lookup, &pass0, &normalised) != 0) return 0;
  if (!DefFile_Parse(normalised.data(), normalised.size(), &pass1, &why)) return 0;
  // Leaves room for the text's NUL and the table's null slot, so a refusal by DefData_Install
  // below is a real failure and traps.
  if (pass1.text.size() >= kDefDataBufferSize || pass1.keys.size() >= kDefVarListSlots) return 0;
  if (!DefData_Install(0, pass1.text.c_str(), pass1.keys.data(), static_cast<int>(pass1.keys.size())))
    __builtin_trap();
  char value[128];
  int numbers[4];
  float floats[4];
  // Limits has three template values, so asking for four numbers also tries reading beyond an
  // entry's end.
  for (const char *key : {"description", "DeviceType", "MeanInterval", "Limits", "CHSensortype3", "Messystem"}) {
    get_string(key, 1, value, sizeof value);
    get_int(key, 4, numbers);
    get_float(key, 4, floats);
  }
  return 0;
}
