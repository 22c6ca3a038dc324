// The definition translation: a measurement definition file's text becomes
// the command list a second-generation recorder stores as a measurement and
// runs at every start (stop storage and reset the daemon, hardware
// configuration, configure, the collections' capabilities, the event
// triggers, the dip/swell/interruption triggers, enable storage).
#pragma once

#include "ic_table.h"
#include "xml/xml_formatter.h"

// Translates the definition text in the buffer over it: the rendered list's
// length plus one, 0 on failure (the text is then empty). Asks the recorder
// for its transient board through the legacy status command ("GETSTATUS");
// a status that does not report the board fails the translation.
int cv1_def_to_xml(char *text, int capacity);

// The builders of the collections' capabilities and of the event triggers,
// reached through one table so that each is replaced in one place (and by
// tests). A builder appends to the root and answers 0 only when everything
// was added; after a failed addition it adds nothing more. An entry whose
// builder is not part of the program refuses (-1, logged), so that no
// incomplete measurement reaches a recorder.
typedef int (*DefCapabilityBuilder)(kxp_form_node *root, const ic_table *table, const char *text, int full_cycle);
struct DefBuilderTable {
  DefCapabilityBuilder cap_EN, cap_TSH, cap_TL, cap_TD;
  int (*trg_TVS)(kxp_form_node *root, const ic_table *table, const char *text, int continuous);
  int (*trg_MW)(kxp_form_node *root, const ic_table *table, const char *text, int full_cycle, int continuous);
  int (*trigger)(kxp_form_node *root, const ic_table *table, const char *text, int transient_board_version,
                 int full_cycle, int harmonics_continuous, int rms_continuous);
};
extern DefBuilderTable g_def_builders;
extern const DefBuilderTable kDefBuilders;  // the program's own entries

// Where the last translation's tree is traced (with the XML declaration).
extern const char kDefTracePath[];
