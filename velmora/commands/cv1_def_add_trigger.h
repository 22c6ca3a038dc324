// The event triggers of a definition translation: every event the engineer
// wants caught (harmonics, RMS and power, waveform, signalling, transient,
// time, manual) becomes a trigger of one "request_trigger" command "Event
// triggers" that stores its events in the collection "CUT", and every
// triggered collection (TVS, MW, TRG, RND, TN) that events should record
// gets one compound trigger ORing the chosen triggers, the collection
// declared in its action. Two support commands go before it when needed:
// "Dummy transient capability" and "Pphase for Ptot triggers".
#pragma once

#include "translator/ic_table.h"
#include "xml/xml_formatter.h"

// Appends the commands to root. 0 when everything was added; non-zero at the
// first failed addition (a collection builder's failure included), after
// which nothing more is added: the caller discards the whole set. A
// transient trigger without a transient sampling rate fails as well.
int cv1_def_add_trigger(kxp_form_node *root, const ic_table *table, const char *text, int trans_board,
                        int full_cycle, int rec_harm_cont, int rec_rms_cont);

// The builders that declare a triggered collection into a compound trigger's
// action (0 when everything was added). One place, so tests can replace
// them; TVS and MW go through the driver's builder table by default.
struct TriggerCollectionBuilders {
  int (*tvs)(kxp_form_node *action, const ic_table *table, const char *text, int rec_harm_cont);
  int (*mw)(kxp_form_node *action, const ic_table *table, const char *text, int full_cycle, int rec_rms_cont);
  int (*trg)(kxp_form_node *action, const ic_table *table, const char *text);
  int (*rnd)(kxp_form_node *action, const ic_table *table, const char *text);
  int (*tn)(kxp_form_node *action, const ic_table *table, const char *text);
};
extern TriggerCollectionBuilders g_trigger_collections;
extern const TriggerCollectionBuilders kTriggerCollections;  // the program's own

// The transient pretrigger in seconds that a recorder sampling at rate takes
// for "TransPTrig" (samples, negative before the trigger): at most 262141
// periods of the rate the recorder really uses, also as the "%g" text it
// reads. Only for a rate above 0.
double trigger_transient_pretrigger(double trans_ptrig, double rate);
