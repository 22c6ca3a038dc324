// The collections' builders: each declares one collection's entities as
// capabilities under its own "request_capability" command or a compound
// trigger's action, and logs the collection's entity table. 0 when the
// whole collection was declared, -1 at the first failed addition (what was
// added stays).
#pragma once

#include "ic_table.h"
#include "xml/xml_formatter.h"

// The EN 50160 file collection ("EN").
int cv1_def_add_cap_EN(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle);
// The 10-minute file collection ("TSH").
int cv1_def_add_cap_TSH(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle);
// The free-interval file collection ("TL").
int cv1_def_add_cap_TL(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle);
// The day file collection ("TD").
int cv1_def_add_cap_TD(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle);

// The event collections recorded either continuously or around a trigger:
// with continuous not 0, under an own "request_capability" command added to
// node (the command set), closed by "total_ids"; with continuous 0, into
// node as the "action" element of the trigger that starts the recording,
// each stored value carrying the window around the trigger, no "total_ids".
// The harmonics collection ("TVS").
int cv1_def_add_trg_TVS(kxp_form_node *node, const ic_table *table, const char *text, int continuous);
// The RMS collection ("MW").
int cv1_def_add_trg_MW(kxp_form_node *node, const ic_table *table, const char *text, int full_cycle,
                       int continuous);

// The event collections declared into the action element of the compound
// trigger that starts them (a description child, then one capability per
// present entity, each database carrying the capture around the trigger;
// no own command, no "total_ids"). The oscilloscope samples ("TRG").
int cv1_def_add_trg_TRG(kxp_form_node *action, const ic_table *table, const char *text);
// The signalling values ("RND").
int cv1_def_add_trg_RND(kxp_form_node *action, const ic_table *table, const char *text);
// The fast transients ("TN"); only with a transient board.
int cv1_def_add_trg_TN(kxp_form_node *action, const ic_table *table, const char *text);
