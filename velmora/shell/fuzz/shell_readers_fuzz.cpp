// libFuzzer target of the shell's readers of outside input. The first byte
// chooses the reader: 0 the message file (then a section byte and a 16-bit
// entry, the rest is the file), 1 the type configuration file, 2 a
// recorder's reply to "GETTIME", 3 a reply to "GETDEFNAME", 4 a stored
// definition description, 5 a line of the help list, 6 the information
// text of a graph printout (laid out on a printout panel).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cvi_callbacks.h"
#include "cvi_userint.h"
#include "shell/cfg.h"
#include "shell/cfg_table.h"
#include "shell/clock_reply.h"
#include "shell/description_text.h"
#include "shell/help_list_line.h"
#include "shell/message_file_reader.h"
#include "shell/printlst.h"

static void message_file(const uint8_t *data, size_t size) {
  if (size < 3) return;
  int section = static_cast<int8_t>(data[0]);
  int index = data[1] | data[2] << 8;
  std::FILE *file = fmemopen(const_cast<uint8_t *>(data + 3), size - 3, "rb");
  if (!file) return;
  char text[1024];
  long long position, length;
  MessageFile_ReadHeader(file, text, sizeof text);
  MessageFile_ReadEntry(file, section, index, text, sizeof text, &position, &length);
  MessageFile_ReadEntry(file, section, index, text, 8, &position, &length);
  std::fclose(file);
}

static char *text_of(const uint8_t *data, size_t size) {
  char *text = static_cast<char *>(std::malloc(size + 1));
  if (!text) return nullptr;
  std::memcpy(text, data, size);
  text[size] = '\0';
  return text;
}

static void type_config(const uint8_t *data, size_t size) {
  char *text = text_of(data, size);
  if (!text) return;
  TypeConfig_Adopt(text);  // the table owns the text now
  int values[3];
  char tokens[3 * 4];
  get_int_cfg("NrOfFiletypes", 3, values);
  get_string_cfg("Filetype1", 3, tokens, 4);
  get_string_cfg("Filetype2", 2, tokens, 1);
  exist_device("NrOfFiletypes", "Filetype", "K31");
  FileTypenDeInitialisieren();
}

static void clock_reply(const uint8_t *data, size_t size) {
  char *text = text_of(data, size);
  if (!text) return;
  unsigned long long seconds;
  struct tm local;
  ParseGetTimeUtcSeconds(text, &seconds);
  ParseGetTimeLocal(text, &local);
  std::free(text);
}

static void definition_texts(const uint8_t *data, size_t size, bool reply) {
  char *text = text_of(data, size);
  if (!text) return;
  if (reply) {
    char name[260];
    int length = 0;
    ParseDefinitionNameReply(text, name, sizeof name, &length);
    ParseDefinitionNameReply(text, name, 4, &length);
  } else {
    DescriptionRow rows[kDescriptionRowsMax];
    Description_ParseStored(text, rows);
  }
  std::free(text);
}

// The text in a buffer of exactly its size, so that a read past it is seen.
static void information_text(const uint8_t *data, size_t size) {
  static int panel = 0, graph = 0;
  if (panel <= 0) {
    cvi_set_panel_file_dir(VELMORA_UIR_DIR);
    panel = NewPanel(0, "Graph", 0, 0, 500, 700);
    graph = NewCtrl(panel, CTRL_GRAPH, "", 10, 10);
  }
  char *text = static_cast<char *>(std::malloc(size ? size : 1));
  if (!text) return;
  if (size) std::memcpy(text, data, size);
  int printout = druck_info_layout(panel, graph, text, size);
  if (printout > 0) DiscardPanel(printout);
  remove_text_from_graph(panel, graph);
  std::free(text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 7) {
    case 0: message_file(data + 1, size - 1); break;
    case 1: type_config(data + 1, size - 1); break;
    case 2: clock_reply(data + 1, size - 1); break;
    case 3: definition_texts(data + 1, size - 1, true); break;
    case 4: definition_texts(data + 1, size - 1, false); break;
    case 6: information_text(data + 1, size - 1); break;
    default: {
      char *text = text_of(data + 1, size - 1);
      HelpEntry entry;
      if (text) HelpList_ParseLine(text, &entry);
      std::free(text);
      break;
    }
  }
  return 0;
}
