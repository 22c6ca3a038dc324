// Entry texts, feeder units, buffer captions, interval texts and prepared
// numbers as a measurement's files may leave them, through the captions
// and names of the graph front ends: every write stays inside its field and
// every field stays terminated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cvi_userint.h"
#include "graph/graph_records.h"
#include "views/graph_prep_common.h"

namespace {

struct Reader {
  const uint8_t *data;
  size_t size, at = 0;
  uint8_t byte() { return at < size ? data[at++] : 0; }
  int32_t number() { return static_cast<int32_t>(byte() | byte() << 8 | byte() << 16 | static_cast<uint32_t>(byte()) << 24); }
  // Fills the whole field, often with the placeholder, terminated or not.
  void text(char *field, size_t size, bool terminate) {
    for (size_t i = 0; i < size; i++) {
      const uint8_t b = byte();
      field[i] = b % 7 == 0 ? '#' : b % 11 == 0 ? 'h' : static_cast<char>(b);
    }
    if (terminate) field[size - 1] = '\0';
  }
};

int g_panel = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (!g_panel) {
    g_panel = NewPanel(0, "eval", 0, 0, 300, 300);
    for (int c = NewCtrl(g_panel, CTRL_NUMERIC, "", 0, 0); c < 25;) c = NewCtrl(g_panel, CTRL_NUMERIC, "", 0, 0);
  }
  Reader in{data, size};
  static InfoBuffer buffer;
  std::memset(&buffer, 0, sizeof buffer);
  buffer.eval_panel = g_panel;
  SetCtrlVal(g_panel, kGraphPrepInterharmonicControl, in.byte() % 2);
  buffer.file_type_kind = static_cast<int16_t>(in.byte() % 20);
  in.text(buffer.diagram_text, sizeof buffer.diagram_text, false);
  InfoBufferEntry &entry = buffer.entries[0];
  buffer.entry_count = 1;
  in.text(entry.text, sizeof entry.text, in.byte() % 2);
  in.text(entry.feeder_unit, sizeof entry.feeder_unit, in.byte() % 2);
  in.text(entry.buffer_captions[0], sizeof entry.buffer_captions[0], in.byte() % 2);

  gr_prep_data record{};
  ini_gr_prep_data(&record);
  record.harmonic_number = in.number();
  in.text(record.unit, sizeof record.unit, true);
  in.text(record.y_kind_text, sizeof record.y_kind_text, true);
  in.text(record.title, sizeof record.title, true);
  in.text(record.x_title, sizeof record.x_title, true);

  char name[kGraphPrepNameSize];
  GraphPrep_EntryName(entry, name);
  GraphPrep_FirstWord(entry, name);
  GraphPrepFeeder feeder;
  GraphPrep_FeederRule(&buffer, entry, &record, &feeder);
  // The feeder text stands for the message: no message lookup is needed.
  feeder.replaces_message = true;
  record.frequency = static_cast<float>(in.number()) / 16.0f;
  GraphPrep_QuantityCaption(&record, feeder, true, record.y_title, sizeof record.y_title);
  Y_Beschriftung_Harmonische_Anfuegen(&record, record.y_title, sizeof record.y_title);
  BeschriftungFuerInterHarmonischeErgaenzen(&record, &buffer);
  GraphPrep_MembershipDigit(&record);
  char unit[kGraphPrepUnitTextSize];
  GraphPrep_XUnitText(kUnitsDigital, 4, unit, sizeof unit);  // a kind without a row: no message needed
  static graph_datastruct diagram;
  update_intervall(&buffer, &diagram);
  if (strnlen(diagram.tag_text, sizeof diagram.tag_text) == sizeof diagram.tag_text) __builtin_trap();
  if (strnlen(record.y_title, sizeof record.y_title) == sizeof record.y_title) __builtin_trap();
  if (strnlen(record.unit, sizeof record.unit) == sizeof record.unit) __builtin_trap();
  return 0;
}
